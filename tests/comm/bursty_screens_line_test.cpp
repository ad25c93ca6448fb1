// No screen of a bursty gateway is taken as complete early: when the tool sends
// its next keys it has read exactly what the gateway had sent before it got
// them, so nothing of one screen is left over to confuse the next step.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "comm_support.h"
#include "foundation/error.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/localization.h"
#include "gateway/comm/gateway_info.h"
#include "gateway/comm/gateway_jobs.h"
#include "gateway/model/dux_config.h"
#include "support/temp_folder.h"

namespace {

// Counts the bytes the tool wrote and read, and notes before each write how
// many it had read by then.
class ByteLedger : public CNX_Link {
 public:
  explicit ByteLedger(CNX_Link& inner) : myInner(inner) {}
  bool Exchange(const uint8_t* frame, uint32_t n, uint8_t* answer, uint32_t* answerLength) override {
    if (n > 0 && frame[0] == 0) {
      myWrites.push_back({std::string(reinterpret_cast<const char*>(frame + 1), n - 1), myWritten, myRead});
      myWritten += n - 1;
    }
    bool ok = myInner.Exchange(frame, n, answer, answerLength);
    if (ok && n == 9 && frame[0] == 1 && *answerLength > 0) myRead += *answerLength - 1;
    return ok;
  }
  bool CancelRequested() override { return myInner.CancelRequested(); }
  void SetGatewayMessage(const char16_t* text) override { myInner.SetGatewayMessage(text); }
  bool SetDrainAllowed(bool allowed) override { return myInner.SetDrainAllowed(allowed); }

  struct Write {
    std::string keys;
    uint64_t writtenBefore;
    uint64_t readBefore;
  };
  std::vector<Write> myWrites;
  uint64_t myWritten = 0;
  uint64_t myRead = 0;

 private:
  CNX_Link& myInner;
};

// One read of the simulator: where it starts in what the tool wrote, and how
// much the simulator had sent before it.
struct Received {
  uint64_t receivedBefore;
  uint64_t count;
  uint64_t sentBefore;
};

// The byte count of a transcript line's escaped text ("\r", "\xNN", ...).
uint64_t EscapedCount(const std::string& text) {
  uint64_t count = 0;
  for (size_t i = 0; i < text.size(); ++i, ++count)
    if (text[i] == '\\') i += text.compare(i + 1, 1, "x") == 0 ? 3 : 1;
  return count;
}

std::vector<Received> ReadsOfTheSimulator(const std::string& log) {
  std::vector<Received> reads;
  uint64_t received = 0, sent = 0;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    size_t open = line.find(" \"");
    if (open < 3 || line.size() < open + 3 || line.back() != '"') continue;
    std::string direction = line.substr(open - 2, 2);
    uint64_t count = EscapedCount(line.substr(open + 2, line.size() - open - 3));
    if (direction == "RX") {
      reads.push_back({received, count, sent});
      received += count;
    } else if (direction == "TX") {
      sent += count;
    }
  }
  return reads;
}

// YMODEM's own bytes and blocks, as against keys typed at the terminal.
bool IsTransfer(const std::string& bytes) {
  return bytes == "C" || (!bytes.empty() && std::string("\x01\x02\x04\x06\x15\x18").find(bytes[0]) != std::string::npos);
}

std::string Shown(const std::string& keys) {
  std::string out;
  for (char c : keys.substr(0, 24)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", uint8_t(c));
    out += c >= 0x20 && c < 0x7F ? std::string(1, c) : std::string(hex);
  }
  return out;
}

class BurstyScreens : public commtest::ToolFoldersTest {
 protected:
};

}  // namespace

// An upload, then a download with its restart, then an information screen (the
// step after the restart report); each against screens in bursts with pauses
// up to 80 ms, one behind a '>' inside the main menu.
TEST_F(BurstyScreens, EachScreenIsReadWholeBeforeTheNextKeys) {
  commtest::SimGateway gateway({"--bursty"});
  ASSERT_TRUE(gateway.Open());
  ByteLedger link(gateway.link);
  DuxConfig project;
  ASSERT_TRUE(CNX_Upload(link, [](uint32_t, const char16_t*) {}, &project)) << std::hex << FND_LastErrorCode();
  size_t uploadWrites = link.myWrites.size();
  project.myMod[kSideUpper].myIoDataIn = 10;
  ASSERT_TRUE(project.SizeCheck(kSideUpper));
  ASSERT_TRUE(CNX_Download(link, [](uint32_t, const char16_t*) {}, project)) << std::hex << FND_LastErrorCode();
  CNX_GatewayInfo info;
  ASSERT_TRUE(CNX_ReadGatewayInfo(link, &info)) << std::hex << FND_LastErrorCode();

  std::vector<Received> reads = ReadsOfTheSimulator(gateway.sim.Log());
  size_t checked = 0, behindTransfers = 0, r = 0;
  for (size_t w = 0; w < link.myWrites.size(); ++w) {
    const ByteLedger::Write& write = link.myWrites[w];
    while (r < reads.size() && reads[r].receivedBefore + reads[r].count <= write.writtenBefore) ++r;
    // The last keys may still be on their way to the simulator's log.
    if (r == reads.size()) break;
    ASSERT_LE(reads[r].receivedBefore, write.writtenBefore) << "the simulator read what the tool wrote";
    // Keys typed right behind a transfer go out while the gateway reports its
    // end (with either timing): the next step's read takes that report, and the
    // next comparison shows it was taken whole.
    if (w > 0 && IsTransfer(link.myWrites[w - 1].keys) && !IsTransfer(write.keys)) {
      ++behindTransfers;
      continue;
    }
    ++checked;
    const char* operation = w < uploadWrites ? "upload" : "download";
    EXPECT_EQ(write.readBefore, reads[r].sentBefore)
        << operation << ", before the keys \"" << Shown(write.keys) << "\" (write " << w << "): the tool had read "
        << write.readBefore << " bytes, the gateway had sent " << reads[r].sentBefore;
  }
  EXPECT_GE(checked + behindTransfers + 1, link.myWrites.size()) << "every step but the last was compared";
  std::printf("%zu steps compared, %zu behind a transfer, %llu bytes read by the tool\n", checked, behindTransfers,
              (unsigned long long)link.myRead);
}
