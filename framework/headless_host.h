#pragma once
// A UI host without windows: answers come from a script, and every request is
// recorded so that tests can read what a person would have seen.
#include <deque>
#include <string>
#include <vector>

#include "ui_host.h"

class PLT_HeadlessHost : public PLT_UiHost {
 public:
  struct Message {
    std::u16string text;
    std::u16string caption;
    uint32_t style;
    PLT_Window owner;
  };

  // Windows without pixels: a view window is a number; what the framework
  // asked of it is recorded.
  struct Window {
    PLT_ViewBase* view = nullptr;
    PLT_Rect rect;
    PLT_Window owner = nullptr;
    bool enabled = true;
    bool shown = false;
    bool destroyed = false;
    std::u16string title;
  };

  // Scripted answers, used in order; without one a box answers Cancel and a
  // dialog is cancelled.
  std::deque<int> myMessageAnswers;
  std::deque<std::u16string> myDialogPaths;  // an empty entry cancels that dialog

  // What was asked.
  std::vector<Message> myMessages;
  std::vector<std::u16string> myDialogs;  // "open:<folder>" or "save:<folder>"
  std::vector<std::u16string> myShellOpened;
  std::u16string myTitle;
  int myWaitDepth = 0;
  int myMaxWaitDepth = 0;
  int myRefreshCount = 0;
  bool myMainWindow = true;
  bool myClosed = false;

  int ShowMessageBox(const char16_t* text, const char16_t* caption, uint32_t style, PLT_Window owner) override;
  bool AskOpenPath(const char16_t* initialFolder, const char16_t* filter, const char16_t* defaultExtension,
                   char16_t* path) override;
  bool AskSavePath(const char16_t* initialFolder, const char16_t* filter, const char16_t* defaultExtension,
                   char16_t* path) override;
  bool HasMainWindow() override { return myMainWindow; }
  void SetTitle(const char16_t* title) override { myTitle = title; }
  void SetWaitCursor(bool on) override;
  void RefreshCommandStates() override { ++myRefreshCount; }
  void CloseMainView() override { myClosed = true; }
  bool ShellOpen(const char16_t* target) override;

  PLT_Window MainWindow() override { return myMainWindowHandle; }
  void PumpWhileWaiting() override { ++myPumps; }
  bool MainWindowRect(PLT_Rect* rect) override;
  bool WorkArea(const PLT_Rect& rect, PLT_Rect* workArea) override;
  PLT_Window CreateViewWindow(PLT_ViewBase& view, const PLT_Rect& rect, PLT_Window owner) override;
  bool AttachView(PLT_ViewBase& view) override;
  void DetachView(PLT_ViewBase& view) override;
  void DestroyWindow(PLT_Window window) override;
  void ActivateWindow(PLT_Window window) override { myActivated.push_back(window); }
  void EnableWindow(PLT_Window window, bool enable) override;
  void SetWindowTitle(PLT_Window window, const char16_t* title) override;
  bool WindowPlacement(PLT_Window window, PLT_Rect* rect) override;
  void PostQuit(int code) override { myQuitCode = code; }
  bool TakeKeyPress(PLT_KeyPress* press) override;
  bool OpenHelpFile(const char16_t* file, uint32_t context) override;

  // The window behind a handle (handles count from 1).
  Window* WindowOf(PLT_Window handle);
  std::vector<Window> myWindows;
  PLT_Window myMainWindowHandle = nullptr;
  PLT_Rect myWorkArea{0, 0, 1024, 768};
  std::vector<PLT_Window> myActivated;
  std::deque<PLT_KeyPress> myKeyPresses;
  std::vector<std::u16string> myHelpOpened;  // "file#context"
  int myQuitCode = -1;
  int myPumps = 0;  // window message rounds while waiting for a job
  bool myFailCreateWindow = false;

 private:
  bool Dialog(const char16_t* kind, const char16_t* folder, char16_t* path);
};
