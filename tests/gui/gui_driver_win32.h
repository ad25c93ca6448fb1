#pragma once
// What the GUI tests do with the real tool: find windows and controls, choose
// the connection, run jobs and watch the progress view, and (with
// BROVEX_GUI_COM) talk to the simulated gateway. Shared by the connection
// tests and the end-to-end session.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "connections/serial/serial_types.h"
#include "foundation/loc_table.h"
#include "gateway/model/config_image.h"
#include "gui_harness_win32.h"
#include "support/gui_screenshot_win32.h"


inline std::wstring Loc(const char* key) { return reinterpret_cast<const wchar_t*>(FND_LocText(key)); }
inline std::string DpiOf(HWND window) { return std::to_string(WGT_Core::WindowDpi(window)); }

inline std::vector<HWND> Descendants(HWND root) {
  std::vector<HWND> found;
  EnumChildWindows(
      root,
      [](HWND window, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

inline std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

inline std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

inline HWND DescendantOfClass(HWND root, const wchar_t* name) {
  for (HWND window : Descendants(root))
    if (ClassName(window) == name) return window;
  return nullptr;
}

inline HWND DescendantWithText(HWND root, const std::wstring& text) {
  for (HWND window : Descendants(root))
    if (WindowText(window) == text) return window;
  return nullptr;
}

inline std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[1024] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

// A choice from the list as a click would make it: selection, then the
// combo box's notification to its parent.
inline void ChooseItem(HWND combo, int index) {
  SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}

// Typed over the whole field, key by key.
inline void TypeInto(HWND combo, const std::wstring& text) {
  HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, WPARAM(c), 0);
}

inline HMODULE SerialPlugin() { return GetModuleHandleW(L"serialconn.dll"); }

// The stored connection data of the serial plug-in (empty: none).
inline std::vector<uint8_t> StoredSerialData(GuiApplication& app) {
  for (CNX_ConnectionData* data : app.AppSettings().myConnectionSettings)
    if (CNX_SameConnectionId(data->myId, kSerialConnectionId)) return {data->myData, data->myData + data->mySize};
  return {};
}

inline SerialPortSettings StoredSerialSettings(GuiApplication& app) {
  std::vector<uint8_t> bytes = StoredSerialData(app);
  SerialPortSettings settings{0, 0, 0};
  if (bytes.size() == sizeof settings) std::memcpy(&settings, bytes.data(), sizeof settings);
  return settings;
}

// The serial plug-in's data as the settings keep it, handed to the plug-in too
// (the settings take the plug-in's data again when they are saved).
inline void StoreSerialSettings(GuiApplication& app, SerialPortSettings settings) {
  auto& list = app.AppSettings().myConnectionSettings;
  CNX_ConnectionData* record = nullptr;
  for (CNX_ConnectionData* data : list)
    if (CNX_SameConnectionId(data->myId, kSerialConnectionId)) record = data;
  if (record == nullptr) {
    record = new CNX_ConnectionData;
    std::memcpy(record->myId, kSerialConnectionId, std::strlen(kSerialConnectionId));
    list.Append(record);
  }
  std::free(record->myData);
  record->myData = static_cast<uint8_t*>(std::malloc(sizeof settings));
  std::memcpy(record->myData, &settings, sizeof settings);
  record->mySize = sizeof settings;
  app.Connection().RestoreConnectionData();
}

// The session and what the tests do in it, usable from fixtures and from
// plain tests (the Online suite is shared with online_test.cpp).
class Driver {
 public:
  GuiApplication& App() { return session.App(); }
  CNX_Win32SelectConnectionView& Select() { return App().mySelectConnectionView; }
  CNX_CommDtmView& SetupView() { return App().myCommDtmView; }
  CNX_Win32ProgressView& Progress() { return App().myProgressView; }

  void Click(WGT_Component* button) {
    ASSERT_NE(button, nullptr);
    SendMessageW(button->Window(), BM_CLICK, 0, 0);
  }
  // Select connection from the menu, then Configure: the plug-in's view.
  void OpenSelect() {
    session.Command(4125);
    ASSERT_TRUE(session.PumpUntil([&] { return Select().IsShown(); }));
    session.Settle();
  }
  void Configure() {
    Click(Select().ConfigureButton());
    ASSERT_TRUE(session.PumpUntil([&] { return SetupView().IsShown(); }));
    session.Settle();
  }
  HWND SetupWindow() { return session.ViewWindow(SetupView()); }
  HWND PortField() { return DescendantOfClass(SetupWindow(), L"ComboBox"); }
  // OK of the plug-in's view closes the setup window around it.
  void PluginOk() {
    HWND ok = DescendantWithText(SetupWindow(), Loc("PLT_LOC_VIEW_BUTTON_OK"));
    ASSERT_NE(ok, nullptr);
    SendMessageW(ok, BM_CLICK, 0, 0);
    ASSERT_TRUE(session.PumpUntil([&] { return !SetupView().IsShown(); }));
  }
  void SelectOk() {
    Click(Select().myButtons[4]);
    ASSERT_TRUE(session.PumpUntil([&] { return !Select().IsShown(); }));
  }
  void Restart() {
    session.End();
    ASSERT_TRUE(session.Start());
  }
  // The index of a plain COM choice: COMn when offered, else the first one.
  int ComChoice(HWND combo, const std::wstring& wanted) {
    std::vector<std::wstring> items = ComboItems(combo);
    int first = -1;
    for (int i = 0; i < int(items.size()); ++i) {
      if (items[size_t(i)] == wanted) return i;
      if (first < 0 && items[size_t(i)].rfind(L"COM", 0) == 0) first = i;
    }
    return first;
  }

  // The configuration view, edited as the engineer would.
  ConfigView& Config() { return App().myConfigView; }
  WGT_Tree::Node NodeWithData(intptr_t data) {
    std::vector<WGT_Tree::Node> stack;
    for (auto n = Config().Tree()->FirstRoot(); n != nullptr; n = Config().Tree()->NextSibling(n)) stack.push_back(n);
    while (!stack.empty()) {
      WGT_Tree::Node n = stack.back();
      stack.pop_back();
      if (Config().Tree()->NodeData(n) == data) return n;
      for (auto c = Config().Tree()->FirstChild(n); c != nullptr; c = Config().Tree()->NextSibling(c)) stack.push_back(c);
    }
    return nullptr;
  }
  void SelectNode(uint32_t data) {
    Config().Tree()->SelectByUser(NodeWithData(data));
    ASSERT_TRUE(session.PumpUntil([&] { return Config().Page().myNode == data; }));
  }
  WGT_ComboBox* Choice(uint32_t row) { return dynamic_cast<WGT_ComboBox*>(Config().Editor(row)); }
  // Picks an item by its text as the engineer would.
  void Choose(uint32_t row, const std::wstring& text) {
    WGT_ComboBox* combo = Choice(row);
    ASSERT_NE(combo, nullptr) << row;
    for (int i = 0; i < combo->Count(); ++i) {
      if (text == combo->ItemText(i)) {
        combo->SelectByUser(i);
        session.Settle();
        return;
      }
    }
    FAIL() << "no item " << std::string(text.begin(), text.end());
  }
  void ChooseValue(uint32_t row, uint32_t value) {
    WGT_ComboBox* combo = Choice(row);
    ASSERT_NE(combo, nullptr) << row;
    for (int i = 0; i < combo->Count(); ++i) {
      if (combo->ItemData(i) == intptr_t(value)) {
        combo->SelectByUser(i);
        session.Settle();
        return;
      }
    }
    FAIL() << "no item with value " << value;
  }
  std::vector<std::wstring> Items(uint32_t row) {
    std::vector<std::wstring> items;
    for (int i = 0; i < Choice(row)->Count(); ++i) items.push_back(Choice(row)->ItemText(i));
    return items;
  }
  // Types a number and commits it with Enter.
  void Type(uint32_t row, const std::wstring& text) {
    auto* field = dynamic_cast<WGT_TextField*>(Config().Editor(row));
    ASSERT_NE(field, nullptr) << row;
    SetFocus(field->Window());
    SetWindowTextW(field->Window(), L"");
    for (wchar_t c : text) {
      SendMessageW(field->Window(), WM_CHAR, c, 0);
      session.Settle(1);
    }
    field->Commit();
    session.Settle();
  }
  uint32_t RowValue(uint32_t row) {
    const PageRow* r = Config().Page().FindRow(row);
    return r != nullptr ? r->myValue : 0xFFFFFFFF;
  }
  std::string Range(uint32_t row) {
    const PageRow* r = Config().Page().FindRow(row);
    return r != nullptr ? r->myRange : "";
  }
  void Screenshot(const std::string& name) {
    HWND main = session.MainWindow();
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    session.Settle();
    SaveWindowScreenshot(main, (name + "-" + std::to_string(WGT_Core::WindowDpi(main))).c_str());
  }
  TempFolder folder;
  GuiSession session{folder};
};


// --- Online ---------------------------------------------------------------------

inline const char* GatewayCom() {
  const char* com = std::getenv("BROVEX_GUI_COM");
  return com != nullptr && std::strncmp(com, "COM", 3) == 0 ? com : nullptr;
}

// The simulated gateway's configuration file, through Wine's view of the disk.
inline std::vector<uint8_t> GatewayConfig() {
  const char* root = std::getenv("BROVEX_GUI_GATEWAY_ROOT");
  if (root == nullptr) return {};
  std::string path = std::string("Z:") + root + "/cfg/config.cfg";
  std::replace(path.begin(), path.end(), '/', '\\');
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<uint8_t> ImageOf(const DuxConfig& project) {
  std::vector<uint8_t> image(kConfigImageBufferSize);
  size_t written = 0;
  if (!BuildConfigImage(project, image.data(), image.size(), &written)) return {};
  image.resize(written);
  return image;
}

// Round trips of WM_NULL to the main window from another thread, as a person's
// input would wait for the window.
class Pinger {
 public:
  explicit Pinger(HWND window, DWORD periodMs = 5) : myWindow(window) {
    myThread = std::thread([this, periodMs] {
      while (!myStop) {
        auto start = std::chrono::steady_clock::now();
        DWORD_PTR result = 0;
        bool answered = SendMessageTimeoutW(myWindow, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!answered) ++myUnanswered;
        myTimes.push_back(ms);
        Sleep(periodMs);
      }
      myDone = true;
    });
  }
  ~Pinger() {
    myStop = true;
    if (myThread.joinable()) myThread.join();
  }
  // The last round trip needs the window's thread: it goes on while the
  // pinger ends.
  void Stop(GuiSession& session) {
    myStop = true;
    session.PumpUntil([&] { return myDone.load(); });
    if (myThread.joinable()) myThread.join();
  }
  int Unanswered() const { return myUnanswered; }
  double Percentile(double p) {
    std::vector<double> sorted = myTimes;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
  }
  size_t Count() const { return myTimes.size(); }

 private:
  HWND myWindow;
  std::atomic<bool> myStop{false};
  std::atomic<bool> myDone{false};
  int myUnanswered = 0;
  std::vector<double> myTimes;
  std::thread myThread;
};

class OnlineDriver : public Driver {
 public:
  ~OnlineDriver() {
    if (!session.Running()) return;
    if (App().IsConnected()) {
      session.Command(4122);
      session.PumpUntil([&] { return !App().IsConnected(); });
    }
    session.End();
  }
  void Connect() {
    StoreSerialSettings(App(), {std::atoi(GatewayCom() + 3), kSerialAnySerial, 57600});
    Restart();
    session.Command(4121);
    ASSERT_TRUE(session.PumpUntil([&] { return App().IsConnected(); }, 20000));
  }
  // Runs a job from the menu and notes every percent the bar showed. A
  // download's list of changes is answered with Download unless a test says
  // otherwise (answerChanges false).
  std::vector<int> RunJob(UINT command, const std::function<void()>& whileRunning = nullptr) {
    std::vector<int> shown;
    session.Command(command);
    if (!session.PumpUntil([&] { return Progress().IsShown(); })) return shown;
    session.PumpUntil(
        [&] {
          int value = Progress().Bar() != nullptr ? Progress().Bar()->Value() : -1;
          if (shown.empty() || shown.back() != value) shown.push_back(value);
          if (whileRunning) whileRunning();
          if (answerChanges && App().myDownloadChangesView.IsShown() && !myAnswered) {
            myAnswered = true;
            Click(App().myDownloadChangesView.DownloadButton());
          }
          if (!App().myDownloadChangesView.IsShown()) myAnswered = false;
          return !Progress().Active();
        },
        180000);
    int value = Progress().Bar()->Value();
    if (shown.back() != value) shown.push_back(value);
    return shown;
  }
  void ExpectFinished(const std::vector<int>& shown, const std::vector<int>& steps) {
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "monotonic";
    for (int value : shown) EXPECT_NE(std::find(steps.begin(), steps.end(), value), steps.end()) << value;
    EXPECT_EQ(shown.back(), 100);
    EXPECT_EQ(Progress().StatusLabel()->Text(), Loc("LOC_PROGRESS_FINISHED") + L"\n");
    EXPECT_FALSE(Progress().myButtons[3]->IsEnabled()) << "Cancel";
    EXPECT_TRUE(Progress().myButtons[1]->IsEnabled()) << "Close";
  }
  bool answerChanges = true;
  bool myAnswered = false;
  void CloseProgress() {
    Click(Progress().myButtons[1]);
    ASSERT_TRUE(session.PumpUntil([&] { return !Progress().IsShown(); }));
  }
};
