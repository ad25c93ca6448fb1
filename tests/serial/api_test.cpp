// The CNX_ API through the staged library, bound by name as the host binds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "connections/serial/serial_types.h"
#include "line_peer.h"
#include "plugin_loader.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// Reads a null-terminated CNX_Char string as UTF-16 code units.
std::u16string Text(const CNX_Char* text) { return std::u16string(reinterpret_cast<const char16_t*>(text)); }

// Nine bytes: the read request code, then count and timeout as four bytes each in host byte order,
// e.g. ReadFrame(2, 1000) asks for two bytes with a 1000 ms time-out.
std::vector<uint8_t> ReadFrame(uint32_t count, uint32_t timeoutMs) {
  std::vector<uint8_t> frame(9);
  frame[0] = CNX_REQUEST_READ;
  std::memcpy(&frame[1], &count, 4);
  std::memcpy(&frame[5], &timeoutMs, 4);
  return frame;
}

// Process id and test name make the file distinct per run and per test, so parallel runs do not
// share a log.
std::string TempLogPath() {
#if defined(_WIN32)
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "serialconn-" + std::to_string(GetCurrentProcessId()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_comlog.txt";
#else
  return "/tmp/serialconn-" + std::to_string(getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_comlog.txt";
#endif
}

// The log file as text: UTF-16LE after the byte-order mark, CR LF kept.
std::u16string ReadLog(const std::string& path, bool* bom) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *bom = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
  std::u16string text;
  // Starts at byte 2 whether or not a byte-order mark was there, pairs bytes low then high, and
  // drops a trailing odd byte.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
  return text;
}

class SerialApi : public ::testing::Test {
 protected:
  // Load must bind all exports; the message shows how many it managed.
  void SetUp() override { ASSERT_TRUE(plugin.Load()) << "bound " << plugin.bound << " of 18 exports"; }
  // ShutdownConnection is called only while the library is loaded, and always before Unload.
  void TearDown() override {
    if (plugin.library != nullptr) plugin.ShutdownConnection();
    plugin.Unload();
  }
  SerialPlugin plugin;
};

// Without InitConnection the info call works, while open, send and close fail and leave error
// 0x1000000C.
TEST_F(SerialApi, InfoWorksBeforeInitAndPortCallsNeedInit) {
  CNX_Char name[64];
  char id[64];
  plugin.GetConnectionInfo(name, id);
  EXPECT_EQ(Text(name), u"Ombrix Serial Connection");
  EXPECT_STREQ(id, "{B32D50E9-21EF-4104-AE14-A717E74940DA}");
  // Before initialisation this code has no text.
  EXPECT_EQ(Text(plugin.GetConnectionErrorString(0x80000001)), u"");
  EXPECT_EQ(plugin.OpenConnection(nullptr), nullptr);
  EXPECT_EQ(plugin.GetConnectionError(), 0x1000000Cu);
  uint8_t code = 0;
  EXPECT_FALSE(plugin.SendData(reinterpret_cast<void*>(1), &code, 1));
  plugin.CloseConnection(nullptr);
  EXPECT_EQ(plugin.GetConnectionError(), 0x1000000Cu);
}

TEST_F(SerialApi, ConnectionDataIsTwelveBytesWithDefaults) {
  ASSERT_TRUE(plugin.InitConnection());
  uint8_t buffer[65536];
  uint32_t size = sizeof buffer;
  ASSERT_TRUE(plugin.GetConnectionData(buffer, &size));
  ASSERT_EQ(size, 12u);
  // The data must match this byte table before any SetConnectionData call.
  const uint8_t kDefaults[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xE1, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(buffer, kDefaults, 12), 0);
  EXPECT_TRUE(plugin.SetConnectionData(buffer, 12));
  // Only exactly 12 bytes are accepted; 0, 11 and 13 are refused with error 0x80000002.
  for (uint32_t bad : {0u, 11u, 13u}) {
    EXPECT_FALSE(plugin.SetConnectionData(buffer, bad)) << bad;
    EXPECT_EQ(plugin.GetConnectionError(), 0x80000002u);
  }
  // Any other 12 bytes come back unchanged from GetConnectionData.
  const uint8_t kOther[12] = {3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0x80, 0x25, 0, 0};
  EXPECT_TRUE(plugin.SetConnectionData(kOther, 12));
  size = sizeof buffer;
  plugin.GetConnectionData(buffer, &size);
  EXPECT_EQ(std::memcmp(buffer, kOther, 12), 0);
}

TEST_F(SerialApi, ErrorTextsComeFromTheOwnTableThenTheFoundationTable) {
  ASSERT_TRUE(plugin.InitConnection());
  EXPECT_EQ(Text(plugin.GetConnectionErrorString(0x1002)).substr(0, 27), u"The request to the serial c");
  EXPECT_NE(Text(plugin.GetConnectionErrorString(0x1003)).find(u"unknown command"), std::u16string::npos);
  EXPECT_EQ(Text(plugin.GetConnectionErrorString(0x10000005)), u"The port is in use by another program. Close that program and try again.");
  EXPECT_EQ(Text(plugin.GetConnectionErrorString(0x12345678)).substr(0, 24), u"An unknown error occurre");
  // SelectLanguage switches the error texts; after the unknown id 9999 the text is English again.
  plugin.SelectLanguage(1031);
  EXPECT_EQ(Text(plugin.GetConnectionErrorString(0x80000001)).substr(0, 25), u"Nicht genügend Arbeitsspe");
  plugin.SelectLanguage(9999);
  EXPECT_EQ(Text(plugin.GetConnectionErrorString(0x80000001)).substr(0, 17), u"Not enough memory");
  uint8_t buffer[12] = {};
  // The refused size 5 sets the last error, and code 0 then gives the same text as 0x80000002.
  plugin.SetConnectionData(buffer, 5);
  EXPECT_EQ(Text(plugin.GetConnectionErrorString(0)), Text(plugin.GetConnectionErrorString(0x80000002)));
}

TEST_F(SerialApi, ViewCallsWithoutAWindow) {
  // Before InitConnection the view call fails on every system.
  EXPECT_FALSE(plugin.ShowConnectionConfig(nullptr)) << "not initialised";
  ASSERT_TRUE(plugin.InitConnection());
#if defined(_WIN32)
  EXPECT_FALSE(plugin.ShowConnectionConfig(nullptr)) << "no window to put the view into";
  EXPECT_EQ(plugin.GetConnectionError(), 0x10000017u);
#else
  EXPECT_TRUE(plugin.ShowConnectionConfig(nullptr)) << "no view on this system";
#endif
  // Nothing shown: these change nothing.
  plugin.ResizeConnectionConfig();
  plugin.UpdateConnection();
  plugin.HideConnectionConfig();
}

TEST_F(SerialApi, DebugFlagsOpenTheLogOnceAndLogVersionAndErrors) {
  ASSERT_TRUE(plugin.InitConnection());
  std::string path = TempLogPath();
  // Flags 6 open the log at `path`; a repeat with the same flags keeps the file open.
  plugin.SetDebugFlags(6, path.c_str());
  plugin.SetDebugFlags(6, path.c_str());  // the same bit: not reopened, so nothing truncated
  uint8_t buffer[12] = {};
  // A refused size of 11 is written to the log as an error line.
  plugin.SetConnectionData(buffer, 11);
  plugin.SetDebugFlags(0, nullptr);
  plugin.SetConnectionData(buffer, 13);  // after closing: not in the file
  bool bom = false;
  std::u16string log = ReadLog(path, &bom);
  EXPECT_TRUE(bom);
  // "hh:mm:ss.mmm Version: a.b.c.d" CR LF, then the error line.
  ASSERT_GE(log.size(), 13u);
  // In "hh:mm:ss.mmm" the colon sits at index 2 and the dot at index 8.
  EXPECT_EQ(log[2], u':');
  EXPECT_EQ(log[8], u'.');
  size_t firstEnd = log.find(u"\r\n");
  ASSERT_NE(firstEnd, std::u16string::npos);
  // The version comes from the library's version resource on Windows.
  std::string version = " Version: " SERIALCONN_EXPECTED_VERSION;
  // The first line's text starts after the twelve timestamp characters and runs up to its CR LF.
  EXPECT_EQ(log.substr(12, firstEnd - 12), std::u16string(version.begin(), version.end()));
  // The second line starts after the first CR LF plus its own twelve-character timestamp and is
  // the last thing in the file.
  EXPECT_EQ(log.substr(firstEnd + 2 + 12), u" ERROR: 80000002\r\n");
  std::remove(path.c_str());

  // A path in a folder that does not exist makes opening the log fail with 0x8000000A.
  plugin.SetDebugFlags(2, "/nonexistent-folder-serialconn/x/_comlog.txt");
  EXPECT_EQ(plugin.GetConnectionError(), 0x8000000Au);
}

// The edge cases that need an open line.
class SerialLine : public SerialApi {
 protected:
  // The test is skipped when no peer line can be opened; otherwise the plug-in is set to the
  // peer's port and the port is opened, which every test here needs.
  void SetUp() override {
    SerialApi::SetUp();
    std::string reason;
    if (!peer.Open(&reason)) GTEST_SKIP() << reason;
    ASSERT_TRUE(plugin.InitConnection());
    SerialPortSettings settings{peer.PortNumber(), 0xFFFFFFFFu, 57600};
    ASSERT_TRUE(plugin.SetConnectionData(&settings, 12));
    handle = plugin.OpenConnection(nullptr);
    ASSERT_NE(handle, nullptr) << std::hex << plugin.GetConnectionError();
  }
  // The handle is closed before the base TearDown shuts the connection down and unloads the
  // library; the peer is closed last.
  void TearDown() override {
    if (handle != nullptr) plugin.CloseConnection(handle);
    SerialApi::TearDown();
    peer.Close();
  }
  bool Send(const std::vector<uint8_t>& frame) { return plugin.SendData(handle, frame.data(), uint32_t(frame.size())); }
  // length goes in as the capacity and comes back as the bytes given, and the vector is trimmed to
  // that.
  std::vector<uint8_t> Receive(uint32_t capacity) {
    std::vector<uint8_t> buffer(capacity);
    uint32_t length = capacity;
    EXPECT_TRUE(plugin.ReceiveData(handle, buffer.data(), &length));
    buffer.resize(length);
    return buffer;
  }
  LinePeer peer;
  void* handle = nullptr;
};

// A write request is code 0 followed by the bytes to send; its answer is the single code byte.
TEST_F(SerialLine, WriteRequestTransmitsAndAnswersWithItsCode) {
  ASSERT_TRUE(Send({0, 'a', 'b', 'c'}));
  EXPECT_EQ(Receive(64), std::vector<uint8_t>{0});
  char got[8] = {};
  EXPECT_EQ(peer.Read(got, 3, 2000), 3u);
  EXPECT_STREQ(got, "abc");
  ASSERT_TRUE(Send({0}));  // code only: nothing sent
  EXPECT_EQ(Receive(64), std::vector<uint8_t>{0});
  // After the code-only request the peer gets nothing within 100 ms.
  EXPECT_EQ(peer.Read(got, 1, 100), 0u);
}

TEST_F(SerialLine, FrameErrorsAndAddress) {
  struct Case {
    std::vector<uint8_t> frame;
    uint32_t error;
    uint8_t status;
  } const kCases[] = {
      {{}, 0x1002, 0},  // empty: refused before the code is recorded
      {{1, 0, 0, 0, 0, 0, 0, 0}, 0x1002, 1},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x1002, 1},
      {{2, 9, 9}, 0x1003, 2},
  };
  for (const Case& c : kCases) {
    EXPECT_FALSE(plugin.SendData(handle, c.frame.empty() ? nullptr : c.frame.data(), uint32_t(c.frame.size())));
    EXPECT_EQ(plugin.GetConnectionError(), c.error);
    EXPECT_EQ(Receive(8)[0], c.status);
  }
  uint8_t write[] = {0, 'x'};
  // Only address 0 is accepted; address 1 fails with 0x10000020, and address 0 sends like
  // SendData.
  EXPECT_FALSE(plugin.SendDataAddr(handle, 1, write, 2));
  EXPECT_EQ(plugin.GetConnectionError(), 0x10000020u);
  EXPECT_TRUE(plugin.SendDataAddr(handle, 0, write, 2));
  char got = 0;
  EXPECT_EQ(peer.Read(&got, 1, 2000), 1u);
  EXPECT_EQ(got, 'x');
}

// The peer's two bytes are queued before the zero-count read, which must neither wait nor take
// them.
TEST_F(SerialLine, ZeroCountReadReturnsAtOnce) {
  peer.Write("zz", 2);
  uint64_t start = TestMilliseconds();
  ASSERT_TRUE(Send(ReadFrame(0, 1000)));
  EXPECT_LT(TestMilliseconds() - start, 100u);
  EXPECT_EQ(Receive(16), std::vector<uint8_t>{1});
  ASSERT_TRUE(Send(ReadFrame(2, 1000)));  // the bytes were left on the line
  EXPECT_EQ(Receive(16), (std::vector<uint8_t>{1, 'z', 'z'}));
}

// 100 bytes read with a 41-byte buffer: each piece starts with status 1, so pieces carry 40, 40,
// 20 bytes, then a last piece of the status byte alone.
TEST_F(SerialLine, AnswerIsConsumedInPieces) {
  std::vector<uint8_t> data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
  ASSERT_TRUE(peer.Write(data.data(), data.size()));
  ASSERT_TRUE(Send(ReadFrame(100, 2000)));
  std::vector<uint8_t> joined;
  for (size_t expected : {41u, 41u, 21u, 1u}) {
    std::vector<uint8_t> piece = Receive(41);
    ASSERT_EQ(piece.size(), expected);
    EXPECT_EQ(piece[0], 1);
    joined.insert(joined.end(), piece.begin() + 1, piece.end());
  }
  EXPECT_EQ(joined, data);
}

// With nothing on the line the read waits the full 100 ms and answers with the status byte only.
TEST_F(SerialLine, SilentLineTimesOutAfterALittleMoreThanTheTimeout) {
  uint64_t start = TestMilliseconds();
  ASSERT_TRUE(Send(ReadFrame(10, 100)));
  uint64_t took = TestMilliseconds() - start;
  EXPECT_GE(took, 100u);
  EXPECT_LT(took, 250u);  // generous for a loaded machine
  EXPECT_EQ(Receive(16), std::vector<uint8_t>{1});
}

TEST_F(SerialLine, EachByteRestartsTheInactivityTimeout) {
  // The peer sends one byte every 50 ms; each restarts the 100 ms inactivity time-out, so the read
  // lasts about 300 ms and gets all six.
  std::thread gateway([this] {
    for (char c = 'a'; c < 'a' + 6; ++c) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      peer.Write(&c, 1);
    }
  });
  uint64_t start = TestMilliseconds();
  ASSERT_TRUE(Send(ReadFrame(6, 100)));
  uint64_t took = TestMilliseconds() - start;
  gateway.join();
  EXPECT_EQ(Receive(16), (std::vector<uint8_t>{1, 'a', 'b', 'c', 'd', 'e', 'f'}));
  EXPECT_GE(took, 280u);  // six bytes 50 ms apart, far beyond one 100 ms time-out
  EXPECT_LT(took, 800u);
}

TEST_F(SerialLine, CountLimitsTheReadAndTheRestStaysQueued) {
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  ASSERT_TRUE(peer.Write(data.data(), data.size()));
  // The pause lets all 3000 bytes arrive before the read starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(Send(ReadFrame(2048, 100)));
  std::vector<uint8_t> first = Receive(4096);
  // Count 2048 caps the first answer at 2048 bytes plus status; the other 952 stay queued and come
  // with the second read as 953 bytes.
  ASSERT_EQ(first.size(), 2049u);
  EXPECT_TRUE(std::equal(first.begin() + 1, first.end(), data.begin()));
  ASSERT_TRUE(Send(ReadFrame(2048, 100)));
  std::vector<uint8_t> rest = Receive(4096);
  ASSERT_EQ(rest.size(), 953u);
  EXPECT_TRUE(std::equal(rest.begin() + 1, rest.end(), data.begin() + 2048));
}

TEST_F(SerialLine, SecondOpenOfThePortIsInUse) {
#if defined(_WIN32)
  GTEST_SKIP() << "Wine does not refuse a second exclusive open";
#else
  // Opening the same port again while the fixture holds it fails with 0x10000005, whose text says
  // the port is in use.
  EXPECT_EQ(plugin.OpenConnection(nullptr), nullptr);
  EXPECT_EQ(plugin.GetConnectionError(), 0x10000005u);
#endif
}

TEST_F(SerialLine, TrafficIsLoggedOnlyWithBothFlags) {
  std::string path = TempLogPath();
  // Flags 2 alone write nothing, so this first send must not appear in the log.
  plugin.SetDebugFlags(2, path.c_str());
  ASSERT_TRUE(Send({0, 0x00, 0x64, 0x0D}));
  plugin.SetDebugFlags(6, path.c_str());
  ASSERT_TRUE(Send({0, 0x00, 0x64, 0x0D}));
  std::vector<uint8_t> big(2001, 0xAB);
  big[0] = 0;
  ASSERT_TRUE(Send(big));
  std::vector<uint8_t> sink(2100);
  peer.Read(sink.data(), sink.size(), 1000);
  // Two bytes from the peer make the one Receive line of the log.
  peer.Write("\x01\xFE", 2);
  ASSERT_TRUE(Send(ReadFrame(2, 500)));
  plugin.SetDebugFlags(0, nullptr);
  bool bom = false;
  std::u16string log = ReadLog(path, &bom);
  std::remove(path.c_str());
  std::vector<std::u16string> lines;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find(u"\r\n", at);
    ASSERT_NE(end, std::u16string::npos);
    // Skips the twelve-character timestamp and the space after it.
    lines.push_back(log.substr(at + 13, end - at - 13));  // after "hh:mm:ss.mmm "
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 9), u"Version: ");
  EXPECT_EQ(lines[1], u"Send\tLength 3:\t00 64 0D ");
  std::u16string hex;
  for (int i = 0; i < 1025; ++i) hex += u"AB ";
  EXPECT_EQ(lines[2], u"Send\tLength 2000:\t" + hex);
  EXPECT_EQ(lines[3], u"Receive\tLength 2:\t01 FE ");
}

}  // namespace
