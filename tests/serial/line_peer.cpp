/*
 * Gives tests the far end of a serial line that the plug-in opens as a COM number. Under Windows
 * or Wine it opens the peer COM port named by SERIALCONN_TEST_PEER_COM at 57600 baud, 8 data bits,
 * no parity and one stop bit. It reports SERIALCONN_TEST_COM as the number the plug-in opens.
 * Elsewhere it makes a raw, non-blocking pty pair, links the slave's name as COM7 in a fresh
 * temporary folder, and points BROVEX_COM_FOLDER there. Read collects bytes until n arrive or
 * waitMs passes on TestMilliseconds, and Close, also run by the destructor, undoes Open.
 */
#include "line_peer.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#endif

// The monotonic steady clock keeps Read deadlines unaffected by wall-clock changes.
uint64_t TestMilliseconds() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

#if defined(_WIN32)

bool LinePeer::Open(std::string* reason) {
  const char* port = std::getenv("SERIALCONN_TEST_COM");
  const char* peer = std::getenv("SERIALCONN_TEST_PEER_COM");
  if (port == nullptr || peer == nullptr) {
    *reason = "no COM port pair mapped (run through ctest -L serial-wine)";
    return false;
  }
  // This is the number the plug-in is told to open, and a non-numeric value gives 0.
  myPortNumber = std::atoi(port);
  std::wstring path = L"\\\\.\\COM" + std::wstring(peer, peer + std::char_traits<char>::length(peer));
  // A share mode of 0 opens the port exclusively.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *reason = "peer COM port does not open";
    return false;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // The current state is read first so the fields not set below keep their driver values.
  GetCommState(h, &dcb);
  dcb.BaudRate = 57600;
  dcb.ByteSize = 8;
  dcb.Parity = 0;
  dcb.StopBits = 0;
  dcb.fBinary = TRUE;
  SetCommState(h, &dcb);
  COMMTIMEOUTS t{};
  // With only this timeout set, each ReadFile returns within about 10 ms, so Read's loop gets to
  // check its deadline.
  t.ReadTotalTimeoutConstant = 10;
  SetCommTimeouts(h, &t);
  // Bytes left over from an earlier use of the port would otherwise show up in the first Read.
  PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
  myHandle = h;
  return true;
}

void LinePeer::Close() {
  if (myHandle != nullptr) CloseHandle(myHandle);
  myHandle = nullptr;
}

bool LinePeer::Write(const void* bytes, size_t n) {
  DWORD done = 0;
  return WriteFile(myHandle, bytes, DWORD(n), &done, nullptr) && done == n;
}

size_t LinePeer::Read(void* buffer, size_t n, uint32_t waitMs) {
  size_t total = 0;
  uint64_t end = TestMilliseconds() + waitMs;
  // The deadline is checked before each read, so waitMs 0 reads nothing.
  while (total < n && TestMilliseconds() < end) {
    DWORD done = 0;
    if (!ReadFile(myHandle, static_cast<char*>(buffer) + total, DWORD(n - total), &done, nullptr)) {
      // A failure other than ERROR_TIMEOUT ends the loop before its byte count is added.
      if (GetLastError() != ERROR_TIMEOUT) break;
    }
    total += done;
  }
  return total;
}

#else

bool LinePeer::Open(std::string* reason) {
  char name[256];
  // The pty's master end is the test's side, while name receives the path of the slave end the
  // plug-in opens.
  if (openpty(&myMaster, &mySlave, name, nullptr, nullptr) != 0) {
    *reason = "openpty failed";
    return false;
  }
  termios tio;
  tcgetattr(myMaster, &tio);
  // Raw mode passes every byte through unchanged, with no echo or line editing.
  cfmakeraw(&tio);
  tcsetattr(myMaster, TCSANOW, &tio);
  // Non-blocking reads and writes let Read and Write wait with poll against their own limits.
  fcntl(myMaster, F_SETFL, fcntl(myMaster, F_GETFL) | O_NONBLOCK);
  char folder[] = "/tmp/serialconn-test-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    *reason = "mkdtemp failed";
    return false;
  }
  // The folder is recorded before linking, so Close still removes it if symlink fails.
  myFolder = folder;
  // Always 7, to match the COM7 link name.
  myPortNumber = 7;
  std::string link = myFolder + "/COM7";
  if (symlink(name, link.c_str()) != 0) {
    *reason = "symlink failed";
    return false;
  }
  setenv("BROVEX_COM_FOLDER", folder, 1);
  return true;
}

void LinePeer::Close() {
  // The slave end stays open until here so the line never hangs up under the plug-in.
  if (mySlave >= 0) close(mySlave);
  if (myMaster >= 0) close(myMaster);
  // Resetting the descriptors makes a second Close, such as the destructor's after an explicit
  // call, do nothing.
  mySlave = myMaster = -1;
  if (!myFolder.empty()) {
    unlink((myFolder + "/COM7").c_str());
    rmdir(myFolder.c_str());
    unsetenv("BROVEX_COM_FOLDER");
    myFolder.clear();
  }
}

bool LinePeer::Write(const void* bytes, size_t n) {
  size_t done = 0;
  while (done < n) {
    // A full pty buffer makes write return without progress. The loop then waits up to one second
    // for room, and returns false if none comes.
    ssize_t r = write(myMaster, static_cast<const char*>(bytes) + done, n - done);
    if (r > 0) {
      done += size_t(r);
      continue;
    }
    pollfd p{myMaster, POLLOUT, 0};
    if (poll(&p, 1, 1000) <= 0) return false;
  }
  return true;
}

size_t LinePeer::Read(void* buffer, size_t n, uint32_t waitMs) {
  size_t total = 0;
  uint64_t end = TestMilliseconds() + waitMs;
  while (total < n) {
    // One read is tried before the deadline is checked, so even waitMs 0 collects bytes already
    // waiting.
    ssize_t r = read(myMaster, static_cast<char*>(buffer) + total, n - total);
    if (r > 0) {
      total += size_t(r);
      continue;
    }
    uint64_t now = TestMilliseconds();
    if (now >= end) break;
    pollfd p{myMaster, POLLIN, 0};
    // With nothing to read, it sleeps on poll for at most the time left before the deadline.
    poll(&p, 1, int(end - now));
  }
  return total;
}

#endif
