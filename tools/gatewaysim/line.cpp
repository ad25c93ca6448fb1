/*
 * Runs the simulated gateway's serial line over a pseudo-terminal or a tty device. Reads go
 * through a buffer that Fill refills by polling in 50 ms slices, so a stop request set from a
 * signal handler ends every wait. Send passes outgoing bytes through the configured faults (answer
 * delay, silence, dropped and corrupted bytes), then through WriteBursts or WritePaced, and
 * finally WriteRaw. Pacing in both directions charges ten bit times per byte against a running
 * "line free" time. Every received and sent chunk and every fault note goes to the optional
 * transcript.
 */
#include "line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace gatewaysim {

namespace {

// Only written by RequestStop and read by StopRequested; the volatile sig_atomic_t type is what a
// signal handler may set.
volatile std::sig_atomic_t gStop = 0;

// Waits are cut into slices so that a stop request is seen within one.
constexpr int kSliceMs = 50;

using Clock = std::chrono::steady_clock;

// Clamps a passed deadline to 0 so that poll does not receive a negative, endless timeout.
int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : int(left);
}

// Sleeps in slices of at most kSliceMs, so a stop request cuts a long delay short within about 50
// ms.
void SleepMs(int ms) {
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  while (!StopRequested() && Clock::now() < end)
    std::this_thread::sleep_for(std::min(std::chrono::milliseconds(kSliceMs),
                                         std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now())));
}

// Any rate outside this list gives B0, which MakeRaw takes as "leave the speed as it is".
speed_t SpeedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
  }
}

// cfmakeraw turns off echo and line editing, CLOCAL ignores the modem lines and CREAD enables the
// receiver; VMIN 1 with VTIME 0 lets a blocking read return as soon as one byte is there.
bool MakeRaw(int fd, int baud) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  speed_t speed = SpeedOf(baud);
  if (speed != B0) cfsetspeed(&tio, speed);
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Keeps printable ASCII and writes CR, LF, backslash and quote as C-style escapes, with other
// bytes as "\xNN", so a 0x07 byte logs as "\x07" and each transcript record stays on one line.
std::string Escaped(const uint8_t* data, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = data[i];
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c >= 0x20 && c < 0x7F) out += char(c);
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

void RequestStop() { gStop = 1; }
bool StopRequested() { return gStop != 0; }

// Removes the link first so that it never points at a pty that no longer exists.
Line::~Line() {
  if (!myLinkPath.empty()) unlink(myLinkPath.c_str());
  if (mySlaveFd >= 0) close(mySlaveFd);
  if (myFd >= 0) close(myFd);
  if (myLog != nullptr) std::fclose(myLog);
}

// The master end is non-blocking so that poll and write can time out. An existing symlink at link
// is replaced, while any other kind of file is refused.
bool Line::OpenPty(const std::string& link, std::string* error) {
  myFd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (myFd < 0 || grantpt(myFd) != 0 || unlockpt(myFd) != 0 || ptsname(myFd) == nullptr) {
    *error = std::string("cannot create a pty: ") + std::strerror(errno);
    return false;
  }
  myDevicePath = ptsname(myFd);
  // Holding the device end open keeps the pty alive between clients: without it the
  // first client to close would hang the line up for the next one.
  mySlaveFd = open(myDevicePath.c_str(), O_RDWR | O_NOCTTY);
  if (mySlaveFd < 0 || !MakeRaw(mySlaveFd, 57600)) {
    *error = "cannot set up " + myDevicePath + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      *error = link + " exists and is not a link";
      return false;
    }
    unlink(link.c_str());
  }
  if (symlink(myDevicePath.c_str(), link.c_str()) != 0) {
    *error = "cannot create link " + link + ": " + std::strerror(errno);
    return false;
  }
  myLinkPath = link;
  Note("pty " + myDevicePath + " linked as " + link);
  return true;
}

// Opened non-blocking like the pty end; baud sets the device speed, and an unlisted rate keeps the
// device's current one.
bool Line::OpenDevice(const std::string& path, int baud, std::string* error) {
  myFd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (myFd < 0 || !MakeRaw(myFd, baud)) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  myDevicePath = path;
  Note("device " + path);
  return true;
}

// Line buffering flushes each transcript line as it is written, so the log is complete up to a
// stop.
bool Line::OpenLog(const std::string& path, std::string* error) {
  myLog = std::fopen(path.c_str(), "w");
  if (myLog == nullptr) {
    *error = "cannot write log " + path + ": " + std::strerror(errno);
    return false;
  }
  std::setvbuf(myLog, nullptr, _IOLBF, 0);
  return true;
}

// Reseeding makes drop and corrupt choices repeat for the same seed. A silence trigger such as
// "bytes:500" starts silence once 500 bytes have gone out, and other trigger texts are matched by
// Event instead.
void Line::SetFaults(const Faults& faults) {
  myFaults = faults;
  myRandom.seed(faults.mySeed);
  if (faults.mySilentOn.rfind("bytes:", 0) == 0) mySilentAfterBytes = std::atoll(faults.mySilentOn.c_str() + 6);
}

double Line::Seconds() const { return std::chrono::duration<double>(Clock::now() - myStart).count(); }

void Line::Note(const std::string& note) {
  if (myLog != nullptr) std::fprintf(myLog, "%9.3f -- %s\n", Seconds(), note.c_str());
}

void Line::Log(const char* direction, const uint8_t* data, size_t n) {
  if (myLog != nullptr && n > 0) std::fprintf(myLog, "%9.3f %s \"%s\"\n", Seconds(), direction, Escaped(data, n).c_str());
}

// Only called with an empty buffer; a successful read replaces the whole buffer. A negative
// timeout polls in 50 ms slices without a deadline.
bool Line::Fill(int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (StopRequested()) return false;
    int wait = timeoutMs < 0 ? kSliceMs : std::min(kSliceMs, MsUntil(deadline));
    pollfd pfd{myFd, POLLIN, 0};
    int ready = poll(&pfd, 1, wait);
    if (ready > 0) {
      ssize_t got = (pfd.revents & POLLIN) ? read(myFd, myBuffer, sizeof myBuffer) : -1;
      if (got > 0) {
        myHead = 0;
        myTail = size_t(got);
        Log("RX", myBuffer, myTail);
        myAnswerPending = true;
        // The tool's bytes take their line time too: the gateway has them only
        // once the last of them would have arrived.
        if (myPacingBaud > 0) {
          // Ten bit times per byte: at 9600 baud a byte takes 1,041,666 ns, so 100 received bytes
          // hold the caller about 104 ms. myReceiveFree keeps growing across reads, so
          // back-to-back chunks queue instead of overlapping.
          auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / myPacingBaud);
          myReceiveFree = std::max(myReceiveFree, Clock::now()) + byteTime * myTail;
          std::this_thread::sleep_until(myReceiveFree);
        }
        return true;
      }
      // A device whose other end is closed reports a hang-up at once; do not spin on it.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::max(wait, 10)));
    }
    if (timeoutMs >= 0 && Clock::now() >= deadline) return false;
  }
}

// Returns kStopped rather than kTimeout when the empty read was caused by a stop request.
int Line::ReadByte(int timeoutMs) {
  if (myHead == myTail && !Fill(timeoutMs)) return StopRequested() ? kStopped : kTimeout;
  return myBuffer[myHead++];
}

// gapMs applies to each byte separately, so a steady trickle can keep this reading well beyond
// gapMs in total.
size_t Line::ReadBlock(uint8_t* data, size_t n, int gapMs) {
  size_t got = 0;
  while (got < n) {
    int c = ReadByte(gapMs);
    if (c < 0) break;
    data[got++] = uint8_t(c);
  }
  return got;
}

// Throws away buffered bytes and everything that arrives within ms; clearing myAnswerPending keeps
// the delay fault from treating the discarded input as a request to answer.
void Line::Discard(int ms) {
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  while (!StopRequested() && Clock::now() < end) {
    myHead = myTail;
    Fill(MsUntil(end));
  }
  myHead = myTail;
  myAnswerPending = false;
}

void Line::Event(const std::string& name) {
  Note("event " + name);
  // The silence fault starts at most once, on the first event whose name equals the trigger text.
  if (!mySilenceUsed && name == myFaults.mySilentOn) StartSilence();
}

// A negative mySilentMs means silent for good; otherwise silence ends mySilentMs after this call.
void Line::StartSilence() {
  mySilenceUsed = true;
  mySilent = true;
  mySilentForGood = myFaults.mySilentMs < 0;
  mySilentUntil = Clock::now() + std::chrono::milliseconds(std::max(0, myFaults.mySilentMs));
  Note("fault: silent " + (mySilentForGood ? std::string("for good") : std::to_string(myFaults.mySilentMs) + " ms"));
}

// A timed silence is ended lazily, the first time it is checked after its end time.
bool Line::Silent() {
  if (mySilent && !mySilentForGood && Clock::now() >= mySilentUntil) {
    mySilent = false;
    Note("fault: silence over");
  }
  return mySilent;
}

void Line::Send(std::string_view text) { Send(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

// The delay fault applies only to the first send after received bytes, which Fill marks as waiting
// for an answer.
void Line::Send(const uint8_t* data, size_t n) {
  if (StopRequested() || n == 0) return;
  if (myAnswerPending && myFaults.myDelayMs > 0) {
    Note("fault: answer delayed " + std::to_string(myFaults.myDelayMs) + " ms");
    SleepMs(myFaults.myDelayMs);
  }
  myAnswerPending = false;

  // Rate faults apply everywhere under kAll, only during transfers under kTransfer, and only
  // outside transfers for any other scope.
  bool rates = myFaults.myScope == Scope::kAll || (myFaults.myScope == Scope::kTransfer) == myInTransfer;
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<int> flip(1, 255);
  std::string out;
  out.reserve(n);
  size_t dropped = 0, corrupted = 0, silenced = 0;
  for (size_t i = 0; i < n; ++i) {
    // Checked per byte, so byte-count silence can begin in the middle of a send; myBytesSent
    // counts only bytes actually put out, not dropped or silenced ones.
    if (!mySilenceUsed && mySilentAfterBytes >= 0 && myBytesSent >= mySilentAfterBytes) StartSilence();
    if (Silent()) {
      ++silenced;
      continue;
    }
    uint8_t c = data[i];
    if (rates && myFaults.myDropRate > 0 && chance(myRandom) < myFaults.myDropRate) {
      ++dropped;
      continue;
    }
    // XOR with 1 to 255 is never zero, so a corrupted byte always differs from the original.
    if (rates && myFaults.myCorruptRate > 0 && chance(myRandom) < myFaults.myCorruptRate) {
      c = uint8_t(c ^ flip(myRandom));
      ++corrupted;
    }
    out += char(c);
    ++myBytesSent;
  }
  if (dropped > 0) Note("fault: dropped " + std::to_string(dropped) + " bytes");
  if (corrupted > 0) Note("fault: corrupted " + std::to_string(corrupted) + " bytes");
  if (silenced > 0) Note("fault: silent, " + std::to_string(silenced) + " bytes not sent");
  if (out.empty()) return;
  Log("TX", reinterpret_cast<const uint8_t*>(out.data()), out.size());
  // Only text outside YMODEM transfers is burst; transfer blocks go out evenly paced.
  if (myBursty && !myInTransfer) WriteBursts(reinterpret_cast<const uint8_t*>(out.data()), out.size());
  else WritePaced(reinterpret_cast<const uint8_t*>(out.data()), out.size());
}

// Cuts at random places and behind every '>' that does not end the text, the
// place a reader that takes any '>' for a prompt stops too early.
void Line::WriteBursts(const uint8_t* data, size_t n) {
  // Besides a cut behind every '>' that is not the last byte, each byte ends a burst with a chance
  // of one in 64; a '>' cut waits 80 ms, other cuts 1 to 80 ms. myBurstRandom's fixed seed repeats
  // the same cut pattern from run to run.
  std::uniform_int_distribution<int> cut(0, 63);
  std::uniform_int_distribution<int> pause(1, 80);
  size_t start = 0;
  for (size_t i = 0; i < n && !StopRequested(); ++i) {
    bool prompt = data[i] == '>' && i + 1 < n;
    if (!prompt && cut(myBurstRandom) != 0) continue;
    WritePaced(data + start, i + 1 - start);
    start = i + 1;
    if (start < n) SleepMs(prompt ? 80 : pause(myBurstRandom));
  }
  if (start < n) WritePaced(data + start, n - start);
}

void Line::WritePaced(const uint8_t* data, size_t n) {
  if (myPacingBaud <= 0) {
    WriteRaw(data, n);
    return;
  }
  // Each slice goes out when a real line would have finished sending it; slices of
  // about 5 ms keep the timing close without a write per byte.
  auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / myPacingBaud);
  // baud / 2000 bytes per slice: 57600 baud gives 28 bytes, about 4.9 ms, 9600 gives 4, and
  // anything below 2000 gives 1 byte.
  size_t slice = std::max<size_t>(1, size_t(myPacingBaud / 10 / 200));
  for (size_t done = 0; done < n && !StopRequested();) {
    size_t count = std::min(slice, n - done);
    // myLineFree carries over between calls, so consecutive sends queue behind one another as on a
    // real line.
    myLineFree = std::max(myLineFree, Clock::now()) + byteTime * count;
    std::this_thread::sleep_until(myLineFree);
    WriteRaw(data + done, count);
    done += count;
  }
}

// A short write continues with the rest and EINTR retries.
void Line::WriteRaw(const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t wrote = write(myFd, data + done, n - done);
    if (wrote > 0) {
      done += size_t(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    // A real line sends whether anybody listens or not: when nobody reads and the
    // pty is full, the bytes are lost instead of stopping the gateway.
    pollfd pfd{myFd, POLLOUT, 0};
    // EAGAIN waits up to one second for room; a timeout, an error or a zero-byte write drops the
    // remaining bytes.
    if (wrote < 0 && errno == EAGAIN && poll(&pfd, 1, 1000) > 0 && (pfd.revents & POLLOUT)) continue;
    Note("line blocked, " + std::to_string(n - done) + " bytes lost");
    return;
  }
}

}  // namespace gatewaysim
