// One whole working session with the real tool against the simulated gateway
// (BROVEX_GUI_COM, see scripts/check-wine-gui): choose the port, connect,
// upload, edit, download, information, operation mode, summary, German,
// mapping, disconnect, exit. Each step checks what the window shows and what
// the gateway holds, and every view is photographed in both languages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "framework/commands.h"
#include "gui_driver_win32.h"
#include "gui_harness_win32.h"
#include "support/gui_screenshot_win32.h"

namespace {

// The gatewaysim transcript, through Wine's view of the disk (empty without it).
std::string GatewayLog() {
  // An unset variable gives an empty string, and an unreadable file also yields no bytes.
  const char* log = std::getenv("BROVEX_GUI_GATEWAY_LOG");
  if (log == nullptr) return {};
  // The host path is reached through drive Z:, with slashes turned to backslashes: /tmp/sim.log
  // becomes Z:\tmp\sim.log.
  std::string path = std::string("Z:") + log;
  std::replace(path.begin(), path.end(), '/', '\\');
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring ReportText(const std::u16string& path) {
  // The report path is widened one unit at a time into a file-system path.
  std::ifstream in(std::filesystem::path(std::wstring(path.begin(), path.end())), std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::wstring text;
  // The file is read as UTF-16 little-endian after skipping its first two bytes: the bytes FF FE
  // 41 00 give L"A". An odd last byte is dropped.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += wchar_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
  return text;
}

class EndToEnd : public ::testing::Test, protected OnlineDriver {
 protected:
  void SetUp() override {
    // Only the skip happens here. The test starts the session itself, and later ends and restarts
    // it.
    if (GatewayCom() == nullptr) GTEST_SKIP() << "no simulated gateway (BROVEX_GUI_COM)";
  }

  void Shot(HWND window, const std::string& name) {
    session.Settle();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    session.Settle();
    // Names carry the step, the current language and the DPI, so the English and German shots of a
    // view sit side by side.
    SaveWindowScreenshot(window, ("session-" + name + "-" + myLanguage + "-" + DpiOf(window)).c_str());
  }
  void Show(PLT_ViewBase& view) {
    // A view is opened by the command at kPLT_CmdShowViewFirst plus the view's id.
    session.Command(kPLT_CmdShowViewFirst + view.Id());
    ASSERT_TRUE(session.PumpUntil([&] { return view.IsShown(); }, 20000));
  }
  // Closed from its caption, as the engineer would.
  void CloseWindow(PLT_ViewBase& view) {
    // The close is posted rather than sent, so it goes through the queue like a click on the
    // caption.
    PostMessageW(session.ViewWindow(view), WM_CLOSE, 0, 0);
    ASSERT_TRUE(session.PumpUntil([&] { return !view.IsShown(); }));
  }
  std::vector<std::pair<std::wstring, std::wstring>> InfoRows() {
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    WGT_ParameterList* list = App().myInfoView.Rows();
    for (int r = 0; list != nullptr && r < list->RowCount(); ++r)
      rows.emplace_back(list->RowAt(r).label, static_cast<WGT_TextField*>(list->RowAt(r).editor)->Text());
    return rows;
  }
  void CheckInformation() {
    Show(App().myInfoView);
    auto rows = InfoRows();
    // This checks whether any row's value equals the given text, whatever its label.
    auto has = [&](const std::wstring& value) {
      return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.second == value; });
    };
    EXPECT_TRUE(has(L"1.07")) << "the gateway's application version";
    EXPECT_TRUE(has(L"2.10")) << "the modules' application version";
    EXPECT_TRUE(has(L"0001E240")) << "the gateway's serial number";
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [&](const auto& row) { return row.first == Loc("LOC_INFO_MOD_ETH_MACID"); }),
              1)
        << "the Ethernet module alone has a MAC";
    Shot(session.ViewWindow(App().myInfoView), "information");
    CloseWindow(App().myInfoView);
  }
  WGT_ComboBox* ModeChoice() {
    WGT_ParameterList* rows = App().myOperationModeView.Rows();
    // This is the first row's editor, or null when the view has no rows or that editor is not a
    // combo box.
    return rows != nullptr && rows->RowCount() > 0 ? dynamic_cast<WGT_ComboBox*>(rows->RowAt(0).editor) : nullptr;
  }

  // It is set to de after the language switch, so later screenshots get German names.
  std::string myLanguage = "en";
};

TEST_F(EndToEnd, AWholeSessionAgainstTheSimulatedGateway) {
  ASSERT_TRUE(session.Start());
  HWND main = session.MainWindow();
  Shot(main, "start");

  // The port, chosen in the plug-in's own view.
  OpenSelect();
  Shot(session.ViewWindow(Select()), "select-connection");
  Configure();
  HWND field = PortField();
  std::wstring port(GatewayCom(), GatewayCom() + std::strlen(GatewayCom()));
  int index = ComChoice(field, port);
  ASSERT_GE(index, 0);
  ASSERT_EQ(ComboItems(field)[size_t(index)], port);
  ChooseItem(field, index);
  Shot(SetupWindow(), "connection-setup");
  PluginOk();
  SelectOk();

  // Connected: Disconnect in place of Connect, the gateway's views enabled.
  session.Command(kPLT_CmdConnect);
  ASSERT_TRUE(session.PumpUntil([&] { return App().IsConnected(); }, 20000));
  session.Settle();
  ASSERT_NE(session.MenuItem(kPLT_CmdDisconnect), nullptr);
  EXPECT_TRUE(session.MenuItem(kPLT_CmdShowViewFirst + App().myInfoView.Id())->enabled);

  // Upload: the gateway's configuration becomes the project.
  std::vector<int> shown = RunJob(kPLT_CmdUpload);
  ExpectFinished(shown, {0, 20, 50, 80, 95, 100});
  Shot(session.ViewWindow(Progress()), "progress-upload");
  CloseProgress();
  EXPECT_EQ(App().Project().myMod[kSideLower].myFieldbusType, 0x20u) << "the gateway's modules";
  EXPECT_EQ(App().Project().myMod[kSideUpper].myFieldbusType, 0x83u);

  // Two edits in the configuration view, as typed.
  uint32_t upperIn = App().Project().myMod[kSideUpper].myIoDataIn == 37 ? 38 : 37;
  uint32_t lowerOut = App().Project().myMod[kSideLower].myIoDataOut == 21 ? 22 : 21;
  SelectNode(kNodeUpper);
  Type(kRowIoSizeIn, std::to_wstring(upperIn));
  // Typing reaches the project through the view, so the test pumps until the value arrives.
  ASSERT_TRUE(session.PumpUntil([&] { return App().Project().myMod[kSideUpper].myIoDataIn == upperIn; }));
  SelectNode(kNodeLower);
  Type(kRowIoSizeOut, std::to_wstring(lowerOut));
  ASSERT_TRUE(session.PumpUntil([&] { return App().Project().myMod[kSideLower].myIoDataOut == lowerOut; }));
  EXPECT_TRUE(App().IsModified());
  Shot(main, "edited");

  // Download: the gateway holds the edited project.
  shown = RunJob(kPLT_CmdDownload);
  ExpectFinished(shown, {0, 5, 10, 20, 30, 40, 50, 60, 75, 100});
  Shot(session.ViewWindow(Progress()), "progress-download");
  CloseProgress();
  if (std::getenv("BROVEX_GUI_GATEWAY_ROOT") != nullptr) {
    EXPECT_EQ(GatewayConfig(), ImageOf(App().Project())) << "the gateway holds the edited project";
  }

  CheckInformation();

  // Another operation mode: the gateway takes it.
  Show(App().myOperationModeView);
  WGT_ComboBox* choice = ModeChoice();
  ASSERT_NE(choice, nullptr);
  ASSERT_GE(choice->Count(), 2);
  Shot(session.ViewWindow(App().myOperationModeView), "operation-mode");
  // The next choice is taken, wrapping at the end: with 3 items and item 2 selected, item 0 is
  // chosen.
  int other = (choice->Selection() + 1) % choice->Count();
  std::wstring wanted = choice->ItemText(other);
  choice->SelectByUser(other);
  const OperationModeView& modes = App().myOperationModeView;
  // The test waits up to 30 s until the view's own stored choice is the wanted mode.
  ASSERT_TRUE(session.PumpUntil(
      [&] { return modes.Choice().myItems[modes.Choice().mySelected] == std::u16string(wanted.begin(), wanted.end()); },
      30000));
  std::string log = GatewayLog();
  if (std::getenv("BROVEX_GUI_GATEWAY_LOG") != nullptr) {
    std::string note = "operation mode now " + std::string(wanted.begin(), wanted.end());
    // Only the last mode note in the transcript counts, and it must name the wanted mode.
    size_t last = log.rfind("operation mode now ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(log.substr(last, note.size()), note) << "the gateway's last mode";
  }
  CloseWindow(App().myOperationModeView);

  // The summary names the edited size and reaches the browser.
  ClearBrowserOpened();
  session.Command(kPLT_CmdProjectSummary);
  ASSERT_TRUE(session.PumpUntil([&] { return !App().OwnReports().empty(); }));
  std::wstring report = ReportText(App().OwnReports().back());
  // The newest of the application's own reports must hold the edited input size in a table cell.
  EXPECT_NE(report.find(L"<td width=300>" + std::to_wstring(upperIn) + L"</td>"), std::wstring::npos);
  ASSERT_TRUE(session.PumpUntil([] { return !BrowserOpened().empty(); }, 15000));

  // German through the options view: menus, title, tree; the views again.
  Show(App().myOptionsView);
  Shot(session.ViewWindow(App().myOptionsView), "options");
  WGT_ParameterList* languages = App().myOptionsView.Rows();
  ASSERT_NE(languages, nullptr);
  auto* language = dynamic_cast<WGT_ComboBox*>(languages->RowAt(0).editor);
  ASSERT_NE(language, nullptr);
  // German is item 0 of the language choice.
  ASSERT_STREQ(language->ItemText(0), L"Deutsch");
  language->SelectByUser(0);
  // Button index 4 closes the options view and keeps the choice.
  Click(App().myOptionsView.myButtons[4]);
  ASSERT_TRUE(session.PumpUntil([&] { return !App().myOptionsView.IsShown(); }));
  myLanguage = "de";
  session.Settle();
  EXPECT_EQ(session.Menu()[0].text, L"Datei");
  EXPECT_EQ(Config().Tree()->NodeText(Config().Tree()->FirstRoot()), L"Projekt");
  // The tree's selection stays on the lower node, the last one selected before the switch.
  EXPECT_EQ(Config().SelectedNode(), kNodeLower) << "the place kept";
  Shot(main, "edited");
  CheckInformation();
  Show(App().myOperationModeView);
  Shot(session.ViewWindow(App().myOperationModeView), "operation-mode");
  CloseWindow(App().myOperationModeView);
  Show(App().myOptionsView);
  Shot(session.ViewWindow(App().myOptionsView), "options");
  CloseWindow(App().myOptionsView);

  // The mapping of the downloaded sizes, in German.
  Show(App().myMappingView);
  HWND mapping = session.ViewWindow(App().myMappingView);
  EXPECT_EQ(session.Text(mapping), Loc("LOC_ADDRESSMAPPING"));
  Shot(mapping, "mapping");
  CloseWindow(App().myMappingView);

  // Saved, disconnected, ended: no question asked, the language kept.
  std::u16string path = folder.WidePath("session.gwp");
  ASSERT_TRUE(App().SaveFile(path.c_str()));
  session.Command(kPLT_CmdDisconnect);
  ASSERT_TRUE(session.PumpUntil([&] { return !App().IsConnected(); }));
  session.Settle();
  EXPECT_NE(session.MenuItem(kPLT_CmdConnect), nullptr);
  EXPECT_FALSE(session.MenuItem(kPLT_CmdShowViewFirst + App().myInfoView.Id())->enabled);
  Shot(main, "disconnected");
  session.Command(kPLT_CmdExit);
  // Exit must end with quit code 0 and no question, since the project was saved.
  ASSERT_TRUE(session.PumpUntil([&] { return session.QuitSeen(); }));
  EXPECT_EQ(session.QuitCode(), 0);
  session.End();
  // A fresh session reads the stored settings, so the German language id 1031 shows the language
  // was kept; the saved file must give back both edited values.
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(App().AppSettings().myLanguageId, 1031u);
  ASSERT_TRUE(App().OpenFile(path.c_str()));
  EXPECT_EQ(App().Project().myMod[kSideUpper].myIoDataIn, upperIn);
  EXPECT_EQ(App().Project().myMod[kSideLower].myIoDataOut, lowerOut);
}

}  // namespace
