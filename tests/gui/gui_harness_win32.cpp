/*
 * Runs the real GUI application inside the test process and gives a test ways to drive and inspect
 * it. GuiSession points the program's special folders at a temporary folder, starts it, and then
 * pumps its messages and idle passes on the calling thread whenever PumpUntil or Settle is called.
 * The program only advances while one of these is pumping. A watcher thread answers a modal
 * message box, polling with WaitFor because the main thread is then blocked inside the box. Free
 * helpers read the browser log, monitor work areas and the simulated gateway port, and reconnect
 * the serial plug-in through a restart.
 */
#include "gui_harness_win32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "connections/serial/serial_types.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/win32/main_window_win32.h"
#include "framework/win32/program_entry_win32.h"
#include "framework/win32/view_window_win32.h"

namespace {

// The folder callback takes no context pointer, so Start stores the temporary folder's path here
// for SpecialFolder to read.
std::string gFolder;

// Ignores which folder is asked for, so every special folder resolves to the same temporary path.
// Reports success only when FND_TextCopy's result equals the path's length.
bool SpecialFolder(int, char* out, size_t capacity) {
  return FND_TextCopy(out, capacity, gFolder.c_str()) == gFolder.size();
}

// A top-level message box of this process, or null.
HWND FindBox() {
  // Carries the result out of the capture-less callback through the LPARAM.
  struct Search {
    HWND found = nullptr;
  } search;
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        // Matches a visible window of this process with the standard dialog class; returning FALSE
        // stops the enumeration at the first match.
        if (process == GetCurrentProcessId() && lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(window)) {
          reinterpret_cast<Search*>(param)->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void CollectMenu(HMENU menu, int level, std::vector<MenuEntry>* out) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[512] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = text;
    // One less than the buffer, leaving room for the terminating null.
    info.cch = 511;
    if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) continue;
    MenuEntry entry;
    entry.level = level;
    entry.separator = (info.fType & MFT_SEPARATOR) != 0;
    // Sub-menu headers and separators get id 0, so looking up a command id only ever finds a
    // clickable item.
    entry.id = info.hSubMenu != nullptr || entry.separator ? 0 : info.wID;
    entry.text = entry.separator ? L"" : text;
    entry.enabled = (info.fState & (MFS_DISABLED | MFS_GRAYED)) == 0;
    out->push_back(entry);
    // Depth-first: a sub-menu's items follow their header directly, one level deeper. For example,
    // a bar entry at level 0 is followed by its items at level 1 before the next bar entry.
    if (info.hSubMenu != nullptr) CollectMenu(info.hSubMenu, level + 1, out);
  }
}

}  // namespace

GuiSession::GuiSession(const TempFolder& folder) : myFolder(folder) {}

GuiSession::~GuiSession() {
  // Ends the program before joining the watcher; the watcher may still be polling for a box for up
  // to 15 s.
  if (myApp != nullptr) End();
  if (myWatcher.joinable()) myWatcher.join();
}

bool GuiSession::Start(const std::u16string& commandLine) {
  gFolder = myFolder.Path().string();
  // Installed before the program starts so that its first read of settings.dat already goes to the
  // temporary folder.
  PLT_SetSpecialFolderSourceForTesting(SpecialFolder);
  myQuit = false;
  myQuitCode = -1;
  PLT_Application* app = nullptr;
  int result = PLT_StartProgram(GetModuleHandleW(nullptr), GuiApplication::Create, commandLine.c_str(), &myHost, &app);
  // Stored before the result is checked so that End can also tear down a program that started only
  // partly.
  myApp = static_cast<GuiApplication*>(app);
  if (result != 1) {
    End();
    return false;
  }
  // Runs the first idle passes so windows and menus exist before the test looks at them.
  Settle();
  return true;
}

void GuiSession::End() {
  if (myApp == nullptr) return;
  PLT_EndProgram(myApp);
  myApp = nullptr;
  // Removed only after PLT_EndProgram, so settings saved during shutdown still land in the
  // temporary folder.
  PLT_SetSpecialFolderSourceForTesting(nullptr);
  // Nothing of this run may reach the next one.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A leftover WM_QUIT is dropped and not recorded; myQuit only reflects quits seen by
    // PumpUntil.
    if (msg.message != WM_QUIT) DispatchMessageW(&msg);
  }
}

bool GuiSession::PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The quit is recorded and pumping goes on, so the caller's condition and timeout decide
      // when to stop.
      if (msg.message == WM_QUIT) {
        myQuit = true;
        myQuitCode = int(msg.wParam);
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // One idle pass per round, after the queue is empty, as the program's own main loop would run
    // it.
    PLT_RegistryIdlePass();
    if (cond()) return true;
    // The timeout is checked after cond, so a condition that becomes true at the deadline still
    // counts.
    if (GetTickCount64() > end) return false;
    // Sleeps at most 10 ms, and wakes early if any input arrives for this thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void GuiSession::Settle(int passes) {
  int n = 0;
  // The condition counts its own calls: with passes = 3 it becomes true on the third round, after
  // three rounds of messages and idle passes. The 5 s bound only matters if a round blocks.
  PumpUntil([&] { return ++n >= passes; }, 5000);
}

HWND GuiSession::MainWindow() const { return PLT_MainWindow(); }

std::wstring GuiSession::Text(HWND window) const {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

std::wstring GuiSession::ClassOf(HWND window) const {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::vector<MenuEntry> GuiSession::Menu() const {
  std::vector<MenuEntry> entries;
  HMENU menu = GetMenu(MainWindow());
  if (menu != nullptr) CollectMenu(menu, 0, &entries);
  return entries;
}

const MenuEntry* GuiSession::MenuItem(UINT id) const {
  // The returned pointer points into this shared vector, so it stays valid only until the next
  // MenuItem call on any session.
  static std::vector<MenuEntry> entries;
  entries = Menu();
  for (const MenuEntry& e : entries)
    if (e.id == id && !e.separator) return &e;
  return nullptr;
}

HWND GuiSession::ViewWindow(const PLT_ViewBase& view) const { return static_cast<HWND>(view.Window()); }

// Posted and not sent: nothing happens until the next PumpUntil or Settle dispatches it.
void GuiSession::Command(UINT id) { PostMessageW(MainWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void GuiSession::AnswerNextBox(int id) {
  // Only one watcher at a time. The previous one is joined before the result fields are reset for
  // the new box.
  if (myWatcher.joinable()) myWatcher.join();
  myBoxAnswered = false;
  myBoxText.clear();
  myBoxCaption.clear();
  myBoxOwner = nullptr;
  myWatcher = std::thread([this, id] {
    HWND box = nullptr;
    // Polls without pumping, since this thread has no windows; the box's modal loop runs on the
    // main thread. If no box appears within 15 s, the thread ends and BoxAnswered stays false.
    if (!WaitFor([&] { return (box = FindBox()) != nullptr; }, 15000)) return;
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);  // the box's text control
    myBoxText = text;
    GetWindowTextW(box, text, 1024);
    myBoxCaption = text;
    myBoxOwner = GetWindow(box, GW_OWNER);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    // Set last, so text, caption and owner are already filled when a test sees it.
    myBoxAnswered = true;
  });
}

bool WaitFor(const std::function<bool()>& cond, DWORD timeoutMs) {
  ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!cond()) {
    if (GetTickCount64() > end) return false;
    Sleep(10);
  }
  return true;
}

std::vector<std::string> BrowserOpened() {
  std::vector<std::string> lines;
  std::ifstream in(TestProgramFolder() / "browser-opened.txt");
  // A missing file opens as a failed stream, and the loop then yields an empty vector.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void ClearBrowserOpened() {
  std::error_code ec;
  // The error_code overload, so a file that is already absent is not an error.
  std::filesystem::remove(TestProgramFolder() / "browser-opened.txt", ec);
}

RECT WorkAreaOf(HWND window) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  // The nearest monitor, so a window lying off every screen still gets a work area.
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

int SimulatedGatewayPort() {
  const char* com = std::getenv("BROVEX_GUI_COM");
  if (com == nullptr || std::strncmp(com, "COM", 3) != 0) return 0;
  // "COM24" gives 24. A name without the COM prefix gives 0, and so does one with non-numeric text
  // after it, since atoi returns 0.
  return std::atoi(com + 3);
}

bool ConnectToSimulatedGateway(GuiSession& session) {
  int port = SimulatedGatewayPort();
  if (port <= 0 || !session.Running()) return false;
  GuiApplication& app = session.App();
  const char* id = app.Connection().SelectedId();
  auto& list = app.AppSettings().myConnectionSettings;
  CNX_ConnectionData* record = nullptr;
  // Finds the stored record of the selected connection; the last match wins.
  for (CNX_ConnectionData* data : list)
    if (std::strncmp(data->myId, id, kCNX_ConnectionIdSize) == 0) record = data;
  if (record == nullptr) {
    record = new CNX_ConnectionData;
    // Copies at most kCNX_ConnectionIdSize bytes, which is the same bound the strncmp above
    // compares with.
    std::memcpy(record->myId, id, std::min<size_t>(std::strlen(id), kCNX_ConnectionIdSize));
    list.Append(record);
  }
  // The serial plug-in's data is these raw bytes: the gateway's port, any serial type, 57600.
  SerialPortSettings settings{port, kSerialAnySerial, 57600};
  std::free(record->myData);
  record->myData = static_cast<uint8_t*>(std::malloc(sizeof settings));
  std::memcpy(record->myData, &settings, sizeof settings);
  record->mySize = sizeof settings;
  // Saving the settings takes the plug-in's data again: hand it over first.
  app.Connection().RestoreConnectionData();
  // The restart makes the program read the record back from settings.dat, where End saved it.
  session.End();
  if (!session.Start()) return false;
  session.Command(kPLT_CmdConnect);
  // Allows 20 s for the connection, after the queued connect command has been dispatched.
  return session.PumpUntil([&] { return session.App().IsConnected(); }, 20000);
}
