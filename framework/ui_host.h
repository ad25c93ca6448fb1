#pragma once
// Everything the application core needs from a person or a window goes through
// this interface: the Win32 front end implements it with real windows, the
// headless host answers from a script (tests, the command-line tool).
#include <cstddef>
#include <cstdint>

#include "view.h"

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

  // Answer of the box (closing it counts as Cancel). owner null: a box of its
  // own (a worker thread's boxes must not hang on a busy window).
  virtual int ShowMessageBox(const char16_t* text, const char16_t* caption, uint32_t style, PLT_Window owner) = 0;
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
  // Ends the main loop (closing the main view).
  virtual void CloseMainView() = 0;
  // Opens a document or address with the system's handler.
  virtual bool ShellOpen(const char16_t* target) = 0;

  // --- View windows: the framework decides, the host creates and moves ---
  virtual PLT_Window MainWindow();
  // While the user-interface thread waits for a job: window messages are
  // dispatched (so boxes and painting go on), but nothing acts on them.
  virtual void PumpWhileWaiting() {}
  // The main window's outer rectangle; false without one.
  virtual bool MainWindowRect(PLT_Rect* rect);
  // Dots per inch of the screen: sizes of the design (at 96) scale with it.
  virtual int Dpi() { return 96; }
  // The work area of the monitor nearest to rect.
  virtual bool WorkArea(const PLT_Rect& rect, PLT_Rect* workArea);
  // A view's window at rect (not yet shown): owned by owner (null: none),
  // modal and resizable as the view's flags say. Null on failure.
  virtual PLT_Window CreateViewWindow(PLT_ViewBase& view, const PLT_Rect& rect, PLT_Window owner);
  // Creates the view's content in its window (buttons, CreateContent, layout)
  // and shows the window. False on failure (content destroyed again).
  virtual bool AttachView(PLT_ViewBase& view);
  // Destroys the content (widgets, buttons) of a view, not its window.
  virtual void DetachView(PLT_ViewBase& view);
  virtual void DestroyWindow(PLT_Window window);
  virtual void ActivateWindow(PLT_Window window);
  virtual void EnableWindow(PLT_Window window, bool enable);
  virtual void SetWindowTitle(PLT_Window window, const char16_t* title);
  // The window's normal (restored) rectangle in screen coordinates.
  virtual bool WindowPlacement(PLT_Window window, PLT_Rect* rect);
  // Ends the main loop with code.
  virtual void PostQuit(int code);
  // The next key press the widgets collected, resolved to its view.
  virtual bool TakeKeyPress(PLT_KeyPress* press);
  // Opens the help file with HTML Help (context 0: the default topic).
  virtual bool OpenHelpFile(const char16_t* file, uint32_t context);
  // Menu, toolbar and all titles are built again (language change).
  virtual void RebuildCommandBars() {}
};
