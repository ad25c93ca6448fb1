// The network-specific rows: fixed options, spec blocks, CC-Link, AS-i,
// run/idle, external tools and the summary rows.
#include <algorithm>
#include <iterator>

#include "foundation/text.h"
#include "gateway/pages/config_summary.h"
#include "pages/pages_test_support.h"

namespace {

using NetworkOptions = PagesTest;

// Answers the model's tool lookups. While installed is false every read fails. Otherwise the value
// name InstallLocation yields one folder and any other name yields a second.
struct FakeTools {
  static inline bool installed = false;
  static inline std::u16string checked;
  static bool Read(const char16_t*, const char16_t* valueName, char16_t* out, size_t capacity) {
    if (!installed) return false;
    // One folder ends in a slash and the other has no trailing separator. The expected paths
    // further down show a backslash is added only to the folder that lacks one.
    FND_TextCopy(out, capacity, FND_TextCompare(valueName, u"InstallLocation") == 0 ? u"C:\\Tools/" : u"C:\\Setup");
    return true;
  }
  // Records the last path asked about and reports every path as an existing file.
  static bool IsFile(const char16_t* path) {
    checked = path;
    return true;
  }
};
// The fields are given in the locator's order: the value reader first, then the file check.
const ExternalToolLocator kFakeTools = {FakeTools::Read, FakeTools::IsFile};

// The known-option table runs from id 1 to id 131, and the alternative-text table also ends at
// 131. Labels are live texts: adding a localized entry under a file name and refreshing changes
// the label, and removing that file and refreshing restores it.
TEST_F(NetworkOptions, TablesHoldTheirRowsAndFollowTheLanguage) {
  const KnownOption* known = KnownOptionTable();
  EXPECT_EQ(known[0].myOptionId, 1u);
  EXPECT_EQ(known[kKnownOptionCount - 1].myOptionId, 131u);
  EXPECT_EQ(AlternativeTextTable()[kAlternativeTextCount - 1].myOptionId, 131u);
  EXPECT_EQ(Narrow(known[2].myLabel.Text()), "Offline detection");

  ASSERT_TRUE(FND_LocAddEntry("LOC_FB_SPECIFIC_COP_OFFLINE_SOURCE", u"Ausfallerkennung", u"pages-test"));
  FND_LocRefreshLiveTexts();
  EXPECT_EQ(Narrow(known[2].myLabel.Text()), "Ausfallerkennung");
  ASSERT_TRUE(FND_LocRemoveFile(u"pages-test"));
  FND_LocRefreshLiveTexts();
  EXPECT_EQ(Narrow(known[2].myLabel.Text()), "Offline detection");
}

TEST_F(NetworkOptions, KnownBlocksGetLocalizedLabelsOnThePageButTheirOwnNamesInTheSummary) {
  // On the page the block takes the localized known label, the specific group and the items
  // Standard and Error control with values 1 and 2. The summary instead lists the block under its
  // own name with the current item's text.
  Select(kSideLower, kCanOpenSlave);  // block "Offline source", alternatives with mailboxes
  const PageRow* row = Row(kNodeLower, kRowCopOfflineSource);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Narrow(row->myLabel), "Offline detection");
  EXPECT_STREQ(row->myGroup, "LOC_MOD_GROUP_SPECIFIC");
  EXPECT_EQ(ItemTexts(*row), (std::vector<std::string>{"Standard", "Error control"}));
  EXPECT_EQ(ItemValues(*row), (std::vector<uint32_t>{1, 2}));

  SummaryData summary;
  ASSERT_TRUE(FillConfigSummary(config, &summary));
  bool found = false;
  // found keeps the result of the last row with that label.
  for (const SummaryRow& r : summary.myRows)
    if (Narrow(r.myLabel) == "Offline source") found = Narrow(r.myValue) == "Standard";
  EXPECT_TRUE(found);

  // Without the mailbox names the block is not the known option: its own label, row id 0.
  Specblock* block = config.mySpecFile[kSideLower].myBlocks[0];
  // Clearing every alternative's mailbox name stops the block matching the known option. Its row
  // then has id 0 and the block's own label.
  for (SpecblockAlternative* alt : block->myAlts) alt->myMailbox.Assign(u"");
  Build(kNodeLower);
  ASSERT_NE(page.FindBlockRow(0), nullptr);
  EXPECT_EQ(page.FindBlockRow(0)->myId, 0u);
  EXPECT_EQ(Narrow(page.FindBlockRow(0)->myLabel), "Offline source");
}

TEST_F(NetworkOptions, ModbusAddressModeShowsEnabledForZero) {
  Select(kSideLower, kEtherNetIp);
  const PageRow* row = Row(kNodeLower, kRowModbusAddressMode);
  ASSERT_NE(row, nullptr);
  // The items run Enabled then Disabled, with values 0 and 1, so the default of zero shows as
  // Enabled.
  EXPECT_EQ(ItemTexts(*row), (std::vector<std::string>{"Enabled", "Disabled"}));
  EXPECT_EQ(ItemValues(*row), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(Narrow(page.ShownItem(*row)->myText), "Enabled");
}

TEST_F(NetworkOptions, DisabledBlockHidesFollowingBlocksOfTheSameIdentity) {
  Select(kSideLower, kModbusRtuSlave);
  SpecFile& spec = config.mySpecFile[kSideLower];
  spec.Empty();
  // All fieldbus-specific values are zeroed below, so the first block stays on its Disabled item.
  // While it is off, the blocks right after it with the same identity are hidden. The block of
  // identity 10 breaks the run, so the last block shows again.
  AddBlock(&spec, NewBlock(9, 0, 1, 0, {{u"Disabled", 0}, {u"Enabled", 1}}));  // switch, off
  AddBlock(&spec, NewBlock(9, 1, 1, 0, {{u"Slow", 0}, {u"Fast", 1}}));         // same identity: hidden
  AddBlock(&spec, NewBlock(9, 2, 2, 0));                                      // hidden too
  AddBlock(&spec, NewBlock(10, 0, 1, 0, {{u"A", 0}}));                        // other identity: shown
  AddBlock(&spec, NewBlock(9, 3, 1, 0, {{u"B", 0}}));                         // shown again
  std::fill(std::begin(config.myMod[kSideLower].myFieldbusSpecific),
            std::end(config.myMod[kSideLower].myFieldbusSpecific), 0u);
  Build(kNodeLower);
  std::vector<uint32_t> shown;
  for (uint32_t b = 0; b < 5; ++b)
    if (page.FindBlockRow(b) != nullptr) shown.push_back(b);
  EXPECT_EQ(shown, (std::vector<uint32_t>{0, 3, 4}));
  // Once the switch is on, the hidden blocks appear. The block without items becomes a number
  // editor with range 0..65535.
  ASSERT_TRUE(EditBlock(kNodeLower, 0, 1));
  Build(kNodeLower);
  EXPECT_NE(page.FindBlockRow(1), nullptr);
  EXPECT_NE(page.FindBlockRow(2), nullptr);
  EXPECT_EQ(page.FindBlockRow(2)->myEditor, RowEditor::kNumber);
  EXPECT_STREQ(page.FindBlockRow(2)->myRange, "0..65535");

  SummaryData summary;
  ASSERT_TRUE(FillConfigSummary(config, &summary));
  uint32_t specificRows = 0;
  // With all five blocks now shown, the summary must list five rows with empty labels.
  for (const SummaryRow& r : summary.myRows) specificRows += Narrow(r.myLabel).empty() ? 1 : 0;
  EXPECT_EQ(specificRows, 5u) << "the summary shows the same blocks (they have no names here)";
}

TEST_F(NetworkOptions, RunIdleRowIsDisabledWhenFourMoreBytesDoNotFit) {
  Select(kSideLower, kEtherNetIp);
  struct Case {
    uint32_t in, out, header;
    bool enabled;
  } cases[] = {
      {20, 20, 0, true}, {0, 508, 0, true}, {0, 509, 0, false}, {600, 420, 0, true},
      {600, 421, 0, false}, {0, 512, 1, true},  // switching off is always possible
  };
  for (const Case& c : cases) {
    ModConfig& m = config.myMod[kSideLower];
    m.myIoDataIn = c.in;
    m.myIoDataOut = c.out;
    m.myRealtimeHeader = c.header;
    // The header flag is set in both myRealtimeHeader and specific slot 1 so the two agree.
    m.myFieldbusSpecific[1] = c.header;
    const PageRow* row = Row(kNodeLower, kRowRunIdleHeader);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->myEnabled, c.enabled) << c.in << "/" << c.out;
  }
  config.myMod[kSideLower].myIoDataIn = 0;
  config.myMod[kSideLower].myIoDataOut = 509;
  config.myMod[kSideLower].myRealtimeHeader = config.myMod[kSideLower].myFieldbusSpecific[1] = 0;
  // At output 509 there is no room for the header, so the edit is refused and the output keeps
  // 509.
  EXPECT_FALSE(Edit(kNodeLower, kRowRunIdleHeader, 1));
  EXPECT_EQ(config.myMod[kSideLower].myIoDataOut, 509u);
}

TEST_F(NetworkOptions, AsiDataRepresentationSetsBothSizes) {
  Select(kSideUpper, kAsiV2);
  const PageRow* row = Row(kNodeUpper, kRowAsiDataRepresentation);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(ItemTexts(*row), (std::vector<std::string>{"Byte mode", "Nibble mode"}));
  EXPECT_NE(page.FindRow(kRowAsiValidDataList), nullptr);
  EXPECT_NE(page.FindRow(kRowLiveList), nullptr);
  struct Case {
    uint32_t value, size;
  } cases[] = {{1, 280}, {0, 312}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Edit(kNodeUpper, kRowAsiDataRepresentation, c.value));
    EXPECT_EQ(config.myMod[kSideUpper].myIoDataIn, c.size);
    EXPECT_EQ(config.myMod[kSideUpper].myIoDataOut, c.size);
    EXPECT_TRUE(model.myRebuildPage);
  }
}

TEST_F(NetworkOptions, CcLinkSizesFollowStationsAndCycles) {
  // Version 2 entry: switching version 2 on shows the station and cycle blocks.
  Select(kSideLower, kCcLinkV2);
  // This type has no I/O size rows. The extension cycle row stays hidden until version 2 is
  // switched on. With 3 stations and 4 cycles, both sizes become 136, and the cycle row offers 4
  // items.
  Build(kNodeLower);
  EXPECT_EQ(page.FindRow(kRowExtensionCycles), nullptr) << "hidden while version 2 is disabled";
  EXPECT_NE(page.FindRow(kRowOccupiedStations), nullptr) << "the view's own stations row";
  EXPECT_NE(page.FindRow(kRowCcLinkSystemArea), nullptr);
  EXPECT_NE(page.FindRow(kRowCcLinkDiagLocation), nullptr);
  EXPECT_EQ(page.FindRow(kRowIoSizeIn), nullptr);
  ASSERT_TRUE(Edit(kNodeLower, kRowCcLinkVersion2, 1));
  EXPECT_EQ(config.CcLinkMode(kSideLower), 2u);
  ASSERT_TRUE(Edit(kNodeLower, kRowOccupiedStations, 3));
  ASSERT_TRUE(Edit(kNodeLower, kRowExtensionCycles, 4));
  EXPECT_EQ(config.myMod[kSideLower].myIoDataIn, 136u);
  EXPECT_EQ(config.myMod[kSideLower].myIoDataOut, 136u);
  EXPECT_EQ(page.FindRow(kRowExtensionCycles)->myItemCount, 4u);

  // Version 1 entry: the view's stations row.
  Select(kSideUpper, kCcLinkV1);
  // For version 1 the stations row offers 1 to 4. Three stations set both sizes to 36. Value 5 is
  // not among the items and is refused.
  const PageRow* stations = Row(kNodeUpper, kRowOccupiedStations);
  ASSERT_NE(stations, nullptr);
  EXPECT_EQ(stations->myField, RowField::kOccupiedStations);
  EXPECT_EQ(ItemTexts(*stations), (std::vector<std::string>{"1", "2", "3", "4"}));
  ASSERT_TRUE(model.EditValue(page, *stations, 3));
  EXPECT_EQ(config.myMod[kSideUpper].myIoDataIn, 36u);
  EXPECT_EQ(config.myMod[kSideUpper].myIoDataOut, 36u);
  EXPECT_EQ(Row(kNodeUpper, kRowOccupiedStations)->myValue, 3u);
  EXPECT_FALSE(model.EditValue(page, *page.FindRow(kRowOccupiedStations), 5));
}

TEST_F(NetworkOptions, MasterRowsLiveListAndUcmmTimeout) {
  Select(kSideUpper, kEthernetMaster);
  // For the Ethernet master, the live list row is labelled "Statistics list" and the UCMM timeout
  // accepts 1000 to 30000. 999 is refused, and 5000 is stored without a page rebuild. The
  // DeviceNet master uses the label "Live list" and has no timeout row.
  const PageRow* live = Row(kNodeUpper, kRowLiveList);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(Narrow(live->myLabel), "Statistics list");
  const PageRow* ucmm = page.FindRow(kRowUcmmTimeout);
  ASSERT_NE(ucmm, nullptr);
  EXPECT_STREQ(ucmm->myRange, "1000..30000");
  EXPECT_FALSE(model.EditValue(page, *ucmm, 999));
  EXPECT_TRUE(model.EditValue(page, *ucmm, 5000));
  EXPECT_EQ(config.myMod[kSideUpper].myMasterUcmmTimeout, 5000u);
  EXPECT_FALSE(model.myRebuildPage);

  Select(kSideUpper, kDeviceNetMaster);
  EXPECT_EQ(Narrow(Row(kNodeUpper, kRowLiveList)->myLabel), "Live list");
  EXPECT_EQ(page.FindRow(kRowUcmmTimeout), nullptr);
}

TEST_F(NetworkOptions, ExternalToolsGiveButtonsOrTheInstallHint) {
  Select(kSideUpper, kProfibusMaster);
  Select(kSideLower, kEtherNetIp);
  // The platform: no tool is installed on a test machine (and Linux has no registry).
  Build(kNodeUpper);
  const PageRow* hint = page.FindRow(kRowProfibusToolMissing);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->myEditor, RowEditor::kReadOnly);
  EXPECT_EQ(Narrow(hint->myLabel), "Configuration tool");
  EXPECT_EQ(Narrow(hint->myText), "Install the PROFIBUS network scan tool to use this function.");
  Build(kNodeLower);
  EXPECT_EQ(page.FindRow(kRowAddressSetupTool), nullptr) << "the address setup tool adds nothing when missing";

  // With the locator reporting both tools, the PROFIBUS hint becomes a button. myToolPath[1] holds
  // the scan tool's path and myToolPath[0] the address setup tool's path. A value edit on the
  // button row is refused.
  ConfigViewModel withTools(&config, folder.c_str(), &kFakeTools);
  FakeTools::installed = true;
  ASSERT_TRUE(withTools.BuildPage(kNodeUpper, &page));
  const PageRow* button = page.FindRow(kRowProfibusTool);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->myEditor, RowEditor::kButton);
  EXPECT_EQ(Narrow(button->myText), "PROFIBUS network scan");
  EXPECT_EQ(Narrow(withTools.myToolPath[1]), "C:\\Tools/BusScan.exe");
  ASSERT_TRUE(withTools.BuildPage(kNodeLower, &page));
  EXPECT_NE(page.FindRow(kRowAddressSetupTool), nullptr);
  EXPECT_EQ(Narrow(withTools.myToolPath[0]), "C:\\Setup\\AddrSetup.exe");
  EXPECT_FALSE(withTools.EditValue(page, *page.FindRow(kRowAddressSetupTool), 0));
  // installed is static, so it is reset here to leave later tests with no tools.
  FakeTools::installed = false;
}

TEST_F(NetworkOptions, SummaryListsTheUpperNetworkFirst) {
  // The header is set on with the stored output 24, yet the summary lists output 20 and the header
  // as Enabled.
  Select(kSideUpper, kEtherNetIp);
  config.myMod[kSideUpper].myRealtimeHeader = 1;
  config.myMod[kSideUpper].myIoDataOut = 24;
  config.myMod[kSideUpper].myFieldbusSpecific[1] = 1;
  config.myProjectName.Assign(u"Line 4");
  SummaryData summary;
  ASSERT_TRUE(FillConfigSummary(config, &summary));
  EXPECT_EQ(Narrow(summary.myTitle), "brovexcfg");
  EXPECT_EQ(Narrow(summary.myHeading), "Configuration");
  // There are three sections in order: gateway, upper and lower. The first row is the project
  // name, and summary labels end with a colon.
  ASSERT_EQ(summary.mySections.Count(), 3u);
  EXPECT_EQ(Narrow(summary.mySections[0].myTitle), "Brovex gateway");
  EXPECT_EQ(Narrow(summary.mySections[1].myTitle), "Upper network: EtherNet/IP");
  EXPECT_EQ(Narrow(summary.mySections[2].myTitle), "Lower network: No network type selected");
  EXPECT_EQ(Narrow(summary.myRows[0].myLabel), "Project name:");
  EXPECT_EQ(Narrow(summary.myRows[0].myValue), "Line 4");
  std::vector<std::string> upper;
  for (const SummaryRow& r : summary.myRows)
    if (r.mySection == 1) upper.push_back(Narrow(r.myLabel) + "=" + Narrow(r.myValue));
  EXPECT_EQ(upper, (std::vector<std::string>{
                       "Implicit I/O data input size (bytes)=20",
                       "Implicit I/O data output size (bytes)=20",
                       "Explicit message data input size (bytes)=0",
                       "Explicit message data output size (bytes)=0",
                       "Offline behaviour=Clear (set data to 0)",
                       "Control/status word=Disabled",
                       "Modbus address mode=Enabled",
                       "Run/idle header=Enabled",
                   }));
  size_t lowerRows = 0;
  for (const SummaryRow& r : summary.myRows) lowerRows += r.mySection == 2 ? 1 : 0;
  // The lower section still lists five rows even though its type is not selected.
  EXPECT_EQ(lowerRows, 5u) << "the rows are listed also without a network type";
}

}  // namespace
