/*
 * Implements the Win32 UI host by passing each request to the Windows API or to the main-window
 * and view-window helpers, turning char16_t text into wide text with W and window handles into
 * HWND. Both file dialogs share one helper that converts the '|'-separated filter into the
 * NUL-separated form, runs the dialog and copies the chosen path out, recording an error on
 * failure or cancel. A view's window is made by CreateViewWindow and gets its content and view
 * pointer in AttachView; DetachView and DestroyWindow undo these. PumpWhileWaiting and
 * TakeKeyPress connect the framework to the message queue and to the widget layer's key presses.
 */
#include "win32_ui_host.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "foundation/error.h"
#include "framework/application.h"
#include "html_help_win32.h"
#include "main_window_win32.h"
#include "program_entry_win32.h"
#include "view_window_win32.h"
#include "widgets/wgt_core.h"
#include "win32_text.h"

namespace {

// "Text|*.gwp|All|*.*||" as the dialogs want it: pairs separated by NULs.
std::wstring DialogFilter(const char16_t* filter) {
  // A null filter counts as empty, so the result is then only the two terminating NULs.
  std::wstring out = W(filter != nullptr ? filter : u"");
  for (wchar_t& c : out)
    if (c == L'|') c = 0;
  // Both NULs are appended so the list ends in a double NUL even when the filter has no trailing
  // bars: "A|*.a" becomes "A\0*.a\0\0".
  out.push_back(0);
  out.push_back(0);
  return out;
}

bool FileDialog(bool save, const char16_t* folder, const char16_t* filter, const char16_t* extension,
                char16_t* path) {
  std::wstring filters = DialogFilter(filter);
  wchar_t buffer[512] = {};
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = PLT_MainWindow();
  ofn.lpstrFilter = filters.c_str();
  ofn.lpstrFile = buffer;
  // nMaxFile counts characters of buffer, so a chosen path has at most 511 characters plus its
  // terminator.
  ofn.nMaxFile = 512;
  ofn.lpstrInitialDir = W(folder);
  ofn.lpstrDefExt = W(extension);
  ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT
                   : OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!ok) {
    // A zero extended error means the user closed the dialog; only then is the abort code recorded
    // instead of a failure to open or write.
    bool cancelled = CommDlgExtendedError() == 0;
    FND_RecordError(cancelled ? PLT_LOC_ERR_USER_ABORT
                              : (save ? PLT_LOC_ERR_FAILED_TO_WRITE_FILE : PLT_LOC_ERR_FAILED_TO_OPEN_FILE));
    return false;
  }
  // The whole buffer is copied, so path must hold 512 units; the last one is forced to zero.
  for (int i = 0; i < 512; ++i) path[i] = char16_t(buffer[i]);
  path[511] = 0;
  return true;
}

}  // namespace

int PLT_Win32UiHost::ShowMessageBox(const char16_t* text, const char16_t* caption, uint32_t style,
                                    PLT_Window owner) {
  return MessageBoxW(static_cast<HWND>(owner), W(text), W(caption), style);
}

bool PLT_Win32UiHost::AskOpenPath(const char16_t* initialFolder, const char16_t* filter,
                                  const char16_t* defaultExtension, char16_t* path) {
  return FileDialog(false, initialFolder, filter, defaultExtension, path);
}

bool PLT_Win32UiHost::AskSavePath(const char16_t* initialFolder, const char16_t* filter,
                                  const char16_t* defaultExtension, char16_t* path) {
  return FileDialog(true, initialFolder, filter, defaultExtension, path);
}

bool PLT_Win32UiHost::HasMainWindow() { return PLT_MainWindow() != nullptr; }

void PLT_Win32UiHost::SetTitle(const char16_t* title) {
  if (HWND window = PLT_MainWindow()) SetWindowTextW(window, W(title));
}

void PLT_Win32UiHost::SetWaitCursor(bool on) {
  // The cursor shown before the wait cursor is kept so that turning it off can put it back; with
  // none kept the arrow is used.
  if (on)
    myPreviousCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  else
    SetCursor(myPreviousCursor != nullptr ? myPreviousCursor : LoadCursorW(nullptr, IDC_ARROW));
}

void PLT_Win32UiHost::RefreshCommandStates() { PLT_RefreshMainBars(); }
void PLT_Win32UiHost::RebuildCommandBars() { PLT_RebuildMainBars(); }

void PLT_Win32UiHost::CloseMainView() { PostQuitMessage(0); }

bool PLT_Win32UiHost::ShellOpen(const char16_t* target) {
  // ShellExecuteW reports success with a value above 32; 32 or less is an error code.
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(PLT_MainWindow(), L"open", W(target), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_RUN_FUNCTION, target);
    return false;
  }
  return true;
}

PLT_Window PLT_Win32UiHost::MainWindow() { return PLT_MainWindow(); }

void PLT_Win32UiHost::PumpWhileWaiting() {
  // Boxes and painting go on; commands, drops and closes are not acted on.
  bool was = PLT_WaitingForJob();
  // The previous flag is restored at the end, so a call nested inside another wait leaves the
  // outer one still waiting.
  PLT_SetWaitingForJob(true);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is posted again rather than swallowed, so the program's own message loop still sees
    // it and ends.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  PLT_SetWaitingForJob(was);
}

namespace {

// RECT keeps two corners, PLT_Rect an origin and a size: {10, 20, 110, 70} gives x 10, y 20, width
// 100, height 50.
PLT_Rect FromRect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

}  // namespace

bool PLT_Win32UiHost::MainWindowRect(PLT_Rect* rect) {
  RECT r;
  HWND window = PLT_MainWindow();
  if (window == nullptr || !GetWindowRect(window, &r)) return false;
  *rect = FromRect(r);
  return true;
}

bool PLT_Win32UiHost::WorkArea(const PLT_Rect& rect, PLT_Rect* workArea) {
  // Width and height are raised to at least 1 so an empty rectangle still covers a point for
  // MonitorFromRect; with MONITOR_DEFAULTTONEAREST a rectangle off every screen gets the nearest
  // monitor's work area.
  RECT r = {rect.x, rect.y, rect.x + std::max(1, rect.width), rect.y + std::max(1, rect.height)};
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info)) return false;
  *workArea = FromRect(info.rcWork);
  return true;
}

int PLT_Win32UiHost::Dpi() {
  HWND window = PLT_MainWindow();
  // With a main window its own DPI is used; otherwise the screen's, and 96 when the device reports
  // none.
  if (window != nullptr) return int(WGT_Core::WindowDpi(window));
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

PLT_Window PLT_Win32UiHost::CreateViewWindow(PLT_ViewBase& view, const PLT_Rect& rect, PLT_Window owner) {
  // Resizable modal views get a thick frame and a maximize box but no minimize box; non-resizable
  // views of either kind get only a caption and system menu.
  DWORD style;
  if (view.IsModal())
    style = view.IsResizable() ? (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX) : (WS_CAPTION | WS_SYSMENU);
  else
    style = view.IsResizable() ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU);
  // WS_EX_APPWINDOW gives each view window its own taskbar button; a window that cannot be made is
  // recorded as a Windows init error.
  HWND window = CreateWindowExW(WS_EX_APPWINDOW, kPLT_ViewWindowClass, W(view.Title()), style, rect.x, rect.y,
                                rect.width, rect.height, static_cast<HWND>(owner), nullptr, PLT_ProgramInstance(),
                                nullptr);
  if (window == nullptr) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
    return nullptr;
  }
  // Lets files be dropped on the window.
  DragAcceptFiles(window, TRUE);
  return window;
}

bool PLT_Win32UiHost::AttachView(PLT_ViewBase& view) {
  auto window = static_cast<HWND>(view.Window());
  PLT_ViewBase* main = view.Application() != nullptr ? view.Application()->MainView() : nullptr;
  // The window's user data gets the view only after its content was built, so a failed attach
  // stores nothing there.
  if (!PLT_AttachViewContent(view, window, &view == main)) return false;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&view));
  // The main view's window is not shown here; other views appear once their content exists.
  if (&view != main) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }
  return true;
}

void PLT_Win32UiHost::DetachView(PLT_ViewBase& view) { PLT_DestroyViewContent(view); }

void PLT_Win32UiHost::DestroyWindow(PLT_Window window) {
  if (window == nullptr) return;
  // The view pointer AttachView stored is cleared first, so any message handled while the window
  // is destroyed reads null there instead of the view.
  SetWindowLongPtrW(static_cast<HWND>(window), GWLP_USERDATA, 0);
  ::DestroyWindow(static_cast<HWND>(window));
}

void PLT_Win32UiHost::ActivateWindow(PLT_Window window) {
  auto hwnd = static_cast<HWND>(window);
  if (hwnd == nullptr) return;
  // A minimized window is restored first so that it is visible when brought forward.
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  SetForegroundWindow(hwnd);
  SetActiveWindow(hwnd);
}

void PLT_Win32UiHost::EnableWindow(PLT_Window window, bool enable) {
  if (window != nullptr) ::EnableWindow(static_cast<HWND>(window), enable);
}

void PLT_Win32UiHost::SetWindowTitle(PLT_Window window, const char16_t* title) {
  if (window != nullptr) SetWindowTextW(static_cast<HWND>(window), W(title));
}

bool PLT_Win32UiHost::WindowPlacement(PLT_Window window, PLT_Rect* rect) {
  auto hwnd = static_cast<HWND>(window);
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  // The normal position is in work-area coordinates.
  if (GetWindowPlacement(hwnd, &placement) &&
      GetMonitorInfoW(MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONEAREST), &info)) {
    // rcNormalPosition gives the restored rectangle even when the window is maximized or
    // minimized; adding the work area's top-left turns it into screen coordinates, so a work area
    // starting 40 pixels from the left moves x by 40.
    RECT r = placement.rcNormalPosition;
    OffsetRect(&r, info.rcWork.left, info.rcWork.top);
    *rect = FromRect(r);
    return true;
  }
  // When the placement or monitor cannot be read, the window is restored and its current rectangle
  // used instead.
  ShowWindow(hwnd, SW_RESTORE);
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return false;
  *rect = FromRect(r);
  return true;
}

void PLT_Win32UiHost::PostQuit(int code) { PostQuitMessage(code); }

bool PLT_Win32UiHost::TakeKeyPress(PLT_KeyPress* press) {
  WGT_KeyPress key;
  // Key presses whose target window belongs to no view are dropped and the next one taken; only
  // Control is passed on as a modifier.
  while (WGT_Core::Instance().TakeKeyPress(&key)) {
    PLT_ViewBase* view = PLT_ViewOfWindow(key.myTarget);
    if (view == nullptr) continue;
    press->myKey = key.myKey;
    press->myModifiers = key.myControl ? kPLT_KeyControl : 0;
    press->myView = view;
    press->myTarget = WGT_Component::FromWindow(key.myTarget);
    return true;
  }
  return false;
}

bool PLT_Win32UiHost::OpenHelpFile(const char16_t* file, uint32_t context) {
  return PLT_OpenHtmlHelp(PLT_MainWindow(), file, context);
}
