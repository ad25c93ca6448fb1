// The network type catalogue: the table itself, look-ups that walk downwards,
// limits with their range texts, the fixed sets and the CC-Link size table.
#include <gtest/gtest.h>

#include <string>

#include "gateway/model/network_types.h"
#include "model_test_support.h"

namespace {

// One row per catalogue entry, in the order the first test compares the fields. The english column
// is the text from the shipped English file that ModelTest loads.
struct Expected {
  const char* key;
  uint32_t fieldbusType, moduleType, minVersion;
  bool legacy;
  uint32_t maxIn, maxOut, maxTotal, maxWithParam;
  const char* english;
};

// The catalogue entry by entry, with the shipped English names.
const Expected kCatalogue[kNetworkTypeCount] = {
    {"LOC_NETWORK_TYPE_PDP_DPV1_MASTER", 5, 0x0201, 0, false, 512, 512, 1024, 512, "PROFIBUS DP-V1 master"},
    {"LOC_NETWORK_TYPE_PDP_DPV1_SLAVE", 5, 0x0101, 0, false, 244, 244, 344, 512, "PROFIBUS DP-V1 slave"},
    {"LOC_NETWORK_TYPE_INTERBUS_SLAVE", 16, 0x0101, 0, false, 20, 20, 40, 512, "INTERBUS slave"},
    {"LOC_NETWORK_TYPE_INTERBUS_SLAVE_CU_FO", 17, 0x0101, 0, false, 20, 20, 40, 512,
     "INTERBUS slave (copper/fibre optic)"},
    {"LOC_NETWORK_TYPE_LON_SLAVE", 21, 0x0101, 0, false, 512, 512, 1024, 512, "LonWorks slave"},
    {"LOC_NETWORK_TYPE_COP_SLAVE", 32, 0x0101, 0, false, 512, 512, 1024, 512, "CANopen slave"},
    {"LOC_NETWORK_TYPE_DEV_MASTER", 37, 0x0201, 0, false, 512, 512, 1024, 512, "DeviceNet master"},
    {"LOC_NETWORK_TYPE_DEV_SLAVE", 37, 0x0101, 0, false, 512, 512, 1024, 512, "DeviceNet slave"},
    {"LOC_NETWORK_TYPE_FIP_IO_SLAVE", 53, 0x0101, 0, false, 64, 64, 128, 512, "FIPIO slave"},
    {"LOC_NETWORK_TYPE_MBPLUS_SLAVE", 64, 0x0101, 0, false, 64, 64, 128, 512, "Modbus Plus slave"},
    {"LOC_NETWORK_TYPE_MBRTU_SLAVE", 69, 0x0101, 0, false, 512, 512, 1024, 512, "Modbus RTU slave"},
    {"LOC_NETWORK_TYPE_REMOTE_IO_SLAVE", 85, 0x0101, 0, true, 512, 512, 1024, 512, "Remote I/O slave"},
    {"LOC_NETWORK_TYPE_CONTROLNET", 101, 0x0101, 0, false, 450, 450, 900, 512, "ControlNet"},
    {"LOC_NETWORK_TYPE_ETN_MBTCP", 128, 0x0101, 0, false, 512, 512, 1024, 512, "Ethernet Modbus-TCP"},
    {"LOC_NETWORK_TYPE_ETN_IDA", 129, 0x0101, 0, true, 512, 512, 1024, 512, "Ethernet IDA"},
    {"LOC_NETWORK_TYPE_ETN_MBTCPW", 130, 0x0101, 0, true, 512, 512, 1024, 512, "Ethernet Modbus-TCP (variant)"},
    {"LOC_NETWORK_TYPE_ETN_ETH_IP", 131, 0x0101, 0, false, 512, 512, 1024, 512, "EtherNet/IP"},
    {"LOC_NETWORK_TYPE_ETN_PROFINET", 132, 0x0101, 0, false, 512, 512, 1024, 512, "PROFINET IO"},
    {"LOC_NETWORK_TYPE_ETN_MASTER_V106", 133, 0x0201, 0, true, 512, 512, 1024, 512,
     "Ethernet master (up to version 1.06)"},
    {"LOC_NETWORK_TYPE_ETN_MASTER", 133, 0x0201, 0x0107, false, 512, 512, 1024, 512, "Ethernet master"},
    {"LOC_NETWORK_TYPE_ETC", 135, 0x0101, 0, false, 512, 512, 1024, 512, "EtherCAT"},
    {"LOC_NETWORK_TYPE_ETN_PROFINET_IRT", 137, 0x0101, 0, false, 220, 220, 440, 512, "PROFINET IRT"},
    {"LOC_NETWORK_TYPE_CCLINK", 144, 0x0101, 0, true, 48, 48, 96, 48, "CC-Link"},
    {"LOC_NETWORK_TYPE_CCLINK_V2", 144, 0x0101, 0x0200, false, 368, 368, 736, 368, "CC-Link version 2"},
    {"LOC_NETWORK_TYPE_ASI", 145, 0x0201, 0, true, 64, 64, 128, 64, "AS-Interface master"},
    {"LOC_NETWORK_TYPE_ASI_V2", 145, 0x0201, 0x0200, false, 312, 312, 624, 312, "AS-Interface master version 2"},
    {"LOC_NETWORK_TYPE_ETN_ETH_IP_MBTCP_2P", 148, 0x0101, 0, false, 512, 512, 1024, 512,
     "EtherNet/IP and Modbus-TCP (2 ports)"},
    {"LOC_NETWORK_TYPE_ETN_PROFINET_IRT_FO", 157, 0x0101, 0, false, 220, 220, 440, 512, "PROFINET IRT (fibre optic)"},
    {"LOC_NETWORK_TYPE_ETN_CCLINK_IE", 158, 0x0101, 0, false, 512, 512, 1024, 512, "CC-Link IE"},
};

// Adds nothing to ModelTest beyond the shipped data and English texts.
class Catalogue : public ModelTest {};

TEST_F(Catalogue, HoldsTheTwentyNineTypesInTableOrderWithTranslatedNames) {
  const NetworkType* table = NetworkTypeCatalogue();
  // The same pointer on a second call shows the table is built once and then returned again.
  EXPECT_EQ(table, NetworkTypeCatalogue()) << "built once";
  // Row i must describe table[i]. The lookup test refers to entries by these indexes, for example
  // 18 and 19 for the two fieldbus 133 masters.
  for (uint32_t i = 0; i < kNetworkTypeCount; ++i) {
    SCOPED_TRACE(kCatalogue[i].key);
    const NetworkType& e = table[i];
    const Expected& x = kCatalogue[i];
    EXPECT_STREQ(e.myName.Key(), x.key);
    EXPECT_EQ(Narrow(e.myName.Text()), x.english);
    EXPECT_EQ(e.myFieldbusType, x.fieldbusType);
    EXPECT_EQ(e.myModuleType, x.moduleType);
    EXPECT_EQ(e.myMinSwVersion, x.minVersion);
    // Any nonzero myLegacy counts as legacy.
    EXPECT_EQ(e.myLegacy != 0, x.legacy);
    EXPECT_EQ(e.myMaxIn, x.maxIn);
    EXPECT_EQ(e.myMaxOut, x.maxOut);
    EXPECT_EQ(e.myMaxTotal, x.maxTotal);
    EXPECT_EQ(e.myMaxWithParam, x.maxWithParam);
  }
}

TEST_F(Catalogue, NamesFollowTheLanguage) {
  const NetworkType& first = NetworkTypeCatalogue()[0];
  // A new text under an existing key. After the refresh, the reference taken before shows the new
  // text, so entries read their names live.
  ASSERT_TRUE(FND_LocAddEntry("LOC_NETWORK_TYPE_PDP_DPV1_MASTER", u"PROFIBUS-DP-V1-Master"));
  FND_LocRefreshLiveTexts();
  EXPECT_EQ(Narrow(first.myName.Text()), "PROFIBUS-DP-V1-Master");
  // Loading English again on top puts its text last, so it wins again.
  char16_t english[kPLT_PathSize];
  ASSERT_TRUE(PLT_ProgramRelativePath(u"Languages\\English.loc", english));
  // The texts are process-wide, so English is restored here for the tests that follow.
  ASSERT_TRUE(PLT_LocUnloadFile(english));
  ASSERT_TRUE(PLT_LocLoadFile(english));
  FND_LocRefreshLiveTexts();
  EXPECT_EQ(Narrow(first.myName.Text()), "PROFIBUS DP-V1 master");
}

TEST_F(Catalogue, LookupTakesTheHighestEntryTheVersionReaches) {
  struct Case {
    uint32_t fieldbusType, moduleType, version;
    int entry;
  };
  // Keys with several entries differ only in minimum version. For 133/0x0201, entry 18 has minimum
  // 0 and entry 19 has 0x0107, so 0x0106 gives 18 while 0x0107 and 0x0200 give 19. A key with a
  // single entry, like 5/0x0201, matches at any version.
  const Case cases[] = {
      {133, 0x0201, 0x0106, 18}, {133, 0x0201, 0x0107, 19}, {133, 0x0201, 0x0200, 19},
      {144, 0x0101, 0x01FF, 22}, {144, 0x0101, 0x0200, 23}, {145, 0x0201, 0x0000, 24},
      {145, 0x0201, 0x0200, 25}, {5, 0x0201, 0xFFFF, 0},    {5, 0x0101, 0x0000, 1},
      {158, 0x0101, 0x0000, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fieldbusType << "/" << c.moduleType << " v" << c.version);
    EXPECT_EQ(FindNetworkTypeEntry(c.fieldbusType, c.moduleType, c.version), c.entry);
  }
}

TEST_F(Catalogue, UnknownTypesAreNotFound) {
  // None of these keys is in the table. Fieldbus 5 and 37 exist only with module types 0x0201 and
  // 0x0101.
  const uint32_t keys[][3] = {{0, 0, 0}, {5, 0x0301, 0}, {37, 0x0102, 0}, {999, 0x0101, 0}};
  for (const auto& k : keys) {
    // Cleared so the NOT_FOUND code is known to come from this look-up.
    FND_ClearLastError();
    EXPECT_EQ(FindNetworkTypeEntry(k[0], k[1], k[2]), -1);
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
    NetworkTypeLimits limits;
    EXPECT_FALSE(GetNetworkTypeLimits(k[0], k[1], k[2], &limits));
  }
}

TEST_F(Catalogue, LimitsCarryRangesAndTheirTexts) {
  NetworkTypeLimits l;
  // Entry 1's maxima of 244, 244, 344 and 512, each with a minimum of 0 and the text "min..max".
  ASSERT_TRUE(GetNetworkTypeLimits(5, 0x0101, 0, &l));
  EXPECT_STREQ(l.myIn.myText, "0..244");
  EXPECT_STREQ(l.myOut.myText, "0..244");
  EXPECT_STREQ(l.myTotal.myText, "0..344");
  EXPECT_STREQ(l.myWithParam.myText, "0..512");
  EXPECT_EQ(l.myIn.myMin, 0);
  EXPECT_EQ(l.myTotal.myMax, 344);
  // CC-Link version 2, entry 23, whose maximum with parameters is 368.
  ASSERT_TRUE(GetNetworkTypeLimits(144, 0x0101, 0x0200, &l));
  EXPECT_STREQ(l.myWithParam.myText, "0..368");
  NetworkTypeRange r;
  // The bounds are 64-bit. The maximum needs more than 32 bits, and the minimum keeps its sign in
  // the text.
  SetNetworkTypeRange(&r, -4, 9000000000LL);
  EXPECT_STREQ(r.myText, "-4..9000000000");
}

TEST_F(Catalogue, FixedSetsOfFieldbusTypes) {
  // Every value from 0 to 255 is checked, so each one outside the listed sets must be false.
  for (uint32_t t = 0; t < 256; ++t) {
    SCOPED_TRACE(t);
    // These are the fieldbus types of the four 0x0201 master entries in the catalogue.
    EXPECT_EQ(HasMasterOptions(t), t == 37 || t == 145 || t == 5 || t == 133);
    EXPECT_EQ(HasMacAddress(t), t == 128 || t == 129 || t == 130 || t == 131 || t == 132 || t == 133 ||
                                    t == 137 || t == 148 || t == 157);
    EXPECT_EQ(KeepsRealtimeHeader(t), t == 101 || t == 131 || t == 148);
  }
  EXPECT_TRUE(IsMasterModuleType(0x0201));
  EXPECT_TRUE(IsMasterModuleType(0x02FF));
  EXPECT_FALSE(IsMasterModuleType(0x0101));
  // 0x0201 and 0x02FF pass but 0x1201 fails, so the whole upper byte is checked and not only its
  // low bits.
  EXPECT_FALSE(IsMasterModuleType(0x1201));
}

TEST_F(Catalogue, CcLinkSizesByStationsAndCycles) {
  const uint32_t v2[4][4] = {{12, 20, 40, 80}, {24, 44, 88, 176}, {36, 68, 136, 272}, {48, 92, 184, 368}};
  const uint32_t cycles[4] = {1, 2, 4, 8};
  uint32_t size = 0;
  for (uint32_t n = 1; n <= 4; ++n) {
    // For version 1 the size is 12 bytes per station, and the cycle argument is given as 0.
    EXPECT_TRUE(CcLinkIoSize(1, n, 0, &size));
    EXPECT_EQ(size, 12 * n);
    for (uint32_t c = 0; c < 4; ++c) {
      // For version 2 the size also grows with the cycles: 2 stations at 4 cycles gives 88. A
      // cycle count of 1 gives the same 12 per station as version 1.
      EXPECT_TRUE(CcLinkIoSize(2, n, cycles[c], &size));
      EXPECT_EQ(size, v2[n - 1][c]);
    }
  }
  // Station counts outside 1 to 4 fail. Cycle counts 3 and 16 are refused for version 2, and
  // version 0 is refused.
  EXPECT_FALSE(CcLinkIoSize(1, 0, 1, &size));
  EXPECT_FALSE(CcLinkIoSize(1, 5, 1, &size));
  EXPECT_FALSE(CcLinkIoSize(2, 2, 3, &size));
  EXPECT_FALSE(CcLinkIoSize(2, 2, 16, &size));
  EXPECT_FALSE(CcLinkIoSize(0, 1, 1, &size));
}

}  // namespace
