// YMODEM over a real line through the serial plug-in: against Debian's lrzsz,
// which nobody here wrote, and against gatewaysim with its faults.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "comm_support.h"
#include "foundation/error.h"
#include "gateway/comm/terminal.h"
#include "gateway/comm/ymodem.h"

using commtest::LrzszPeer;
using commtest::PluginLink;
using commtest::SimGateway;
using commtest::ToUtf16;
namespace fs = std::filesystem;

namespace {

// The same seed always gives the same bytes, the low byte of each generator output; a size of 0
// gives an empty vector.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

std::u16string Wide(const fs::path& path) { return ToUtf16(path.string()); }

// Counts what the gateway sent and notes the start byte of every block read.
class WatchedLink : public PluginLink {
 public:
  // Only a successful read whose answer holds more than the leading byte adds to the count. An
  // answer with exactly one data byte that is SOH or STX is taken as the start of a block, because
  // block headers are read as a first byte alone and then the rest.
  bool Exchange(const uint8_t* frame, uint32_t frameLength, uint8_t* answer, uint32_t* answerLength) override {
    bool read = frameLength == 9 && frame[0] == 1;
    bool ok = PluginLink::Exchange(frame, frameLength, answer, answerLength);
    if (ok && read && *answerLength > 1) {
      myReceived += *answerLength - 1;
      if (*answerLength == 2 && (answer[1] == 0x01 || answer[1] == 0x02)) myStarts += char(answer[1]);
    }
    return ok;
  }
  // Data bytes received so far, without each answer's leading byte.
  size_t myReceived = 0;
  // One character per block start seen, 0x01 or 0x02, in order.
  std::string myStarts;
};

// Sends the keys as they are, with no line end added.
bool Send(CNX_Link& link, const std::string& keys) {
  return CNX_TerminalWrite(link, keys.data(), uint32_t(keys.size()));
}

// The keystrokes of a person logging in, then the folder.
bool LogInAt(CNX_Link& link, const std::string& folder) {
  // One Escape, and if the main menu has not appeared within 100 ms a second Escape with 500 ms to
  // answer. After that, each step must see its banner and prompt before the next key goes out, and
  // the first miss stops the chain with false.
  if (!Send(link, "\x1B")) return false;
  if (!CNX_WaitFor(link, 100, kCNX_MainMenuBanner, ">") &&
      !(Send(link, "\x1B") && CNX_WaitFor(link, 500, kCNX_MainMenuBanner, ">")))
    return false;
  return Send(link, "A") && CNX_WaitFor(link, 500, kCNX_AdministrationBanner, ">") && Send(link, "5") &&
         CNX_WaitFor(link, 500, kCNX_CommandPromptBanner, "User:") && Send(link, kCNX_AdminUser) &&
         CNX_WaitFor(link, 500, "", "Password:") && Send(link, std::string(kCNX_AdminPassword) + "\r") &&
         CNX_WaitFor(link, 500, kCNX_CommandPromptBanner, ">") && Send(link, "cd " + folder + "\r") &&
         CNX_WaitFor(link, 500, "", (folder + ">").c_str());
}

// Counts matches that do not overlap: "aa" occurs once in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Polls the simulator log up to 30 times, 100 ms apart, about 3 s in all, since its log may be
// written after the call has returned.
bool LogContains(const simtest::Simulator& sim, const std::string& text) {
  for (int i = 0; i < 30; ++i) {
    if (sim.Log().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

TEST(YmodemLrzsz, ReceivesWhatSbSends) {
  struct Case {
    const char* name;
    size_t size;
    const char* starts;  // SOH 1, STX 2: block 0, the data blocks, the batch end
  } cases[] = {
      {"empty.bin", 0, "\1\1"},
      {"small.bin", 300, "\1\1\1\1\1"},
      {"one.bin", 1000, "\1\2\1"},  // 1000 bytes in one 1024-byte block, exactly 1000 written
      {"mixed.bin", 2248, "\1\2\2\1\1\1"},
      {"many.bin", 5000, "\1\2\2\2\2\2\1"},
  };
  // The file size doubles as the random seed, so each case has different content.
  for (const Case& c : cases) {
    simtest::TempDir source, target;
    std::vector<uint8_t> content = RandomBytes(c.size, unsigned(c.size));
    simtest::WriteBytes(source / c.name, content);
    LrzszPeer peer;
    WatchedLink link;
    ASSERT_TRUE(link.Open(peer.Near())) << c.name;
    ASSERT_TRUE(peer.Start(source.Path(), std::string("sb --ymodem -k -q ") + c.name, 30));
    EXPECT_TRUE(CNX_YmodemReceive(link, Wide(target.Path()).c_str(), c.name))
        << c.name << ": " << std::hex << FND_LastErrorCode();
    EXPECT_EQ(peer.Wait(), 0) << c.name;
    EXPECT_EQ(simtest::ReadBytes(target / c.name), content) << c.name;
    // For 2248 bytes, sb sends two 1024-byte STX blocks (2048) and the remaining 200 in two
    // 128-byte SOH blocks, between block 0 and the empty batch-end block 0.
    EXPECT_EQ(link.myStarts, c.starts) << c.name;
  }
}

TEST(YmodemLrzsz, RbReceivesWhatWeSend) {
  for (size_t size : {size_t(0), size_t(288), size_t(1024), size_t(3000)}) {
    simtest::TempDir source, target;
    // The seed is size + 1, so the contents differ from the receive test's even at the same size.
    std::vector<uint8_t> content = RandomBytes(size, unsigned(size) + 1);
    simtest::WriteBytes(source / "config.cfg", content);
    LrzszPeer peer;
    WatchedLink link;
    ASSERT_TRUE(link.Open(peer.Near()));
    ASSERT_TRUE(peer.Start(target.Path(), "rb --ymodem -q", 30));
    // The send reads config.cfg from the source folder, and rb writes it under the same name in
    // the target folder.
    EXPECT_TRUE(CNX_YmodemSend(link, Wide(source.Path()).c_str(), "config.cfg"))
        << size << ": " << std::hex << FND_LastErrorCode();
    EXPECT_EQ(peer.Wait(), 0) << size;
    EXPECT_EQ(simtest::ReadBytes(target / "config.cfg"), content) << size;
  }
}

TEST(YmodemGateway, FetchesASpecFileFromTheMailbox) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  ASSERT_TRUE(LogInAt(gateway.link, "\\mailbox"));
  simtest::TempDir target;
  const char* name = "0x01010083Spec.dat";
  ASSERT_TRUE(CNX_FetchFiles(gateway.link, Wide(target.Path()).c_str(), name))
      << std::hex << FND_LastErrorCode() << "\n" << gateway.sim.Log();
  // The fetched file must equal the simulator's own copy of that mailbox file byte for byte.
  EXPECT_EQ(simtest::ReadBytes(target / name), simtest::ReadBytes(simtest::DuxFolder() / "mailbox" / name));
  // The gateway has to be back at the folder prompt so the next command can be typed.
  EXPECT_TRUE(CNX_WaitFor(gateway.link, 500, "", "\\mailbox>")) << "the gateway is back at its prompt";
}

TEST(YmodemGateway, SendsTheConfigurationIntoCfg) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  ASSERT_TRUE(LogInAt(gateway.link, "\\cfg"));
  // Two contents go through one login: a gateway image and 3000 random bytes, which need more than
  // one 1024-byte block.
  for (const std::vector<uint8_t>& content : {simtest::ImageFor(0x0101, 0x20, 0x0101, 0x83), RandomBytes(3000, 3)}) {
    simtest::TempDir source;
    simtest::WriteBytes(source / "config.cfg", content);
    // The log length before this transfer, so only this transfer's part of the log is checked.
    size_t mark = gateway.sim.Log().size();
    ASSERT_TRUE(CNX_SendConfiguration(gateway.link, Wide(source.Path()).c_str()))
        << std::hex << FND_LastErrorCode() << "\n" << gateway.sim.Log();
    EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), content) << content.size();
    // The gateway asks with 'C' right behind its prompt: that first request is answered.
    std::string transfer = gateway.sim.Log().substr(mark);
    std::string beforeHeader = transfer.substr(0, transfer.find("-- header config.cfg"));
    // Exactly one 'C' may come before the header: the tool answers the gateway's first request
    // instead of waiting for another.
    EXPECT_EQ(Count(beforeHeader, " TX \"C\"\n"), 1u) << beforeHeader;
    EXPECT_TRUE(CNX_WaitFor(gateway.link, 500, "", "\\cfg>")) << content.size();
  }
}

TEST(YmodemGateway, FaultsOnTheLine) {
  std::vector<uint8_t> content = RandomBytes(8000, 11);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    uint32_t code;  // 0: received intact
    const char* note;  // the fault as the simulator logs it
  } cases[] = {
      {"lone CAN in place of block 1 is answered with NAK", {"--can-block", "sb:1", "--can-count", "1"}, 0,
       "fault: CAN x1 instead of block 1"},
      {"two CANs end the transfer", {"--can-block", "sb:1", "--can-count", "2"}, kCNX_ErrYmodemCancelled,
       "fault: CAN x2 instead of block 1"},
      {"corrupted blocks are NAKed and sent again",
       {"--corrupt", "0.0003", "--fault-scope", "transfer", "--seed", "7"}, 0, "resending block"},
      {"a gateway silent from sb never says it waits", {"--silent-on", "sb"}, PLT_LOC_ERR_COMM_TIMEOUT,
       "fault: silent for good"},
  };
  for (const Case& c : cases) {
    SimGateway gateway(c.args);
    ASSERT_TRUE(gateway.Open()) << c.what;
    simtest::WriteBytes(gateway.sim.Root() / "mailbox" / "big.bin", content);
    ASSERT_TRUE(LogInAt(gateway.link, "\\mailbox")) << c.what;
    simtest::TempDir target;
    bool ok = CNX_FetchFiles(gateway.link, Wide(target.Path()).c_str(), "big.bin");
    // A case succeeds exactly when its expected code is 0.
    EXPECT_EQ(ok, c.code == 0) << c.what;
    if (c.code != 0) {
      EXPECT_EQ(FND_LastErrorCode(), c.code) << c.what;
      // A failed fetch leaves the target folder empty.
      EXPECT_TRUE(fs::is_empty(target.Path())) << c.what << ": no partial file";
    } else {
      EXPECT_EQ(simtest::ReadBytes(target / "big.bin"), content) << c.what;
    }
    // The simulator log must show the fault was really injected, so a passing case cannot come
    // from a run without the fault.
    EXPECT_TRUE(LogContains(gateway.sim, c.note)) << c.what << "\n" << gateway.sim.Log();
  }
}

// The line dies in the middle of the file: the receiver NAKs ten quiet seconds,
// cancels and removes what it had.
TEST(YmodemGateway, LineDeadInTheMiddleOfAFile) {
  std::vector<uint8_t> content = RandomBytes(16000, 12);
  size_t before = 0, after = 0;
  {
    SimGateway gateway;
    WatchedLink link;
    ASSERT_TRUE(gateway.sim.Started() && link.Open(gateway.sim.Link()));
    simtest::WriteBytes(gateway.sim.Root() / "mailbox" / "big.bin", content);
    ASSERT_TRUE(LogInAt(link, "\\mailbox"));
    before = link.myReceived;
    simtest::TempDir target;
    ASSERT_TRUE(CNX_FetchFiles(link, Wide(target.Path()).c_str(), "big.bin"));
    after = link.myReceived;
  }
  SimGateway gateway({"--silent-on", "bytes:" + std::to_string(before + (after - before) / 2)});
  ASSERT_TRUE(gateway.Open());
  simtest::WriteBytes(gateway.sim.Root() / "mailbox" / "big.bin", content);
  ASSERT_TRUE(LogInAt(gateway.link, "\\mailbox"));
  simtest::TempDir target;
  EXPECT_FALSE(CNX_FetchFiles(gateway.link, Wide(target.Path()).c_str(), "big.bin"));
  EXPECT_EQ(FND_LastErrorCode(), kCNX_ErrYmodemRetries);
  EXPECT_TRUE(fs::is_empty(target.Path()));
  EXPECT_TRUE(LogContains(gateway.sim, "fault: silent for good"));
}

TEST(YmodemGateway, CancelInTheMiddleOfAFile) {
  simtest::Simulator sim;
  WatchedLink link;
  ASSERT_TRUE(sim.Started() && link.Open(sim.Link()));
  simtest::WriteBytes(sim.Root() / "mailbox" / "big.bin", RandomBytes(16000, 13));
  ASSERT_TRUE(LogInAt(link, "\\mailbox"));
  // Three exchanges a block: the cancel comes some blocks into the data.
  link.myCancelAfter = link.myExchanges + 30;
  simtest::TempDir target;
  EXPECT_FALSE(CNX_FetchFiles(link, Wide(target.Path()).c_str(), "big.bin"));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_USER_ABORT);
  EXPECT_TRUE(fs::is_empty(target.Path())) << "no partial file";
  // At least four block starts: block 0 and three data blocks.
  EXPECT_GE(link.myStarts.size(), 4u) << "block 0 and some data blocks had come";
  EXPECT_TRUE(LogContains(sim, "Transfer cancelled by the host")) << sim.Log();
}

// Not a verdict: how long a 2 KB file takes at the simulator's 57600-baud pace.
TEST(YmodemGateway, TwoKilobytesAtLinePace) {
  // Timings here are only printed and recorded as test properties, so nothing fails on speed.
  SimGateway gateway({}, false);
  ASSERT_TRUE(gateway.Open());
  std::vector<uint8_t> content = RandomBytes(2048, 14);
  simtest::WriteBytes(gateway.sim.Root() / "mailbox" / "two.bin", content);
  ASSERT_TRUE(LogInAt(gateway.link, "\\mailbox"));
  simtest::TempDir folder;
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(CNX_FetchFiles(gateway.link, Wide(folder.Path()).c_str(), "two.bin"));
  auto fetched = std::chrono::steady_clock::now();
  EXPECT_EQ(simtest::ReadBytes(folder / "two.bin"), content);
  // Renamed because the configuration is always sent as config.cfg from the given folder.
  fs::rename(folder / "two.bin", folder / "config.cfg");
  ASSERT_TRUE(CNX_SendConfiguration(gateway.link, Wide(folder.Path()).c_str()));
  auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), content);
  auto ms = [](auto d) { return long(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); };
  std::printf("2048 bytes at line pace: fetch %ld ms, send %ld ms\n", ms(fetched - start), ms(sent - fetched));
  RecordProperty("fetch_ms", int(ms(fetched - start)));
  RecordProperty("send_ms", int(ms(sent - fetched)));
}
