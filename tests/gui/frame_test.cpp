// The main window, its menu and toolbar, About, closing, dropping, help and
// languages, with the real application in this process.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/loc_table.h"
#include "framework/application.h"
#include "framework/win32/main_window_win32.h"
#include "framework/win32/view_window_win32.h"
#include "gui_harness_win32.h"
#include "support/gui_screenshot_win32.h"

namespace {

// Looks up a text key in the current language and reinterprets the returned pointer as wide
// characters, so table texts compare directly with window and menu texts.
std::wstring Loc(const char* key) { return reinterpret_cast<const wchar_t*>(FND_LocText(key)); }

// Converts a length given for 96 DPI to the window's DPI with MulDiv rounding; for example, at 144
// DPI, 800 becomes 800 * 144 / 96 = 1200.
int Scaled(HWND window, int value) { return MulDiv(value, int(WGT_Core::WindowDpi(window)), 96); }

// What Tools lists and what follows the toolbar's fixed buttons: the views
// and application commands of the tool in position order. Later views add
// their rows here.
struct ToolRow {
  // One command id serves both the Tools menu item and its toolbar button.
  UINT id;
  const char* key;
  // A negative icon means the row gets no toolbar button; only three of the seven rows carry one.
  int32_t icon;
  // Adds a menu separator before this row in Tools; the toolbar expectations ignore it.
  bool separatorBefore;
  // The expected enabled state in both menu and toolbar while nothing is connected.
  bool enabledDisconnected = true;
};
const std::vector<ToolRow>& ToolsTable() {
  // Built once on first use, so the menu and toolbar tests derive their expectations from the same
  // list.
  static const std::vector<ToolRow> rows = {
      {4130 + 2, "LOC_ADDRESSMAPPING", 124, false},
      {4130 + 7, "LOC_INFO", -1, false, false},
      {4130 + 8, "LOC_OPERATION_MODE", -1, false, false},
      {32802 + 1, "LOC_IMPORT_CONFIG", -1, true},
      {32802 + 2, "LOC_RESTORE_MENU", -1, false, false},
      {61472, "PLT_LOC_MENU_PROJECTSUMMARY", 918, true},
      {4130 + 9, "LOC_OPTIONS", 146, true},
  };
  return rows;
}

class Frame : public ::testing::Test {
 protected:
  // A failed start stops the test here, so no test body runs without a live main window.
  void SetUp() override { ASSERT_TRUE(session.Start()); }
  void TearDown() override { session.End(); }
  // An edit as a view makes it.
  void Edit(const char16_t* name) {
    session.App().Project().myProjectName.Assign(name);
    session.App().RecordSnapshot(kPLT_ProjectChangedAll);
  }
  // Item states are refreshed when a menu opens, so tests send this before reading Undo or Redo.
  void OpenMenus() { SendMessageW(session.MainWindow(), WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP), 0); }
  WGT_Toolbar* Toolbar() { return session.App().myConfigView.myContent->Toolbar(); }

  // Declared before the session, which is built from it, so the folder exists first and outlives
  // the session.
  TempFolder folder;
  GuiSession session{folder};
};

TEST_F(Frame, MainWindowClassTitleSizeAndPlace) {
  HWND main = session.MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(session.ClassOf(main), L"PelmStandaloneBaseWindow");
  EXPECT_EQ(session.Text(main), Loc("PLT_LOC_UNTITLED") + L" - Ombrix Configuration Manager - Brovex");
  RECT r;
  GetWindowRect(main, &r);
  RECT work = WorkAreaOf(main);
  // 800 x 600 at 96 DPI, cut to the work area where the screen is smaller.
  EXPECT_EQ(r.right - r.left, std::min<LONG>(Scaled(main, 800), work.right - work.left));
  EXPECT_EQ(r.bottom - r.top, std::min<LONG>(Scaled(main, 600), work.bottom - work.top));
  // The difference may be one pixel, because an odd leftover cannot be split evenly on both sides.
  EXPECT_LE(std::abs((r.left - work.left) - (work.right - r.right)), 1) << "centred across";
  EXPECT_LE(std::abs((r.top - work.top) - (work.bottom - r.bottom)), 1) << "centred down";
  EXPECT_TRUE(IsWindowVisible(main));

  // A position stored for a monitor that is gone comes back into the work area.
  session.App().myConfigView.myViewX = 5000;
  session.App().myConfigView.myViewY = -4000;
  session.App().myConfigView.myViewWidth = 700;
  session.App().myConfigView.myViewHeight = 500;
  // The stored geometry only takes effect at the next start, so the session is restarted. The
  // window should then be pulled back with its right edge and top on the work area, keeping the
  // stored width of 700.
  session.End();
  ASSERT_TRUE(session.Start());
  main = session.MainWindow();
  GetWindowRect(main, &r);
  work = WorkAreaOf(main);
  EXPECT_EQ(r.right, work.right);
  EXPECT_EQ(r.top, work.top);
  EXPECT_EQ(r.right - r.left, 700);
}

TEST_F(Frame, MenuAsTheTableWithToolsAndRecentFiles) {
  struct Row {
    int level;
    UINT id;
    const char* key;  // null: separator, "" : the recent-files header
    bool enabled;
  };
  // The fixed menus come first, then Tools is appended from ToolsTable, then Help.
  std::vector<Row> expected = {
      {0, 0, "PLT_LOC_MENU_FILE", true},         {1, 4096, "PLT_LOC_MENU_NEW", true},
      {1, 4097, "PLT_LOC_MENU_OPEN", true},      {1, 4116, "PLT_LOC_MENU_SAVE", true},
      {1, 4117, "PLT_LOC_MENU_SAVEAS", true},    {1, 0, nullptr, true},
      {1, 0, "PLT_LOC_MENU_RECENTFILES", false}, {1, 0, nullptr, true},
      {1, 4118, "PLT_LOC_MENU_EXIT", true},      {0, 0, "PLT_LOC_MENU_EDIT", true},
      {1, 4119, "PLT_LOC_MENU_UNDO", false},     {1, 4120, "PLT_LOC_MENU_REDO", false},
      {0, 0, "PLT_LOC_MENU_ONLINE", true},       {1, 4125, "PLT_LOC_MENU_SELECTCON", true},
      {1, 0, nullptr, true},                     {1, 4121, "PLT_LOC_MENU_CONNECT", true},
      {1, 0, nullptr, true},                     {1, 4123, "PLT_LOC_MENU_UPLOAD", false},
      {1, 4124, "PLT_LOC_MENU_DOWNLOAD", false}, {0, 0, "PLT_LOC_MENU_TOOLS", true},
  };
  for (const ToolRow& t : ToolsTable()) {
    // For example, the fourth tool row has separatorBefore set, so a separator row and then its
    // item are expected.
    if (t.separatorBefore) expected.push_back({1, 0, nullptr, true});
    expected.push_back({1, t.id, t.key, t.enabledDisconnected});
  }
  expected.insert(expected.end(), {{0, 0, "PLT_LOC_MENU_HELP", true},
                                   {1, 4127, "PLT_LOC_MENU_HELP", true},
                                   {1, 0, nullptr, true},
                                   {1, 4129, "PLT_LOC_MENU_ABOUT", true}});
  std::vector<MenuEntry> menu = session.Menu();
  // The sizes must match first, so the indexed loop below never reads past the menu.
  ASSERT_EQ(menu.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Row& e = expected[i];
    EXPECT_EQ(menu[i].level, e.level) << i;
    EXPECT_EQ(menu[i].id, e.id) << i;
    EXPECT_EQ(menu[i].separator, e.key == nullptr) << i;
    if (e.key != nullptr) {
      EXPECT_EQ(menu[i].text, Loc(e.key)) << i;
    }
    if (e.key != nullptr) {
      EXPECT_EQ(menu[i].enabled, e.enabled) << i << " " << e.key;
    }
  }

  // Undo follows the project each time a menu opens.
  Edit(u"Plant 7");
  OpenMenus();
  EXPECT_TRUE(session.MenuItem(4119)->enabled);
  ASSERT_TRUE(session.App().Undo());
  OpenMenus();
  EXPECT_FALSE(session.MenuItem(4119)->enabled);
  EXPECT_TRUE(session.MenuItem(4120)->enabled);

  // Four saved projects: the sub-menu lists them most recent first.
  std::vector<std::wstring> paths;
  for (const char* name : {"a.gwp", "b.gwp", "c.gwp", "d.gwp"}) {
    std::u16string path = folder.WidePath(name);
    ASSERT_TRUE(session.App().SaveFile(path.c_str()));
    // Each save is inserted at the front, so paths ends as d, c, b, a, which is most recent first.
    paths.insert(paths.begin(), std::wstring(path.begin(), path.end()));
  }
  session.End();
  ASSERT_TRUE(session.Start());
  std::vector<std::wstring> listed;
  for (const MenuEntry& e : session.Menu()) {
    // Level 2 entries are the recent files in the sub-menu. Their ids run up from 4099, so the
    // fourth is 4102.
    if (e.level != 2) continue;
    EXPECT_EQ(e.id, 4099 + listed.size());
    listed.push_back(e.text);
  }
  EXPECT_EQ(listed, paths);
  EXPECT_EQ(session.Text(session.MainWindow()), L"d.gwp - Ombrix Configuration Manager - Brovex")
      << "the most recent project opens at start";
}

TEST_F(Frame, ToolbarButtonsSeparatorsAndTooltips) {
  struct Button {
    UINT id;  // 0: separator
    const char* tip;
    bool enabled;
  };
  std::vector<Button> expected = {
      {4096, "PLT_LOC_TOOLBAR_NEW", true},       {4097, "PLT_LOC_TOOLBAR_OPEN", true},
      {4116, "PLT_LOC_TOOLBAR_SAVE", true},      {4117, "PLT_LOC_TOOLBAR_SAVEAS", true},
      {0, nullptr, true},                        {4121, "PLT_LOC_TOOLBAR_CONNECT", true},
      {4122, "PLT_LOC_TOOLBAR_DISCONNECT", false}, {0, nullptr, true},
      {4123, "PLT_LOC_TOOLBAR_UPLOAD", false},   {4124, "PLT_LOC_TOOLBAR_DOWNLOAD", false},
      {0, nullptr, true},
  };
  // Only rows with an icon follow the fixed buttons and the trailing separator.
  for (const ToolRow& t : ToolsTable())
    if (t.icon >= 0) expected.push_back({t.id, t.key, t.enabledDisconnected});
  WGT_Toolbar* toolbar = Toolbar();
  ASSERT_NE(toolbar, nullptr);
  ASSERT_EQ(toolbar->ButtonCount(), int(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    uint32_t id = 0;
    bool separator = false;
    // Stops the loop at once if the toolbar reports no button at this index.
    ASSERT_TRUE(toolbar->ButtonAt(int(i), &id, &separator));
    EXPECT_EQ(separator, expected[i].id == 0) << i;
    // Separators have no id, tooltip or enabled state to check.
    if (separator) continue;
    EXPECT_EQ(id, expected[i].id) << i;
    EXPECT_EQ(toolbar->Tooltip(id), Loc(expected[i].tip)) << i;
    EXPECT_EQ(toolbar->IsButtonEnabled(id), expected[i].enabled) << i;
  }

  // A click on New runs the command in the idle pass: a modified project asks.
  Edit(u"Clicked plant");
  // The answer is queued before the click, so the confirmation box gets Cancel without blocking
  // the test.
  session.AnswerNextBox(IDCANCEL);
  // The lParam names the toolbar's window, as a real button click would. The command runs later in
  // the idle pass, hence the pumping that follows.
  SendMessageW(session.MainWindow(), WM_COMMAND, MAKEWPARAM(4096, BN_CLICKED), LPARAM(toolbar->Window()));
  ASSERT_TRUE(session.PumpUntil([&] { return session.BoxAnswered(); }));
  EXPECT_EQ(session.BoxText(), Loc("PLT_LOC_CONFIG_NEEDS_SAVE"));
  EXPECT_TRUE(session.App().IsModified()) << "cancelled";
}

TEST_F(Frame, AboutIsModalFixedAndRemembersWhereItStood) {
  session.Command(4129);
  PLT_AboutView& about = session.App().myAboutView;
  ASSERT_TRUE(session.PumpUntil([&] { return about.IsShown(); }));
  HWND window = session.ViewWindow(about);
  EXPECT_EQ(session.Text(window), Loc("PLT_LOC_VIEW_ABOUT"));
  RECT r;
  GetWindowRect(window, &r);
  // The 425 x 270 size is given for 96 DPI and scaled to the window's DPI.
  EXPECT_EQ(r.right - r.left, Scaled(window, 425));
  EXPECT_EQ(r.bottom - r.top, Scaled(window, 270));
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME, 0) << "not resizable";
  EXPECT_EQ(GetWindow(window, GW_OWNER), session.MainWindow());
  EXPECT_FALSE(IsWindowEnabled(session.MainWindow())) << "blocked while About is open";
  ASSERT_NE(about.myButtons[1], nullptr) << "Close";
  // Of the view's button slots, only index 1 (Close) is created.
  for (int i : {0, 2, 3, 4}) EXPECT_EQ(about.myButtons[i], nullptr) << "only Close";
  EXPECT_EQ(static_cast<WGT_Button*>(about.myButtons[1])->Text(), Loc("PLT_LOC_VIEW_BUTTON_CLOSE"));
  // The DPI is part of the file name, so runs at different DPIs keep separate images.
  SaveWindowScreenshot(window, ("about-" + std::to_string(WGT_Core::WindowDpi(window))).c_str());

  // Moved before closing, so the saved position differs from the default placement.
  SetWindowPos(window, nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageW(about.myButtons[1]->Window(), BM_CLICK, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return !about.IsShown(); }));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(session.MainWindow()));
  // After closing, width and height hold 9999999 rather than the measured size; the reopened
  // window then takes its default size, checked at the end.
  EXPECT_EQ(about.myViewWidth, 9999999);
  EXPECT_EQ(about.myViewHeight, 9999999);

  // The block goes to settings.dat and comes back at the next start.
  session.End();
  ASSERT_TRUE(session.Start());
  PLT_AboutView& again = session.App().myAboutView;
  EXPECT_EQ(again.myViewX, 60);
  EXPECT_EQ(again.myViewY, 40);
  EXPECT_EQ(again.myViewWidth, 9999999);
  session.Command(4129);
  ASSERT_TRUE(session.PumpUntil([&] { return again.IsShown(); }));
  GetWindowRect(session.ViewWindow(again), &r);
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right - r.left, Scaled(session.MainWindow(), 425)) << "default size again";
}

TEST_F(Frame, ClosingAModifiedProjectAsksCancelKeepsNoEnds) {
  Edit(u"Unsaved plant");
  session.AnswerNextBox(IDCANCEL);
  PostMessageW(session.MainWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return session.BoxAnswered(); }));
  // Lets the close handling finish after the answer, so a late quit would show in QuitSeen.
  session.Settle();
  EXPECT_EQ(session.BoxText(), Loc("PLT_LOC_CONFIG_NEEDS_SAVE"));
  EXPECT_FALSE(session.QuitSeen());
  EXPECT_TRUE(IsWindowVisible(session.MainWindow()));

  // No discards the changes, and the application quits with code 0.
  session.AnswerNextBox(IDNO);
  PostMessageW(session.MainWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return session.QuitSeen(); }));
  EXPECT_EQ(session.QuitCode(), 0);
}

TEST_F(Frame, LettersWithoutCtrlNeverRunCommands) {
  Edit(u"Typed plant");
  HWND main = session.MainWindow();
  // Plain key presses with no Ctrl held; Settle(5) gives any wrongly triggered command time to
  // run.
  for (WPARAM key : {'N', 'O', 'S', 'Z', 'Y'}) SendMessageW(main, WM_KEYDOWN, key, 0);
  session.Settle(5);
  EXPECT_TRUE(session.App().IsModified()) << "no Undo, no New";
  EXPECT_EQ(std::u16string(session.App().Project().myProjectName.myText), u"Typed plant");

  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // Marks Ctrl as down in this thread's keyboard state while the frame handles the key. It is
  // cleared afterwards so later input is unaffected.
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(main, WM_KEYDOWN, 'Z', 0);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  // Undoing the single edit leaves the project unmodified.
  ASSERT_TRUE(session.PumpUntil([&] { return !session.App().IsModified(); })) << "Ctrl+Z undoes";
}

TEST_F(Frame, DroppingAProjectOpensIt) {
  std::u16string path = folder.WidePath("dropped.gwp");
  Edit(u"Dropped plant");
  ASSERT_TRUE(session.App().SaveFile(path.c_str()));
  // A fresh project, so loading the dropped file is visible in both the path and the name.
  ASSERT_TRUE(session.App().NewProject());

  // The first dropped file is not a project, so the frame is expected to open the second. Each
  // name ends with a NUL, and an extra NUL ends the list.
  std::wstring list = L"C:\\notes.txt";
  list.push_back(0);
  list += std::wstring(path.begin(), path.end());
  list.push_back(0);
  list.push_back(0);
  // The DROPFILES header is followed directly by the wide file list.
  size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  // GHND gives zero-filled movable memory, so header fields not set below are zero.
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // pFiles is the offset of the list from the start of the header; fWide marks the names as
  // UTF-16.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  // SendMessage handles the drop synchronously, so the results can be checked right away.
  SendMessageW(session.MainWindow(), WM_DROPFILES, WPARAM(memory), 0);
  EXPECT_EQ(std::u16string(session.App().DocumentPath()), path);
  EXPECT_EQ(std::u16string(session.App().Project().myProjectName.myText), u"Dropped plant");
}

TEST_F(Frame, HelpAndAboutsLinkOpenTheSupportPage) {
  // Clears earlier records, so the first entry after this belongs to Help.
  ClearBrowserOpened();
  // Copies kPLT_SupportAddress into a narrow string, code unit by code unit, for comparison with
  // recorded browser openings.
  std::string address(kPLT_SupportAddress, kPLT_SupportAddress + std::char_traits<char16_t>::length(kPLT_SupportAddress));
  session.Command(4127);
  // The wait is longer than the default because the browser record may come late; the message
  // notes that Help falls back to the page when there is no help file.
  ASSERT_TRUE(session.PumpUntil([] { return !BrowserOpened().empty(); }, 15000)) << "Help without a help file";
  EXPECT_EQ(BrowserOpened().back(), address);

  session.Command(4129);
  PLT_AboutView& about = session.App().myAboutView;
  ASSERT_TRUE(session.PumpUntil([&] { return about.IsShown(); }));
  HWND link = nullptr;
  // Returning FALSE stops the enumeration at the first child whose component is a WGT_LinkLabel;
  // its handle goes out through param.
  EnumChildWindows(
      session.ViewWindow(about),
      [](HWND child, LPARAM param) -> BOOL {
        wchar_t text[256] = {};
        auto* component = WGT_Component::FromWindow(child);
        if (dynamic_cast<WGT_LinkLabel*>(component) != nullptr) {
          *reinterpret_cast<HWND*>(param) = child;
          return FALSE;
        }
        (void)text;
        return TRUE;
      },
      LPARAM(&link));
  ASSERT_NE(link, nullptr);
  // A press and release at (5, 5) inside the link, as a mouse click would send.
  SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // The Help opening is still recorded, so the link makes at least two entries.
  ASSERT_TRUE(session.PumpUntil([] { return BrowserOpened().size() >= 2; }, 15000));
  EXPECT_EQ(BrowserOpened().back(), address);
}

TEST_F(Frame, GermanFromTheSettingsAndAfterSwitching) {
  session.App().SelectLanguage(1031);
  session.Settle();
  EXPECT_EQ(session.Menu()[0].text, L"Datei");
  EXPECT_EQ(Toolbar()->Tooltip(4096), Loc("PLT_LOC_TOOLBAR_NEW"));
  // The lookup itself now answers in German, not only the menu.
  EXPECT_EQ(Loc("PLT_LOC_TOOLBAR_NEW"), L"Neues Projekt");
  EXPECT_EQ(session.Text(session.MainWindow()), Loc("PLT_LOC_UNTITLED") + L" - Ombrix Configuration Manager - Brovex");
  // Written to the settings before ending, so the next start reads German from them.
  session.App().AppSettings().myLanguageId = 1031;
  session.End();

  ASSERT_TRUE(session.Start());
  EXPECT_EQ(session.App().AppSettings().myLanguageId, 1031u);
  EXPECT_EQ(session.Menu()[0].text, L"Datei");
  HWND main = session.MainWindow();
  std::string dpi = std::to_string(WGT_Core::WindowDpi(main));
  // The frame is repainted too, so the screenshot shows the German title bar.
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
  session.Settle();
  SaveWindowScreenshot(main, ("main-window-de-" + dpi).c_str());
  session.Command(4129);
  ASSERT_TRUE(session.PumpUntil([&] { return session.App().myAboutView.IsShown(); }));
  HWND about = session.ViewWindow(session.App().myAboutView);
  EXPECT_EQ(session.Text(about), L"Über");
  session.Settle();
  SaveWindowScreenshot(about, ("about-de-" + dpi).c_str());
}

TEST_F(Frame, ScreenshotOfTheMainWindow) {
  HWND main = session.MainWindow();
  session.Settle();
  // Settling before and after the forced repaint lets pending layout and painting finish before
  // the capture.
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  session.Settle();
  EXPECT_TRUE(SaveWindowScreenshot(main, ("main-window-" + std::to_string(WGT_Core::WindowDpi(main))).c_str()));
}

}  // namespace
