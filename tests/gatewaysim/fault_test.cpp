// Every fault flag, shown to happen on the line: what arrives at the host's end
// differs from a clean gateway's output in the way the flag says.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gatewaysim/sim_harness.h"

using namespace simtest;

namespace {

// These are the XMODEM/YMODEM control bytes: CAN cancels, ACK accepts a block, and NAK asks for it
// again.
constexpr char kCan = 0x18;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;

// Starts a simulator with the given flags, presses ESC and returns all that arrives until the line
// is quiet for 300 ms.
std::string MainMenu(const std::vector<std::string>& args) {
  Simulator sim(args);
  if (!sim.Started()) return "<not started>";
  Port port(sim.Link());
  port.Send("\x1B");
  return port.ReadQuiet(300);
}

// A block as a receiver checks it: start byte, number and complement, CRC of the data.
bool ValidBlock(const std::string& block, unsigned char number) {
  // 133 bytes is a 3-byte head, 128 data bytes and a 2-byte CRC; 1029 bytes is the same with 1024
  // data bytes. The start byte is 1 for the short block and 2 for the long one, and the CRC comes
  // high byte first.
  if (block.size() != 133 && block.size() != 1029) return false;
  size_t size = block.size() - 5;
  unsigned char crcHigh = static_cast<unsigned char>(block[size + 3]);
  unsigned char crcLow = static_cast<unsigned char>(block[size + 4]);
  return block[0] == (size == 128 ? 1 : 2) && static_cast<unsigned char>(block[1]) == number &&
         static_cast<unsigned char>(block[2]) == static_cast<unsigned char>(~number) &&
         Crc16(block.substr(3, size)) == (crcHigh << 8 | crcLow);
}

// Logs in blind and asks for type.txt; the gateway then waits for the host's 'C'.
void AskForTypeTxt(Port& port) {
  // The command's echo is read away, so the next read starts with the transfer.
  LogInBlind(port);
  port.Send("sb type.txt\r");
  port.ReadQuiet(200);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Counts occurrences that do not overlap: the search goes on after the end of each match.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Reboots over a logged-in terminal and returns the start-up report up to the ESC prompt, or "no
// login".
std::string Restart(const Simulator& sim) {
  Port port(sim.Link());
  if (!LogIn(port)) return "no login";
  port.Send("reboot\r");
  return port.ReadUntil("Press ESC to enter configuration interface", 5000);
}

}  // namespace

TEST(GatewaySimFault, DropLosesAndCorruptChangesTheBytesSent) {
  std::string clean = MainMenu({});
  ASSERT_GT(clean.size(), 200u) << clean;

  std::string dropped = MainMenu({"--drop", "0.3", "--seed", "3"});
  // With drop 0.3 and seed 3, the loss must fall between 10% and 50% of the clean menu.
  EXPECT_LT(dropped.size(), clean.size() * 9 / 10);
  EXPECT_GT(dropped.size(), clean.size() / 2);
  // A drop rate of 1 lets nothing through.
  EXPECT_EQ(MainMenu({"--drop", "1"}), "");

  std::string corrupted = MainMenu({"--corrupt", "0.3", "--seed", "3"});
  // Corruption changes bytes but never the count, so the two menus can be compared byte by byte.
  ASSERT_EQ(corrupted.size(), clean.size());
  size_t changed = 0;
  for (size_t i = 0; i < clean.size(); ++i) changed += corrupted[i] != clean[i];
  EXPECT_GT(changed, clean.size() / 10);
  EXPECT_LT(changed, clean.size() / 2);
  // The same seed must give the same corrupted bytes again.
  EXPECT_EQ(MainMenu({"--corrupt", "0.3", "--seed", "3"}), corrupted) << "the seed makes it repeatable";
}

TEST(GatewaySimFault, ScopeLimitsDropAndCorruptToTransfersOrTheTerminal) {
  std::string clean = MainMenu({});
  struct Case {
    const char* scope;
    bool menuClean;
    bool blockValid;
  } cases[] = {{"all", false, false}, {"transfer", true, false}, {"terminal", false, true}};
  for (const Case& c : cases) {
    Simulator sim({"--corrupt", "1", "--fault-scope", c.scope});
    ASSERT_TRUE(sim.Started()) << sim.Output();
    Port port(sim.Link());
    port.Send("\x1B");
    EXPECT_EQ(port.ReadQuiet(300) == clean, c.menuClean) << c.scope;
    AskForTypeTxt(port);
    port.Send("C");
    EXPECT_EQ(ValidBlock(port.ReadCount(133), 0), c.blockValid) << c.scope;
    // Two CANs end the transfer before the simulator is torn down.
    port.Send(std::string(2, kCan));
  }
}

TEST(GatewaySimFault, DelayHoldsEveryAnswerBack) {
  struct Case {
    int delayMs;
    int atLeast;
    int below;
  } cases[] = {{0, 0, 400}, {600, 580, 2000}};
  for (const Case& c : cases) {
    Simulator sim({"--delay", std::to_string(c.delayMs)});
    ASSERT_TRUE(sim.Started()) << sim.Output();
    Port port(sim.Link());
    for (const char* key : {"\x1B", "A"}) {
      port.Send(key);
      int ms = port.MsToFirstByte(3000);
      EXPECT_GE(ms, c.atLeast) << c.delayMs << " " << key;
      EXPECT_LT(ms, c.below) << c.delayMs << " " << key;
      // The rest of the answer is drained, so the next key's timing starts on a quiet line.
      port.ReadQuiet(200);
    }
  }
}

TEST(GatewaySimFault, SilenceStartsAtItsTriggerAndCanEnd) {
  std::string clean = MainMenu({});
  {
    Simulator sim({"--silent-on", "login"});
    ASSERT_TRUE(sim.Started()) << sim.Output();
    Port port(sim.Link());
    port.Send("\x1B" "A5admin\r");
    ASSERT_NE(port.ReadUntil("Password:").find("Password:"), std::string::npos);
    port.Send("qrt4189\r");
    // Only the echoed stars of the password arrive, and then nothing.
    EXPECT_EQ(port.ReadQuiet(500), "*******\r\n") << "nothing after the accepted password";
    port.Send("\x1B");
    // The answer -1 means no byte came within the wait.
    EXPECT_EQ(port.MsToFirstByte(500), -1);
  }
  {
    Simulator sim({"--silent-on", "bytes:10"});
    Port port(sim.Link());
    port.Send("\x1B");
    // Exactly the first 10 bytes of a clean menu arrive before the silence.
    EXPECT_EQ(port.ReadQuiet(300), clean.substr(0, 10));
  }
  {
    // The silence starts at the menu and lasts 500 ms. After a 700 ms wait the whole menu comes
    // again.
    Simulator sim({"--silent-on", "menu", "--silent-ms", "500"});
    Port port(sim.Link());
    port.Send("\x1B");
    EXPECT_EQ(port.MsToFirstByte(300), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    port.Send("\x1B");
    EXPECT_EQ(port.ReadQuiet(300), clean) << "speaks again after the silence";
  }
}

TEST(GatewaySimFault, CanInPlaceOfABlockTheGatewaySends) {
  {
    // Block 0 is sent intact, and after the host's ACK two CANs come in place of block 1.
    Simulator sim({"--can-block", "sb:1"});
    ASSERT_TRUE(sim.Started()) << sim.Output();
    Port port(sim.Link());
    AskForTypeTxt(port);
    port.Send("C");
    EXPECT_TRUE(ValidBlock(port.ReadCount(133), 0));
    port.Send(std::string(1, kAck) + "C");
    EXPECT_EQ(port.ReadCount(2), std::string(2, kCan));
    // The terminal also tells that the gateway cancelled.
    EXPECT_NE(port.ReadUntil("\\>").find("Transfer cancelled by the gateway"), std::string::npos);
  }
  {
    // A lone CAN: the host answers NAK and the block follows.
    Simulator sim({"--can-block", "sb:1", "--can-count", "1"});
    Port port(sim.Link());
    AskForTypeTxt(port);
    port.Send("C");
    EXPECT_TRUE(ValidBlock(port.ReadCount(133), 0));
    port.Send(std::string(1, kAck) + "C");
    // A lone CAN: the host NAKs and block 1 follows as a 1029-byte block.
    EXPECT_EQ(port.ReadCount(1), std::string(1, kCan));
    port.Send(std::string(1, kNak));
    EXPECT_TRUE(ValidBlock(port.ReadCount(1029), 1));
    port.Send(std::string(2, kCan));
  }
}

TEST(GatewaySimFault, CanForABlockTheGatewayReceivesStopsLrzsz) {
  // The gateway itself cancels block 1 of a received configuration.
  Simulator sim({"--can-block", "config:1"});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  std::vector<uint8_t> seeded = ReadBytes(sim.Root() / "cfg" / "config.cfg");
  TempDir source;
  WriteBytes(source / "config.cfg", ImageFor(0x0201, 0x05, 0x0201, 0x05));
  {
    Port port(sim.Link());
    ASSERT_TRUE(LogIn(port));
    port.Send("config\r");
    ASSERT_NE(port.ReadUntil("Waiting for host...").find("Waiting for host..."), std::string::npos);
  }
  // These are lrzsz sender flags: YMODEM with 1K blocks, quiet. A cancelled transfer makes sb exit
  // with a non-zero status.
  EXPECT_NE(RunPeer(sim.Link(), source.Path(), "sb --ymodem -k -q config.cfg", 15), 0);
  EXPECT_EQ(ReadBytes(sim.Root() / "cfg" / "config.cfg"), seeded) << "the old configuration stays";
  // The log shows the two CANs the gateway sent.
  EXPECT_NE(sim.Log().find("TX \"\\x18\\x18\""), std::string::npos) << sim.Log();
}

TEST(GatewaySimFault, NakMakesLrzszSendABlockAgain) {
  // Two NAKs for block 1 make the sender repeat it. The log then shows block 1 received three
  // times, two refused and one kept, and block 2 once.
  Simulator sim({"--nak-block", "config:1", "--nak-count", "2"});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  TempDir source;
  std::vector<uint8_t> image = ImageFor(0x0101, 0x20, 0x0101, 0x83);
  WriteBytes(source / "config.cfg", image);
  {
    Port port(sim.Link());
    ASSERT_TRUE(LogIn(port));
    port.Send("config\r");
    ASSERT_NE(port.ReadUntil("Waiting for host...").find("Waiting for host..."), std::string::npos);
  }
  EXPECT_EQ(RunPeer(sim.Link(), source.Path(), "sb --ymodem -k -q config.cfg", 15), 0);
  // Despite the repeats, the stored file matches the sent image byte for byte.
  EXPECT_EQ(ReadBytes(sim.Root() / "cfg" / "config.cfg"), image);
  std::string log = sim.Log();
  EXPECT_EQ(Count(log, "fault: NAK for block 1\n"), 2u) << log;
  EXPECT_EQ(Count(log, "received block 1,"), 3u) << log;
  EXPECT_EQ(Count(log, "received block 2,"), 1u) << log;
}

TEST(GatewaySimFault, StartupErrorAndSwappedModuleAreReported) {
  {
    Simulator sim({"--startup-error", "Flash checksum error in sector 3"});
    ASSERT_TRUE(sim.Started()) << sim.Output();
    std::string report = Restart(sim);
    // The error line comes right after the verifying line and before the prompt, and the all-OK
    // line is missing.
    EXPECT_NE(report.find("Verifying file system and generating configuration.....\r\n"
                          "Flash checksum error in sector 3\r\n\r\n"
                          "Press ESC to enter configuration interface"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Both Ombrix modules are OK"), std::string::npos);
  }
  {
    // The seeded configuration was made for the profile's OMB-EIP-S above.
    Simulator sim({"--fit-module", "upper=OMB-PDP-S"});
    ASSERT_TRUE(sim.Started()) << sim.Output();
    Port port(sim.Link());
    // ESC and then "2" open the screen listing the modules. It shows the fitted PDP slave, with no
    // MAC line, since fieldbus 0x05 is not Ethernet.
    port.Send("\x1B" "2");
    std::string screen = port.ReadUntil("Press ESC to continue");
    EXPECT_NE(screen.find("---\r\nOMB-PDP-S (slave)\r\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Ethernet Mac ID (Hex):"), std::string::npos);
    // The port is closed, since Restart opens its own.
    port.Close();
    std::string report = Restart(sim);
    EXPECT_NE(report.find("Verifying file system and generating configuration....."), std::string::npos);
    // The report compares the configured 0x0101/0x0083 with the fitted module's 0x0101/0x0005.
    EXPECT_NE(report.find("Upper network: configured module type 0x0101, fieldbus type 0x0083, fitted module "
                          "OMB-PDP-S (0x0101, 0x0005)."),
              std::string::npos)
        << report;
  }
}

TEST(GatewaySimFault, ChangedSpecFileIsWhatTheGatewaySends) {
  Simulator sim({"--change-spec-file", "upper"});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  const std::string name = "0x01010083Spec.dat";  // OMB-EIP-S: module type 0x0101, fieldbus type 0x83
  std::string shipped = ReadText(DuxFolder() / "mailbox" / name);
  {
    Port port(sim.Link());
    ASSERT_TRUE(LogIn(port));
    port.Send("cd \\mailbox\r");
    port.ReadUntil("\\mailbox>");
    port.Send("sb " + name + "\r");
    ASSERT_NE(port.ReadUntil("Waiting for host...").find("Waiting for host..."), std::string::npos);
  }
  TempDir received;
  ASSERT_EQ(RunPeer(sim.Link(), received.Path(), "rb --ymodem -q", 15), 0);
  std::string sent = ReadText(received / name);
  ASSERT_NE(sent, shipped);
  // Only the first default value differs: one more than shipped.
  size_t at = shipped.find("DefaultValue=") + 13;
  size_t end = shipped.find('\r', at);
  std::string expected = shipped.substr(0, at) + std::to_string(std::stoul(shipped.substr(at, end - at)) + 1) +
                         shipped.substr(end);
  EXPECT_EQ(sent, expected);
  // The other side's spec file in the simulator is left as shipped.
  EXPECT_EQ(ReadText(sim.Root() / "mailbox" / "0x01010020Spec.dat"), ReadText(DuxFolder() / "mailbox" / "0x01010020Spec.dat"));
}

// The gateway takes the file and reports it received, but keeps another:
// only reading it back shows the difference, the start-up report does not.
TEST(GatewaySimFault, StoreAlteredKeepsTheReceivedFileWithItsLastByteChanged) {
  Simulator sim({"--store-altered"});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  TempDir source;
  std::vector<uint8_t> image = ImageFor(0x0101, 0x20, 0x0101, 0x83);
  WriteBytes(source / "config.cfg", image);
  {
    Port port(sim.Link());
    ASSERT_TRUE(LogIn(port));
    port.Send("config\r");
    ASSERT_NE(port.ReadUntil("Waiting for host...").find("Waiting for host..."), std::string::npos);
  }
  EXPECT_EQ(RunPeer(sim.Link(), source.Path(), "sb --ymodem -k -q config.cfg", 15), 0);
  std::vector<uint8_t> stored = ReadBytes(sim.Root() / "cfg" / "config.cfg");
  ASSERT_EQ(stored.size(), image.size());
  // The stored file differs from the sent one only by the lowest bit of its last byte.
  image.back() ^= 0x01;
  EXPECT_EQ(stored, image);
  EXPECT_NE(sim.Log().find("fault: stored with its last byte changed"), std::string::npos);
  // The start-up report still says all is well, so only reading the file back shows the change.
  EXPECT_NE(Restart(sim).find("Both Ombrix modules are OK. Exchanging data"), std::string::npos);
}

TEST(GatewaySimFault, UnreadableFileIsCancelledWhereOthersAreSent) {
  Simulator sim({"--unreadable-file", "config.cfg"});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());
  ASSERT_TRUE(LogIn(port));
  port.Send("cd \\cfg\r");
  port.ReadUntil("\\cfg>");
  port.Send("sb config.cfg\r");
  ASSERT_NE(port.ReadUntil("Waiting for host...").find("Waiting for host..."), std::string::npos);
  port.Send("C");
  // After the host's C, the gateway sends two CANs in place of block 0 and reports that it cannot
  // read the file.
  EXPECT_EQ(port.ReadCount(2), std::string(2, kCan));
  EXPECT_NE(port.ReadUntil("\\cfg>").find("Cannot read config.cfg"), std::string::npos);
  port.Send("cd \\\r");
  port.ReadUntil("\\>");
  port.Send("sb type.txt\r");
  ASSERT_NE(port.ReadUntil("Waiting for host...").find("Waiting for host..."), std::string::npos);
  port.Send("C");
  // Other files are still sent, while the unreadable one is cancelled.
  EXPECT_TRUE(ValidBlock(port.ReadCount(133), 0)) << "other files are sent";
  port.Send(std::string(2, kCan));
}

TEST(GatewaySimFault, SlowLineAndBaudRatePaceTheOutput) {
  const size_t menuBytes = MainMenu({}).size();
  struct Case {
    std::vector<std::string> args;
    bool fast;
    int baud;  // 0: not paced
  } cases[] = {
      {{"--slow-line", "2400"}, true, 2400},
      {{"--baud", "9600"}, false, 9600},
      {{}, true, 0},
  };
  for (const Case& c : cases) {
    // The second argument is passed to the simulator with each case; the slow line must still pace
    // in the case that sets it.
    Simulator sim(c.args, c.fast);
    ASSERT_TRUE(sim.Started()) << sim.Output();
    Port port(sim.Link());
    auto start = std::chrono::steady_clock::now();
    port.Send("\x1B");
    std::string menu = port.ReadUntil("\r\n\r\n>", 5000);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(menu.size(), menuBytes);
    // This is 10 bits per byte, start, 8 data and stop, at 2400 baud. For example, a 600-byte menu
    // takes 2.5 s.
    double lineSeconds = double(menuBytes) * 10 / 2400;
    if (c.baud > 0) {
      // Paced output must take at least 90% of the time those bytes need at the case's baud rate.
      EXPECT_GE(seconds, 0.9 * double(menuBytes) * 10 / c.baud) << c.baud;
    } else {
      // Unpaced output must arrive in under half the time of a 2400-baud line.
      EXPECT_LT(seconds, lineSeconds / 2);
    }
  }
}
