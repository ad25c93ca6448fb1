#pragma once
// The UI host of the Win32 front end: real message boxes, file dialogs and the
// main window.
#include <windows.h>

#include "framework/ui_host.h"

class PLT_Win32UiHost : public PLT_UiHost {
 public:
  int ShowMessageBox(const char16_t* text, const char16_t* caption, uint32_t style, PLT_Window owner) override;
  bool AskOpenPath(const char16_t* initialFolder, const char16_t* filter, const char16_t* defaultExtension,
                   char16_t* path) override;
  bool AskSavePath(const char16_t* initialFolder, const char16_t* filter, const char16_t* defaultExtension,
                   char16_t* path) override;
  bool HasMainWindow() override;
  void SetTitle(const char16_t* title) override;
  void SetWaitCursor(bool on) override;
  void RefreshCommandStates() override {}
  void EnableWindows(bool enable) override;
  void CloseMainView() override;
  bool ShellOpen(const char16_t* target) override;

 private:
  HCURSOR myPreviousCursor = nullptr;
};
