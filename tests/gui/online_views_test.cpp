// The options view, and (connected to gatewaysim, see online_test.cpp) the
// information and operation-mode views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "foundation/loc_table.h"
#include "framework/commands.h"
#include "gateway/comm/terminal.h"
#include "gui_harness_win32.h"
#include "support/gui_screenshot_win32.h"

namespace {

// Each pump runs before and after a forced redraw of the window and all its children, so the
// screenshot holds the finished paint. The window's DPI is appended to the name, so shots taken at
// different scalings get separate files.
void Shot(GuiSession& session, HWND window, const std::string& name) {
  session.Settle();
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  session.Settle();
  SaveWindowScreenshot(window, (name + "-" + std::to_string(WGT_Core::WindowDpi(window))).c_str());
}

// Gives null when there are no rows, the list is empty, or the first row's editor is not a combo
// box. Callers check for null before use.
WGT_ComboBox* FirstChoice(WGT_ParameterList* rows) {
  return rows != nullptr && rows->RowCount() > 0 ? dynamic_cast<WGT_ComboBox*>(rows->RowAt(0).editor) : nullptr;
}

// A view is opened by sending the command 4130 plus the view's id. The Information test checks
// that the same number is also the menu item.
TEST(OptionsViewTest, LanguagesSortedOkSwitchesCancelKeeps) {
  TempFolder folder;
  GuiSession session(folder);
  ASSERT_TRUE(session.Start());
  OptionsView& options = session.App().myOptionsView;
  session.Command(4130 + options.Id());
  ASSERT_TRUE(session.PumpUntil([&] { return options.IsShown(); }));
  WGT_ComboBox* choice = FirstChoice(options.Rows());
  ASSERT_NE(choice, nullptr);
  ASSERT_GE(choice->Count(), 2);
  // The list is sorted by name, so Deutsch comes before English even though English is the
  // language in use.
  EXPECT_STREQ(choice->ItemText(0), L"Deutsch");
  EXPECT_STREQ(choice->ItemText(1), L"English");
  EXPECT_STREQ(choice->ItemText(choice->Selection()), L"English");
  EXPECT_FALSE(IsWindowEnabled(session.MainWindow())) << "modal";
  Shot(session, session.ViewWindow(options), "options-en");

  // Cancel: nothing changes.
  choice->SelectByUser(0);
  // In this view, button 3 is Cancel and button 4 is OK. The timing test below depends on the same
  // two indices.
  SendMessageW(options.myButtons[3]->Window(), BM_CLICK, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return !options.IsShown(); }));
  EXPECT_EQ(session.App().AppSettings().myLanguageId, 1033u);
  EXPECT_EQ(session.Menu()[0].text, L"File");

  // OK: the tool speaks German and the settings keep it.
  session.Command(4130 + options.Id());
  ASSERT_TRUE(session.PumpUntil([&] { return options.IsShown(); }));
  FirstChoice(options.Rows())->SelectByUser(0);
  SendMessageW(options.myButtons[4]->Window(), BM_CLICK, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return !options.IsShown(); }));
  EXPECT_EQ(session.App().AppSettings().myLanguageId, 1031u);
  EXPECT_EQ(session.Menu()[0].text, L"Datei");
  // OK must also re-translate views that are already built: the first root of the configuration
  // tree now reads in German.
  EXPECT_EQ(session.App().myConfigView.Tree()->NodeText(session.App().myConfigView.Tree()->FirstRoot()), L"Projekt");
  session.Command(4130 + options.Id());
  ASSERT_TRUE(session.PumpUntil([&] { return options.IsShown(); }));
  // Reopening the view after the switch shows that its own caption is translated too.
  EXPECT_EQ(session.Text(session.ViewWindow(options)), L"Optionen");
  Shot(session, session.ViewWindow(options), "options-de");
  // Ending the session and starting again in the same temporary folder makes the new application
  // read back the settings file that OK wrote.
  session.End();
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(session.App().AppSettings().myLanguageId, 1031u) << "stored in settings.dat";
}

// The strict terminal timing for a slow gateway: chosen with OK, applied at
// once and kept in settings.dat; Cancel keeps what was.
TEST(OptionsViewTest, TheTimingChoiceIsAppliedAndStored) {
  TempFolder folder;
  GuiSession session(folder);
  ASSERT_TRUE(session.Start());
  // The view of the running application: a restart makes a new one.
  auto choose = [&](int item, int button) {
    OptionsView& options = session.App().myOptionsView;
    session.Command(4130 + options.Id());
    ASSERT_TRUE(session.PumpUntil([&] { return options.IsShown(); }));
    // The view has exactly two rows here: the language at row 0 and the timing at row 1. A third
    // row would shift the index used below.
    ASSERT_EQ(options.Rows()->RowCount(), 2);
    auto* timing = dynamic_cast<WGT_ComboBox*>(options.Rows()->RowAt(1).editor);
    ASSERT_NE(timing, nullptr);
    ASSERT_EQ(timing->Count(), 2);
    timing->SelectByUser(item);
    SendMessageW(options.myButtons[button]->Window(), BM_CLICK, 0, 0);
    ASSERT_TRUE(session.PumpUntil([&] { return !options.IsShown(); }));
  };
  // CNX_StrictTiming reads process-wide state, so it keeps its value across a session restart.
  EXPECT_FALSE(CNX_StrictTiming()) << "fast by default";
  choose(1, 3);
  EXPECT_FALSE(CNX_StrictTiming()) << "Cancel";
  EXPECT_FALSE(session.App().AppSettings().myStrictTiming);
  choose(1, 4);
  EXPECT_TRUE(CNX_StrictTiming());
  session.End();
  // The process-wide flag is reset between End and Start. Without this, the check at start-up
  // would pass even if settings.dat were never applied.
  CNX_SetStrictTiming(false);
  ASSERT_TRUE(session.Start());
  EXPECT_TRUE(session.App().AppSettings().myStrictTiming) << "stored in settings.dat";
  EXPECT_TRUE(CNX_StrictTiming()) << "applied at start-up";
  // Choosing item 0 with OK switches back to the fast timing, and the terminal follows at once.
  choose(0, 4);
  EXPECT_FALSE(CNX_StrictTiming());
}

TEST(Online, InformationShowsTheGatewayAndItsModules) {
  // The test runs only when a simulated gateway port is configured.
  if (SimulatedGatewayPort() == 0) GTEST_SKIP() << "no simulated gateway (BROVEX_GUI_COM)";
  TempFolder folder;
  GuiSession session(folder);
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(ConnectToSimulatedGateway(session));
  InfoView& info = session.App().myInfoView;
  ASSERT_TRUE(session.MenuItem(4130 + info.Id())->enabled) << "while connected";
  session.Command(4130 + info.Id());
  // The view appears only after its data has been read from the gateway, so this wait has a longer
  // limit than the options view needs.
  ASSERT_TRUE(session.PumpUntil([&] { return info.IsShown(); }, 20000));
  std::vector<std::pair<std::wstring, std::wstring>> rows;
  for (int r = 0; r < info.Rows()->RowCount(); ++r)
    rows.emplace_back(info.Rows()->RowAt(r).label, static_cast<WGT_TextField*>(info.Rows()->RowAt(r).editor)->Text());
  auto has = [&](const std::wstring& value) {
    for (const auto& row : rows)
      if (row.second == value) return true;
    return false;
  };
  EXPECT_TRUE(has(L"1.07")) << "the gateway's application version";
  EXPECT_TRUE(has(L"2.10")) << "a module's application version";
  EXPECT_TRUE(has(L"0001E240")) << "the serial as eight hex digits";
  int macRows = 0;
  // Each comparison adds 0 or 1. The result counts the rows whose label is the localized MAC
  // caption.
  for (const auto& row : rows) macRows += row.first == reinterpret_cast<const wchar_t*>(FND_LocText("LOC_INFO_MOD_ETH_MACID"));
  EXPECT_EQ(macRows, 1) << "only the Ethernet module has a MAC";
  Shot(session, session.ViewWindow(info), "information-en");
}

TEST(Online, OperationModeListsTheModesAndChangesTheGateways) {
  if (SimulatedGatewayPort() == 0) GTEST_SKIP() << "no simulated gateway (BROVEX_GUI_COM)";
  TempFolder folder;
  GuiSession session(folder);
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(ConnectToSimulatedGateway(session));
  OperationModeView& view = session.App().myOperationModeView;
  session.Command(4130 + view.Id());
  ASSERT_TRUE(session.PumpUntil([&] { return view.IsShown(); }, 20000));
  WGT_ComboBox* choice = FirstChoice(view.Rows());
  ASSERT_NE(choice, nullptr);
  ASSERT_GE(choice->Count(), 2);
  std::wstring current = choice->ItemText(choice->Selection());
  Shot(session, session.ViewWindow(view), "operation-mode-en");
  // Takes the index of whichever mode is not current: selection 0 gives 1, and any other selection
  // gives 0. This relies on the count being at least 2.
  int other = choice->Selection() == 0 ? 1 : 0;
  std::wstring wanted = choice->ItemText(other);
  choice->SelectByUser(other);
  // Waits until the view's own model reports the wanted mode. That happens after the change has
  // gone to the gateway and been read back.
  ASSERT_TRUE(session.PumpUntil([&] { return view.Choice().myItems[view.Choice().mySelected] == std::u16string(wanted.begin(), wanted.end()); }, 30000));

  // The gateway holds the new mode; put the old one back for the tests after.
  CNX_OperationModeList modes;
  CNX_OperationMode now{};
  // Reading the modes directly through the application checks the gateway itself, not the view.
  ASSERT_TRUE(session.App().ReadOperationModes(&modes, &now));
  EXPECT_EQ(std::u16string(now.myText), std::u16string(wanted.begin(), wanted.end()));
  // Restores the starting mode, because later tests share the same simulated gateway.
  EXPECT_TRUE(session.App().SetOperationMode(std::u16string(current.begin(), current.end()).c_str()));
}

// A gateway that refuses to change its mode (check-wine-gui's second gateway).
TEST(OnlineRefusingGateway, ARefusedModeChangeShowsTheErrorAndTheRealMode) {
  // The environment variable marks the run in which the simulated gateway is the one that refuses
  // mode changes.
  if (SimulatedGatewayPort() == 0 || std::getenv("BROVEX_GUI_OTHER_MODULES") == nullptr)
    GTEST_SKIP() << "not the gateway that refuses mode changes";
  TempFolder folder;
  GuiSession session(folder);
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(ConnectToSimulatedGateway(session));
  OperationModeView& view = session.App().myOperationModeView;
  session.Command(4130 + view.Id());
  ASSERT_TRUE(session.PumpUntil([&] { return view.IsShown(); }, 20000));
  WGT_ComboBox* choice = FirstChoice(view.Rows());
  ASSERT_NE(choice, nullptr);
  ASSERT_GE(choice->Count(), 2);
  // Records the mode the view shows before the attempt. It is taken as the gateway's real mode.
  std::u16string real = view.Choice().myItems[view.Choice().mySelected];
  // Must be armed before the selection that triggers the error box, so the box is answered without
  // blocking the pump.
  session.AnswerNextBox(IDOK);
  choice->SelectByUser(choice->Selection() == 0 ? 1 : 0);
  ASSERT_TRUE(session.PumpUntil([&] { return session.BoxAnswered(); }, 30000));
  EXPECT_EQ(session.BoxText(), reinterpret_cast<const wchar_t*>(FND_LocText("LOC_ERR_NOT_POSSIBLE_TO_SET_OPERATION_MODE")));
  EXPECT_EQ(session.BoxCaption(), L"Error");
  // The error box is expected to have no owner window.
  EXPECT_EQ(session.BoxOwner(), nullptr);
  // Read again: the gateway's real mode is the one selected.
  ASSERT_TRUE(session.PumpUntil(
      [&] {
        // The combo box is looked up again on each poll, because the rows may be rebuilt when the
        // modes are re-read.
        WGT_ComboBox* now = FirstChoice(view.Rows());
        return now != nullptr && now->Selection() >= 0 &&
               std::u16string(reinterpret_cast<const char16_t*>(now->ItemText(now->Selection()))) == real;
      },
      20000));
  EXPECT_EQ(view.Choice().myItems[view.Choice().mySelected], real);
}

// A gateway without operation modes that falls silent on its information
// screen (check-wine-gui's third gateway).
class OnlineSparseGateway : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp skips the test body as well. The session is then never started, which is why
    // TearDown checks Running.
    if (SimulatedGatewayPort() == 0 || std::getenv("BROVEX_GUI_SPARSE_GATEWAY") == nullptr)
      GTEST_SKIP() << "not the gateway without modes";
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(ConnectToSimulatedGateway(session));
  }
  void TearDown() override {
    if (session.Running()) session.End();
  }
  // Members are built in declaration order, so the folder exists before the session that uses it
  // is built, and is destroyed after it.
  TempFolder folder;
  GuiSession session{folder};
};

TEST_F(OnlineSparseGateway, NoModesGiveOneDisabledRow) {
  OperationModeView& view = session.App().myOperationModeView;
  session.Command(4130 + view.Id());
  ASSERT_TRUE(session.PumpUntil([&] { return view.IsShown(); }, 20000));
  WGT_ComboBox* choice = FirstChoice(view.Rows());
  ASSERT_NE(choice, nullptr);
  ASSERT_EQ(choice->Count(), 1);
  // A gateway without modes gives a single placeholder item, and it is disabled.
  EXPECT_STREQ(choice->ItemText(0), reinterpret_cast<const wchar_t*>(FND_LocText("LOC_OPERATION_MODE_NOT_AVIABLE")));
  EXPECT_FALSE(choice->IsEnabled());
  Shot(session, session.ViewWindow(view), "operation-mode-none-en");
}

// Runs last: the gateway stays silent from its information screen on.
TEST_F(OnlineSparseGateway, SilentInformationGivesOneErrorBoxAndNoWindow) {
  InfoView& info = session.App().myInfoView;
  // Armed before the command so the first error box is answered automatically. The long limit
  // leaves time for the silent gateway to fail.
  session.AnswerNextBox(IDOK);
  session.Command(4130 + info.Id());
  ASSERT_TRUE(session.PumpUntil([&] { return session.BoxAnswered(); }, 60000));
  EXPECT_FALSE(session.BoxText().empty());
  // Armed again so that a second box would be detected. The short wait is expected to time out,
  // which shows only one error box appears.
  session.AnswerNextBox(IDOK);
  EXPECT_FALSE(session.PumpUntil([&] { return session.BoxAnswered(); }, 3000)) << "one box only";
  EXPECT_FALSE(info.IsShown());
  EXPECT_EQ(session.ViewWindow(info), nullptr);
}

}  // namespace
