// The discovery rules against a fake device table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connections/serial/discovery.h"
#include "fake_device_source.h"
#include "foundation/error.h"
#include "line_peer.h"

#if !defined(_WIN32)
#include <unistd.h>

#include <cstdlib>

#include "connections/serial/serial_posix.h"
#endif

namespace {

class SerialDiscovery : public ::testing::Test {
 protected:
  void SetUp() override { SerialSetDeviceSource(&fake); }
  void TearDown() override { SerialSetDeviceSource(nullptr); }
  // Offers 100 slots and trims the vector to the count SerialBuildPortChoices returns.
  std::vector<SerialPortChoice> Choices() {
    std::vector<SerialPortChoice> out(100);
    out.resize(SerialBuildPortChoices(u"First available USB device", out.data(), uint32_t(out.size())));
    return out;
  }
  FakeSource fake;
};

// Formats GATEWAY_VENDOR_ID as four uppercase hex digits, widened one char at a time, for building
// hardware ID strings.
std::u16string VendorId() {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", unsigned(GATEWAY_VENDOR_ID));
  return std::u16string(text, text + 4);
}

TEST(SerialRules, HardwareIdsAndUsbIds) {
  struct Case {
    std::u16string id;
    bool gateway;
  } const kCases[] = {
      {u"USB\\VID_10C4&PID_820B&REV_0100", true},
      {u"usb\\vid_10c4&pid_820b", true},
      {u"USB\\VID_10C4&PID_EA60", false},
      {u"USB\\VID_" + VendorId() + u"&PID_0001", true},
      {u"USB\\VID_" + VendorId() + u"&PI", false},
      {u"SWD\\VID_10C4&PID_820B", false},
      {u"", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(SerialIsGatewayHardwareId(c.id.c_str()), c.gateway);
  EXPECT_TRUE(SerialIsGatewayUsbIds(0x10C4, 0x820B));
  EXPECT_FALSE(SerialIsGatewayUsbIds(0x10C4, 0x820C));
  EXPECT_TRUE(SerialIsGatewayUsbIds(GATEWAY_VENDOR_ID, 0x1234));
}

TEST(SerialRules, SerialsAndComNumbers) {
  // Parsing takes the leading hex digits and stops at the first other character, so abcXYZ gives
  // 0xABC. With no leading digit the result is 0.
  EXPECT_EQ(SerialParseHexSerial(u"0001E240"), 0x1E240u);
  EXPECT_EQ(SerialParseHexSerial(u"abcXYZ"), 0xABCu);
  EXPECT_EQ(SerialParseHexSerial(u"XYZ"), 0u);
  struct Case {
    std::u16string data;
    int32_t n;
  } const kCases[] = {{u"COM7", 7}, {u"\\DosDevices\\com12", 12}, {u"COM9999", 9999}, {u"COM10000", 0},
                      {u"COM0", 0}, {u"COMX", 0},                 {u"/dev/ttyS0", 0}};
  // COM may appear in any case and after a prefix such as \DosDevices\. Numbers from 1 to 9999 are
  // read; 10000, 0, no digit, or no COM at all give 0.
  for (const Case& c : kCases) EXPECT_EQ(SerialComNumberIn(c.data.c_str()), c.n);
}

TEST_F(SerialDiscovery, PortsOfGatewayDevicesWithTheirUsbEntries) {
  // The second entry is not a gateway and is dropped. The fourth has no driver key, so the fake
  // passes null for it.
  fake.com = {{u"USB\\VID_10C4&PID_820B", u"\\\\?\\usb#a", u"key-a", u"COM5"},
              {u"USB\\VID_1234&PID_5678", u"\\\\?\\usb#other", u"key-o", u"COM6"},
              {u"USB\\VID_10C4&PID_820B", u"\\\\?\\usb#b", u"key-b", u"COM8"},
              {u"USB\\VID_10C4&PID_820B", u"\\\\?\\usb#c", u"", u"COM9", false}};
  fake.usb = {{u"key-b", u"Brovex B", u"00BB"}, {u"key-a", u"Brovex A", u"00AA"}};
  // The USB list is given in reverse, yet ports keep COM-list order. Each port finds its USB entry
  // by driver key, and the USB devices are enumerated once per port scan.
  SerialScanPorts();
  ASSERT_EQ(SerialPortCount(), 3u);
  EXPECT_EQ(fake.usbScans, 1);
  EXPECT_EQ(std::u16string(SerialPortAt(0)->myProduct), u"Brovex A");
  EXPECT_EQ(SerialPortAt(0)->mySerial, 0xAAu);
  EXPECT_EQ(SerialPortAt(1)->mySerial, 0xBBu);
  // A port without a USB entry has no product and serial 0xFFFFFFFF.
  EXPECT_EQ(SerialPortAt(2)->myProduct, nullptr);
  EXPECT_EQ(SerialPortAt(2)->mySerial, 0xFFFFFFFFu);

  // The serial 0xFFFFFFFF picks the first gateway port. A serial no port has gives null and sets
  // the last error code checked below.
  EXPECT_EQ(std::u16string(SerialFindDevicePath(0xFFFFFFFF)), u"\\\\?\\usb#a");
  EXPECT_EQ(std::u16string(SerialFindDevicePath(0xBB)), u"\\\\?\\usb#b");
  EXPECT_EQ(SerialFindDevicePath(0xCC), nullptr);
  EXPECT_EQ(FND_LastErrorCode(), 0x10000004u);
}

TEST_F(SerialDiscovery, NoGatewayPortAndTableLimit) {
  // With an empty table, even the any-serial lookup finds nothing, and it sets a different error
  // code.
  SerialScanPorts();
  EXPECT_EQ(SerialFindDevicePath(0xFFFFFFFF), nullptr);
  EXPECT_EQ(FND_LastErrorCode(), 0x10000022u);
  for (int i = 0; i < 65; ++i)
    fake.com.push_back({u"USB\\VID_10C4&PID_820B", u"path" + std::u16string(1, char16_t(u'0' + i % 10)), u"none", u""});
  SerialScanPorts();
  EXPECT_EQ(SerialPortCount(), 64u);
}

TEST_F(SerialDiscovery, ChoiceListOrderAndDuplicates) {
  fake.com = {{u"USB\\VID_10C4&PID_820B", u"p1", u"k1", u"COM5"},
              {u"USB\\VID_10C4&PID_820B", u"p2", u"unknown", u"COM9"}};
  fake.usb = {{u"k1", u"Brovex", u"1E240"}};
  // The plain list is reduced to COM names in system order. The first entry yields COM1, COM5 is
  // dropped because its gateway port is already offered as a device, junk names no COM number, and
  // com9 is shown as COM9.
  fake.plain = {u"\\Device\\Serial0 COM1", u"COM5", u"junk", u"com9", u"COM3"};
  std::vector<SerialPortChoice> choices = Choices();
  struct Expected {
    std::u16string text;
    int32_t port;
    uint32_t serial;
  } const kExpected[] = {{u"First available USB device", -1, 0xFFFFFFFF},
                         {u"Brovex (COM5) [0001E240]", -1, 0x1E240},
                         {u"COM1", 1, 0xFFFFFFFF},
                         {u"COM9", 9, 0xFFFFFFFF},  // its gateway port has no USB entry, so it is offered
                         {u"COM3", 3, 0xFFFFFFFF}};
  ASSERT_EQ(choices.size(), std::size(kExpected));
  for (size_t i = 0; i < choices.size(); ++i) {
    EXPECT_EQ(std::u16string(choices[i].myText), kExpected[i].text);
    EXPECT_EQ(choices[i].myPortNumber, kExpected[i].port);
    EXPECT_EQ(choices[i].mySerial, kExpected[i].serial);
  }
}

}  // namespace

namespace {

// The system's own plain-port list names the line the tests use.
TEST(SerialSystem, ChoiceListOffersTheMappedPlainPort) {
  LinePeer peer;
  std::string reason;
  // The test is skipped where no line peer can be opened in this build or environment.
  if (!peer.Open(&reason)) GTEST_SKIP() << reason;
  std::vector<SerialPortChoice> out(200);
  out.resize(SerialBuildPortChoices(u"First", out.data(), uint32_t(out.size())));
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0].myPortNumber, -1);
  std::string name = "COM" + std::to_string(peer.PortNumber());
  bool found = false;
  // The peer's number must appear both as the text COMn and as that choice's port number.
  for (const SerialPortChoice& c : out)
    found = found || (std::u16string(c.myText) == std::u16string(name.begin(), name.end()) &&
                      c.myPortNumber == peer.PortNumber());
  EXPECT_TRUE(found) << name;
}

}  // namespace

#if !defined(_WIN32)
namespace {

// A COM number names the folder's link when there is one, else a fixed device.
TEST(SerialComNames, LinkFolderFirstThenFixedDevices) {
  // A fresh folder holds a COM7 link, and BROVEX_COM_FOLDER points at it.
  char folder[] = "/tmp/serialconn-com-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string link = std::string(folder) + "/COM7";
  ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
  setenv("BROVEX_COM_FOLDER", folder, 1);
  struct Case {
    int32_t n;
    std::string path;  // empty: no device for this number
  } const kCases[] = {{7, link},           {1, "/dev/ttyS0"},    {99, "/dev/ttyS98"}, {100, "/dev/ttyUSB0"},
                      {103, "/dev/ttyUSB3"}, {200, "/dev/ttyACM0"}, {300, ""},         {0, ""}};
  for (const Case& c : kCases) {
    char path[1024];
    bool named = SerialComDevicePath(c.n, path, sizeof path);
    EXPECT_EQ(named, !c.path.empty()) << c.n;
    if (named) {
      EXPECT_EQ(std::string(path), c.path) << c.n;
    }
  }
  // Removes the variable, the link and the folder so later tests resolve COM numbers without them.
  unsetenv("BROVEX_COM_FOLDER");
  unlink(link.c_str());
  rmdir(folder);
}

}  // namespace
#endif
