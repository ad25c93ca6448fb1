/*
 * Gives the optional window operations of the UI host default bodies, so a host without windows
 * only has to implement the pure methods. Queries fail or answer fixed values, creating a window
 * fails with an error recorded, and the rest do nothing or fall back on CloseMainView and
 * ShellOpen.
 */
#include "ui_host.h"

#include "foundation/error.h"

// Defaults for a host without windows of its own.
PLT_Window PLT_UiHost::MainWindow() { return nullptr; }
bool PLT_UiHost::MainWindowRect(PLT_Rect*) { return false; }

// With no monitor to ask, this is a fixed 1024 x 768 area at the origin, so placement arithmetic
// still has bounds to clamp into.
bool PLT_UiHost::WorkArea(const PLT_Rect&, PLT_Rect* workArea) {
  *workArea = {0, 0, 1024, 768};
  return true;
}

// The error recorded here is the cause ShowView's caller finds; the null window makes ShowView
// lower the block counts it raised.
PLT_Window PLT_UiHost::CreateViewWindow(PLT_ViewBase&, const PLT_Rect&, PLT_Window) {
  FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
  return nullptr;
}

bool PLT_UiHost::AttachView(PLT_ViewBase&) { return true; }
void PLT_UiHost::DetachView(PLT_ViewBase&) {}
void PLT_UiHost::DestroyWindow(PLT_Window) {}
void PLT_UiHost::ActivateWindow(PLT_Window) {}
void PLT_UiHost::EnableWindow(PLT_Window, bool) {}
void PLT_UiHost::SetWindowTitle(PLT_Window, const char16_t*) {}
bool PLT_UiHost::WindowPlacement(PLT_Window, PLT_Rect*) { return false; }
// The exit code is dropped; ending the loop here means closing the main view.
void PLT_UiHost::PostQuit(int) { CloseMainView(); }
bool PLT_UiHost::TakeKeyPress(PLT_KeyPress*) { return false; }

// The context is ignored, and the file goes to the system's handler.
bool PLT_UiHost::OpenHelpFile(const char16_t* file, uint32_t) { return ShellOpen(file); }
