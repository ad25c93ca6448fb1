// The simulator's own pieces: its CRC, its reading of type.txt and of the image,
// its paths and listings, and its profile keys.
#include <gtest/gtest.h>

#include "gatewaysim/sim_harness.h"
#include "tools/gatewaysim/files.h"
#include "tools/gatewaysim/options.h"
#include "tools/gatewaysim/ymodem.h"

using namespace gatewaysim;

TEST(GatewaySimCore, CrcIsCrc16Xmodem) {
  const std::string check = "123456789";
  // 0x31C3 is the standard CRC-16/XMODEM check value of "123456789". An empty input gives the
  // starting value 0.
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x31C3);
  EXPECT_EQ(Crc16(nullptr, 0), 0);
}

TEST(GatewaySimCore, IdentifiesModulesByTheirTypeTxtNames) {
  // The shipped type.txt is read, so the names below must match its records.
  std::vector<TypeRecord> types = ReadTypeTable(simtest::DuxFolder() / "type.txt");
  EXPECT_GE(types.size(), 20u);
  struct Case {
    const char* name;
    uint32_t fieldbus;
    uint32_t module;
    bool ethernet;
  } cases[] = {
      {"OMB-PDP-M", 0x05, 0x0201, false},
      {"OMB-PDP-S", 0x05, 0x0101, false},
      {"OMB-EIP-S", 0x83, 0x0101, true},
      {"OMB-PNT-IRT-FO-S", 0x9D, 0x0101, true},
      {"OMB-ECT-S", 0x87, 0x0101, false},
  };
  for (const Case& c : cases) {
    FittedModule module = Identify(types, c.name);
    EXPECT_TRUE(module.myKnown) << c.name;
    EXPECT_EQ(module.myFieldbusType, c.fieldbus) << c.name;
    EXPECT_EQ(module.myModuleType, c.module) << c.name;
    // Ethernet is judged from the fieldbus type alone: 0x83 and 0x9D are Ethernet, while 0x05 and
    // 0x87 are not.
    EXPECT_EQ(IsEthernet(module.myFieldbusType), c.ethernet) << c.name;
  }
  // A name absent from the table gives a module that is not known.
  EXPECT_FALSE(Identify(types, "OMB-NONE").myKnown);
  // Several records of one name: the last one counts, as in the tool.
  types = ParseTypeTable("ProductVersion=1.00;\r\nRecordFormat=1\r\n0005;0101;X;a;b;no;yes;\r\n0010;0201;X;a;b;no;no;\r\n");
  // The records name X twice, with fieldbus 0005 and then 0010; the later gives 0x10.
  EXPECT_EQ(Identify(types, "X").myFieldbusType, 0x10u);
}

TEST(GatewaySimCore, FindsTheSpecFileOfAModule) {
  // Names carry module and fieldbus type in hex, with an optional -V suffix.
  const std::vector<std::string> names{"0x02010091Spec-V1.dat", "0x02010091Spec-V2.dat", "0x01010045Spec.dat",
                                       "0x01010090Spec-V1.dat"};
  struct Case {
    uint32_t module, fieldbus, version;
    const char* expected;
  } cases[] = {
      {0x0201, 0x91, 0x0200, "0x02010091Spec-V2.dat"},
      {0x0201, 0x91, 0x01FF, "0x02010091Spec-V1.dat"},
      {0x0101, 0x45, 0x0200, "0x01010045Spec.dat"},
      {0x0101, 0x90, 0x0200, ""},
      {0x0101, 0x05, 0x0100, ""},
  };
  // For module 0x0201 and fieldbus 0x91, version 0x0200 picks V2 and 0x01FF picks V1. Fieldbus
  // 0x90 at 0x0200 and fieldbus 0x05 find nothing and give an empty name.
  for (const Case& c : cases)
    EXPECT_EQ(SpecFileName(names, c.module, c.fieldbus, c.version), c.expected) << c.module << " " << c.fieldbus;
}

TEST(GatewaySimCore, ChangesOnlyTheFirstDefaultValueOfASpecFile) {
  std::string text = "NbrOfEntries=2\r\nDefaultValue=7\r\nOptionName=A\r\nDefaultValue=3\r\n";
  ASSERT_TRUE(ChangeSpecText(&text));
  // Only the first DefaultValue goes up by one, from 7 to 8; the later 3 stays.
  EXPECT_EQ(text, "NbrOfEntries=2\r\nDefaultValue=8\r\nOptionName=A\r\nDefaultValue=3\r\n");
  std::string none = "NbrOfEntries=0\r\n";
  // A text with no DefaultValue cannot be changed and gives false.
  EXPECT_FALSE(ChangeSpecText(&none));
}

TEST(GatewaySimCore, JudgesTheImageByModuleAndFieldbusTypes) {
  FittedModule fitted[2];
  fitted[kLower] = {"OMB-COP-S", true, 0x20, 0x0101};
  fitted[kUpper] = {"OMB-EIP-S", true, 0x83, 0x0101};
  // ImageFor takes the lower module and fieldbus type, then the upper ones: this image matches the
  // fitted COP below and EIP above.
  std::vector<uint8_t> fits = simtest::ImageFor(0x0101, 0x20, 0x0101, 0x83);
  std::vector<uint8_t> swapped = simtest::ImageFor(0x0101, 0x83, 0x0101, 0x20);
  // Here only the lower module type differs, 0x0201 in place of 0x0101, so the report names the
  // lower side and that type.
  std::vector<uint8_t> lowerMaster = simtest::ImageFor(0x0201, 0x20, 0x0101, 0x83);
  std::vector<uint8_t> shortImage(200, 0);
  struct Case {
    const std::vector<uint8_t>* image;
    std::vector<std::string> inReport;  // empty: the image fits
  } cases[] = {
      {&fits, {}},
      {&swapped, {"Upper network", "Lower network", "OMB-EIP-S"}},
      {&lowerMaster, {"Lower network", "0x0201"}},
      {&shortImage, {"200 bytes"}},
      {nullptr, {"No configuration file"}},
  };
  for (const Case& c : cases) {
    // An empty report means the image fits; otherwise each expected part must appear in it.
    std::string report = JudgeImage(c.image, fitted);
    if (c.inReport.empty()) {
      EXPECT_EQ(report, "");
    }
    for (const std::string& part : c.inReport) EXPECT_NE(report.find(part), std::string::npos) << report;
  }
  FittedModule unknown[2] = {fitted[kLower], {"OMB-NONE", false, 0, 0}};
  // An image that fits is still reported when a fitted module is of unknown type.
  EXPECT_NE(JudgeImage(&fits, unknown).find("unknown type"), std::string::npos);
  // What a freshly seeded gateway holds fits its own modules.
  std::vector<uint8_t> seeded = BuildImage(GatewayProfile(), fitted);
  EXPECT_EQ(seeded.size(), kImageSize);
  EXPECT_EQ(JudgeImage(&seeded, fitted), "");
}

TEST(GatewaySimCore, ResolvesGatewayPaths) {
  struct Case {
    const char* cwd;
    const char* argument;
    const char* expected;  // null: outside the root
  } cases[] = {
      {"\\", "mailbox", "\\mailbox"},   {"\\mailbox", "..", "\\"},     {"\\mailbox", "\\cfg", "\\cfg"},
      {"\\a", ".\\b/c", "\\a\\b\\c"},   {"\\", "\\", "\\"},            {"\\", "..", nullptr},
      {"\\a", "..\\..\\b", nullptr},
  };
  for (const Case& c : cases) {
    // Both slashes separate parts, and ".." above the root gives no path. For example, "\a" with
    // "..\..\b" climbs past the root.
    std::optional<std::string> resolved = FileSystem::Resolve(c.cwd, c.argument);
    if (c.expected == nullptr) {
      EXPECT_FALSE(resolved.has_value()) << c.cwd << " " << c.argument;
    } else {
      EXPECT_EQ(resolved.value_or("?"), c.expected) << c.cwd << " " << c.argument;
    }
  }
}

TEST(GatewaySimCore, ReadsProfileValues) {
  GatewayProfile profile;
  std::string error;
  ASSERT_TRUE(SetProfileValue("upper.application", "2.10", &profile, &error)) << error;
  // "2.10" becomes major 2 in the high byte and minor 10 in the low byte, 0x020A; VersionText
  // turns 0x0A05 back into "10.05".
  EXPECT_EQ(profile.myModule[kUpper].myApplication, 0x020Au);
  ASSERT_TRUE(SetProfileValue("gateway.serial", "00C0FFEE", &profile, &error)) << error;
  EXPECT_EQ(profile.mySerial, 0x00C0FFEEu);
  // Modes are comma separated, with spaces around each name trimmed.
  ASSERT_TRUE(SetProfileValue("modes", "Run, Stop ,Idle", &profile, &error)) << error;
  EXPECT_EQ(profile.myModes, (std::vector<std::string>{"Run", "Stop", "Idle"}));
  // A blank value is accepted and clears the modes.
  ASSERT_TRUE(SetProfileValue("modes", " ", &profile, &error)) << "a gateway without modes";
  EXPECT_TRUE(profile.myModes.empty());
  EXPECT_EQ(VersionText(0x0A05), "10.05");
  EXPECT_EQ(VersionText(0x0107), "1.07");

  GatewayProfile example;
  ASSERT_TRUE(LoadProfile(GATEWAYSIM_EXAMPLE_PROFILE, &example, &error)) << error;
  EXPECT_EQ(example.myModule[kUpper].myMac, "02-00-00-BC-61-4F");
  EXPECT_EQ(example.myModule[kLower].myApplication, 0x020Au);

  struct Bad {
    const char* key;
    const char* value;
  } bad[] = {{"lower.bootloader", "1"},     {"lower.serial", "xyz"},  {"modes", "A mode name far too long"},
             {"modes", "Run,,Idle"},        {"upper.colour", "red"}, {"boot_ms", "-5"},
             {"gateway.product", "1.300"}};
  // Each pair must be refused; among them are an unknown key, a negative time, an empty list item
  // and an over-long mode name.
  for (const Bad& b : bad) EXPECT_FALSE(SetProfileValue(b.key, b.value, &profile, &error)) << b.key;
}
