#pragma once
// Runs gatewaysim as a separate program on a pty and talks to it: from the test
// itself (Port) or through lrzsz attached with socat pipes (RunPeer). Every wait
// is bounded; folders and processes go away with their objects.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace simtest {

namespace fs = std::filesystem;

inline constexpr char kEsc = '\x1B';

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& Path() const { return myPath; }
  fs::path operator/(const std::string& name) const { return myPath / name; }

 private:
  fs::path myPath;
};

fs::path DuxFolder();
std::vector<uint8_t> ReadBytes(const fs::path& path);
std::string ReadText(const fs::path& path);
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes);

// A program running beside the test; stopped (TERM, then KILL) with the object.
class Background {
 public:
  Background() = default;
  explicit Background(const std::vector<std::string>& argv, const fs::path& output = "/dev/null") {
    Start(argv, output);
  }
  ~Background() { Stop(); }
  void Start(std::vector<std::string> argv, const fs::path& output);
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  bool Exited();
  void Stop();

 private:
  pid_t myPid = -1;
};

class Simulator {
 public:
  // Adds --root, --log, --dux and a short boot of its own, --link unless args name
  // a --device, and --fast unless told otherwise.
  explicit Simulator(const std::vector<std::string>& args = {}, bool fast = true);
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // True once the simulator has reported its device.
  bool Started() const { return myStarted; }
  const fs::path& Link() const { return myLink; }
  fs::path Root() const { return myDir / "root"; }
  fs::path Folder() const { return myDir.Path(); }
  std::string Log() const { return ReadText(myDir / "transcript.log"); }
  std::string Output() const { return ReadText(myDir / "output.txt"); }

 private:
  TempDir myDir;
  fs::path myLink;
  Background myProcess;
  bool myStarted = false;
};

// The test's own end of the line.
class Port {
 public:
  explicit Port(const fs::path& device);
  ~Port();
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;
  bool IsOpen() const { return myFd >= 0; }
  void Send(std::string_view bytes);
  // Everything read until text has arrived, or until timeoutMs passed.
  std::string ReadUntil(std::string_view text, int timeoutMs = 3000);
  // Everything read until second has arrived after first (the tool's wait), or timeoutMs passed.
  std::string WaitFor(std::string_view first, std::string_view second, int timeoutMs = 3000);
  // Everything read until the line stayed quiet for quietMs (at most maxMs in all).
  std::string ReadQuiet(int quietMs, int maxMs = 5000);
  // Exactly n bytes, or fewer when timeoutMs passes first.
  std::string ReadCount(size_t n, int timeoutMs = 3000);
  // Milliseconds until the first byte arrives, -1 when none comes within timeoutMs.
  int MsToFirstByte(int timeoutMs);
  void Close();

 private:
  int myFd = -1;
};

// ESC, "A", "5", "admin\r", the password and CR; true once the prompt "\>" is shown.
bool LogIn(Port& port);
// The same keys at a pace, without looking at the answers (which a fault may spoil).
void LogInBlind(Port& port);

// Runs a shell command under `timeout`; returns its exit status (124 when it timed out).
int RunShell(const std::string& command, int timeoutSeconds, std::string* output = nullptr);
// An lrzsz command run in folder and attached to device through socat pipes, as it
// loses bytes when attached to a pty directly; returns the command's exit status.
int RunPeer(const fs::path& device, const fs::path& folder, const std::string& command, int timeoutSeconds);
// Runs the simulator program to its end (for options it refuses); returns its exit status.
int RunSimulator(const std::string& args, std::string* output);

// CRC-16/XMODEM, spelled out here rather than taken from the simulator.
uint16_t Crc16(const std::string& data);
// A YMODEM block: SOH for 128 data bytes, STX for 1024; data filled up to size with fill.
std::string Block(unsigned char number, const std::string& data, size_t size, char fill);

// A configuration image naming these module and fieldbus types, lower and upper side.
std::vector<uint8_t> ImageFor(uint16_t lowerModule, uint16_t lowerFieldbus, uint16_t upperModule,
                              uint16_t upperFieldbus);

}  // namespace simtest
