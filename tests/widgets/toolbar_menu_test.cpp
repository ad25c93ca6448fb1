// Toolbar and menu.
#include <windows.h>

#include <commctrl.h>

#include "foundation/error.h"
#include "widgets_test_support.h"

TEST_F(WidgetsTest, ToolbarButtonsSeparatorsStatesTooltipsAndPresses) {
  WGT_Toolbar toolbar;
  ASSERT_TRUE(toolbar.Attach(dialog.get(), WGT_Rect{0, 0, 600, 26}, 0, nullptr));
  HBITMAP newImage = MakeTestImage(RGB(250, 250, 250));
  HBITMAP openImage = MakeTestImage(RGB(230, 180, 40), 1);
  // The test deletes both bitmaps right after adding them, and the buttons are still checked
  // later.
  ASSERT_TRUE(toolbar.AddButtonImage(4097, newImage, L"New", true));
  ASSERT_TRUE(toolbar.AddButtonImage(4098, openImage, L"Open", true));
  DeleteObject(newImage);
  DeleteObject(openImage);
  ASSERT_TRUE(toolbar.AddSeparator());
  ASSERT_TRUE(toolbar.AddButton(4121, GetModuleHandleW(nullptr), 903, L"Connect", false));
  FND_ClearLastError();
  // A missing resource fails with the not-found code and adds no button, so the count below is 4:
  // two image buttons, a separator and Connect.
  EXPECT_FALSE(toolbar.AddButton(4122, GetModuleHandleW(nullptr), 4242, L"Missing", true));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);

  ASSERT_EQ(toolbar.ButtonCount(), 4);
  const struct {
    uint32_t id;
    bool separator;
  } expected[] = {{4097, false}, {4098, false}, {0, true}, {4121, false}};
  for (int i = 0; i < 4; ++i) {
    // id starts at 1 and is compared only for real buttons; the value reported for a separator is
    // not checked.
    uint32_t id = 1;
    bool separator = false;
    ASSERT_TRUE(toolbar.ButtonAt(i, &id, &separator));
    EXPECT_EQ(separator, expected[i].separator) << i;
    if (!separator) {
      EXPECT_EQ(id, expected[i].id) << i;
    }
  }
  // Connect was added disabled; EnableButton switches the state both ways.
  EXPECT_FALSE(toolbar.IsButtonEnabled(4121));
  toolbar.EnableButton(4121, true);
  EXPECT_TRUE(toolbar.IsButtonEnabled(4121));
  toolbar.EnableButton(4097, false);
  EXPECT_FALSE(toolbar.IsButtonEnabled(4097));
  EXPECT_EQ(toolbar.Tooltip(4098), L"Open");
  EXPECT_GE(toolbar.Height(), 22);

  // The toolbar's tooltip asks for the text by command id.
  HWND tips = reinterpret_cast<HWND>(SendMessageW(toolbar.Window(), TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tips, nullptr);
  NMTTDISPINFOW info = {};
  info.hdr.hwndFrom = tips;
  info.hdr.idFrom = 4121;
  info.hdr.code = TTN_GETDISPINFOW;
  // The notification carries the command id in idFrom, and the handler fills lpszText with that
  // button's tooltip.
  SendMessageW(toolbar.Window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  ASSERT_NE(info.lpszText, nullptr);
  EXPECT_STREQ(info.lpszText, L"Connect");

  // A click on a button reaches the parent as WM_COMMAND and is taken once.
  EXPECT_EQ(toolbar.TakePressed(), -1);
  RECT item = {};
  // TB_GETITEMRECT takes a button index, so 1 is Open, 4098.
  SendMessageW(toolbar.Window(), TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  const LPARAM centre = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  SendMessageW(toolbar.Window(), WM_LBUTTONDOWN, MK_LBUTTON, centre);
  SendMessageW(toolbar.Window(), WM_LBUTTONUP, 0, centre);
  // The click reaches the dialog through the message queue, so messages are pumped for up to 2000
  // ms until the dialog counts one click.
  EXPECT_TRUE(PumpUntil([&] { return dialog->Count(kWGT_EventClicked) == 1; }, 2000));
  EXPECT_EQ(toolbar.TakePressed(), 4098);
  // A press is handed out once; the next call gives -1 again.
  EXPECT_EQ(toolbar.TakePressed(), -1);
  // A WM_COMMAND sent straight to the dialog, with the toolbar's window as lParam, is recorded the
  // same way.
  SendMessageW(dialog->Window(), WM_COMMAND, MAKEWPARAM(4121, BN_CLICKED), reinterpret_cast<LPARAM>(toolbar.Window()));
  EXPECT_EQ(toolbar.TakePressed(), 4121);

  toolbar.Clear();
  EXPECT_EQ(toolbar.ButtonCount(), 0);
}

TEST_F(WidgetsTest, ToolbarInAPlainWindowIsServedThroughItsHandlers) {
  WGT_Toolbar toolbar;
  ASSERT_TRUE(toolbar.AttachToWindow(host, WGT_Rect{0, 0, 300, 26}, nullptr));
  HBITMAP image = MakeTestImage(RGB(90, 160, 90));
  ASSERT_TRUE(toolbar.AddButtonImage(4129, image, L"About", true));
  DeleteObject(image);
  // HandleCommand accepts a command only when lParam is this toolbar's window and the id belongs
  // to one of its buttons; the accepted id then waits in TakePressed.
  EXPECT_FALSE(toolbar.HandleCommand(MAKEWPARAM(4129, 0), 0));  // not from this toolbar
  EXPECT_FALSE(toolbar.HandleCommand(MAKEWPARAM(9999, 0), reinterpret_cast<LPARAM>(toolbar.Window())));
  EXPECT_TRUE(toolbar.HandleCommand(MAKEWPARAM(4129, 0), reinterpret_cast<LPARAM>(toolbar.Window())));
  EXPECT_EQ(toolbar.TakePressed(), 4129);
}

TEST_F(WidgetsTest, MenuIsBuiltFromRowsAndAttachedOnce) {
  using Row = WGT_Menu::Row;
  HBITMAP image = MakeTestImage(RGB(60, 120, 220));
  // Rows give text, id, level, image and a greyed flag. Level 0 opens a top-level menu and 1 is an
  // item in it. Level 2 goes into the sub-menu headed by the level-1 row before it (Recent files),
  // and empty text makes a separator.
  const std::vector<Row> rows = {
      {L"&File", 0, 0, nullptr, false},
      {L"&New", 4097, 1, image, false},
      {L"&Open...", 4098, 1, nullptr, false},
      {L"", 0, 1, nullptr, false},
      {L"Recent files", 0, 1, nullptr, false},
      {L"1 a.gwp", 4099, 2, nullptr, false},
      {L"2 b.gwp", 4100, 2, nullptr, false},
      {L"", 0, 1, nullptr, false},
      {L"E&xit", 4103, 1, nullptr, false},
      {L"&Edit", 0, 0, nullptr, false},
      {L"&Undo", 4105, 1, nullptr, true},
      {L"&Redo", 4106, 1, nullptr, false},
  };
  WGT_Menu menu;
  ASSERT_TRUE(menu.Build(rows));
  DeleteObject(image);
  HMENU bar = menu.Handle();
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  HMENU file = GetSubMenu(bar, 0);
  // File holds New, Open, a separator, Recent files, a separator and Exit: 6 entries, with the
  // sub-menu at position 3.
  ASSERT_EQ(GetMenuItemCount(file), 6);
  EXPECT_EQ(GetMenuItemID(file, 0), 4097u);
  EXPECT_NE(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  HMENU recent = GetSubMenu(file, 3);
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(GetMenuItemCount(recent), 2);
  EXPECT_EQ(GetMenuItemID(recent, 1), 4100u);
  wchar_t text[64] = {};
  GetMenuStringW(file, 3, text, 64, MF_BYPOSITION);
  EXPECT_STREQ(text, L"Recent files");
  // A lookup by command searches the sub-menus too, so the bar handle finds Undo, greyed by its
  // row flag.
  EXPECT_NE(GetMenuState(bar, 4105, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(bar, 4106, MF_BYCOMMAND) & MF_GRAYED, 0u);

  // The item image: magenta turned into the menu colour.
  MENUITEMINFOW item = {};
  item.cbSize = sizeof item;
  item.fMask = MIIM_BITMAP;
  ASSERT_TRUE(GetMenuItemInfoW(bar, 4097, FALSE, &item));
  ASSERT_NE(item.hbmpItem, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, item.hbmpItem);
  // Pixel 0,0 lies on the key colour and must read as COLOR_MENU; pixel 8,8 keeps the image's own
  // colour.
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_MENU));
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(60, 120, 220));
  SelectObject(dc, old);
  DeleteDC(dc);

  ASSERT_TRUE(menu.Attach(host));
  EXPECT_EQ(GetMenu(host), bar);
  FND_ClearLastError();
  // A second Attach fails with the internal error code.
  EXPECT_FALSE(menu.Attach(host));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);

  EXPECT_TRUE(menu.CheckItem(4106, true));
  EXPECT_NE(GetMenuState(bar, 4106, MF_BYCOMMAND) & MF_CHECKED, 0u);
  FND_ClearLastError();
  // CheckItem fails for an id that is not in the menu.
  EXPECT_FALSE(menu.CheckItem(4999, true));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);
  menu.EnableItem(4105, true);
  EXPECT_EQ(GetMenuState(bar, 4105, MF_BYCOMMAND) & MF_GRAYED, 0u);

  // Rebuilt while attached (a language change): the window shows the new menu.
  ASSERT_TRUE(menu.Build({{L"&Datei", 0, 0, nullptr, false}, {L"&Neu", 4097, 1, nullptr, false}}));
  EXPECT_EQ(GetMenu(host), menu.Handle());
  // Detach leaves the window with no menu.
  menu.Detach();
  EXPECT_EQ(GetMenu(host), nullptr);
}

TEST_F(WidgetsTest, MenuRowsGreyWhileTheToolkitIsDisabledAndBadAttachments) {
  // Menus built while the toolkit is globally disabled get greyed items; enabling is restored
  // before the rest of the test.
  WGT_Core::Instance().SetGlobalEnable(false);
  WGT_Menu menu;
  ASSERT_TRUE(menu.Build({{L"&File", 0, 0, nullptr, false}, {L"&New", 4097, 1, nullptr, false}}));
  EXPECT_NE(GetMenuState(menu.Handle(), 4097, MF_BYCOMMAND) & MF_GRAYED, 0u);
  WGT_Core::Instance().SetGlobalEnable(true);

  // A child window cannot carry a menu.
  FND_ClearLastError();
  EXPECT_FALSE(menu.Attach(dialog->Window()));
  // The failure carries the widget-specific code, not the internal one.
  EXPECT_EQ(FND_LastErrorCode(), kWGT_ErrAttachMenu);

  // A sub-item without a sub-menu header before it.
  WGT_Menu broken;
  FND_ClearLastError();
  EXPECT_FALSE(broken.Build({{L"&File", 0, 0, nullptr, false}, {L"Orphan", 4100, 2, nullptr, false}}));
  // A level-2 row straight after a level-0 row has no sub-menu to go into, so Build fails with the
  // internal code.
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);
}
