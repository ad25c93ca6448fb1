// The configuration view in the real main window: tree, pages, edits through
// the page model, undo, the engineer's place, tools, summary and languages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/loc_table.h"
#include "framework/application.h"
#include "gateway/pages/network_options.h"
#include "gui_driver_win32.h"
#include "gui_harness_win32.h"
#include "support/gui_screenshot_win32.h"

namespace {

// Each test starts its own application session and ends it in TearDown.
class ConfigViewTest : public ::testing::Test, protected Driver {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.Start());
    // view points into the session's application, so it is valid only between SetUp and TearDown.
    view = &session.App().myConfigView;
  }
  void TearDown() override { session.End(); }

  // A PROFIBUS DP-V1 master above an EtherNet/IP adapter below.
  void MakeProfibusEthernet() {
    SelectNode(kNodeUpper);
    Choose(kRowNetworkType, Loc("LOC_NETWORK_TYPE_PDP_DPV1_SLAVE"));
    SelectNode(kNodeLower);
    Choose(kRowNetworkType, Loc("LOC_NETWORK_TYPE_ETN_ETH_IP"));
    // Rows appear only after the page refills in an idle pass, so the helper pumps until the input
    // size row exists.
    ASSERT_TRUE(session.PumpUntil([&] { return view->Page().FindRow(kRowIoSizeIn) != nullptr; }));
  }

  ConfigView* view = nullptr;
};

TEST_F(ConfigViewTest, TreeNodesPagesAndStoredValues) {
  std::vector<std::wstring> texts;
  // Roots are walked by sibling links. Every root that has children must be shown expanded.
  for (auto n = view->Tree()->FirstRoot(); n != nullptr; n = view->Tree()->NextSibling(n)) {
    texts.push_back(view->Tree()->NodeText(n));
    EXPECT_TRUE(view->Tree()->FirstChild(n) == nullptr || view->Tree()->IsExpanded(n)) << "fully expanded";
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], Loc("LOC_TREE_PROJECT"));
  EXPECT_EQ(texts[1], Loc("LOC_TREE_BROVEX_CLASSIC"));
  // NodeData returns intptr_t, so the node id is cast to compare.
  EXPECT_EQ(view->Tree()->NodeData(view->Tree()->Selection()), intptr_t(kNodeProject)) << "first node selected";
  for (uint32_t node : {kNodeGateway, kNodeUpper, kNodeLower, kNodeProject}) {
    SelectNode(node);
    // Each of the four nodes must give a page with at least one row.
    EXPECT_GT(view->Rows()->RowCount(), 0) << node;
  }
  session.App().Project().myProjectCreator.Assign(u"A. Engineer");
  // A change made in the project model reaches the view only through OnProjectChanged, and the
  // field updates later, so the test pumps until it shows the new text.
  session.App().OnProjectChanged(kPLT_ProjectChangedAll);
  ASSERT_TRUE(session.PumpUntil([&] {
    auto* field = dynamic_cast<WGT_TextField*>(view->Editor(kRowProjectCreator));
    return field != nullptr && field->Text() == L"A. Engineer";
  }));
  auto* name = dynamic_cast<WGT_TextField*>(view->Editor(kRowProjectName));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(SendMessageW(name->Window(), EM_GETLIMITTEXT, 0, 0), 31) << "31 characters and the terminator";
  Screenshot("config-empty");
}

TEST_F(ConfigViewTest, NetworkTypeListsAndChoosingATypeFillsThePage) {
  SelectNode(kNodeLower);
  EXPECT_EQ(view->Rows()->RowCount(), 1) << "only the network type row";
  std::vector<std::wstring> lower = Items(kRowNetworkType);
  // The lower network starts with no type chosen.
  EXPECT_EQ(Choice(kRowNetworkType)->ItemText(Choice(kRowNetworkType)->Selection()), std::wstring(L"Not Selected"));
  for (const std::wstring& item : lower) EXPECT_EQ(item.find(L"master"), std::wstring::npos) << "no master below";
  // The legacy type must not be offered below at all.
  EXPECT_EQ(std::count(lower.begin(), lower.end(), Loc("LOC_NETWORK_TYPE_ETN_MASTER_V106")), 0) << "legacy";

  SelectNode(kNodeUpper);
  std::vector<std::wstring> upper = Items(kRowNetworkType);
  // The master type is offered above exactly once.
  EXPECT_EQ(std::count(upper.begin(), upper.end(), Loc("LOC_NETWORK_TYPE_PDP_DPV1_MASTER")), 1) << "masters above";

  Choose(kRowNetworkType, Loc("LOC_NETWORK_TYPE_PDP_DPV1_SLAVE"));
  ASSERT_TRUE(session.PumpUntil([&] { return view->Page().FindRow(kRowIoSizeIn) != nullptr; }))
      << "the page fills in the next idle pass";
  EXPECT_GT(view->Rows()->RowCount(), 3);
  // Choosing a type is an edit: the application is modified and the change can be undone.
  EXPECT_TRUE(session.App().IsModified());
  EXPECT_TRUE(session.App().CanUndo());
}

TEST_F(ConfigViewTest, SizesAreCheckedNarrowedAndUndoneWithThePlace) {
  MakeProfibusEthernet();
  SelectNode(kNodeUpper);
  std::u16string path = folder.WidePath("sizes.gwp");
  // Saving first gives an unmodified baseline and a file name in the title.
  ASSERT_TRUE(session.App().SaveFile(path.c_str()));
  std::string paramRange = Range(kRowParamSizeIn);

  // Out of range: refused, the range shown, the value kept.
  session.AnswerNextBox(IDOK);
  Type(kRowIoSizeIn, L"9999");
  ASSERT_TRUE(session.PumpUntil([&] { return session.BoxAnswered(); }));
  session.Settle();
  std::string range = Range(kRowIoSizeIn);
  std::wstring box = session.BoxText();
  EXPECT_NE(box.find(std::wstring(range.begin(), range.end())), std::wstring::npos)
      << "the box names the range " << range << ": " << std::string(box.begin(), box.end());
  // A refused value leaves both the row and the stored input size as they were, and the project
  // stays unmodified.
  EXPECT_EQ(RowValue(kRowIoSizeIn), session.App().Project().myMod[1].myIoDataIn);
  EXPECT_FALSE(session.App().IsModified());

  // Digit by digit, one commit, one undo step; the other range narrows.
  uint32_t before = session.App().Project().myMod[1].myIoDataIn;
  uint32_t undoBefore = session.App().UndoHistory().Count();
  Type(kRowIoSizeIn, L"100");
  ASSERT_TRUE(session.PumpUntil([&] { return session.App().Project().myMod[1].myIoDataIn == 100; }));
  // Typing three digits commits once, so the history grows by exactly one step.
  EXPECT_EQ(session.App().UndoHistory().Count(), undoBefore + 1) << "one step for the committed number";
  EXPECT_NE(Range(kRowParamSizeIn), paramRange) << "the parameter range follows the input size";
  EXPECT_EQ(Range(kRowParamSizeIn), "0..412");
  // The title still names the saved file and the product.
  EXPECT_EQ(session.Text(session.MainWindow()), L"sizes.gwp - Ombrix Configuration Manager - Brovex");

  // Undo where the engineer is now: the value comes back, the node and the
  // expansion stay.
  SelectNode(kNodeGateway);
  // The engineer's place before undo is the gateway node, selected with its branch collapsed.
  view->Tree()->Expand(NodeWithData(kNodeGateway), false);
  session.Settle();
  ASSERT_FALSE(view->Tree()->IsExpanded(NodeWithData(kNodeGateway)));
  ASSERT_TRUE(session.App().ExecuteCommand(kPLT_CmdUndo));
  ASSERT_TRUE(session.PumpUntil([&] { return session.App().Project().myMod[1].myIoDataIn == before; }));
  session.Settle();
  // Undo restores the value but not the node the value was edited on.
  EXPECT_EQ(view->SelectedNode(), kNodeGateway);
  EXPECT_FALSE(view->Tree()->IsExpanded(NodeWithData(kNodeGateway))) << "the engineer's expansion stays";
  SelectNode(kNodeUpper);
  EXPECT_EQ(RowValue(kRowIoSizeIn), before);

  ASSERT_TRUE(session.App().ExecuteCommand(kPLT_CmdRedo));
  ASSERT_TRUE(session.PumpUntil([&] { return RowValue(kRowIoSizeIn) == 100; }));
  session.AnswerNextBox(IDCANCEL);
  // Redo makes the project modified again, so New asks to save first. IDCANCEL answers that box,
  // keeping the project.
  session.Command(kPLT_CmdNew);
  ASSERT_TRUE(session.PumpUntil([&] { return session.BoxAnswered(); }));
  EXPECT_EQ(session.BoxText(), Loc("PLT_LOC_CONFIG_NEEDS_SAVE"));
}

TEST_F(ConfigViewTest, RunIdleHeaderKeepsTheShownSizeAndStoresFourMore) {
  SelectNode(kNodeLower);
  Choose(kRowNetworkType, Loc("LOC_NETWORK_TYPE_ETN_ETH_IP"));
  ASSERT_TRUE(session.PumpUntil([&] { return view->Page().FindRow(kRowRunIdleHeader) != nullptr; }));
  uint32_t shown = RowValue(kRowIoSizeOut);
  // myMod[0] holds the lower network's settings here, while the size test reads the upper one from
  // myMod[1].
  uint32_t stored = session.App().Project().myMod[0].myIoDataOut;
  ChooseValue(kRowRunIdleHeader, 1);
  ASSERT_TRUE(session.PumpUntil([&] { return session.App().Project().myMod[0].myRealtimeHeader == 1; }));
  session.Settle();
  EXPECT_EQ(RowValue(kRowIoSizeOut), shown) << "the engineer's size stays";
  // Example: with S stored before, choosing the header stores S + 4 while the row still shows the
  // same number.
  EXPECT_EQ(session.App().Project().myMod[0].myIoDataOut, stored + 4) << "the header's four bytes are stored";
}

TEST_F(ConfigViewTest, ToolRowsWithoutTheirTools) {
  // No tool is installed in the test prefix: a DeviceNet master shows the
  // "please install" row, an Ethernet module no address-setup row at all.
  SelectNode(kNodeUpper);
  Choose(kRowNetworkType, Loc("LOC_NETWORK_TYPE_DEV_MASTER"));
  ASSERT_TRUE(session.PumpUntil([&] { return view->Page().FindRow(kRowDeviceNetToolMissing) != nullptr; }));
  // Only the missing-tool row exists, never the tool row itself.
  EXPECT_EQ(view->Page().FindRow(kRowDeviceNetTool), nullptr);
  SelectNode(kNodeLower);
  Choose(kRowNetworkType, Loc("LOC_NETWORK_TYPE_ETN_ETH_IP"));
  ASSERT_TRUE(session.PumpUntil([&] { return view->Page().FindRow(kRowIoSizeIn) != nullptr; }));
  EXPECT_EQ(view->Page().FindRow(kRowAddressSetupTool), nullptr);
}

TEST_F(ConfigViewTest, AnInstalledToolStartsOnceAndItsButtonComesBack) {
  // The address-setup tool where the registry says it is installed.
  std::filesystem::path toolFolder = folder / "AddrSetup";
  std::filesystem::create_directories(toolFolder);
  std::filesystem::copy_file(TestProgramFolder() / "tool_standin.exe", toolFolder / "AddrSetup.exe");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zel\\AddrSetup", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  std::wstring location = toolFolder.wstring();
  RegSetValueExW(key, L"InstallationPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(location.c_str()),
                 DWORD((location.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  struct Unregister {
    // The key is deleted when the test leaves, after a failed ASSERT as well. This only applies
    // once the object exists, from this point on.
    ~Unregister() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zel\\AddrSetup"); }
  } unregister;

  SelectNode(kNodeLower);
  Choose(kRowNetworkType, Loc("LOC_NETWORK_TYPE_ETN_ETH_IP"));
  ASSERT_TRUE(session.PumpUntil([&] { return view->Editor(kRowAddressSetupTool) != nullptr; }));
  auto* button = dynamic_cast<WGT_Button*>(view->Editor(kRowAddressSetupTool));
  ASSERT_NE(button, nullptr);
  SendMessageW(button->Window(), BM_CLICK, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return view->ToolRunning(0); }));
  // While the tool runs the button is disabled.
  EXPECT_FALSE(IsWindowEnabled(button->Window())) << "one tool at a time";
  SendMessageW(button->Window(), BM_CLICK, 0, 0);
  session.Settle();
  // A second click leaves a single tool running.
  EXPECT_TRUE(view->ToolRunning(0));
  // The view learns the tool has ended by polling, so the test pumps up to 20000 until ToolRunning
  // turns false.
  ASSERT_TRUE(session.PumpUntil([&] { return !view->ToolRunning(0); }, 20000)) << "polled, never waited for";
  EXPECT_TRUE(IsWindowEnabled(button->Window()));
}

TEST_F(ConfigViewTest, SummaryReachesTheBrowser) {
  MakeProfibusEthernet();
  // Earlier browser openings are cleared so only this command's report counts.
  ClearBrowserOpened();
  session.Command(kPLT_CmdProjectSummary);
  ASSERT_TRUE(session.PumpUntil([&] { return !session.App().OwnReports().empty(); }));
  std::u16string report = session.App().OwnReports().back();
  std::wstring name(report.begin(), report.end());
  EXPECT_NE(name.find(L"Ombrix Configuration Manager - Brovex\\"), std::wstring::npos);
  // The report file name must end in .html and lie under the product's folder.
  EXPECT_EQ(name.substr(name.size() - 5), L".html");
  ASSERT_TRUE(session.PumpUntil([] { return !BrowserOpened().empty(); }, 15000));
  EXPECT_NE(BrowserOpened().back().find(".html"), std::string::npos);
}

TEST_F(ConfigViewTest, GermanRelabelsWithoutLosingThePlace) {
  MakeProfibusEthernet();
  SelectNode(kNodeUpper);
  Screenshot("config-profibus-ethernet-en");
  // 1031 is the Windows identifier for German. Relabeling must keep the selected node and the
  // page's rows.
  session.App().SelectLanguage(1031);
  session.Settle();
  EXPECT_EQ(view->SelectedNode(), kNodeUpper);
  EXPECT_EQ(view->Tree()->NodeText(view->Tree()->FirstRoot()), L"Projekt");
  ASSERT_NE(view->Page().FindRow(kRowIoSizeIn), nullptr);
  Screenshot("config-profibus-ethernet-de");
  // 1033 switches back to US English.
  session.App().SelectLanguage(1033);
  session.Settle();
}

}  // namespace
