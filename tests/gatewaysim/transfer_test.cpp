// YMODEM against a peer nobody here wrote (Debian's lrzsz, attached through socat),
// and the start-up report that judges what was received.
#include <gtest/gtest.h>

#include <random>

#include "gatewaysim/sim_harness.h"

using namespace simtest;

namespace {

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

// Logs in, gives the commands and leaves the line to the peer once the gateway waits.
bool StartTransfer(const Simulator& sim, const std::vector<std::string>& commands) {
  Port port(sim.Link());
  if (!LogIn(port)) return false;
  std::string last;
  for (const std::string& command : commands) {
    port.Send(command);
    last = port.ReadUntil(command.rfind("cd ", 0) == 0 ? ">" : "Waiting for host...");
  }
  return last.find("Waiting for host...") != std::string::npos;
}

std::string Restart(const Simulator& sim) {
  Port port(sim.Link());
  if (!LogIn(port)) return "no login";
  port.Send("reboot\r");
  std::string report = port.ReadUntil("Press ESC to enter configuration interface", 5000);
  port.Send("\x1B");
  report += "\n--- after ESC:\n" + port.ReadUntil(">");
  return report;
}

// The gateway's own error text as the tool cuts it from the report.
std::string ReportedError(const std::string& report) {
  const std::string verifying = "Verifying file system and generating configuration.....";
  size_t start = report.find(verifying);
  size_t end = report.find("Press ESC to enter configuration interface");
  if (start == std::string::npos || end == std::string::npos || end < start) return "<none>";
  std::string text = report.substr(start + verifying.size(), end - start - verifying.size());
  size_t first = text.find_first_not_of("\r\n ");
  size_t last = text.find_last_not_of("\r\n ");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

TEST(GatewaySimTransfer, RbReceivesTheBatchThatSbSends) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  fs::create_directories(sim.Root() / "data");
  struct File {
    const char* name;
    size_t size;
  } files[] = {{"empty.bin", 0}, {"block.bin", 1024}, {"blocks.bin", 5000}};
  for (const File& file : files) WriteBytes(sim.Root() / "data" / file.name, RandomBytes(file.size, unsigned(file.size)));

  TempDir received;
  ASSERT_TRUE(StartTransfer(sim, {"cd \\data\r", "sb *.bin \\type.txt\r"}));
  EXPECT_EQ(RunPeer(sim.Link(), received.Path(), "rb --ymodem -q", 18), 0) << sim.Log();
  for (const File& file : files)
    EXPECT_EQ(ReadBytes(received / file.name), RandomBytes(file.size, unsigned(file.size))) << file.name;
  EXPECT_EQ(ReadBytes(received / "type.txt"), ReadBytes(DuxFolder() / "type.txt"));

  Port port(sim.Link());
  port.Send("\r");
  EXPECT_NE(port.ReadUntil("\\data>").find("\\data>"), std::string::npos) << "back at the prompt";
}

TEST(GatewaySimTransfer, ConfigStoresWhatLrzszSendsAndRestartJudgesIt) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  struct Case {
    std::vector<uint8_t> content;
    bool fits;
  } cases[] = {
      // The fitted modules: OMB-COP-S below (0x0101, 0x20), OMB-EIP-S above (0x0101, 0x83).
      {ImageFor(0x0101, 0x20, 0x0101, 0x83), true},
      {RandomBytes(3000, 7), false},  // 1024-byte and 128-byte blocks mixed
  };
  for (const Case& c : cases) {
    TempDir source;
    WriteBytes(source / "config.cfg", c.content);
    ASSERT_TRUE(StartTransfer(sim, {"cd \\mailbox\r", "config\r"}));
    EXPECT_EQ(RunPeer(sim.Link(), source.Path(), "sb --ymodem -k -q config.cfg", 15), 0) << sim.Log();
    EXPECT_EQ(ReadBytes(sim.Root() / "cfg" / "config.cfg"), c.content);
    EXPECT_FALSE(fs::exists(sim.Root() / "cfg" / "config.cfg.part"));
    std::string report = Restart(sim);
    EXPECT_EQ(report.find("Both Ombrix modules are OK. Exchanging data") != std::string::npos, c.fits) << report;
    EXPECT_EQ(report.find("Verifying file system and generating configuration.....") != std::string::npos, !c.fits);
  }
}

TEST(GatewaySimTransfer, RestartReportsTheVerdictBeforeItsMarker) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  fs::path config = sim.Root() / "cfg" / "config.cfg";
  struct Case {
    const char* what;
    std::vector<uint8_t> image;  // empty: no file
    std::string error;           // empty: the modules are OK
  } cases[] = {
      {"as seeded", ReadBytes(config), ""},
      {"types swapped", ImageFor(0x0101, 0x83, 0x0101, 0x20),
       "Upper network: configured module type 0x0101, fieldbus type 0x0020, fitted module OMB-EIP-S (0x0101, "
       "0x0083).\r\nLower network: configured module type 0x0101, fieldbus type 0x0083, fitted module OMB-COP-S "
       "(0x0101, 0x0020)."},
      {"too short", std::vector<uint8_t>(200, 0), "Configuration file \\cfg\\config.cfg has 200 bytes, expected 288."},
      {"missing", {}, "No configuration file \\cfg\\config.cfg."},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove(config, ec);
    if (!c.image.empty()) WriteBytes(config, c.image);
    std::string report = Restart(sim);
    size_t marker = report.find("Press ESC to enter configuration interface");
    ASSERT_NE(marker, std::string::npos) << c.what << ": " << report;
    EXPECT_LT(marker + 44, 2048u) << "the tool keeps at most 2047 bytes of the restart";
    if (c.error.empty()) {
      EXPECT_LT(report.find("Both Ombrix modules are OK. Exchanging data"), marker) << c.what;
    } else {
      EXPECT_EQ(report.find("Both Ombrix modules are OK. Exchanging data"), std::string::npos) << c.what;
      EXPECT_EQ(ReportedError(report), c.error) << c.what;
    }
    EXPECT_NE(report.find("--- after ESC:\n\r\n---------------------------------------------------\r\n Ombrix Brovex main menu"),
              std::string::npos)
        << c.what << ": ESC enters the configuration interface";
  }
}

TEST(GatewaySimTransfer, EscLeavesATransferForTheMainMenu) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  struct Case {
    const char* command;
    const char* before;  // what the host sends before it gives up
  } cases[] = {{"sb type.txt\r", ""}, {"sb type.txt\r", "C"}, {"config\r", ""}};
  for (const Case& c : cases) {
    Port port(sim.Link());
    ASSERT_TRUE(LogIn(port));
    port.Send(c.command);
    port.ReadUntil("Waiting for host...");
    port.Send(c.before);
    port.ReadQuiet(400);
    port.Send("\x1B");
    std::string menu = port.WaitFor("Transfer aborted", "Ombrix Brovex main menu");
    EXPECT_NE(menu.find("Ombrix Brovex main menu"), std::string::npos) << c.command << c.before << ": " << menu;
  }
}
