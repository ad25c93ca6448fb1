/*
 * Starts gatewaysim as a child process in a fresh temporary folder, waits until it reports its
 * device, and lets tests talk to it through a raw, non-blocking terminal handle. Simulator
 * declares its TempDir before its Background, so destruction stops the process before the folder
 * is removed. Every Port read loops over poll against a steady-clock deadline and returns whatever
 * arrived when time runs out, leaving the verdict to the test. Shell helpers run commands under
 * timeout, and Crc16, Block and ImageFor build raw data for tests to send.
 */
#include "gatewaysim/sim_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Wraps text in single quotes for /bin/sh; each quote inside becomes '\'' (close, escaped quote,
// reopen), so it's turns into 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

TempDir::TempDir() {
  // The pid, the clock's tick count and this per-process counter together keep names apart, even
  // for two folders made in the same tick.
  static std::atomic<int> counter{0};
  auto stamp = Clock::now().time_since_epoch().count();
  myPath = fs::temp_directory_path() / ("gatewaysim-test-" + std::to_string(getpid()) + "-" + std::to_string(stamp) +
                                        "-" + std::to_string(++counter));
  fs::create_directories(myPath);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(myPath, ec);
}

fs::path DuxFolder() { return GATEWAYSIM_DUX; }

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Background::Start(std::vector<std::string> argv, const fs::path& output) {
  Stop();
  std::string out = output.string();
  myPid = fork();
  if (myPid == 0) {
    // In the child, the output file takes both stdout and stderr; 127 reports a failed exec the
    // way shells report a missing command.
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> raw;
    for (std::string& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    _exit(127);
  }
}

bool Background::Exited() {
  // Reaps a finished child without waiting and forgets its pid, so a later Stop never signals a
  // pid the system may have reused.
  if (myPid > 0 && waitpid(myPid, nullptr, WNOHANG) == myPid) myPid = -1;
  return myPid <= 0;
}

void Background::Stop() {
  if (myPid <= 0) return;
  kill(myPid, SIGTERM);
  auto start = Clock::now();
  // Polls every 5 ms; after 3 s without an exit, KILL and a blocking waitpid reap the child. A
  // waitpid error also ends the loop.
  while (waitpid(myPid, nullptr, WNOHANG) == 0) {
    if (MsSince(start) > 3000) {
      kill(myPid, SIGKILL);
      waitpid(myPid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  myPid = -1;
}

Simulator::Simulator(const std::vector<std::string>& args, bool fast) {
  std::vector<std::string> argv{GATEWAYSIM_PATH, "--root", (myDir / "root").string(), "--dux", DuxFolder().string(),
                                "--log", (myDir / "transcript.log").string(), "--set", "boot_ms=100"};
  bool device = false;
  // Any argument exactly equal to --device means the caller supplies the line, so no --link is
  // added and Link() stays empty.
  for (const std::string& arg : args) device = device || arg == "--device";
  if (!device) {
    myLink = myDir / "tty";
    argv.insert(argv.end(), {"--link", myLink.string()});
  }
  if (fast) argv.push_back("--fast");
  argv.insert(argv.end(), args.begin(), args.end());
  fs::path output = myDir / "output.txt";
  myProcess.Start(argv, output);
  auto start = Clock::now();
  // Checks the output file every 10 ms for up to 5 s; if the process exits first, myStarted stays
  // false and Output() holds its messages for the failing test.
  while (MsSince(start) < 5000 && !myProcess.Exited()) {
    if (ReadText(output).find("gatewaysim: device") != std::string::npos) {
      myStarted = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Port::Port(const fs::path& device) {
  // O_NONBLOCK makes read and write return at once, so all waiting happens in poll; O_NOCTTY keeps
  // the pty from becoming the test's controlling terminal. When open fails, myFd stays -1, sends
  // do nothing and reads return empty.
  myFd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (myFd < 0) return;
  termios tio{};
  tcgetattr(myFd, &tio);
  // Raw mode turns off echo, line buffering and CR/LF translation, so bytes arrive exactly as
  // sent.
  cfmakeraw(&tio);
  tcsetattr(myFd, TCSANOW, &tio);
}

Port::~Port() { Close(); }

void Port::Close() {
  if (myFd >= 0) close(myFd);
  myFd = -1;
}

void Port::Send(std::string_view bytes) {
  size_t done = 0;
  auto start = Clock::now();
  // Retries partial writes, sleeping 1 ms when the line accepts nothing, and gives up silently
  // after 3 s.
  while (myFd >= 0 && done < bytes.size() && MsSince(start) < 3000) {
    ssize_t wrote = write(myFd, bytes.data() + done, bytes.size() - done);
    if (wrote > 0) done += size_t(wrote);
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string Port::ReadUntil(std::string_view text, int timeoutMs) { return WaitFor("", text, timeoutMs); }

std::string Port::WaitFor(std::string_view first, std::string_view second, int timeoutMs) {
  std::string got;
  auto start = Clock::now();
  // second must start at or after the end of the earliest match of first: in "main menu\r\n>" the
  // ">" is looked for from index 9.
  auto found = [&] {
    size_t at = got.find(first);
    return at != std::string::npos && got.find(second, at + first.size()) != std::string::npos;
  };
  while (myFd >= 0 && !found()) {
    int left = timeoutMs - MsSince(start);
    if (left <= 0) break;
    pollfd pfd{myFd, POLLIN, 0};
    if (poll(&pfd, 1, left) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(myFd, buffer, sizeof buffer);
    // Bytes after the match in the same chunk stay in the result; they are not left for the next
    // read.
    if (n > 0) got.append(buffer, size_t(n));
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return got;
}

std::string Port::ReadQuiet(int quietMs, int maxMs) {
  std::string got;
  auto start = Clock::now();
  while (myFd >= 0 && MsSince(start) < maxMs) {
    pollfd pfd{myFd, POLLIN, 0};
    // Each poll waits up to quietMs, and maxMs is only checked between reads, so the call can last
    // up to about maxMs + quietMs; a read of 0 (hang-up) also ends it.
    if (poll(&pfd, 1, quietMs) <= 0) break;
    char buffer[4096];
    ssize_t n = read(myFd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, size_t(n));
  }
  return got;
}

std::string Port::ReadCount(size_t n, int timeoutMs) {
  std::string got;
  auto start = Clock::now();
  while (myFd >= 0 && got.size() < n) {
    int left = timeoutMs - MsSince(start);
    if (left <= 0) break;
    pollfd pfd{myFd, POLLIN, 0};
    if (poll(&pfd, 1, left) <= 0) continue;
    char buffer[4096];
    // Reads no more than are still missing, so bytes past n stay on the line for the next call.
    ssize_t r = read(myFd, buffer, std::min(sizeof buffer, n - got.size()));
    if (r > 0) got.append(buffer, size_t(r));
    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return got;
}

int Port::MsToFirstByte(int timeoutMs) {
  auto start = Clock::now();
  pollfd pfd{myFd, POLLIN, 0};
  // Only polls, so the first byte is left unread for the next call.
  if (myFd < 0 || poll(&pfd, 1, timeoutMs) <= 0) return -1;
  return MsSince(start);
}

bool LogIn(Port& port) {
  port.Send(std::string(1, kEsc));
  port.WaitFor("main menu", ">");
  port.Send("A");
  port.WaitFor("Administration mode", ">");
  port.Send("5");
  port.ReadUntil("User:");
  port.Send("admin\r");
  port.ReadUntil("Password:");
  port.Send("qrt4189\r");
  // The earlier waits' results are ignored; success rests only on seeing \> within the last 3 s
  // wait.
  return port.ReadUntil("\\>").find("\\>") != std::string::npos;
}

void LogInBlind(Port& port) {
  for (const char* keys : {"\x1B", "A", "5", "admin\r", "qrt4189\r"}) {
    port.Send(keys);
    port.ReadQuiet(150, 2000);
  }
}

int RunShell(const std::string& command, int timeoutSeconds, std::string* output) {
  // -k 2 sends KILL 2 s after TERM when the command ignores it; 2>&1 puts stderr in the captured
  // text.
  std::string line = "timeout -k 2 " + std::to_string(timeoutSeconds) + " /bin/sh -c " + Quote(command) + " 2>&1";
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[1024];
  std::string text;
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  int status = pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunPeer(const fs::path& device, const fs::path& folder, const std::string& command, int timeoutSeconds) {
  // SYSTEM talks to its command over a socket pair, so lrzsz's input flushes hit no pty.
  // socat's own status is no verdict: it fails when the gateway's closing text finds
  // the peer gone, so the peer leaves its status in a file.
  fs::path status = folder / ".peer-status";
  std::error_code ec;
  fs::remove(status, ec);
  // exec lets timeout's signals reach socat itself; echo $? records the status of the command, or
  // of cd when that fails.
  std::string socat = "exec socat FILE:" + device.string() + ",raw,echo=0 SYSTEM:" +
                      Quote("cd " + folder.string() + " && " + command + "; echo $? >" + status.string());
  RunShell(socat, timeoutSeconds);
  std::string text = ReadText(status);
  int result = text.empty() ? -1 : std::atoi(text.c_str());
  fs::remove(status, ec);
  return result;
}

int RunSimulator(const std::string& args, std::string* output) {
  return RunShell(std::string(GATEWAYSIM_PATH) + " " + args, 10, output);
}

uint16_t Crc16(const std::string& data) {
  // Polynomial 0x1021, start 0, most significant bit first, no final XOR; "123456789" gives
  // 0x31C3.
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc = uint16_t(crc ^ (c << 8));
    for (int bit = 0; bit < 8; ++bit) crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

std::string Block(unsigned char number, const std::string& data, size_t size, char fill) {
  std::string payload = data;
  payload.resize(size, fill);
  uint16_t crc = Crc16(payload);
  // The header is 2 for 1024-byte blocks, else 1, then the number and its complement, e.g. 1 and
  // 0xFE; the CRC follows big-endian.
  std::string block{char(size == 1024 ? 2 : 1), char(number), char(~number)};
  return block + payload + char(crc >> 8) + char(crc & 0xFF);
}

std::vector<uint8_t> ImageFor(uint16_t lowerModule, uint16_t lowerFieldbus, uint16_t upperModule,
                              uint16_t upperFieldbus) {
  // 288 zero bytes with each type stored big-endian: upper at 100 and 102, lower at 132 and 134.
  std::vector<uint8_t> image(288, 0);
  auto put = [&](size_t at, uint16_t value) {
    image[at] = uint8_t(value >> 8);
    image[at + 1] = uint8_t(value);
  };
  put(100, upperModule);
  put(102, upperFieldbus);
  put(132, lowerModule);
  put(134, lowerFieldbus);
  return image;
}

}  // namespace simtest
