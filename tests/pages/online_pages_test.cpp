// The rows of the information, operation-mode and options views.
#include <gtest/gtest.h>

#include "foundation/loc_table.h"
#include "framework/localization.h"
#include "gateway/pages/online_pages.h"
#include "model/model_test_support.h"

namespace {

class OnlinePages : public ::testing::Test {
 protected:
  void SetUp() override { UseShippedData(); }
};

// Copies at most 15 characters, stopping at the terminator, into a value-initialised mode, so
// every slot after the copied text stays zero; u"Run" fills slots 0 to 2 and slot 3 stays the
// terminator.
CNX_OperationMode Mode(const char16_t* text) {
  CNX_OperationMode mode{};
  for (int i = 0; text[i] != 0 && i < 15; ++i) mode.myText[i] = text[i];
  return mode;
}

TEST_F(OnlinePages, NumbersAsTheGatewayCountsThem) {
  // VersionText shows the second byte, a dot, then the low byte as two decimal digits, so 0x0A05
  // becomes "10.05"; 0xFFFFFFFF gives "255.255", so higher bytes do not show. SerialText is always
  // eight upper-case hex digits, zero-padded.
  struct Case {
    uint32_t value;
    std::u16string version, serial;
  } cases[] = {{0x0102, u"1.02", u"00000102"}, {0x0A05, u"10.05", u"00000A05"}, {0, u"0.00", u"00000000"},
               {0xFFFFFFFF, u"255.255", u"FFFFFFFF"}};
  for (const Case& c : cases) {
    EXPECT_EQ(VersionText(c.value), c.version) << c.value;
    EXPECT_EQ(SerialText(c.value), c.serial) << c.value;
  }
}

TEST_F(OnlinePages, InfoRowsGroupTheGatewayThenUpperThenLowerWithMacOnlyWhereThereIsOne) {
  // The second field is checked as a version (0x0107 -> "1.07") and the fourth as the serial in
  // hex.
  CNX_GatewayInfo gateway{0x0100, 0x0107, 0x0100, 0x0001E240};
  CNX_ModuleInfo modules[2] = {};
  modules[0].myName.Assign(u"OMB-COP-S");
  modules[0].myApplicationVersion = 0x020A;
  modules[1].myName.Assign(u"OMB-EIP-S");
  modules[1].myMac.Assign(u"00-50-C2-12-34-56");
  std::vector<OnlineRow> rows = BuildInfoRows(gateway, modules);
  // Four gateway rows, then four for the upper module because its MAC adds a row, then three for
  // the lower module, which has none; modules[1] lands in the upper group and modules[0] in the
  // lower.
  ASSERT_EQ(rows.size(), 4u + 4u + 3u);
  EXPECT_EQ(rows[1].myValue, u"1.07");
  EXPECT_EQ(rows[3].myValue, u"0001E240");
  EXPECT_EQ(rows[4].myGroup, u"Upper network module: OMB-EIP-S");
  EXPECT_EQ(rows[7].myLabel, FND_LocText("LOC_INFO_MOD_ETH_MACID"));
  EXPECT_EQ(rows[7].myValue, u"00-50-C2-12-34-56");
  EXPECT_EQ(rows[8].myGroup, u"Lower network module: OMB-COP-S");
  EXPECT_EQ(rows[9].myValue, u"2.10");
  // From row 8 on is the lower group, whose module has an empty MAC, so no row there may carry the
  // MAC label.
  for (size_t i = 8; i < rows.size(); ++i) EXPECT_NE(rows[i].myLabel, FND_LocText("LOC_INFO_MOD_ETH_MACID"));
}

TEST_F(OnlinePages, ModesWithTheCurrentOneSelectedOrOneDisabledRow) {
  CNX_OperationModeList modes;
  // "Run" is listed twice so the test can see which of two equal names becomes the selection.
  for (const char16_t* m : {u"Run", u"Idle", u"Run"}) modes.Append(Mode(m));
  ModeChoice choice = BuildModeChoice(modes, Mode(u"Run"));
  EXPECT_EQ(choice.myItems, (std::vector<std::u16string>{u"Run", u"Idle", u"Run"}));
  EXPECT_EQ(choice.mySelected, 2u) << "the last equal name wins";
  EXPECT_TRUE(choice.myEnabled);

  // With an empty list and an empty current mode, the choice is a single placeholder text and is
  // disabled.
  CNX_OperationModeList none;
  choice = BuildModeChoice(none, Mode(u""));
  EXPECT_EQ(choice.myItems, (std::vector<std::u16string>{FND_LocText("LOC_OPERATION_MODE_NOT_AVIABLE")}));
  EXPECT_FALSE(choice.myEnabled);
}

TEST_F(OnlinePages, LanguagesByNameWithoutRegardToCase) {
  ASSERT_TRUE(PLT_LocBuildLanguageList());
  // The items are taken before the English table is reloaded below, so they reflect the freshly
  // built language list.
  std::vector<LanguageItem> items = BuildLanguageItems();
  // The other tests of this program read the English table as it was.
  PLT_LocFree();
  char16_t english[kPLT_PathSize];
  ASSERT_TRUE(PLT_ProgramRelativePath(u"Languages\\English.loc", english));
  ASSERT_TRUE(PLT_LocLoadFile(english));
  FND_LocRefreshLiveTexts();
  // Items come ordered by name, so Deutsch precedes English; only the first two are checked, so
  // further languages may follow.
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0].myName, u"Deutsch");
  EXPECT_EQ(items[0].myLcid, 1031u);
  EXPECT_EQ(items[1].myName, u"English");
  EXPECT_EQ(items[1].myLcid, 1033u);
}

}  // namespace
