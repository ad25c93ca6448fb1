// YMODEM against a peer nobody here wrote (Debian's lrzsz, attached through socat),
// and the start-up report that judges what was received.
#include <gtest/gtest.h>

#include <random>

#include "gatewaysim/sim_harness.h"

using namespace simtest;

namespace {

// Deterministic content: the same seed always yields the same bytes, so a test can rebuild the
// expected file instead of storing it. Each byte is the low 8 bits of one mt19937 draw, and n = 0
// gives an empty vector.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

// Logs in, gives the commands and leaves the line to the peer once the gateway waits.
bool StartTransfer(const Simulator& sim, const std::vector<std::string>& commands) {
  // The Port lives only for this call. It logs in, then sends each command and reads until the
  // reply that command should end with. On return the line is free for the peer process.
  Port port(sim.Link());
  if (!LogIn(port)) return false;
  std::string last;
  for (const std::string& command : commands) {
    port.Send(command);
    // rfind with start position 0 only tests whether the command begins with "cd ". Directory
    // changes end at the prompt. Every other command must end at the gateway's wait text.
    last = port.ReadUntil(command.rfind("cd ", 0) == 0 ? ">" : "Waiting for host...");
  }
  // Success is judged only on the last command's reply. An empty command list leaves last empty
  // and returns false.
  return last.find("Waiting for host...") != std::string::npos;
}

// A failed login returns "no login", which holds none of the report markers, so every later check
// on the report fails.
std::string Restart(const Simulator& sim) {
  Port port(sim.Link());
  if (!LogIn(port)) return "no login";
  port.Send("reboot\r");
  // The start-up report is read up to the ESC prompt. Everything the gateway prints while
  // restarting, including its verdict, ends up in report.
  std::string report = port.ReadUntil("Press ESC to enter configuration interface", 5000);
  port.Send("\x1B");
  // The separator line lets a test check what came right after ESC apart from the start-up text.
  // The last check in RestartReportsTheVerdictBeforeItsMarker looks for the separator directly
  // followed by the main menu banner.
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
  // An all-whitespace gap gives an empty string. Otherwise the text is trimmed of CR, LF and
  // spaces at both ends. Example: "configuration.....\r\nNo configuration file
  // \cfg\config.cfg.\r\n\r\nPress ESC..." yields "No configuration file \cfg\config.cfg.".
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

TEST(GatewaySimTransfer, RbReceivesTheBatchThatSbSends) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  // The files to send are written straight into the simulator's root, under its data folder.
  fs::create_directories(sim.Root() / "data");
  struct File {
    const char* name;
    size_t size;
  } files[] = {{"empty.bin", 0}, {"block.bin", 1024}, {"blocks.bin", 5000}};
  // Each file is seeded with its own size. The comparison after the transfer regenerates the same
  // bytes, and the 0-byte file stays empty.
  for (const File& file : files) WriteBytes(sim.Root() / "data" / file.name, RandomBytes(file.size, unsigned(file.size)));

  TempDir received;
  // One batch is made of a wildcard plus a second name given from the root, so type.txt comes from
  // the top folder, not from \data.
  ASSERT_TRUE(StartTransfer(sim, {"cd \\data\r", "sb *.bin \\type.txt\r"}));
  // The peer's exit status must be 0. On failure the simulator's log is printed to show the
  // gateway's side.
  EXPECT_EQ(RunPeer(sim.Link(), received.Path(), "rb --ymodem -q", 18), 0) << sim.Log();
  for (const File& file : files)
    EXPECT_EQ(ReadBytes(received / file.name), RandomBytes(file.size, unsigned(file.size))) << file.name;
  EXPECT_EQ(ReadBytes(received / "type.txt"), ReadBytes(DuxFolder() / "type.txt"));

  Port port(sim.Link());
  port.Send("\r");
  // A CR after the batch must bring back the \data> prompt, showing the earlier cd still holds
  // once the transfer is over.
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
  // Both cases run in one simulator, so the second transfer overwrites the config.cfg stored by
  // the first.
  for (const Case& c : cases) {
    TempDir source;
    WriteBytes(source / "config.cfg", c.content);
    ASSERT_TRUE(StartTransfer(sim, {"cd \\mailbox\r", "config\r"}));
    EXPECT_EQ(RunPeer(sim.Link(), source.Path(), "sb --ymodem -k -q config.cfg", 15), 0) << sim.Log();
    // The stored file must match the sent bytes exactly, with no YMODEM padding left after the
    // size given in block 0.
    EXPECT_EQ(ReadBytes(sim.Root() / "cfg" / "config.cfg"), c.content);
    // No leftover .part file may remain next to the stored configuration once the transfer ends.
    EXPECT_FALSE(fs::exists(sim.Root() / "cfg" / "config.cfg.part"));
    std::string report = Restart(sim);
    // The two lines exclude each other. A fitting image gives the OK line and no verifying text,
    // and a random one gives the reverse.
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
    // The error_code overload keeps a file that is already gone from throwing.
    fs::remove(config, ec);
    // An empty image leaves the file absent; this is the "missing" case.
    if (!c.image.empty()) WriteBytes(config, c.image);
    std::string report = Restart(sim);
    size_t marker = report.find("Press ESC to enter configuration interface");
    ASSERT_NE(marker, std::string::npos) << c.what << ": " << report;
    if (c.error.empty()) {
      // The OK line must appear before the ESC marker, not only somewhere in the report.
      EXPECT_LT(report.find("Both Ombrix modules are OK. Exchanging data"), marker) << c.what;
    } else {
      EXPECT_EQ(report.find("Both Ombrix modules are OK. Exchanging data"), std::string::npos) << c.what;
      // The error must match exactly, after ReportedError has cut and trimmed it.
      EXPECT_EQ(ReportedError(report), c.error) << c.what;
    }
    // After ESC the banner must follow the separator at once, whatever the verdict was.
    EXPECT_NE(report.find("--- after ESC:\n\r\n---------------------------------------------------\r\n Ombrix Brovex main menu"),
              std::string::npos)
        << c.what << ": ESC enters the configuration interface";
  }
}

TEST(GatewaySimTransfer, EscDoesNotEndATransferTwoCansDo) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  for (const char* command : {"sb type.txt\r", "config\r"}) {
    Port port(sim.Link());
    ASSERT_TRUE(LogIn(port));
    port.Send(command);
    // Both commands are first brought to the point where the gateway waits for the host.
    port.ReadUntil("Waiting for host...");
    port.Send("\x1B");
    std::string after = port.ReadQuiet(1000, 1500);
    // ESC while waiting must not leave for the main menu, for either command.
    EXPECT_EQ(after.find("main menu"), std::string::npos) << command << ": " << after;
    if (std::string(command) == "sb type.txt\r") {
      // 'C' asks for CRC mode. The sender answers with a 133-byte block: SOH, block number 0, its
      // complement 0xFF, 128 data bytes and two CRC bytes. Only the first three bytes are checked.
      port.Send("C");
      EXPECT_EQ(port.ReadCount(133).substr(0, 3), std::string("\x01\x00\xFF", 3)) << "the transfer goes on";
    }
    // Two CANs (0x18) end the transfer. The gateway reports the host's cancel and returns to the
    // \> prompt, where ESC then does reach the main menu.
    port.Send("\x18\x18");
    std::string end = port.ReadUntil("\\>");
    EXPECT_NE(end.find("Transfer cancelled by the host\r\n\\>"), std::string::npos) << command << ": " << end;
    port.Send("\x1B");
    EXPECT_NE(port.ReadUntil(">").find("Ombrix Brovex main menu"), std::string::npos) << command;
  }
}

TEST(GatewaySimTransfer, ConfigAsksAtOnceAndThenEveryThreeSeconds) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());
  ASSERT_TRUE(LogIn(port));
  port.Send("config\r");
  // The short limit of 500 requires the first 'C' to follow the wait text at once.
  std::string first = port.ReadUntil("Waiting for host...C", 500);
  EXPECT_NE(first.find("Waiting for host...C"), std::string::npos) << first;
  int again = port.MsToFirstByte(5000);
  // The next 'C' must not come earlier than 2500, which leaves a margin below the three seconds
  // between requests.
  EXPECT_GE(again, 2500);
  EXPECT_EQ(port.ReadCount(1), "C");
  // Two CANs stop the receiver so it does not keep asking.
  port.Send("\x18\x18");
}

// Blocks made here by hand: the receiver behind "config" takes only config.cfg with
// its size in block 0 and its last block padded with 0x1A, and cancels anything else.
TEST(GatewaySimTransfer, ConfigReceiverChecksNameSizeAndPadding) {
  // good is 300 content bytes plus 724 bytes of 0x1A, 1024 in all, as one full data block.
  const std::string content(300, '\x5A');
  const std::string good = content + std::string(1024 - 300, '\x1A');
  struct Case {
    const char* what;
    std::string header;  // block 0 data
    std::vector<std::string> data;  // data block payloads (1024 bytes each)
    const char* refusal;  // empty: stored
  } cases[] = {
      {"as the tool sends it", std::string("config.cfg\0" "300", 14), {good}, ""},
      {"another name", std::string("other.cfg\0" "300", 13), {good}, "file name other.cfg, expected config.cfg"},
      {"upper-case name", std::string("CONFIG.CFG\0" "300", 14), {good}, "file name CONFIG.CFG"},
      {"no size", std::string("config.cfg\0", 11), {good}, "no file size in block 0"},
      {"padded with zeros", std::string("config.cfg\0" "300", 14), {content + std::string(724, '\0')},
       "block 1 is not padded with 0x1A"},
      {"a block too many", std::string("config.cfg\0" "300", 14), {good, std::string(1024, '\x1A')},
       "block 2 lies beyond the file's size"},
      {"shorter than its size", std::string("config.cfg\0" "2000", 15), {content + std::string(724, '\x5A')},
       "976 bytes short of the size in block 0"},
  };
  for (const Case& c : cases) {
    // A fresh simulator for each case, so a refusal or a stored file cannot carry into the next
    // case.
    Simulator sim;
    ASSERT_TRUE(sim.Started()) << sim.Output();
    std::vector<uint8_t> before = ReadBytes(sim.Root() / "cfg" / "config.cfg");
    Port port(sim.Link());
    ASSERT_TRUE(LogIn(port));
    port.Send("config\r");
    ASSERT_NE(port.ReadUntil("Waiting for host...C").find("Waiting for host...C"), std::string::npos) << c.what;
    port.Send(Block(0, c.header, 128, 0));
    // Block 0 accepted means ACK (0x06) followed by 'C' asking for the data.
    std::string answers = port.ReadCount(2, 2000);
    if (answers == "\x06" "C") {
      // Data blocks are numbered from 1 and each draws one answer byte. Sending stops early once
      // the receiver answers with CAN.
      for (size_t i = 0; i < c.data.size() && answers.back() != '\x18'; ++i) {
        port.Send(Block(static_cast<unsigned char>(i + 1), c.data[i], 1024, 0));
        answers += port.ReadCount(1, 2000);
      }
      if (answers.back() == '\x06') {
        // The receiver NAKs (0x15) the first EOT. The second EOT draws ACK and 'C', and an empty
        // block 0 then closes the batch with a final ACK.
        port.Send("\x04");
        answers += port.ReadCount(1, 2000);
        if (answers.back() == '\x15') {
          port.Send("\x04");
          answers += port.ReadCount(2, 2000);
          port.Send(Block(0, "", 128, 0));
          answers += port.ReadCount(1, 2000);
        }
      }
    }
    std::string end = port.ReadUntil("\\>");
    if (std::string(c.refusal).empty()) {
      // The full accepted sequence: ACK C for the header, ACK for the data, NAK for the first EOT,
      // ACK C for the second, ACK for the closing block.
      EXPECT_EQ(answers, "\x06" "C" "\x06\x15\x06" "C" "\x06") << c.what;
      EXPECT_EQ(ReadBytes(sim.Root() / "cfg" / "config.cfg"), std::vector<uint8_t>(content.begin(), content.end()));
    } else {
      // The two CANs may arrive among the counted answers or in the text read afterwards, so both
      // are searched together.
      EXPECT_NE((answers + end).find("\x18\x18"), std::string::npos) << c.what << ": two CANs stop the host";
      EXPECT_NE(end.find(std::string("Configuration refused: ") + c.refusal), std::string::npos) << c.what << ": " << end;
      // A refused transfer must leave the configuration that was there before unchanged.
      EXPECT_EQ(ReadBytes(sim.Root() / "cfg" / "config.cfg"), before) << c.what << ": the old configuration stays";
    }
  }
}
