#include "win32_ui_host.h"

#include <commdlg.h>
#include <shellapi.h>

#include <string>

#include "foundation/error.h"
#include "main_window_win32.h"
#include "win32_text.h"

namespace {

// "Text|*.gwp|All|*.*||" as the dialogs want it: pairs separated by NULs.
std::wstring DialogFilter(const char16_t* filter) {
  std::wstring out = W(filter != nullptr ? filter : u"");
  for (wchar_t& c : out)
    if (c == L'|') c = 0;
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
  ofn.nMaxFile = 512;
  ofn.lpstrInitialDir = W(folder);
  ofn.lpstrDefExt = W(extension);
  ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT
                   : OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  BOOL ok = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  if (!ok) {
    bool cancelled = CommDlgExtendedError() == 0;
    FND_RecordError(cancelled ? PLT_LOC_ERR_USER_ABORT
                              : (save ? PLT_LOC_ERR_FAILED_TO_WRITE_FILE : PLT_LOC_ERR_FAILED_TO_OPEN_FILE));
    return false;
  }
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
  if (on)
    myPreviousCursor = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
  else
    SetCursor(myPreviousCursor != nullptr ? myPreviousCursor : LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
}

void PLT_Win32UiHost::EnableWindows(bool enable) {
  if (HWND window = PLT_MainWindow()) EnableWindow(window, enable);
}

void PLT_Win32UiHost::CloseMainView() {
  if (HWND window = PLT_MainWindow()) DestroyWindow(window);
}

bool PLT_Win32UiHost::ShellOpen(const char16_t* target) {
  auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(PLT_MainWindow(), L"open", W(target), nullptr, nullptr,
                                                        SW_SHOWNORMAL));
  if (result <= 32) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_RUN_FUNCTION, target);
    return false;
  }
  return true;
}
