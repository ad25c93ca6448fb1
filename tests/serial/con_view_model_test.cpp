// The configuration view's rules without its window: the field's text for the
// settings and back, typed text, chosen text, and the choice list that follows
// the devices plugged in.
#include "connections/serial/con_view_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_device_source.h"

namespace {

constexpr const char16_t* kFirst = u"First available USB device";

std::u16string FieldText(SerialPortSettings settings) {
  char16_t text[kSerialChoiceTextSize];
  SerialFieldText(settings, kFirst, text, kSerialChoiceTextSize);
  return text;
}

std::u16string ChosenText(const char16_t* choice) {
  char16_t text[kSerialChoiceTextSize];
  SerialChoiceFieldText(choice, text, kSerialChoiceTextSize);
  return text;
}

// The settings are listed as port number, device serial, baud rate. Port -1 with the any-serial
// value shows the first-available text, and a port alone shows as COMn. Any other serial shows as
// eight uppercase, zero-padded hex digits, so 0x1E240 becomes 0001E240, even when a port number is
// also set.
TEST(SerialConViewRules, TheFieldShowsTheSettings) {
  EXPECT_EQ(FieldText({-1, kSerialAnySerial, 57600}), kFirst);
  EXPECT_EQ(FieldText({3, kSerialAnySerial, 57600}), u"COM3");
  EXPECT_EQ(FieldText({-1, 0x1E240, 57600}), u"0001E240");
  EXPECT_EQ(FieldText({5, 0xABCDEF01, 57600}), u"ABCDEF01") << "a serial names the device, whatever the port";
}

// Empty text is accepted, as are up to eight hex digits in either case. Nine digits, non-hex
// letters, COM names, a leading space or a 0x prefix are all refused. The streamed difference &c -
// kCases prints the failing case's index.
TEST(SerialConViewRules, TypedTextIsAtMostEightHexadecimalDigits) {
  struct Case {
    const char16_t* text;
    bool accepted;
  } const kCases[] = {{u"", true},          {u"0", true},          {u"aBcD1234", true}, {u"123456789", false},
                      {u"12G4", false},     {u"COM3", false},      {u" 12", false},     {u"FFFFFFFF", true},
                      {u"0x12", false}};
  for (const Case& c : kCases) EXPECT_EQ(SerialAcceptsTypedText(c.text), c.accepted) << &c - kCases;
}

// A device choice leaves its serial digits; every other choice stays whole (a
// first-available text cut to eight characters would become a bogus serial).
TEST(SerialConViewRules, AChosenDeviceLeavesItsSerialDigits) {
  // A full device choice ends in its bracketed serial, and only those eight digits go into the
  // field.
  EXPECT_EQ(ChosenText(u"Brovex (COM5) [0001E240]"), u"0001E240");
  EXPECT_EQ(ChosenText(u"COM12"), u"COM12");
  EXPECT_EQ(ChosenText(kFirst), kFirst);
  // Text shorter than nine characters is not cut, whatever it holds.
  EXPECT_EQ(ChosenText(u"Short"), u"Short") << "shorter than nine characters";
  // This text is nine characters long, but its bracket does not hold eight hex digits, so it stays
  // whole.
  EXPECT_EQ(ChosenText(u"Odd [XYZ]"), u"Odd [XYZ]");
}

// Plain COMn gives port n with the any-serial value. COM or CO with no digits gives port 0. The
// first-available text gives port -1, and hex or a full device choice gives port -1 with that
// serial. Eight f's give the any-serial value, the same as the first-available text.
TEST(SerialConViewRules, TextToSettingsKeepsTheBaudRate) {
  struct Case {
    const char16_t* text;
    int32_t port;
    uint32_t serial;
  } const kCases[] = {
      {u"COM7", 7, kSerialAnySerial},
      {u"COM", 0, kSerialAnySerial},
      {u"CO", 0, kSerialAnySerial},
      {kFirst, -1, kSerialAnySerial},
      {u"0001E240", -1, 0x1E240},
      {u"Brovex (COM5) [0001E240]", -1, 0x1E240},
      {u"ffffffff", -1, kSerialAnySerial},
  };
  for (const Case& c : kCases) {
    // Each case starts from a port, serial and baud that none of the cases produce. That proves
    // both port and serial are overwritten while the baud rate is left alone.
    SerialPortSettings settings{3, 0x1234, 19200};
    SerialSettingsFromText(c.text, kFirst, &settings);
    EXPECT_EQ(settings.portNumber, c.port) << &c - kCases;
    EXPECT_EQ(settings.deviceSerial, c.serial) << &c - kCases;
    EXPECT_EQ(settings.baudRate, 19200u);
  }
  // The text a setting shows stands for that setting again.
  for (SerialPortSettings settings : {SerialPortSettings{-1, kSerialAnySerial, 9600}, SerialPortSettings{3, kSerialAnySerial, 9600},
                                      SerialPortSettings{-1, 0x00BC614E, 9600}}) {
    // Starting from port 0 and serial 0 means a round trip that changed nothing would fail for
    // each of the three settings.
    SerialPortSettings back{0, 0, 9600};
    SerialSettingsFromText(FieldText(settings).c_str(), kFirst, &back);
    EXPECT_EQ(back.portNumber, settings.portNumber);
    EXPECT_EQ(back.deviceSerial, settings.deviceSerial);
  }
}

// The clock handed to SerialChoiceList, in milliseconds, is moved only by the tests and by
// onComScan.
uint64_t gNow = 0;
uint64_t FakeClock() { return gNow; }

class SerialChoiceRefresh : public ::testing::Test {
 protected:
  // One gateway port COM5 is linked by driver key k1 to a USB entry whose serial text 1E240 shows
  // as 0001E240. COM1 is a plain port. Each port scan bumps scans, which tells when Refresh really
  // enumerated.
  void SetUp() override {
    gNow = 10000;
    SerialSetDeviceSource(&fake);
    fake.com = {{u"USB\\VID_10C4&PID_820B", u"p1", u"k1", u"COM5"}};
    fake.usb = {{u"k1", u"Brovex", u"1E240"}};
    fake.plain = {u"COM1"};
    fake.onComScan = [this] { ++scans; };
  }
  // Null goes back to the device seam before fake is destroyed with the fixture.
  void TearDown() override { SerialSetDeviceSource(nullptr); }
  // Collects each choice's text in list order, for whole-list comparisons.
  std::vector<std::u16string> Texts(const SerialChoiceList& list) {
    std::vector<std::u16string> texts;
    for (const SerialPortChoice& c : list.Choices()) texts.emplace_back(c.myText);
    return texts;
  }
  FakeSource fake;
  int scans = 0;
};

TEST_F(SerialChoiceRefresh, AChangedDeviceSetRebuildsTheChoicesAnUnchangedOneDoesNot) {
  SerialChoiceList list(FakeClock);
  list.Build(kFirst);
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{kFirst, u"Brovex (COM5) [0001E240]", u"COM1"}));
  EXPECT_EQ(scans, 1);

  // Build ran at 10000, and the first refresh waits a full 1000 ms. At 10999 nothing is scanned;
  // at 11000 a scan runs but finds the same devices, so Refresh reports no change.
  gNow += 999;
  EXPECT_FALSE(list.Refresh(kFirst));
  EXPECT_EQ(scans, 1) << "not within the first second";
  gNow += 1;
  EXPECT_FALSE(list.Refresh(kFirst)) << "the same devices";
  EXPECT_EQ(scans, 2);

  // A second gateway is plugged in: it is offered within half a second.
  fake.com.push_back({u"USB\\VID_10C4&PID_820B", u"p2", u"k2", u"COM8"});
  // Serial text BEEF is shown padded to eight digits as 0000BEEF.
  fake.usb.push_back({u"k2", u"Brovex", u"BEEF"});
  // After that scan the next one is due 500 ms later. 11499 is too early, while 11500 scans and
  // finds COM8, which sorts after COM5 among the device choices.
  gNow += 499;
  EXPECT_FALSE(list.Refresh(kFirst));
  gNow += 1;
  EXPECT_TRUE(list.Refresh(kFirst));
  EXPECT_EQ(Texts(list), (std::vector<std::u16string>{kFirst, u"Brovex (COM5) [0001E240]",
                                                      u"Brovex (COM8) [0000BEEF]", u"COM1"}));
  // Unplugged again: gone on the next refresh.
  fake.com.pop_back();
  fake.usb.pop_back();
  gNow += 500;
  EXPECT_TRUE(list.Refresh(kFirst));
  EXPECT_EQ(list.Choices().size(), 3u);
  // Another serial at the same place counts as a change too.
  fake.usb[0].serial = u"1E241";
  gNow += 500;
  EXPECT_TRUE(list.Refresh(kFirst));
  EXPECT_EQ(list.Choices()[1].mySerial, 0x1E241u);
}

TEST_F(SerialChoiceRefresh, AScanSlowerThanTheIntervalMakesTheIntervalThatLong) {
  SerialChoiceList list(FakeClock);
  list.Build(kFirst);
  gNow += 1000;
  fake.onComScan = [this] {
    ++scans;
    gNow += 800;  // this scan takes 800 ms
  };
  // The scan starts at 11000 and moves the clock to 11800, finding the same devices.
  EXPECT_FALSE(list.Refresh(kFirst));
  // The measured 800 ms scan is longer than the 500 ms interval, so it becomes the interval.
  EXPECT_EQ(list.Interval(), 800u);
  int before = scans;
  // The wait runs from the scan's end. At 12599, 800 ms after 11800 has not yet passed; at 12600
  // it has. Measured from the scan's start, 12599 would already scan.
  gNow += 799;
  list.Refresh(kFirst);
  EXPECT_EQ(scans, before) << "the next scan waits the longer interval";
  gNow += 1;
  list.Refresh(kFirst);
  EXPECT_EQ(scans, before + 1);
}

}  // namespace
