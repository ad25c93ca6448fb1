// YMODEM both ways against a scripted line, where every state can be reached on
// purpose: what arrives is given burst by burst, what the tool writes is compared
// as a sequence of tokens (control bytes by name, blocks checked and summarised).
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "gateway/comm/terminal.h"
#include "gateway/comm/ymodem.h"
#include "support/temp_folder.h"

namespace {

// YMODEM control bytes: SOH opens a 128-byte block and STX a 1024-byte block, and CAN twice stops
// a transfer.
constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr char kEot = 0x04;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kCan = 0x18;

// Reads four bytes little-endian, the layout of the count and timeout in a read frame.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The check value 0x31C3 for "123456789" in YmodemCrc.KnownValues is that of CRC-16/XMODEM.
uint16_t Crc(const std::string& data) {
  return CNX_Crc16(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()));
}

// Each terminal read takes at most what it asks for from the front burst; an
// empty burst, or none left, is a read that finds the line quiet.
class ScriptedLink : public CNX_Link {
 public:
  explicit ScriptedLink(const std::vector<std::string>& bursts) : myBursts(bursts.begin(), bursts.end()) {}

  // Writes always succeed and are stored whole; reads note their timeout and take at most the
  // asked count from the front burst. A 1029-byte block read as 1 byte and then 1028 empties its
  // burst in two reads.
  bool Exchange(const uint8_t* frame, uint32_t frameLength, uint8_t* answer, uint32_t* answerLength) override {
    ++myExchanges;
    // With myCancelAfter 8, CancelRequested turns true from the ninth exchange on and stays true.
    if (myCancelAfter >= 0 && myExchanges > myCancelAfter) myCancel = true;
    if (frame[0] == 0) {
      myWrites.emplace_back(reinterpret_cast<const char*>(frame + 1), frameLength - 1);
      answer[0] = 0;
      *answerLength = 1;
      return true;
    }
    uint32_t want = Le32(frame + 1);
    myReadTimeouts.push_back(Le32(frame + 5));
    std::string got;
    if (!myBursts.empty()) {
      got = myBursts.front().substr(0, want);
      myBursts.front().erase(0, got.size());
      // An empty burst is removed by the same read that found nothing, so it stands for exactly
      // one quiet read.
      if (myBursts.front().empty()) myBursts.pop_front();
    }
    answer[0] = 0;
    std::memcpy(answer + 1, got.data(), got.size());
    *answerLength = uint32_t(got.size() + 1);
    return true;
  }
  bool CancelRequested() override { return myCancel; }
  void SetGatewayMessage(const char16_t*) override {}
  // Returns the previous setting so the caller can put it back.
  bool SetDrainAllowed(bool allowed) override {
    bool previous = myDrain;
    myDrain = allowed;
    return previous;
  }

  std::deque<std::string> myBursts;
  std::vector<std::string> myWrites;
  std::vector<uint32_t> myReadTimeouts;
  int myExchanges = 0;
  // Negative means cancel is never requested.
  int myCancelAfter = -1;
  bool myCancel = false;
  bool myDrain = true;
};

// A linear congruential sequence keeping bits 16–23 of each step, so a seed always gives the same
// bytes on every platform.
std::string Bytes(size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = char(seed >> 16);
  }
  return bytes;
}

// Cuts or pads the data to size with fill, picks STX for 1024 and SOH otherwise, and puts the CRC
// high byte first. Block(1, 1000 bytes, 1024) is 1029 bytes long, with 24 bytes of 0x1A before the
// CRC.
std::string Block(uint8_t number, const std::string& data, size_t size, char fill = 0x1A) {
  std::string payload = data.substr(0, size);
  payload.resize(size, fill);
  uint16_t crc = Crc(payload);
  return std::string{size == 1024 ? kStx : kSoh, char(number), char(~number)} + payload + char(crc >> 8) + char(crc);
}

// Block 0 is padded with NULs; a file header holds the name, a NUL and the size in decimal, and an
// empty text gives the all-zero batch end.
std::string Header(const std::string& text) { return Block(0, text, 128, '\0'); }
std::string FileHeader(const std::string& name, size_t size) {
  return Header(name + std::string(1, '\0') + std::to_string(size));
}
const std::string kBatchEnd = Header("");

// Flipping bit 0x40 at index 2 breaks the number's complement, and at index 1027 it breaks the
// first CRC byte of a 1024-byte block.
std::string Spoiled(std::string block, size_t at) {
  block[at] = char(block[at] ^ 0x40);
  return block;
}

// One token per write: control bytes by name, a checked block as H:name:size
// (header), Z (empty header), Bn (data block n) or BAD; anything else verbatim.
std::string Token(const std::string& w) {
  // A block is 3 bytes of start and number, 128 or 1024 bytes of data, and 2 bytes of CRC, so 133
  // or 1029 bytes. A block 0 header splits at the first NUL into name and size text.
  if (w.size() == 1) {
    switch (w[0]) {
      case 'C': return "C";
      case kAck: return "ACK";
      case kNak: return "NAK";
      case kCan: return "CAN";
      case kEot: return "EOT";
    }
  }
  if (w.size() == 133 || w.size() == 1029) {
    size_t size = w.size() - 5;
    std::string data = w.substr(3, size);
    uint16_t crc = uint16_t(uint8_t(w[3 + size]) << 8 | uint8_t(w[4 + size]));
    if (w[0] != (size == 1024 ? kStx : kSoh) || uint8_t(w[2]) != uint8_t(~uint8_t(w[1])) || Crc(data) != crc)
      return "BAD";
    if (w[1] != 0) return "B" + std::to_string(uint8_t(w[1]));
    if (data.find_first_not_of('\0') == std::string::npos) return "Z";
    std::string name = data.c_str();
    return "H:" + name + ":" + std::string(data.c_str() + name.size() + 1);
  }
  return w;
}

std::string Tokens(const ScriptedLink& link) {
  std::string out;
  // Tokens are joined with single spaces, in the order the writes went out.
  for (const std::string& w : link.myWrites) out += (out.empty() ? "" : " ") + Token(w);
  return out;
}

std::string Repeat(const std::string& token, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i == 0 ? "" : " ") + token;
  return out;
}

bool Exists(const std::filesystem::path& p) {
  std::error_code ec;
  // The error_code form returns false instead of throwing when the check itself fails.
  return std::filesystem::exists(p, ec);
}

}  // namespace

TEST(YmodemCrc, KnownValues) {
  struct Case {
    std::string data;
    uint16_t crc;
  } cases[] = {
      {"123456789", 0x31C3}, {"", 0x0000}, {"A", 0x58E5}, {std::string(128, '\0'), 0x0000},
      {std::string(1024, '\x1A'), 0xFC96},
  };
  // The empty and all-zero inputs give 0 because the CRC starts from 0.
  for (const Case& c : cases) EXPECT_EQ(Crc(c.data), c.crc) << c.data.size() << " bytes";
}

// n copies of a burst (and of an optional second one after each).
std::vector<std::string> Bursts(int n, const std::string& burst, const char* after = nullptr) {
  // Bursts(2, "a", "") gives {"a", "", "a", ""}, each "" standing for one quiet read.
  std::vector<std::string> bursts;
  for (int i = 0; i < n; ++i) {
    bursts.push_back(burst);
    if (after != nullptr) bursts.push_back(after);
  }
  return bursts;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// For one file the receiver writes C for block 0, ACK for the header, C for the data, ACK for each
// block, NAK for the first EOT and ACK for the second, then C and ACK for the empty batch end.
// Where block 0 has no size, all 1024 bytes are kept, so 24 pad bytes follow the 1000 data bytes.
TEST(YmodemReceive, StatesOverAScriptedLine) {
  const std::string x = Bytes(1000, 1);
  const std::string y = Bytes(1100, 2);
  const std::string z = Bytes(1500, 3);
  const std::string eot(1, kEot), can(1, kCan);
  struct Case {
    const char* what;
    std::vector<std::string> bursts;
    std::string writes;
    uint32_t code;        // 0: success
    const std::string* content;  // null: no file afterwards
    std::string tail;     // expected after content
  } cases[] = {
      {"1000 bytes in one 1024-byte block",
       {FileHeader("a.bin", 1000), Block(1, x, 1024), eot, eot, kBatchEnd},
       "C ACK C ACK NAK ACK C ACK", 0, &x, ""},
      {"no size in block 0: the whole block is written",
       {Header(std::string("a.bin") + '\0'), Block(1, x, 1024), eot, eot, kBatchEnd},
       "C ACK C ACK NAK ACK C ACK", 0, &x, std::string(24, '\x1A')},
      {"1024- and 128-byte blocks mixed",
       {FileHeader("a.bin", 1100), Block(1, y, 1024), Block(2, y.substr(1024), 128), eot, eot, kBatchEnd},
       "C ACK C ACK ACK NAK ACK C ACK", 0, &y, ""},
      {"empty file", {FileHeader("a.bin", 0), eot, eot, kBatchEnd}, "C ACK C NAK ACK C ACK", 0, nullptr, ""},
      {"repeated block acknowledged again, written once",
       {FileHeader("a.bin", 1500), Block(1, z, 1024), Block(1, z, 1024), Block(2, z.substr(1024), 1024), eot, eot,
        kBatchEnd},
       "C ACK C ACK ACK ACK NAK ACK C ACK", 0, &z, ""},
      {"single CAN answered with NAK, then the block",
       {FileHeader("a.bin", 1000), can, Block(1, x, 1024), eot, eot, kBatchEnd},
       "C ACK C NAK ACK NAK ACK C ACK", 0, &x, ""},
      {"bad CRC: NAK and the block again",
       {FileHeader("a.bin", 1000), Spoiled(Block(1, x, 1024), 1027), "", Block(1, x, 1024), eot, eot, kBatchEnd},
       "C ACK C NAK ACK NAK ACK C ACK", 0, &x, ""},
      {"bad complement: NAK and the block again",
       {FileHeader("a.bin", 1000), Spoiled(Block(1, x, 1024), 2), "", Block(1, x, 1024), eot, eot, kBatchEnd},
       "C ACK C NAK ACK NAK ACK C ACK", 0, &x, ""},
      {"short block: NAK and the block again",
       {FileHeader("a.bin", 1000), Block(1, x, 1024).substr(0, 500), Block(1, x, 1024), eot, eot, kBatchEnd},
       "C ACK C NAK ACK NAK ACK C ACK", 0, &x, ""},
      {"noise before block 0 is discarded and NAKed",
       {"\r\n", FileHeader("a.bin", 1000), Block(1, x, 1024), eot, eot, kBatchEnd},
       "C NAK ACK C ACK NAK ACK C ACK", 0, &x, ""},
      {"two CANs: 14", {FileHeader("a.bin", 1500), Block(1, z, 1024), can, can}, "C ACK C ACK NAK ACK", 14,
       nullptr, ""},
      {"block out of sequence: 13", {FileHeader("a.bin", 1500), Block(2, z, 1024)}, "C ACK C CAN CAN", 13, nullptr,
       ""},
      {"silent after a block: 10 NAKs, then 15", {FileHeader("a.bin", 1500), Block(1, z, 1024)},
       "C ACK C ACK " + Repeat("NAK", 10) + " CAN CAN", 15, nullptr, ""},
      {"noise after a block counts as retries: 15",
       {FileHeader("a.bin", 1500), Block(1, z, 1024), "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "xA"},
       "C ACK C ACK " + Repeat("NAK", 10) + " CAN CAN", 15, nullptr, ""},
      {"nothing at all: 31 requests, then 12", {}, Repeat("C", 31), 12, nullptr, ""},
      {"noise instead of block 0, endlessly: 12", Bursts(31, "n?"), "C " + Repeat("NAK", 30), 12, nullptr, ""},
      {"only spoiled blocks: 15",
       Concat({FileHeader("a.bin", 1000)}, Bursts(10, Spoiled(Block(1, x, 1024), 1027), "")),
       "C ACK C " + Repeat("NAK", 10) + " CAN CAN", 15, nullptr, ""},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    ScriptedLink link(c.bursts);
    std::u16string wide = folder.Path().u16string();
    bool ok = CNX_YmodemReceive(link, wide.c_str(), "a.bin");
    EXPECT_EQ(ok, c.code == 0) << c.what;
    if (c.code != 0) {
      EXPECT_EQ(FND_LastErrorCode(), c.code) << c.what;
    }
    EXPECT_EQ(Tokens(link), c.writes) << c.what;
    // With no content expected, a success must leave an empty file and a failure must leave no
    // file.
    if (c.content != nullptr) {
      std::vector<uint8_t> expected(c.content->begin(), c.content->end());
      expected.insert(expected.end(), c.tail.begin(), c.tail.end());
      EXPECT_EQ(TempFolder::ReadBytes(folder / "a.bin"), expected) << c.what;
    } else if (ok) {
      EXPECT_TRUE(Exists(folder / "a.bin")) << c.what;
      EXPECT_TRUE(TempFolder::ReadBytes(folder / "a.bin").empty()) << c.what;
    } else {
      EXPECT_FALSE(Exists(folder / "a.bin")) << c.what << ": the partial file is deleted";
    }
  }
}

TEST(YmodemReceive, AFailedWriteStopsTheGatewayAndDeletesTheFile) {
  TempFolder folder;
  std::string z = Bytes(1500, 10);
  ScriptedLink link({FileHeader("a.bin", 1500), Block(1, z, 1024), Block(2, z.substr(1024), 1024)});
  std::u16string wide = folder.Path().u16string();
  // Writes are made to fail before the first 1024-byte block can be stored, and -1 turns this off
  // again so later tests write normally.
  FND_OsFailWritesAfterForTesting(600);
  bool ok = CNX_YmodemReceive(link, wide.c_str(), "a.bin");
  FND_OsFailWritesAfterForTesting(-1);
  EXPECT_FALSE(ok);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_WRITE_FILE);
  // Block 1 arrived whole, but the failed write is answered with CAN CAN instead of ACK.
  EXPECT_EQ(Tokens(link), "C ACK C CAN CAN");
  EXPECT_TRUE(folder.Names().empty());
}

TEST(YmodemReceive, WaitsTenSecondsForTheFirstByteAndOneSecondForTheRest) {
  TempFolder folder;
  std::string x = Bytes(1000, 4);
  ScriptedLink link({FileHeader("a.bin", 1000), Block(1, x, 1024), std::string(1, kEot), std::string(1, kEot),
                     kBatchEnd});
  std::u16string wide = folder.Path().u16string();
  ASSERT_TRUE(CNX_YmodemReceive(link, wide.c_str(), "a.bin"));
  // First byte, header body, first byte, data body, EOT, EOT, first byte, header body.
  EXPECT_EQ(link.myReadTimeouts, (std::vector<uint32_t>{10000, 1000, 10000, 1000, 1000, 1000, 10000, 1000}));
}

// Only the asked-for name reaches the disk: whatever else block 0 names is refused.
TEST(YmodemReceive, RefusesAnyOtherNameAndWritesNothing) {
  // These cover case, paths, a drive prefix, a trailing dot or space and a device name; each is
  // refused right after block 0, before any ACK, with the name as the error detail.
  const char* names[] = {"b.bin", "A.BIN", "..\\a.bin", "../a.bin", "sub\\a.bin", "C:a.bin", "a.bin.", "CON", "a.bin "};
  for (const char* name : names) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "in");
    ScriptedLink link({FileHeader(name, 10), Block(1, "0123456789", 128)});
    std::u16string wide = (folder / "in").u16string();
    EXPECT_FALSE(CNX_YmodemReceive(link, wide.c_str(), "a.bin")) << name;
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL) << name;
    EXPECT_EQ(std::u16string(FND_LastErrorDetail()), std::u16string(name, name + std::strlen(name))) << name;
    EXPECT_EQ(Tokens(link), "C CAN CAN") << name;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"in"}) << name;
    EXPECT_TRUE(std::filesystem::is_empty(folder / "in")) << name;
  }
}

TEST(YmodemReceive, CancelStopsTheGatewayAndDeletesThePartialFile) {
  TempFolder folder;
  std::string z = Bytes(3000, 5);
  ScriptedLink link({FileHeader("a.bin", 3000), Block(1, z, 1024), Block(2, z.substr(1024), 1024),
                     Block(3, z.substr(2048), 1024)});
  // C, header (2 reads), ACK, C, block 1 (2 reads), ACK: the cancel comes with block 2.
  link.myCancelAfter = 8;
  std::u16string wide = folder.Path().u16string();
  EXPECT_FALSE(CNX_YmodemReceive(link, wide.c_str(), "a.bin"));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_USER_ABORT);
  // The cancel shows up while block 2 is being read, so it is answered with CAN CAN instead of an
  // ACK, and the partial file is gone.
  EXPECT_EQ(Tokens(link), "C ACK C ACK CAN CAN");
  EXPECT_TRUE(folder.Names().empty());
}

TEST(YmodemNames, PlainNamesOnly) {
  // Spaces inside a name, a leading dot and com10 pass; reserved device names fail even with an
  // extension.
  for (const char* name : {"type.txt", "0x01010083Spec.dat", "config.cfg", "CONFIG", "com10", "a b", ".hidden"})
    EXPECT_TRUE(CNX_IsPlainFileName(name)) << name;
  for (const char* name : {"", ".", "..", "..\\x", "a/b", "a\\b", "c:x", "CON", "nul.txt", "com1", "Lpt9.dat",
                           "AUX .txt", "a*", "a?", "x.", "x ", "tab\there"})
    EXPECT_FALSE(CNX_IsPlainFileName(name)) << name;
  EXPECT_FALSE(CNX_IsPlainFileName(nullptr));
}

TEST(YmodemFetch, AsksWithSbWaitsForTheHostPromptThenReceives) {
  TempFolder folder;
  std::string x = Bytes(700, 6);
  ScriptedLink link({"sb a.bin\r\nWaiting for host...", FileHeader("a.bin", 700), Block(1, x, 1024),
                     std::string(1, kEot), std::string(1, kEot), kBatchEnd});
  std::u16string wide = folder.Path().u16string();
  ASSERT_TRUE(CNX_FetchFiles(link, wide.c_str(), "a.bin"));
  // The command goes out as typed with its carriage return, and the receive starts only after the
  // "Waiting for host..." prompt.
  EXPECT_EQ(Tokens(link), "sb a.bin\r C ACK C ACK NAK ACK C ACK");
  EXPECT_EQ(TempFolder::ReadBytes(folder / "a.bin"), std::vector<uint8_t>(x.begin(), x.end()));
}

TEST(YmodemFetch, RefusesBeforeAskingTheGateway) {
  TempFolder folder;
  std::u16string missing = (folder / "missing").u16string();
  std::u16string wide = folder.Path().u16string();
  struct Case {
    const char16_t* folder;
    const char* name;
    uint32_t code;
  } cases[] = {
      {missing.c_str(), "a.bin", PLT_LOC_ERR_NOT_FOUND},
      {wide.c_str(), "..\\a.bin", PLT_LOC_ERR_ILLEGAL},
      {wide.c_str(), "*.dat", PLT_LOC_ERR_ILLEGAL},
      {wide.c_str(), "", PLT_LOC_ERR_ILLEGAL},
  };
  // Each bad folder or name is refused before any exchange, so the link counts none.
  for (const Case& c : cases) {
    ScriptedLink link({});
    EXPECT_FALSE(CNX_FetchFiles(link, c.folder, c.name)) << c.name;
    EXPECT_EQ(FND_LastErrorCode(), c.code) << c.name;
    EXPECT_EQ(link.myExchanges, 0) << c.name;
  }
  ScriptedLink link({});
  ASSERT_FALSE(CNX_FetchFiles(link, missing.c_str(), "a.bin"));
  // For a missing folder, the error detail is that folder's path.
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), missing);
}

TEST(YmodemSend, StatesOverAScriptedLine) {
  // In each case, the sender puts out the header on C, then blocks on ACK, one EOT, a second EOT
  // if the first is NAKed, and the empty batch end on the next C. Expected read counts follow from
  // the bursts: silent after the header is 1 read plus 10 quiet ones (11), and 15 noise bursts use
  // up the 30 allowed waits for C.
  const std::string c(1, 'C'), ack(1, kAck), nak(1, kNak), can(1, kCan);
  std::vector<std::string> noise(15, "x");
  struct Case {
    const char* what;
    long size;  // of config.cfg; negative: no file
    std::vector<std::string> bursts;
    std::string writes;
    uint32_t code;
    size_t reads;  // 0: not checked
  } cases[] = {
      {"1500 bytes in two blocks", 1500, {c, ack, c, ack, ack, nak, ack, c, ack}, "H:config.cfg:1500 B1 B2 EOT EOT Z",
       0, 0},
      {"exactly one block", 1024, {c, ack, c, ack, ack, c, ack}, "H:config.cfg:1024 B1 EOT Z", 0, 0},
      {"empty file", 0, {c, ack, c, ack, c, ack}, "H:config.cfg:0 EOT Z", 0, 0},
      {"NAK resends the block", 1000, {c, nak, ack, c, nak, ack, ack, c, ack},
       "H:config.cfg:1000 H:config.cfg:1000 B1 B1 EOT Z", 0, 0},
      {"single CAN answered with NAK", 1000, {c, can, ack, c, ack, ack, c, ack}, "H:config.cfg:1000 NAK B1 EOT Z",
       0, 0},
      {"two CANs: 14", 1000, {c, can, can}, "H:config.cfg:1000 NAK ACK", 14, 0},
      {"silent after a block: 15", 1000, {c}, "H:config.cfg:1000 CAN CAN", 15, 11},
      {"silent after EOT: 15", 1000, {c, ack, c, ack}, "H:config.cfg:1000 B1 EOT CAN CAN", 15, 14},
      {"no request: 12 after 30 reads", 1000, {}, "CAN CAN", 12, 30},
      {"noise counts twice while waiting for C: 12", 1000, noise, "CAN CAN", 12, 15},
      {"no file to send", -1, {c}, "CAN CAN", PLT_LOC_ERR_FAILED_TO_OPEN_FILE, 0},
  };
  for (const Case& k : cases) {
    TempFolder folder;
    if (k.size >= 0) {
      std::string content = Bytes(size_t(k.size), 7);
      TempFolder::WriteBytes(folder / "config.cfg", std::vector<uint8_t>(content.begin(), content.end()));
    }
    ScriptedLink link(k.bursts);
    std::u16string wide = folder.Path().u16string();
    bool ok = CNX_YmodemSend(link, wide.c_str(), "config.cfg");
    EXPECT_EQ(ok, k.code == 0) << k.what;
    if (k.code != 0) {
      EXPECT_EQ(FND_LastErrorCode(), k.code) << k.what;
    }
    EXPECT_EQ(Tokens(link), k.writes) << k.what;
    if (k.reads != 0) {
      EXPECT_EQ(link.myReadTimeouts.size(), k.reads) << k.what;
    }
    // Every read while sending, including the first wait for C, uses a 1 s timeout.
    for (uint32_t timeout : link.myReadTimeouts) EXPECT_EQ(timeout, 1000u) << k.what;
  }
}

TEST(YmodemSend, BlockLayoutPaddingAndBatchEnd) {
  TempFolder folder;
  std::string content = Bytes(1030, 8);
  TempFolder::WriteBytes(folder / "config.cfg", std::vector<uint8_t>(content.begin(), content.end()));
  const std::string c(1, 'C'), ack(1, kAck);
  ScriptedLink link({"config\r\nWaiting for host...", c, ack, c, ack, ack, ack, c, ack});
  std::u16string wide = folder.Path().u16string();
  ASSERT_TRUE(CNX_SendConfiguration(link, wide.c_str()));
  // Writes are, in order: the command, the header, two data blocks, one EOT, and the batch end.
  ASSERT_EQ(Tokens(link), "config\r H:config.cfg:1030 B1 B2 EOT Z");

  std::string headerData = std::string("config.cfg") + '\0' + "1030";
  headerData.resize(128, '\0');
  EXPECT_EQ(link.myWrites[1], Block(0, headerData, 128, '\0')) << "SOH 00 FF, name NUL size, zeros, CRC";
  EXPECT_EQ(link.myWrites[2], Block(1, content, 1024));
  std::string last = link.myWrites[3];
  // 1030 bytes leave 6 for block 2, so its other 1018 data bytes are padding.
  EXPECT_EQ(last.substr(3, 6), content.substr(1024));
  EXPECT_EQ(last.substr(9, 1018), std::string(1018, '\x1A')) << "the last block is padded with 0x1A";
  // The batch end's data and CRC are all zero, because the CRC of zero bytes is 0.
  const std::string batchEnd = std::string{kSoh, 0, char(0xFF)} + std::string(130, '\0');
  EXPECT_EQ(link.myWrites[5], batchEnd)
      << "the final C gets an all-zero block 0";
}

TEST(YmodemSend, CancelStopsTheGateway) {
  TempFolder folder;
  std::string content = Bytes(3000, 9);
  TempFolder::WriteBytes(folder / "config.cfg", std::vector<uint8_t>(content.begin(), content.end()));
  const std::string c(1, 'C'), ack(1, kAck);
  ScriptedLink link({c, ack, c, ack, ack, ack});
  // The sixth exchange, the read for block 1's ACK, sees the cancel.
  link.myCancelAfter = 5;  // read C, header, read ACK, read C, block 1
  std::u16string wide = folder.Path().u16string();
  EXPECT_FALSE(CNX_YmodemSend(link, wide.c_str(), "config.cfg"));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_USER_ABORT);
  EXPECT_EQ(Tokens(link), "H:config.cfg:3000 B1 CAN CAN");
}
