// The tree, the project, gateway and general network rows and their handlers.
#include <algorithm>

#include "foundation/text.h"
#include "pages/pages_test_support.h"

namespace {

using ConfigPages = PagesTest;

// Only the lower side gets a type. The four nodes come out in order: project, gateway, upper,
// lower. The upper node hangs under the gateway and, having no type, says so in its text. The
// icons checked are 1 for the project, 3 for the gateway and 2 for a network with a type.
TEST_F(ConfigPages, TreeNamesTheNetworksOrSaysNoneIsSelected) {
  Select(kSideLower, kEtherNetIp);
  TreeNode nodes[kTreeNodeCount];
  ASSERT_TRUE(model.BuildTree(nodes));
  EXPECT_EQ(nodes[0].myData, kNodeProject);
  EXPECT_EQ(nodes[1].myData, kNodeGateway);
  EXPECT_EQ(Narrow(nodes[1].myText), "Brovex gateway");
  EXPECT_EQ(nodes[2].myData, kNodeUpper);
  EXPECT_EQ(nodes[2].myParent, kNodeGateway);
  EXPECT_EQ(Narrow(nodes[2].myText), "Upper network: No network type selected");
  EXPECT_EQ(nodes[3].myData, kNodeLower);
  EXPECT_EQ(Narrow(nodes[3].myText), "Lower network: EtherNet/IP");
  EXPECT_EQ(nodes[0].myIcon, 1u);
  EXPECT_EQ(nodes[1].myIcon, 3u);
  EXPECT_EQ(nodes[3].myIcon, 2u);
}

TEST_F(ConfigPages, ProjectAndGatewayPagesBindTheirFields) {
  config.myProjectName.Assign(u"Line 4");
  // The project page has four rows with ids 1101 to 1104. The first shows the assigned name with
  // capacity 32, the third shows "1.0" with capacity 16, and the fourth is a multi-line editor of
  // capacity 128.
  Build(kNodeProject);
  ASSERT_EQ(Ids(), (std::vector<uint32_t>{1101, 1102, 1103, 1104}));
  const PageRow& name = page.myRows[0];
  EXPECT_EQ(Narrow(name.myLabel), "Project name");
  EXPECT_EQ(Narrow(name.myText), "Line 4");
  EXPECT_EQ(name.myCapacity, 32u);
  EXPECT_EQ(page.myRows[2].myCapacity, 16u);
  EXPECT_EQ(Narrow(page.myRows[2].myText), "1.0");
  EXPECT_EQ(page.myRows[3].myEditor, RowEditor::kMultiLineText);
  EXPECT_EQ(page.myRows[3].myCapacity, 128u);

  // A text edit writes straight into the bound config field and marks the model modified, but asks
  // for no page rebuild.
  EXPECT_TRUE(model.EditText(page, page.myRows[1], u"Anna"));
  EXPECT_EQ(Narrow(config.myProjectCreator.Text()), "Anna");
  EXPECT_TRUE(model.myModified);
  EXPECT_FALSE(model.myRebuildPage);
  // A row of capacity 32 refuses a 32-character string, and the stored name keeps its old value.
  std::u16string tooLong(32, u'x');
  EXPECT_FALSE(model.EditText(page, page.myRows[0], tooLong.c_str()));
  EXPECT_EQ(Narrow(config.myProjectName.Text()), "Line 4");

  // The reboot row is a two-item choice. Value 1 is stored as given, while value 2 lies past the
  // items and is refused.
  const PageRow* reboot = Row(kNodeGateway, kRowRebootAfterDisconnect);
  ASSERT_NE(reboot, nullptr);
  EXPECT_EQ(Narrow(reboot->myLabel), "Restart gateway after disconnecting");
  EXPECT_EQ(ItemTexts(*reboot), (std::vector<std::string>{"Disabled", "Enabled"}));
  EXPECT_TRUE(model.EditValue(page, *reboot, 1));
  EXPECT_EQ(config.myRebootAfterDisconnect, 1u);
  EXPECT_FALSE(model.EditValue(page, *reboot, 2));

  // The error is cleared first so the code checked comes from this call. Node id 7 is not a page,
  // so BuildPage fails with 0x80000000.
  FND_ClearLastError();
  EXPECT_FALSE(model.BuildPage(7, &page));
  EXPECT_EQ(FND_LastErrorCode(), 0x80000000u);
}

TEST_F(ConfigPages, UnselectedSideShowsNotSelectedAndOnlyThatRow) {
  // With no type selected on the upper side, the page holds just the network type row, set to the
  // not-selected item.
  Build(kNodeUpper);
  ASSERT_EQ(page.myRows.Count(), 1u);
  const PageRow& type = page.myRows[0];
  EXPECT_EQ(type.myId, kRowNetworkType);
  EXPECT_EQ(type.myValue, kNotSelectedIndex);
  EXPECT_EQ(Narrow(page.ShownItem(type)->myText), "Not Selected");
  EXPECT_TRUE(type.mySorted);
  // Each neighbouring pair must compare less or equal without regard to case, so the whole list is
  // sorted. The index is streamed to name a failing pair.
  for (uint32_t i = 1; i < type.myItemCount; ++i)
    EXPECT_LE(FND_TextCompareNoCase(page.Items(type)[i - 1].myText, page.Items(type)[i].myText), 0) << i;

  // Choosing a type changes which rows and tree texts exist, so the modified, page and tree flags
  // are all raised. The rebuilt page then has seven rows, 1301 to 1307.
  ASSERT_TRUE(model.EditValue(page, type, kProfibusSlave));
  EXPECT_TRUE(model.myModified && model.myRebuildPage && model.myRebuildTree);
  Build(kNodeUpper);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{1301, 1302, 1303, 1304, 1305, 1306, 1307}));
}

// This model's folder has no type data, so selecting PROFIBUS slave fails. Selecting not-selected
// again succeeds but does nothing. The upper module bytes are compared before and after, and no
// flag may be raised by either edit.
TEST_F(ConfigPages, TypeChangeThatCannotLoadOrNotSelectedChangesNothing) {
  ScratchData empty;  // no type.txt
  const std::string folder = empty.Folder();  // the model keeps the pointer
  ConfigViewModel scratch(&config, folder.c_str());
  ASSERT_TRUE(scratch.BuildPage(kNodeUpper, &page));
  const std::string before = Bytes(config.myMod[kSideUpper]);
  EXPECT_FALSE(scratch.EditValue(page, page.myRows[0], kProfibusSlave));
  EXPECT_TRUE(scratch.EditValue(page, page.myRows[0], kNotSelectedIndex));
  EXPECT_EQ(Bytes(config.myMod[kSideUpper]), before);
  EXPECT_FALSE(scratch.myModified || scratch.myRebuildPage || scratch.myRebuildTree);
}

// Each case starts from a fresh config and model and selects the current type if one is given. It
// then counts the entry in the type row: once if offered, otherwise zero. The lower side offers
// none of the masters, AS-i or the legacy remote I/O slave. The legacy entry appears only while it
// is the current type, and even then CC-Link V1 stays off the list.
TEST_F(ConfigPages, OfferedTypesFollowSideAndLegacyRules) {
  struct Case {
    int side;
    uint32_t current;  // kNotSelectedIndex: none
    uint32_t entry;
    bool offered;
  } cases[] = {
      {kSideUpper, kNotSelectedIndex, kProfibusMaster, true},
      {kSideLower, kNotSelectedIndex, kProfibusMaster, false},
      {kSideLower, kNotSelectedIndex, kDeviceNetMaster, false},
      {kSideLower, kNotSelectedIndex, kAsiV2, false},
      {kSideLower, kNotSelectedIndex, kRemoteIoSlave, false},
      {kSideLower, kRemoteIoSlave, kRemoteIoSlave, true},
      {kSideLower, kRemoteIoSlave, kCcLinkV1, false},
  };
  for (const Case& c : cases) {
    DuxConfig fresh;
    ConfigViewModel m(&fresh, folder.c_str());
    if (c.current != kNotSelectedIndex) {
      ASSERT_TRUE(fresh.SelectNetworkType(c.side, c.current, folder.c_str()));
    }
    ASSERT_TRUE(m.BuildPage(NodeOf(c.side), &page));
    std::vector<uint32_t> values = ItemValues(page.myRows[0]);
    EXPECT_EQ(std::count(values.begin(), values.end(), c.entry), c.offered ? 1 : 0)
        << "side " << c.side << " entry " << c.entry;
  }
  // Switching away from the legacy entry drops it from the list.
  Select(kSideLower, kRemoteIoSlave);
  // Once the type moves to Modbus RTU slave, the rebuilt list no longer carries the legacy entry.
  ASSERT_TRUE(Edit(kNodeLower, kRowNetworkType, kModbusRtuSlave));
  std::vector<uint32_t> values = ItemValues(*Row(kNodeLower, kRowNetworkType));
  EXPECT_EQ(std::count(values.begin(), values.end(), kRemoteIoSlave), 0);
}

TEST_F(ConfigPages, SizeRowsCarryRangesThatNarrowWithEachEdit) {
  // The ranges follow the limits in the comment. The input's upper bound is the least of 244, 344
  // minus output and 512 minus parameter input. For example, input 200 leaves output 344 − 200 =
  // 144 and parameter input 512 − 200 = 312. After parameter input 300, the input may take 512 −
  // 300 = 212.
  Select(kSideUpper, kProfibusSlave);  // 244 in, 244 out, 344 total, 512 with parameter data
  const PageRow* in = Row(kNodeUpper, kRowIoSizeIn);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(Narrow(in->myLabel), "Cyclic I/O data input size (bytes)");
  EXPECT_TRUE(in->myRangeTooltip);
  EXPECT_STREQ(in->myRange, "0..244");
  EXPECT_STREQ(page.FindRow(kRowIoSizeOut)->myRange, "0..244");
  EXPECT_EQ(Narrow(page.FindRow(kRowParamSizeIn)->myLabel), "DP-V1 acyclic data input size (bytes)");
  EXPECT_STREQ(page.FindRow(kRowParamSizeIn)->myRange, "0..492");

  ASSERT_TRUE(Edit(kNodeUpper, kRowIoSizeIn, 200));
  EXPECT_TRUE(model.myModified && model.myRebuildPage);
  EXPECT_EQ(config.myMod[kSideUpper].myIoDataIn, 200u);
  EXPECT_STREQ(Row(kNodeUpper, kRowIoSizeOut)->myRange, "0..144");
  EXPECT_STREQ(page.FindRow(kRowParamSizeIn)->myRange, "0..312");
  ASSERT_TRUE(Edit(kNodeUpper, kRowParamSizeIn, 300));
  EXPECT_STREQ(Row(kNodeUpper, kRowIoSizeIn)->myRange, "0..212");

  // Outside the range: refused, nothing written.
  ClearFlags();
  // ClearFlags runs first so the unchanged myModified shows nothing was written. 145 is one past
  // the bound of 144, so the output keeps its 20.
  EXPECT_FALSE(Edit(kNodeUpper, kRowIoSizeOut, 145));
  EXPECT_EQ(config.myMod[kSideUpper].myIoDataOut, 20u);
  EXPECT_FALSE(model.myModified);
}

TEST_F(ConfigPages, ParameterRowsOnlyWhenTheDataNamesDiffer) {
  // Both data names of Modbus RTU slave are the same, so only the I/O size rows appear and no
  // parameter rows do.
  Select(kSideLower, kModbusRtuSlave);  // "Register data" twice
  Build(kNodeLower);
  EXPECT_EQ(page.FindRow(kRowParamSizeIn), nullptr);
  EXPECT_EQ(page.FindRow(kRowParamSizeOut), nullptr);
  EXPECT_NE(page.FindRow(kRowIoSizeIn), nullptr);
  // Fixed sizes and PROFIBUS masters have no size rows at all.
  Select(kSideUpper, kProfibusMaster);
  Build(kNodeUpper);
  EXPECT_EQ(page.FindRow(kRowIoSizeIn), nullptr);
  Select(kSideUpper, kAsiV2);
  Build(kNodeUpper);
  EXPECT_EQ(page.FindRow(kRowIoSizeOut), nullptr);
}

TEST_F(ConfigPages, ControlWordRaisesTheInputMinimumAndIsDisabledBelowTwoBytes) {
  // Each case writes the module fields directly, and Row rebuilds the page from them. Turning the
  // control word on raises the input minimum to 2. With the word off, the row is disabled while
  // either size is below 2. At exactly 2 and 2 with the word on, the row stays enabled.
  Select(kSideUpper, kProfibusSlave);
  struct Case {
    uint32_t in, out, control;
    const char* inRange;
    bool enabled;
  } cases[] = {
      {20, 20, 0, "0..244", true}, {20, 20, 1, "2..244", true}, {1, 20, 0, "0..244", false},
      {20, 1, 0, "0..244", false}, {2, 2, 1, "2..244", true},
  };
  for (const Case& c : cases) {
    ModConfig& m = config.myMod[kSideUpper];
    m.myIoDataIn = c.in;
    m.myIoDataOut = c.out;
    m.myControlStatus = c.control;
    const PageRow* row = Row(kNodeUpper, kRowControlStatus);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->myEnabled, c.enabled) << c.in << "/" << c.out;
    EXPECT_STREQ(page.FindRow(kRowIoSizeIn)->myRange, c.inRange);
  }
  config.myMod[kSideUpper].myIoDataIn = 1;
  config.myMod[kSideUpper].myControlStatus = 0;
  // With input 1 the row is disabled, so the edit is refused and the word stays 0.
  EXPECT_FALSE(Edit(kNodeUpper, kRowControlStatus, 1)) << "a disabled row takes no edit";
  EXPECT_EQ(config.myMod[kSideUpper].myControlStatus, 0u);
  // Types without the control/status word have no row.
  Select(kSideUpper, kProfibusMaster);
  EXPECT_EQ(Row(kNodeUpper, kRowControlStatus), nullptr);
}

TEST_F(ConfigPages, RunIdleHeaderShowsFourLessAndStoresFourMore) {
  Select(kSideLower, kEtherNetIp);
  const uint32_t runIdle = 1;  // the second block of the EtherNet/IP spec file
  // Turning the header on adds 4 to the stored output size, giving 24 from the shown 20. The shown
  // range drops to 0..508. An edit of 30 is stored as 34. Turning the header off takes the 4 away
  // again, so 30 is both stored and shown.
  ASSERT_TRUE(EditBlock(kNodeLower, runIdle, 1));
  EXPECT_EQ(config.myMod[kSideLower].myRealtimeHeader, 1u);
  EXPECT_EQ(config.myMod[kSideLower].myIoDataOut, 24u);
  const PageRow* out = Row(kNodeLower, kRowIoSizeOut);
  EXPECT_EQ(out->myValue, 20u);
  EXPECT_STREQ(out->myRange, "0..508") << "512 less the header";
  ASSERT_TRUE(Edit(kNodeLower, kRowIoSizeOut, 30));
  EXPECT_EQ(config.myMod[kSideLower].myIoDataOut, 34u);
  ASSERT_TRUE(EditBlock(kNodeLower, runIdle, 0));
  EXPECT_EQ(config.myMod[kSideLower].myIoDataOut, 30u);
  EXPECT_EQ(Row(kNodeLower, kRowIoSizeOut)->myValue, 30u);
}

}  // namespace
