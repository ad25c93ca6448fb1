#pragma once
// Everything the application core needs from a person or a window goes through
// this interface: the Win32 front end implements it with real windows, the
// headless host answers from a script (tests, the command-line tool).
#include <cstddef>
#include <cstdint>

// Message box styles and answers, with the values the Win32 API uses.
enum PLT_MessageStyle : uint32_t {
  kPLT_MbOk = 0x0,
  kPLT_MbYesNoCancel = 0x3,
  kPLT_MbIconError = 0x10,
  kPLT_MbIconQuestion = 0x20,
  kPLT_MbSystemModal = 0x1000,
  kPLT_MbSetForeground = 0x10000,
  kPLT_MbTopmost = 0x40000,
};
enum PLT_MessageAnswer : int { kPLT_IdOk = 1, kPLT_IdCancel = 2, kPLT_IdYes = 6, kPLT_IdNo = 7 };

class PLT_UiHost {
 public:
  virtual ~PLT_UiHost() = default;

  // Answer of the box (closing it counts as Cancel).
  virtual int ShowMessageBox(const char16_t* text, const char16_t* caption, uint32_t style) = 0;
  // Common file dialogs. path (512 units) receives the choice; false with
  // PLT_LOC_ERR_USER_ABORT recorded on cancel, or the dialog's failure code.
  virtual bool AskOpenPath(const char16_t* initialFolder, const char16_t* filter, const char16_t* defaultExtension,
                           char16_t* path) = 0;
  virtual bool AskSavePath(const char16_t* initialFolder, const char16_t* filter, const char16_t* defaultExtension,
                           char16_t* path) = 0;
  // False while there is no main window (the title is then not set).
  virtual bool HasMainWindow() = 0;
  virtual void SetTitle(const char16_t* title) = 0;
  // The hourglass on every window of the tool, or the remembered cursor again.
  virtual void SetWaitCursor(bool on) = 0;
  // Menu and toolbar enabling must be evaluated again.
  virtual void RefreshCommandStates() = 0;
  // Enables or disables the main window and the view windows.
  virtual void EnableWindows(bool enable) = 0;
  // Ends the main loop (closing the main view).
  virtual void CloseMainView() = 0;
  // Opens a document or address with the system's handler.
  virtual bool ShellOpen(const char16_t* target) = 0;
};
