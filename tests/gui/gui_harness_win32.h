#pragma once
// The real tool in this process: the GUI application, its main window and the
// idle passes of the main loop, driven by a test. Windows, menus and controls
// are read directly (another process cannot read menus under Wine).
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/win32/view_window_win32.h"
#include "framework/win32/win32_ui_host.h"
#include "widgets/wgt_core.h"
#include "widgets/wgt_widgets.h"
#include "gui_application_win32.h"
#include "support/temp_folder.h"

struct MenuEntry {
  int level = 0;          // 0 menu bar, 1 item, 2 sub-item
  UINT id = 0;            // 0 for separators and sub-menu headers
  std::wstring text;      // empty for a separator
  bool enabled = true;
  bool separator = false;
};

class GuiSession {
 public:
  // The special folders (settings.dat, documents) live in folder.
  explicit GuiSession(const TempFolder& folder);
  ~GuiSession();

  bool Start(const std::u16string& commandLine = u"");
  // The normal end after the loop (views closed, settings saved, shutdown).
  void End();
  bool Running() const { return myApp != nullptr; }

  // Dispatches messages and runs idle passes until cond holds (true) or the
  // time is up (false). A WM_QUIT ends the loop: QuitCode() then has its code.
  bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs = 10000);
  // A few idle passes with their messages.
  void Settle(int passes = 3);
  bool QuitSeen() const { return myQuit; }
  int QuitCode() const { return myQuitCode; }

  GuiApplication& App() { return *myApp; }
  HWND MainWindow() const;
  std::wstring Text(HWND window) const;
  std::wstring ClassOf(HWND window) const;
  std::vector<MenuEntry> Menu() const;
  const MenuEntry* MenuItem(UINT id) const;
  // The shown window of a view, or null.
  HWND ViewWindow(const PLT_ViewBase& view) const;
  // Queues a command as the menu would.
  void Command(UINT id);

  // Answers the next message box of this process with button id (IDNO,
  // IDCANCEL, ...) from a watcher thread; BoxText() has its text afterwards.
  void AnswerNextBox(int id);
  bool BoxAnswered() const { return myBoxAnswered; }
  std::wstring BoxText() const { return myBoxText; }
  std::wstring BoxCaption() const { return myBoxCaption; }
  HWND BoxOwner() const { return myBoxOwner; }

 private:
  const TempFolder& myFolder;
  PLT_Win32UiHost myHost;
  GuiApplication* myApp = nullptr;
  bool myQuit = false;
  int myQuitCode = -1;
  std::thread myWatcher;
  volatile bool myBoxAnswered = false;
  std::wstring myBoxText;
  std::wstring myBoxCaption;
  HWND myBoxOwner = nullptr;
};

// The COM port of the simulated gateway (BROVEX_GUI_COM, e.g. "COM24"), or 0
// when the test runs without one.
int SimulatedGatewayPort();
// Makes that port the serial plug-in's stored connection (through a restart,
// as settings.dat keeps it) and connects. False when it did not connect.
bool ConnectToSimulatedGateway(GuiSession& session);

// Polls cond every 10 ms (no message pumping) until it holds or time is up.
bool WaitFor(const std::function<bool()>& cond, DWORD timeoutMs = 10000);
// Lines the stand-in browser wrote (browser-opened.txt beside the tests).
std::vector<std::string> BrowserOpened();
void ClearBrowserOpened();
// Work area of the monitor nearest to a window.
RECT WorkAreaOf(HWND window);
