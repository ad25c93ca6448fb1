// `brovexcli ports` on this machine: two ptys reached through COM links, one
// of them held open by another process, which the listing names with its pid.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "gatewaysim/sim_harness.h"

namespace {

namespace fs = simtest::fs;

// The master side of a pty; the slave exists while it is open.
class Pty {
 public:
  // The slave name is set only when every step succeeds; otherwise it stays empty, which the test
  // checks.
  Pty() {
    // O_CLOEXEC keeps the master from leaking into the sleep that Holder forks and execs.
    myMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (myMaster >= 0 && grantpt(myMaster) == 0 && unlockpt(myMaster) == 0 && ptsname(myMaster) != nullptr)
      mySlave = ptsname(myMaster);
  }
  ~Pty() {
    // Closing the master removes the slave device.
    if (myMaster >= 0) close(myMaster);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  const std::string& Slave() const { return mySlave; }

 private:
  int myMaster = -1;
  std::string mySlave;
};

// `sleep` with the device as its standard input, stopped with the object.
class Holder {
 public:
  explicit Holder(const std::string& device) {
    myPid = fork();
    if (myPid == 0) {
      const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
      // _exit, not exit or return, so the child never runs the parent's destructors or test
      // framework code. Status 127 marks a failed open or exec.
      if (fd < 0 || dup2(fd, 0) < 0) _exit(127);
      execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Holder() {
    if (myPid <= 0) return;
    // SIGKILL stops sleep at once; waitpid then reaps it so no zombie is left behind.
    kill(myPid, SIGKILL);
    waitpid(myPid, nullptr, 0);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  pid_t Pid() const { return myPid; }
  // True once the program runs with the device open.
  bool Holds(const std::string& device) const {
    // The loop polls up to 500 times, 10 ms apart, so it gives up after about five seconds.
    for (int i = 0; i < 500; ++i) {
      char target[256];
      const std::string fd0 = "/proc/" + std::to_string(myPid) + "/fd/0";
      const ssize_t n = readlink(fd0.c_str(), target, sizeof target - 1);
      // Between fork and exec, the child already holds the device but its comm is still the test
      // binary's name. Requiring "sleep" waits until the exec has happened.
      if (n > 0 && std::string(target, size_t(n)) == device &&
          simtest::ReadText("/proc/" + std::to_string(myPid) + "/comm") == "sleep\n")
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  pid_t myPid = -1;
};

TEST(CliPortsLine, ListsThePtyPortsAndTheProcessHoldingOne) {
  simtest::TempDir dir;
  Pty free, held;
  ASSERT_FALSE(free.Slave().empty());
  ASSERT_FALSE(held.Slave().empty());
  // The COM links go into the folder that BROVEX_COM_FOLDER names for the ports command below.
  fs::create_symlink(free.Slave(), dir / "COM41");
  fs::create_symlink(held.Slave(), dir / "COM42");
  Holder holder(held.Slave());
  ASSERT_GT(holder.Pid(), 0);
  ASSERT_TRUE(holder.Holds(held.Slave()));

  const std::string run = "BROVEX_COM_FOLDER=" + dir.Path().string() + " " + BROVEXCLI_PATH + " ports";
  std::string text;
  ASSERT_EQ(simtest::RunShell(run, 60, &text), 0) << text;
  // The block ends with the next port's header, which proves the free port gets no "held by" line
  // after its access line.
  const std::string freeBlock = "COM41  " + free.Slave() + "\n  link     " + (dir / "COM41").string() +
                                "\n  access   read and write\nCOM42  ";
  EXPECT_NE(text.find(freeBlock), std::string::npos) << "nothing stands in the free port's way\n" << text;
  const std::string heldBlock = "COM42  " + held.Slave() + "\n  link     " + (dir / "COM42").string() +
                                "\n  access   read and write\n  held by  sleep (pid " +
                                std::to_string(holder.Pid()) + "): close it there first\n";
  EXPECT_NE(text.find(heldBlock), std::string::npos) << text;

  std::string json;
  ASSERT_EQ(simtest::RunShell(run + " --json", 60, &json), 0) << json;
  // In JSON, only COM42 is listed as held.
  EXPECT_NE(json.find("\"comNames\": [\"COM42\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"heldBy\": [{\"pid\": " + std::to_string(holder.Pid()) + ", \"name\": \"sleep\"}]"),
            std::string::npos)
      << json;
}

}  // namespace
