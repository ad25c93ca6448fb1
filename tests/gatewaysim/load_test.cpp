// The load options: a gateway in service talks while idle, reports a long
// start-up, pauses in it, and keeps many files in its mailbox.
#include <gtest/gtest.h>

#include "gatewaysim/sim_harness.h"

using namespace simtest;

namespace {

const std::string kMarker = "Press ESC to enter configuration interface";
const std::string kModulesOk = "Both Ombrix modules are OK. Exchanging data";

// Counts non-overlapping matches: each search resumes at the end of the last match, so "aaaa"
// holds "aa" twice, not three times.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

TEST(GatewaySimLoad, IdleMenuReportsStatusLinesAndABusyScreenDoesNot) {
  // With a status line every 200 ms, the quiet read below never sees 500 ms of silence, so it runs
  // to its 1100 ms cap and should catch about five lines; asking for three leaves room for timing.
  Simulator sim({"--idle-status", "200"});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());
  port.Send("\x1B");
  port.ReadUntil(">");
  std::string idle = port.ReadQuiet(500, 1100);
  EXPECT_GE(Count(idle, "\r\nStatus "), 3u) << idle;
  EXPECT_NE(idle.find("upper network OMB-EIP-S exchanging data, lower network OMB-COP-S exchanging data\r\n"),
            std::string::npos)
      << idle;
  // A key restarts the wait: the answer comes first, the next status line later.
  port.Send("A");
  // 400 ms is longer than the 200 ms interval, so a status line sent in the administration menu
  // would land in this read.
  std::string admin = port.ReadQuiet(400);
  EXPECT_EQ(admin.find("Status"), std::string::npos) << "only the main menu is idle: " << admin;
  port.Send("\x1B");
  // ReadUntil returns as soon as the prompt arrives, before the restarted 200 ms wait can end, so
  // any status text here came with the menu itself.
  std::string menu = port.ReadUntil(">");
  EXPECT_EQ(menu.find("Status"), std::string::npos) << menu;
}

TEST(GatewaySimLoad, LongStartupReportPausesBeforeItsVerdict) {
  Simulator sim({"--startup-report", "6144", "--restart-pause", "800"});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());
  ASSERT_TRUE(LogIn(port));
  port.Send("reboot\r");
  std::string log = port.ReadUntil("Lower network: OMB-COP-S\r\n");
  // The report streams until the pause, so this read ends 300 ms into the 800 ms pause; the 10 s
  // cap bounds the 6144-byte report.
  log += port.ReadQuiet(300, 10000);
  // 300 ms of the pause went by in the quiet read above.
  int quietMs = port.MsToFirstByte(3000);
  std::string verdict = port.ReadUntil(kMarker);
  std::string report = log + verdict;
  EXPECT_GE(report.size(), 6144u);
  EXPECT_GE(Count(log, "Boot: file system block "), 100u);
  EXPECT_EQ(log.find(kModulesOk), std::string::npos) << "the verdict comes after the pause";
  // With 800 ms of pause and 300 ms already spent, quietMs should be near 500; the sum must reach
  // 700, which allows 100 ms of slack.
  EXPECT_GE(quietMs + 300, 700) << "the line is quiet before the verdict";
  EXPECT_EQ(verdict.find(kModulesOk), 0u) << verdict;
  EXPECT_NE(verdict.find(kMarker), std::string::npos);
}

TEST(GatewaySimLoad, ManyMailboxFilesListBeforeTheSpecFiles) {
  Simulator sim({"--mailbox-files", "200"});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());
  ASSERT_TRUE(LogIn(port));
  port.Send("cd \\mailbox\r");
  port.ReadUntil("\\mailbox>");
  port.Send("dir\r");
  std::string listing = port.ReadUntil("\r\n\r\n\\mailbox>", 5000);
  size_t specFiles = 0;
  // Adds 1 for each .dat file in the dux mailbox; these are listed besides the 200 generated .msg
  // files.
  for (const auto& entry : fs::directory_iterator(DuxFolder() / "mailbox")) specFiles += entry.path().extension() == ".dat";
  EXPECT_EQ(Count(listing, ".msg\r\n"), 200u);
  EXPECT_EQ(Count(listing, ".dat\r\n"), specFiles);
  EXPECT_GT(listing.size(), 4096u);
  EXPECT_LT(listing.find("0000200.msg"), listing.find(".dat\r\n")) << "the spec files come last";
  EXPECT_NE(listing.find("\r\n\r\n\\mailbox>"), std::string::npos);
}
