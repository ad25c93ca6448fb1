/*
 * Manages the single main window through file-level globals: the window, the application, the
 * attached menu and a cache of menu bitmaps keyed by resource id. PLT_CreateMainWindow registers
 * the view class, creates and places the window, installs the message hook and Ctrl key handlers,
 * and builds the menu and toolbar. The menu and toolbar are built from rows the application
 * produces for the current connected state. The hook handles toolbar clicks and undo/redo
 * enabling, but it only hands commands to the application and does not run them.
 * PLT_DestroyMainWindow tears all of this down.
 */
#include "main_window_win32.h"

#include <shellapi.h>

#include <map>
#include <vector>

#include "foundation/error.h"
#include "framework/application.h"
#include "framework/menu_table.h"
#include "program_entry_win32.h"
#include "view_window_win32.h"
#include "widgets/wgt_core.h"
#include "win32_text.h"

namespace {

HWND gMainWindow = nullptr;
PLT_ApplicationDataManager* gApplication = nullptr;
WGT_Menu* gMenu = nullptr;
std::map<int32_t, HBITMAP> gMenuBitmaps;

// Only a CNX_Application has a connected state; any other application counts as disconnected.
bool Connected() {
  auto* cnx = dynamic_cast<CNX_Application*>(gApplication);
  return cnx != nullptr && cnx->IsConnected();
}

// A 16 x 16 menu image: the magenta key becomes the menu's colour.
HBITMAP MenuBitmap(int32_t id) {
  // A negative id means no image.
  if (id < 0) return nullptr;
  auto found = gMenuBitmaps.find(id);
  // Each id is loaded and recoloured once. A failed load is cached as null and is not retried.
  if (found != gMenuBitmaps.end()) return found->second;
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(PLT_ProgramInstance(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap != nullptr) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    COLORREF menu = GetSysColor(COLOR_MENU);
    // Every pure magenta pixel (255, 0, 255) is replaced, one pixel at a time, by the menu colour
    // as read at load time.
    for (int y = 0; y < info.bmHeight; ++y)
      for (int x = 0; x < info.bmWidth; ++x)
        if (GetPixel(dc, x, y) == RGB(255, 0, 255)) SetPixel(dc, x, y, menu);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  gMenuBitmaps[id] = bitmap;
  return bitmap;
}

WGT_Toolbar* Toolbar() {
  PLT_ViewBase* main = gApplication != nullptr ? gApplication->MainView() : nullptr;
  return main != nullptr && main->myContent != nullptr ? main->myContent->Toolbar() : nullptr;
}

bool BuildMenu() {
  std::vector<WGT_Menu::Row> rows;
  for (const PLT_MenuRow& r : PLT_BuildMenuRows(*gApplication, Connected())) {
    WGT_Menu::Row row;
    row.text = W(r.myText.c_str());
    row.id = r.myId;
    row.level = r.myLevel;
    row.image = MenuBitmap(r.myBitmap);
    row.disabled = r.myDisabled;
    rows.push_back(row);
  }
  // The new menu is built before the old one is removed, so a failed build leaves the current menu
  // in place.
  auto* menu = new WGT_Menu;
  if (!menu->Build(rows)) {
    delete menu;
    return false;
  }
  if (gMenu != nullptr) {
    gMenu->Detach();
    delete gMenu;
    gMenu = nullptr;
  }
  if (!menu->Attach(gMainWindow)) {
    delete menu;
    return false;
  }
  gMenu = menu;
  DrawMenuBar(gMainWindow);
  return true;
}

bool BuildToolbar() {
  WGT_Toolbar* toolbar = Toolbar();
  // Without main view content there is no toolbar to fill, and that is not an error.
  if (toolbar == nullptr) return true;
  // The toolbar is refilled from scratch. The first button or separator that fails stops the fill
  // and reports failure.
  toolbar->Clear();
  for (const PLT_ToolbarRow& r : PLT_BuildToolbarRows(*gApplication, Connected())) {
    bool ok = r.IsSeparator() ? toolbar->AddSeparator()
                              : toolbar->AddButton(r.myId, PLT_ProgramInstance(), r.myBitmap, W(r.myTip.c_str()),
                                                   r.myEnabled);
    if (!ok) return false;
  }
  return true;
}

void RefreshUndoRedo() {
  if (gMenu == nullptr) return;
  gMenu->EnableItem(kPLT_CmdUndo, gApplication->CanUndo());
  gMenu->EnableItem(kPLT_CmdRedo, gApplication->CanRedo());
}

bool MainWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_MENUSELECT:
    case WM_INITMENUPOPUP:
      // Undo and redo enabling is refreshed just before a popup opens or an item is highlighted.
      // Returning false lets normal handling go on.
      RefreshUndoRedo();
      return false;
    case WM_COMMAND:
      // A toolbar button: the idle pass runs its command.
      if (lParam != 0) {
        WGT_Toolbar* toolbar = Toolbar();
        // Only commands from the toolbar's own window are taken here. Menu commands (lParam 0)
        // fall through to the view procedure, which queues them.
        if (toolbar != nullptr && reinterpret_cast<HWND>(lParam) == toolbar->Window()) {
          toolbar->HandleCommand(wParam, lParam);
          int32_t pressed = toolbar->TakePressed();
          // While a job is running the press is dropped; otherwise its id is stored for the idle
          // pass. Returning true with result 0 skips default processing.
          if (pressed >= 0 && !PLT_WaitingForJob()) gApplication->SetPressedToolbarCommand(pressed);
          *result = 0;
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

bool RunCommandKey(PLT_ViewBase& view, const PLT_KeyHandler& handler) {
  PLT_ApplicationDataManager* app = view.Application();
  if (app == nullptr) return false;
  // myUser[0] holds the command id set by InstallKeyHandlers. A failed command is reported with
  // error 0, and the key then counts as unhandled.
  if (!app->ExecuteCommand(uint32_t(handler.myUser[0]))) {
    app->ReportError(0);
    return false;
  }
  return true;
}

bool InstallKeyHandlers(PLT_ViewBase& view) {
  struct Key {
    uint32_t key;
    uint32_t command;
  } keys[] = {{'N', kPLT_CmdNew}, {'O', kPLT_CmdOpen}, {'S', kPLT_CmdSave}, {'Z', kPLT_CmdUndo}, {'Y', kPLT_CmdRedo}};
  for (const Key& k : keys) {
    PLT_KeyHandler handler;
    handler.myKey = k.key;
    // Typing these letters into a field must not run the command.
    handler.myModifiers = kPLT_KeyControl;
    handler.myCallback = RunCommandKey;
    handler.myUser[0] = k.command;
    // If the view refuses any handler, the install stops and window creation fails.
    if (!view.AddKeyHandler(handler)) return false;
  }
  return true;
}

// Returns the work area of the monitor nearest the rectangle, turned from edges into x, y, width
// and height. For example, left 0 and right 1920 give width 1920.
PLT_Rect WorkAreaNear(const RECT& r) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info);
  return {info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
          info.rcWork.bottom - info.rcWork.top};
}

UINT ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // Falls back to 96 when the screen reports no positive value.
  return dpi > 0 ? UINT(dpi) : 96;
}

}  // namespace

HWND PLT_CreateMainWindow(HINSTANCE instance, PLT_ApplicationDataManager* application) {
  gApplication = application;
  if (!PLT_RegisterViewWindowClass(instance)) return nullptr;
  PLT_ViewBase* view = application->MainView();
  if (view == nullptr) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
    return nullptr;
  }

  // A 1 x 1 probe at the saved position, or at 0,0 when none is saved, picks the monitor whose
  // work area the placement uses.
  RECT probe = {view->myViewX == kPLT_PlacementNotSet ? 0 : view->myViewX,
                view->myViewY == kPLT_PlacementNotSet ? 0 : view->myViewY, 0, 0};
  probe.right = probe.left + 1;
  probe.bottom = probe.top + 1;
  PLT_Rect rect = PLT_MainWindowOpenRect(*view, WorkAreaNear(probe), int(ScreenDpi()));
  // A fixed-size view gets only a caption and a system menu, with no sizing border or maximise
  // box.
  DWORD style = view->IsResizable() ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU);
  gMainWindow = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_NOPARENTNOTIFY, kPLT_ViewWindowClass, kPLT_ProductTitleWide,
                                style, rect.x, rect.y, rect.width, rect.height, nullptr, nullptr, instance, nullptr);
  if (gMainWindow == nullptr) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
    return nullptr;
  }
  // Installing the hook this early is harmless: ViewWindowProc calls it only for the main view,
  // and only once GWLP_USERDATA links the window to the view.
  PLT_SetMainWindowHook(MainWindowMessage);
  bool ok = application->RegisterSummaryCommand() && InstallKeyHandlers(*view);
  if (ok) {
    // From here on ViewWindowProc resolves this window to the main view; messages before this
    // point go straight to DefWindowProc.
    SetWindowLongPtrW(gMainWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    ok = application->AdoptMainWindow(gMainWindow) && BuildMenu() && BuildToolbar();
    if (ok) PLT_LayoutViewContent(*view);
  }
  if (!ok) {
    FND_ErrorSilenceScope silence;
    PLT_DestroyMainWindow();
    // The init failure is recorded after the teardown, so it is the error callers read.
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
    return nullptr;
  }
  DragAcceptFiles(gMainWindow, TRUE);
  bool opened = application->OpenStartupDocument();
  // The error code is captured right after the open, before showing the window can record anything
  // else. It is reported only once the window is visible.
  uint32_t openError = FND_LastErrorCode();
  ShowWindow(gMainWindow, SW_SHOWNORMAL);
  UpdateWindow(gMainWindow);
  if (!opened) application->ReportError(openError);
  return gMainWindow;
}

HWND PLT_MainWindow() { return gMainWindow; }

void PLT_RebuildMainBars() {
  if (gMainWindow == nullptr || gApplication == nullptr) return;
  // The rebuild results are not checked. Layout then runs so the content sits below the toolbar's
  // new height.
  BuildMenu();
  BuildToolbar();
  PLT_ViewBase* main = gApplication->MainView();
  if (main != nullptr) PLT_LayoutViewContent(*main);
}

void PLT_RefreshMainBars() {
  if (gMainWindow == nullptr || gApplication == nullptr) return;
  // The Connect/Disconnect item changes its text and id with the state.
  BuildMenu();
  if (WGT_Toolbar* toolbar = Toolbar()) {
    // The toolbar is not rebuilt; only the enabling of its buttons is updated from fresh rows,
    // matched by id.
    for (const PLT_ToolbarRow& r : PLT_BuildToolbarRows(*gApplication, Connected()))
      if (!r.IsSeparator()) toolbar->EnableButton(r.myId, r.myEnabled);
  }
}

void PLT_DestroyMainWindow() {
  if (gMenu != nullptr) {
    gMenu->Detach();
    delete gMenu;
    gMenu = nullptr;
  }
  if (gMainWindow != nullptr) {
    PLT_ViewBase* main = gApplication != nullptr ? gApplication->MainView() : nullptr;
    // The content dialog, with the toolbar and widgets, is deleted while its window still exists,
    // before DestroyWindow.
    if (main != nullptr && main->myContent != nullptr) PLT_DestroyViewContent(*main);
    if (main != nullptr) main->myWindow = nullptr;
    // With GWLP_USERDATA cleared, messages sent during DestroyWindow go to DefWindowProc without
    // the hook, and WM_DESTROY posts no quit message.
    SetWindowLongPtrW(gMainWindow, GWLP_USERDATA, 0);
    DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
  }
  PLT_SetMainWindowHook(nullptr);
  // Cached menu bitmaps are freed only here, after the menu that used them is gone.
  for (auto& entry : gMenuBitmaps)
    if (entry.second != nullptr) DeleteObject(entry.second);
  gMenuBitmaps.clear();
}
