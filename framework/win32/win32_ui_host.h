/*
 * Declares the Win32 implementation of PLT_UiHost, whose overrides carry out the framework's
 * requests on real windows, dialogs and the message queue. The only state the class keeps is the
 * cursor that was shown before a wait cursor.
 */
#pragma once
// The UI host of the Win32 front end: real message boxes, file dialogs, the
// main window and the windows of the views.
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
  void RefreshCommandStates() override;
  void CloseMainView() override;
  bool ShellOpen(const char16_t* target) override;

  PLT_Window MainWindow() override;
  // Runs the messages queued now with the waiting flag set and returns once the queue is empty.
  void PumpWhileWaiting() override;
  bool MainWindowRect(PLT_Rect* rect) override;
  bool WorkArea(const PLT_Rect& rect, PLT_Rect* workArea) override;
  int Dpi() override;
  PLT_Window CreateViewWindow(PLT_ViewBase& view, const PLT_Rect& rect, PLT_Window owner) override;
  bool AttachView(PLT_ViewBase& view) override;
  void DetachView(PLT_ViewBase& view) override;
  void DestroyWindow(PLT_Window window) override;
  void ActivateWindow(PLT_Window window) override;
  void EnableWindow(PLT_Window window, bool enable) override;
  void SetWindowTitle(PLT_Window window, const char16_t* title) override;
  bool WindowPlacement(PLT_Window window, PLT_Rect* rect) override;
  void PostQuit(int code) override;
  // Fills press from the next widget key press aimed at a view's window; false when none is left.
  bool TakeKeyPress(PLT_KeyPress* press) override;
  bool OpenHelpFile(const char16_t* file, uint32_t context) override;
  void RebuildCommandBars() override;

 private:
  // Set by SetWaitCursor(true) and given back by SetWaitCursor(false); null until a wait cursor
  // has been shown.
  HCURSOR myPreviousCursor = nullptr;
};
