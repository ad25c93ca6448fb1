// The options view, and (connected to gatewaysim, see online_test.cpp) the
// information and operation-mode views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "foundation/loc_table.h"
#include "gui_harness_win32.h"
#include "support/gui_screenshot_win32.h"

namespace {

void Shot(GuiSession& session, HWND window, const std::string& name) {
  session.Settle();
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  session.Settle();
  SaveWindowScreenshot(window, (name + "-" + std::to_string(WGT_Core::WindowDpi(window))).c_str());
}

WGT_ComboBox* FirstChoice(WGT_ParameterList* rows) {
  return rows != nullptr && rows->RowCount() > 0 ? dynamic_cast<WGT_ComboBox*>(rows->RowAt(0).editor) : nullptr;
}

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
  EXPECT_STREQ(choice->ItemText(0), L"Deutsch");
  EXPECT_STREQ(choice->ItemText(1), L"English");
  EXPECT_STREQ(choice->ItemText(choice->Selection()), L"English");
  EXPECT_FALSE(IsWindowEnabled(session.MainWindow())) << "modal";
  Shot(session, session.ViewWindow(options), "options-en");

  // Cancel: nothing changes.
  choice->SelectByUser(0);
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
  EXPECT_EQ(session.App().myConfigView.Tree()->NodeText(session.App().myConfigView.Tree()->FirstRoot()), L"Projekt");
  session.Command(4130 + options.Id());
  ASSERT_TRUE(session.PumpUntil([&] { return options.IsShown(); }));
  EXPECT_EQ(session.Text(session.ViewWindow(options)), L"Optionen");
  Shot(session, session.ViewWindow(options), "options-de");
  session.End();
  ASSERT_TRUE(session.Start());
  EXPECT_EQ(session.App().AppSettings().myLanguageId, 1031u) << "stored in settings.dat";
}

}  // namespace
