// The project record: reset, network type selection (all or nothing), carrying
// values over, normalisation, the size check, allowed ranges, CC-Link and the
// selection list.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "gateway/model/dux_config.h"
#include "gateway/model/type_text.h"
#include "model_test_support.h"

namespace {

class Project : public ModelTest {
 protected:
  // Asserts success and streams the entry into the failure message. As an ASSERT inside a helper,
  // a failure ends only this helper, not the calling test.
  void Select(int side, uint32_t entry) { ASSERT_TRUE(config.SelectNetworkType(side, entry)) << entry; }
  // A side of the given type without loading anything.
  void SetType(int side, uint32_t fieldbusType, uint32_t moduleType, uint32_t version = 0) {
    // Only the codes change: no spec file, names or values are loaded, so the checks see exactly
    // the type given.
    config.myMod[side].myFieldbusType = fieldbusType;
    config.myMod[side].myModuleType = moduleType;
    config.myMod[side].mySwVersion = version;
  }
  void SetSizes(int side, uint32_t in, uint32_t out, uint32_t paramIn = 0, uint32_t paramOut = 0) {
    ModConfig& m = config.myMod[side];
    m.myIoDataIn = in;
    m.myIoDataOut = out;
    m.myParamDataIn = paramIn;
    m.myParamDataOut = paramOut;
  }
  // CC-Link version 2 with its version switch chosen on or off.
  void CcLinkVersion2(int side, bool enabled) {
    SetType(side, 144, 0x0101, 0x0200);
    config.mySpecFile[side].Empty();
    // One 1-byte block with command 2 and alternatives 0 and 1; the value chosen below decides
    // whether the CC-Link checks use mode 2.
    AddBlock(&config.mySpecFile[side], NewBlock(2, 0, 1, 0, {{u"Disabled", 0}, {u"Enabled", 1}}));
    config.myMod[side].myFieldbusSpecific[0] = enabled ? 1 : 0;
  }

  DuxConfig config;
};

TEST_F(Project, ANewRecordHasDefaultSidesAndNoSpecFiles) {
  EXPECT_EQ(config.myCatalogue, NetworkTypeCatalogue());
  EXPECT_EQ(config.myCatalogueCount, 29u);
  EXPECT_EQ(config.myRestore, 0);
  EXPECT_EQ(Narrow(config.myProjectVersion.Text()), "1.0");
  EXPECT_EQ(Narrow(config.myProjectName.Text()), "");
  EXPECT_EQ(Narrow(config.myStatusText.Text()), "No configuration loaded.");
  // Both sides start the same: fieldbus type 0, 20 bytes each way, no parameter data, no spec
  // file, default area names and free sizes.
  for (int side : {kSideLower, kSideUpper}) {
    const ModConfig& m = config.myMod[side];
    EXPECT_EQ(m.myIoDataIn, 20u);
    EXPECT_EQ(m.myIoDataOut, 20u);
    EXPECT_EQ(m.myParamDataIn, 0u);
    EXPECT_EQ(m.myParamDataOut, 0u);
    EXPECT_EQ(m.myFieldbusType, 0u);
    EXPECT_EQ(config.mySpecFile[side].Count(), 0u);
    EXPECT_EQ(Narrow(config.myNwTypeCfg[side].myIoDataName.Text()), "I/O data");
    EXPECT_EQ(Narrow(config.myNwTypeCfg[side].myParamDataName.Text()), "Parameter data");
    EXPECT_FALSE(config.myNwTypeCfg[side].myFixedSize);
  }
}

TEST_F(Project, ResetEmptiesSpecFilesOnlyWithTheNames) {
  Select(kSideUpper, 16);  // EtherNet/IP: two blocks
  config.myProjectName.Assign(u"Line 4");
  config.myImageBytesC[3] = 7;
  config.myJavaVersion = 3;
  // Reset(1, false) clears the project texts, raw bytes, versions and side types but keeps the
  // loaded spec files; the first argument is stored as myRestore.
  config.Reset(1, false);
  EXPECT_EQ(config.myRestore, 1);
  EXPECT_EQ(Narrow(config.myProjectName.Text()), "");
  EXPECT_EQ(config.myImageBytesC[3], 0);
  EXPECT_EQ(config.myJavaVersion, 0u);
  EXPECT_EQ(config.myMod[kSideUpper].myFieldbusType, 0u);
  EXPECT_EQ(config.mySpecFile[kSideUpper].Count(), 2u) << "a read replaces them";
  EXPECT_EQ(Narrow(config.myNwTypeCfg[kSideUpper].myIoDataName.Text()), "I/O data");
  // With true, the spec files are emptied as well.
  config.Reset(0, true);
  EXPECT_EQ(config.myRestore, 0);
  EXPECT_EQ(config.mySpecFile[kSideUpper].Count(), 0u);
}

TEST_F(Project, ProjectTextsAreCutToTheirFields) {
  config.myProjectName.Assign(std::u16string(40, u'a').c_str());
  config.myProjectCreator.Assign(std::u16string(40, u'b').c_str());
  config.myProjectDescription.Assign(std::u16string(200, u'c').c_str());
  // Longer texts are cut to 31 and 127 characters.
  EXPECT_EQ(config.myProjectName.Length(), 31u);
  EXPECT_EQ(config.myProjectCreator.Length(), 31u);
  EXPECT_EQ(config.myProjectDescription.Length(), 127u);
}

TEST_F(Project, SizeCheck) {
  struct Case {
    uint32_t fieldbusType, moduleType, version, in, out, paramIn, paramOut;
    bool valid;
  };
  // For type 5 the limits are in ≤ 244, out ≤ 244 and in + out ≤ 344, and each direction plus its
  // parameter data ≤ 512. So 200 + 313 = 513 fails, 200 + 312 and 100 + 412 = 512 pass, and 100 +
  // 413 fails. Type 16 takes at most 20 each way. For 144 without spec blocks only equal sizes
  // pass: 12, 24, 36, 48 and 59 are accepted, while 11 and 60 are refused.
  const Case cases[] = {
      {5, 0x0101, 0, 244, 101, 0, 0, false},  // total 344 exceeded
      {5, 0x0101, 0, 244, 100, 0, 0, true},   // the ranges are inclusive
      {5, 0x0101, 0, 200, 144, 0, 0, true},
      {5, 0x0101, 0, 245, 0, 0, 0, false},
      {5, 0x0101, 0, 0, 0, 0, 0, true},
      {5, 0x0101, 0, 200, 100, 313, 0, false},  // 513 with parameter data
      {5, 0x0101, 0, 200, 100, 312, 412, true},
      {5, 0x0101, 0, 200, 100, 0, 413, false},
      {16, 0x0101, 0, 20, 20, 0, 0, true},
      {16, 0x0101, 0, 21, 10, 0, 0, false},
      {0, 0, 0, 20, 20, 0, 0, false},  // not in the catalogue
      {144, 0x0101, 0, 12, 12, 0, 0, true},  // CC-Link mode 1: equal, 1..4 stations
      {144, 0x0101, 0, 24, 24, 0, 0, true},
      {144, 0x0101, 0, 36, 36, 0, 0, true},
      {144, 0x0101, 0, 48, 48, 0, 0, true},
      {144, 0x0101, 0, 59, 59, 0, 0, true},
      {144, 0x0101, 0, 12, 24, 0, 0, false},
      {144, 0x0101, 0, 60, 60, 0, 0, false},
      {144, 0x0101, 0, 11, 11, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fieldbusType << " " << c.in << "/" << c.out << " +" << c.paramIn << "/"
                                    << c.paramOut);
    SetType(kSideLower, c.fieldbusType, c.moduleType, c.version);
    SetSizes(kSideLower, c.in, c.out, c.paramIn, c.paramOut);
    EXPECT_EQ(config.SizeCheck(kSideLower), c.valid);
  }
  // With the version switch on, the side uses mode 2 and any sizes pass. Switched off, 100/7 is
  // judged by the equal-size rule and fails.
  CcLinkVersion2(kSideUpper, true);
  SetSizes(kSideUpper, 100, 7);
  EXPECT_TRUE(config.SizeCheck(kSideUpper)) << "mode 2 takes any sizes";
  CcLinkVersion2(kSideUpper, false);
  EXPECT_FALSE(config.SizeCheck(kSideUpper));
}

TEST_F(Project, AllowedRangesLeaveRoomForTheOtherSizesAndOptions) {
  NetworkTypeLimits limits;
  NetworkTypeRange in, out;
  SetType(kSideUpper, 132, 0x0101);  // PROFINET: 512 / 512 / 1024 / 512
  ASSERT_TRUE(config.GetLimits(kSideUpper, &limits));
  SetSizes(kSideUpper, 0, 0);
  config.myMod[kSideUpper].myRealtimeHeader = 1;
  // With the header on and no other sizes, 4 of the 512 output bytes go to the header, giving
  // 0..508.
  ASSERT_TRUE(config.AllowedOutputRange(limits, kSideUpper, &out));
  EXPECT_STREQ(out.myText, "0..508");
  config.myMod[kSideUpper].myControlStatus = 1;
  // The control status word raises the input minimum to 2.
  ASSERT_TRUE(config.AllowedInputRange(limits, kSideUpper, &in));
  EXPECT_STREQ(in.myText, "2..512");

  SetType(kSideLower, 5, 0x0101);  // PROFIBUS slave: 244 / 244 / 344 / 512
  ASSERT_TRUE(config.GetLimits(kSideLower, &limits));
  SetSizes(kSideLower, 200, 130, 400, 300);
  // Each maximum is the smallest of three limits: the direction's own limit, the total minus the
  // other direction, and the parameter limit minus that direction's parameter data. Input is
  // min(244, 344 − 130, 512 − 400) = 112, and output is min(244, 344 − 200, 512 − 300) = 144.
  ASSERT_TRUE(config.AllowedInputRange(limits, kSideLower, &in));
  EXPECT_EQ(in.myMin, 0);
  EXPECT_EQ(in.myMax, 112) << "512 - 400 parameter bytes beats 344 - 130";
  ASSERT_TRUE(config.AllowedOutputRange(limits, kSideLower, &out));
  EXPECT_EQ(out.myMax, 144) << "344 - 200";
  SetSizes(kSideLower, 244, 244, 512, 0);
  // Input is min(244, 344 − 244, 512 − 512) = 0 and output is min(244, 100, 512) = 100. The ranges
  // are computed even though the current sizes exceed them.
  ASSERT_TRUE(config.AllowedInputRange(limits, kSideLower, &in));
  EXPECT_STREQ(in.myText, "0..0");
  ASSERT_TRUE(config.AllowedOutputRange(limits, kSideLower, &out));
  EXPECT_STREQ(out.myText, "0..100");
}

TEST_F(Project, CcLinkModeAndSizes) {
  SetType(kSideLower, 131, 0x0101);
  SetSizes(kSideLower, 30, 30);
  EXPECT_EQ(config.CcLinkMode(kSideLower), 0u);
  FND_ClearLastError();
  // On a type that is not CC-Link, SetCcLinkSizes reports kDuxErrNotCcLink and the sizes stay.
  EXPECT_FALSE(config.SetCcLinkSizes(kSideLower, 1, 1));
  EXPECT_EQ(FND_LastErrorCode(), kDuxErrNotCcLink);
  EXPECT_EQ(config.myMod[kSideLower].myIoDataIn, 30u);

  SetType(kSideLower, 144, 0x0101);  // no spec blocks: mode 1
  EXPECT_EQ(config.CcLinkMode(kSideLower), 1u);
  // In mode 1, 3 stations give 36 bytes each way, 12 per station. A count of 5 is refused and
  // leaves the sizes as they were.
  EXPECT_TRUE(config.SetCcLinkSizes(kSideLower, 3, 8));
  EXPECT_EQ(config.myMod[kSideLower].myIoDataIn, 36u);
  EXPECT_EQ(config.myMod[kSideLower].myIoDataOut, 36u);
  FND_ClearLastError();
  EXPECT_FALSE(config.SetCcLinkSizes(kSideLower, 5, 1));
  EXPECT_EQ(FND_LastErrorCode(), kDuxErrCcLinkSetting);
  EXPECT_EQ(config.myMod[kSideLower].myIoDataIn, 36u);

  CcLinkVersion2(kSideUpper, true);
  EXPECT_EQ(config.CcLinkMode(kSideUpper), 2u);
  // In mode 2, the call with 3 and 4 gives 136 each way, while 3 and 3 is refused and the sizes
  // are kept.
  EXPECT_TRUE(config.SetCcLinkSizes(kSideUpper, 3, 4));
  EXPECT_EQ(config.myMod[kSideUpper].myIoDataIn, 136u);
  EXPECT_EQ(config.myMod[kSideUpper].myIoDataOut, 136u);
  FND_ClearLastError();
  EXPECT_FALSE(config.SetCcLinkSizes(kSideUpper, 3, 3));
  EXPECT_EQ(FND_LastErrorCode(), kDuxErrCcLinkSetting);
  EXPECT_EQ(config.myMod[kSideUpper].myIoDataIn, 136u);
  // Only the version switch's block counts, by command, info and the chosen name.
  config.mySpecFile[kSideUpper].myBlocks[0]->myMessageInfo = 0x4003;
  // With myMessageInfo other than 0x4002 the block no longer counts as the switch, and mode 1
  // returns.
  EXPECT_EQ(config.CcLinkMode(kSideUpper), 1u);
  config.mySpecFile[kSideUpper].myBlocks[0]->myMessageInfo = 0x4002;
  config.mySpecFile[kSideUpper].myBlocks[0]->myAlts[1]->myName.Assign(u"enabled");
  EXPECT_EQ(config.CcLinkMode(kSideUpper), 1u) << "the name is compared exactly";
}

TEST_F(Project, NormalisationSizes) {
  struct Case {
    const char* what;
    uint32_t fieldbusType, moduleType, version;
    bool fixed;
    uint32_t in, out, paramIn, paramOut;
    uint32_t wantIn, wantOut, wantParamIn;
  };
  // A master of type 5 and a fixed-size type take the catalogue sizes. A fixed but unknown type, a
  // type not in the catalogue, and oversized type 16 all fall back to 20/20. Valid sizes and
  // parameter data are kept. Unequal CC-Link sizes become one station, 12/12. Parameter input is
  // cleared wherever sizes are replaced.
  const Case cases[] = {
      {"PROFIBUS master: catalogue sizes", 5, 0x0201, 0, false, 10, 10, 5, 0, 512, 512, 0},
      {"fixed sizes", 145, 0x0201, 0x0200, true, 10, 10, 5, 0, 312, 312, 0},
      {"fixed but unknown type", 99, 0x0101, 0, true, 10, 10, 5, 0, 20, 20, 0},
      {"INTERBUS, too big", 16, 0x0101, 0, false, 100, 100, 0, 0, 20, 20, 0},
      {"INTERBUS, fits", 16, 0x0101, 0, false, 10, 10, 0, 0, 10, 10, 0},
      {"parameter data kept when valid", 5, 0x0101, 0, false, 100, 100, 200, 0, 100, 100, 200},
      {"CC-Link: one station", 144, 0x0101, 0, false, 13, 14, 3, 0, 12, 12, 0},
      {"unknown type", 0, 0, 0, false, 100, 100, 4, 0, 20, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetType(kSideUpper, c.fieldbusType, c.moduleType, c.version);
    SetSizes(kSideUpper, c.in, c.out, c.paramIn, c.paramOut);
    config.myNwTypeCfg[kSideUpper].myFixedSize = c.fixed;
    config.NormaliseSide(kSideUpper);
    EXPECT_EQ(config.myMod[kSideUpper].myIoDataIn, c.wantIn);
    EXPECT_EQ(config.myMod[kSideUpper].myIoDataOut, c.wantOut);
    EXPECT_EQ(config.myMod[kSideUpper].myParamDataIn, c.wantParamIn);
  }
}

TEST_F(Project, NormalisationGivesBackTheHeaderBytesWithoutWrapping) {
  struct Case {
    uint32_t fieldbusType, moduleType, out, header;
    uint32_t wantOut, wantHeader;
  };
  // A type that drops the header hands its 4 output bytes back, 100 → 96, but never below 0, so 2
  // and 4 become 0 instead of wrapping. Order matters in the last rows. For 144, 28 becomes 24
  // first, then 20/24 fails the equal-size check and becomes one station, 12. For type 5, 248
  // becomes 244, and 20/244 then passes.
  const Case cases[] = {
      {132, 0x0101, 100, 1, 96, 0},  // the header's 4 bytes come back
      {131, 0x0101, 100, 1, 100, 1},  // EtherNet/IP keeps its header
      {101, 0x0101, 100, 1, 100, 1},
      {148, 0x0101, 100, 1, 100, 1},
      {132, 0x0101, 100, 0, 100, 0},
      {132, 0x0101, 2, 1, 0, 0},    // never below 0
      {132, 0x0101, 4, 1, 0, 0},
      {37, 0x0201, 100, 1, 100, 0},  // a master gives nothing back
      {144, 0x0101, 28, 1, 12, 0},    // given back first: 20/24 fails as CC-Link, one station
      {5, 0x0101, 248, 1, 244, 0},    // given back first: 20/244 then passes the check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fieldbusType << " out " << c.out);
    SetType(kSideUpper, c.fieldbusType, c.moduleType);
    SetSizes(kSideUpper, 20, c.out);
    config.myMod[kSideUpper].myRealtimeHeader = c.header;
    config.NormaliseSide(kSideUpper);
    EXPECT_EQ(config.myMod[kSideUpper].myIoDataOut, c.wantOut);
    EXPECT_EQ(config.myMod[kSideUpper].myRealtimeHeader, c.wantHeader);
  }
}

TEST_F(Project, NormalisationRederivesFlagsAndClearsGatewayValues) {
  ModConfig& m = config.myMod[kSideUpper];
  // fill runs again before each type because normalisation clears these fields.
  auto fill = [&] {
    m.myMasterLiveList = 1;
    m.myMasterUcmmTimeout = 5000;
    m.myBlVersion = 0x0102;
    m.myControlStatus = 1;
    m.myEtnMacId[2] = 0xAB;
    m.mySerialNumber = 1234;
    m.myCcLinkSystemAreaMode = 1;
    m.myCcLinkDiagLocation = 1;
    m.myAsiValidDataList = 1;
  };
  fill();
  SetType(kSideUpper, 37, 0x0201);  // DeviceNet master
  config.myNwTypeCfg[kSideUpper].myUseControlStatus = false;
  // For a DeviceNet master without the control word: master enabled and live list kept, no MAC,
  // and control status cleared. The timeout, myBlVersion, serial, MAC bytes and the CC-Link and
  // AS-i flags are all zeroed.
  config.NormaliseSide(kSideUpper);
  EXPECT_TRUE(m.myMasterEnabled);
  EXPECT_EQ(m.myMasterLiveList, 1u);
  EXPECT_FALSE(m.myHasMacId);
  EXPECT_EQ(m.myControlStatus, 0u);
  EXPECT_EQ(m.myMasterUcmmTimeout + m.myBlVersion + m.mySerialNumber + m.myEtnMacId[2], 0u);
  EXPECT_EQ(m.myCcLinkSystemAreaMode + m.myCcLinkDiagLocation + m.myAsiValidDataList, 0u);

  fill();
  SetType(kSideUpper, 133, 0x0201, 0x0107);  // Ethernet master: master options and a MAC
  config.myNwTypeCfg[kSideUpper].myUseControlStatus = true;
  config.NormaliseSide(kSideUpper);
  EXPECT_TRUE(m.myMasterEnabled);
  EXPECT_TRUE(m.myHasMacId);
  EXPECT_EQ(m.myControlStatus, 1u) << "kept where the type uses the word";

  fill();
  SetType(kSideUpper, 37, 0x0101);  // a slave of a master-option type
  // A slave module of the same fieldbus type turns master off and clears the live list.
  config.NormaliseSide(kSideUpper);
  EXPECT_FALSE(m.myMasterEnabled);
  EXPECT_EQ(m.myMasterLiveList, 0u);
}

TEST_F(Project, CarryingOverKeepsAValueOnlyForTheSameMessageInItsRange) {
  SpecFile previous;
  AddBlock(&previous, NewBlock(36, 0, 2, 0, {{u"Enabled", 0}, {u"Disabled", 1}}));
  AddBlock(&previous, NewBlock(148, 0, 1, 0, {{u"Disabled", 0}, {u"Enabled", 1}}));
  AddBlock(&previous, NewBlock(5, 0, 1, 4));
  // Current values by the previous blocks' indexes: 1 for command 36, 1 for 148 and 200 for
  // command 5; the two 77s have no previous block.
  const unsigned int current[kSpecificValueCount] = {1, 1, 200, 77, 77};
  struct Case {
    const char* what;
    Specblock* block;
    unsigned int want;
  };
  // A value is kept only when the new block matches a previous one's command, position, size and
  // info and the value is allowed there; the alternatives' names may differ. Any mismatch gives
  // the new block's default. So 200 is no alternative of 0 or 100 and gives the default 3, while a
  // numeric block keeps 200.
  const Case cases[] = {
      {"same message, value in range", NewBlock(36, 0, 2, 0, {{u"On", 0}, {u"Off", 1}}), 1},
      {"other size", NewBlock(36, 0, 1, 0, {{u"On", 0}, {u"Off", 1}}), 0},
      {"other position", NewBlock(148, 1, 1, 0, {{u"Off", 0}, {u"On", 1}}), 0},
      {"other info", NewBlock(148, 0, 1, 0, {{u"Off", 0}, {u"On", 1}}, 0x4003), 0},
      {"value outside the new range", NewBlock(5, 0, 1, 3, {{u"A", 0}, {u"B", 100}}), 3},
      {"value inside a numeric range", NewBlock(5, 0, 1, 3), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpecFile next;
    AddBlock(&next, c.block);
    // Prefilled with 9, so indexes without a block visibly become 0.
    unsigned int values[kSpecificValueCount] = {9, 9, 9, 9, 9};
    CarryValuesOver(next, previous, current, values);
    EXPECT_EQ(values[0], c.want);
    for (uint32_t i = 1; i < kSpecificValueCount; ++i) EXPECT_EQ(values[i], 0u) << "no block, no value";
  }
}

TEST_F(Project, AChangedTypeCarriesMatchingOptionsOver) {
  Select(kSideUpper, 16);  // EtherNet/IP: address mode (36, 2 bytes), run/idle (148)
  ModConfig& m = config.myMod[kSideUpper];
  EXPECT_EQ(m.myFieldbusSpecific[0], 0u);
  EXPECT_EQ(m.myFieldbusSpecific[1], 0u);
  m.myFieldbusSpecific[0] = 1;
  m.myFieldbusSpecific[1] = 1;
  // Entry 26 adds command 154 at index 0 with default 1. Blocks 36 and 148 move to indexes 1 and 2
  // and keep their 1s, so values follow the message, not the index.
  Select(kSideUpper, 26);  // EtherNet/IP + Modbus-TCP: exact match (154), 36, 148
  EXPECT_EQ(m.myFieldbusSpecific[0], 1u) << "exact I/O match: its default";
  EXPECT_EQ(m.myFieldbusSpecific[1], 1u);
  EXPECT_EQ(m.myFieldbusSpecific[2], 1u);
  // A type without a spec file clears every value.
  Select(kSideUpper, 17);  // PROFINET: no spec file
  EXPECT_EQ(config.mySpecFile[kSideUpper].Count(), 0u);
  for (unsigned int v : m.myFieldbusSpecific) EXPECT_EQ(v, 0u);
}

TEST_F(Project, EveryEntryOnEveryAllowedSidePassesItsOwnSizeCheck) {
  TypeText types;
  ASSERT_TRUE(LoadTypeText(ShippedDataFolder().c_str(), &types));
  for (uint32_t entry = 0; entry < kNetworkTypeCount; ++entry) {
    const NetworkType& e = NetworkTypeCatalogue()[entry];
    for (int side : {kSideLower, kSideUpper}) {
      if (side == kSideLower && IsMasterModuleType(e.myModuleType)) continue;
      // Each type is selected both on a fresh record and after entry 0 or 10 with large sizes,
      // header and control word. Selection must normalise those leftovers down to a passing size
      // check.
      for (bool fromLarge : {false, true}) {
        SCOPED_TRACE(testing::Message() << e.myName.Key() << " side " << side << (fromLarge ? " from large" : ""));
        auto project = std::make_unique<DuxConfig>();
        if (fromLarge) {
          ASSERT_TRUE(project->SelectNetworkType(side, side == kSideUpper ? 0 : 10));
          ModConfig& m = project->myMod[side];
          m.myIoDataOut = 512;
          m.myParamDataIn = 300;
          m.myRealtimeHeader = 1;
          m.myControlStatus = 1;
        }
        ASSERT_TRUE(project->SelectNetworkType(side, entry));
        const ModConfig& m = project->myMod[side];
        EXPECT_EQ(m.myFieldbusType, e.myFieldbusType);
        EXPECT_EQ(m.myModuleType, e.myModuleType);
        EXPECT_EQ(m.mySwVersion, e.myMinSwVersion);
        EXPECT_EQ(project->FindNetworkType(side), int(entry));
        EXPECT_TRUE(project->SizeCheck(side));
        // The area name and the fixed-size flag must come from type.txt's record for the type's
        // codes.
        const TypeDescription* t = FindTypeDescription(types, e.myFieldbusType, e.myModuleType);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Narrow(project->myNwTypeCfg[side].myIoDataName.Text()), t->myIoDataName);
        EXPECT_EQ(project->myNwTypeCfg[side].myFixedSize, t->myFixedSize);
        const SpecFile& spec = project->mySpecFile[side];
        for (uint32_t i = 0; i < spec.Count(); ++i)
          EXPECT_EQ(m.myFieldbusSpecific[i], spec.Block(i)->myDefaultValue) << "block " << i;
        const char16_t* name = nullptr;
        ASSERT_TRUE(project->GetNetworkTypeName(side, &name));
        // This compares pointers: the name returned is the catalogue's own text.
        EXPECT_EQ(name, e.myName.Text());
        EXPECT_EQ(project->ParamLimit(side), e.myMaxWithParam);
      }
    }
  }
}

// The mend: selecting is all or nothing, type codes included.
TEST_F(Project, AFailedSelectionLeavesTheSideExactlyAsItWas) {
  ScratchData noRecord;  // the spec file is there, the type.txt record is not
  noRecord.CopyShipped("mailbox/0x01010090Spec-V2.dat");
  noRecord.Write("type.txt", "ProductVersion=1.00;\r\n1\r\n0083;0101;OMB-EIP-S;I/O;Msg;no;yes;\r\n");
  ScratchData sixBlocks;
  sixBlocks.CopyShipped("type.txt");
  // A spec file holding only an entry count of six, which selection refuses.
  sixBlocks.Write("mailbox/0x01010090Spec-V2.dat", "NbrOfEntries=6\r\n");
  ScratchData noTypeFile;
  noTypeFile.CopyShipped("mailbox/0x01010090Spec-V2.dat");
  struct Case {
    const char* what;
    int side;
    uint32_t entry;
    std::string folder;
    uint32_t error;
  };
  // Each case fails at a different step: no type.txt record, refused spec file, no type.txt, entry
  // 29 in a catalogue of 29 entries (0..28), and side 2.
  const Case cases[] = {
      {"no type.txt record", kSideUpper, 23, noRecord.Folder(), PLT_LOC_ERR_NOT_FOUND},
      {"spec file refused", kSideUpper, 23, sixBlocks.Folder(), PLT_LOC_ERR_ILLEGAL},
      {"no type.txt", kSideUpper, 23, noTypeFile.Folder(), PLT_LOC_ERR_FAILED_TO_OPEN_FILE},
      {"entry beyond the catalogue", kSideUpper, 29, ShippedDataFolder(), PLT_LOC_ERR_ILLEGAL},
      {"no such side", 2, 23, ShippedDataFolder(), PLT_LOC_ERR_ILLEGAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DuxConfig project;
    ASSERT_TRUE(project.SelectNetworkType(kSideUpper, 16));
    project.myMod[kSideUpper].myFieldbusSpecific[0] = 1;
    project.myMod[kSideUpper].myIoDataOut = 100;
    project.myMod[kSideUpper].myRealtimeHeader = 1;
    // Snapshots of the side, its names and its spec file, taken before the call and compared after
    // it.
    const std::string mod = Bytes(project.myMod[kSideUpper]);
    const std::string names = Bytes(project.myNwTypeCfg[kSideUpper]);
    SpecFile spec;
    ASSERT_TRUE(spec.CopyFrom(project.mySpecFile[kSideUpper]));
    FND_ClearLastError();
    EXPECT_FALSE(project.SelectNetworkType(c.side, c.entry, c.folder.c_str()));
    EXPECT_EQ(FND_LastErrorCode(), c.error);
    EXPECT_EQ(Bytes(project.myMod[kSideUpper]), mod);
    EXPECT_EQ(Bytes(project.myNwTypeCfg[kSideUpper]), names);
    EXPECT_TRUE(project.mySpecFile[kSideUpper].Equals(spec));
  }
}

class SelectionList : public Project {
 protected:
  // Returns the catalogue index of each offered item. current receives the position of the side's
  // present type within that list, not a catalogue index. Indexes at or beyond kNetworkTypeCount
  // stand for Not Selected and must carry that name.
  std::vector<uint32_t> Indexes(int side, uint32_t* current) {
    NetworkTypeChoice items[kMaxNetworkTypeChoices];
    uint32_t count = config.SelectionList(side, items, current);
    std::vector<uint32_t> indexes;
    for (uint32_t i = 0; i < count; ++i) {
      indexes.push_back(items[i].myIndex);
      if (items[i].myIndex < kNetworkTypeCount)
        EXPECT_EQ(items[i].myName, NetworkTypeCatalogue()[items[i].myIndex].myName.Text());
      else
        EXPECT_EQ(std::u16string(items[i].myName), u"Not Selected");
    }
    return indexes;
  }
};

TEST_F(SelectionList, OffersMastersOnlyAboveAndLegacyTypesOnlyWhenCurrent) {
  uint32_t current = 99;
  // Below, entries 0, 6, 11, 14, 15, 18, 19, 22, 24 and 25 are not offered. The list ends with 30,
  // Not Selected, at position 19, which is what a new project's side shows.
  const std::vector<uint32_t> lower = {1, 2, 3, 4, 5, 7, 8, 9, 10, 12, 13, 16, 17, 20, 21, 23, 26, 27, 28, 30};
  EXPECT_EQ(Indexes(kSideLower, &current), lower);
  EXPECT_EQ(current, 19u) << "a new project's side is Not Selected";
  // Above, 0, 6, 19 and 25 are offered as well.
  const std::vector<uint32_t> upper = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 16, 17, 19, 20, 21, 23, 25, 26, 27, 28, 30};
  EXPECT_EQ(Indexes(kSideUpper, &current), upper);

  // With legacy entry 11 current, it appears at position 9, and Not Selected drops out of the
  // list.
  Select(kSideLower, 11);  // Remote I/O, legacy: offered because it is current
  std::vector<uint32_t> withLegacy = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 16, 17, 20, 21, 23, 26, 27, 28};
  EXPECT_EQ(Indexes(kSideLower, &current), withLegacy);
  EXPECT_EQ(current, 9u);

  // An Ethernet master at version 0x0106 maps to entry 18, which is offered because it is current;
  // 19 still appears once and Not Selected not at all.
  SetType(kSideUpper, 133, 0x0201, 0x0106);  // an old Ethernet master: entry 18
  std::vector<uint32_t> got = Indexes(kSideUpper, &current);
  EXPECT_EQ(got[current], 18u);
  EXPECT_EQ(std::count(got.begin(), got.end(), 19u), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), 30u), 0);

  // A master of type 5 below has no entry in the list, so the current position points at Not
  // Selected and entry 0 is absent.
  SetType(kSideLower, 5, 0x0201);  // a master below cannot be offered: shown as Not Selected
  got = Indexes(kSideLower, &current);
  EXPECT_EQ(got[current], 30u);
  EXPECT_EQ(std::count(got.begin(), got.end(), 0u), 0);
}

TEST_F(SelectionList, UnknownTypesHaveNoNameAndTheDefaultParameterLimit) {
  const char16_t* name = u"unchanged";
  FND_ClearLastError();
  // The lookup fails with not-found and leaves the out pointer untouched.
  EXPECT_FALSE(config.GetNetworkTypeName(kSideLower, &name));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
  EXPECT_EQ(std::u16string(name), u"unchanged");
  // 512 is the parameter limit for a type not in the catalogue; entry 23 gives 368.
  EXPECT_EQ(config.ParamLimit(kSideLower), 512u);
  Select(kSideLower, 22 + 1);
  EXPECT_EQ(config.ParamLimit(kSideLower), 368u);
}

}  // namespace
