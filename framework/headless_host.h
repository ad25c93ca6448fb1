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
  bool myWindowsEnabled = true;

  int ShowMessageBox(const char16_t* text, const char16_t* caption, uint32_t style) override;
  bool AskOpenPath(const char16_t* initialFolder, const char16_t* filter, const char16_t* defaultExtension,
                   char16_t* path) override;
  bool AskSavePath(const char16_t* initialFolder, const char16_t* filter, const char16_t* defaultExtension,
                   char16_t* path) override;
  bool HasMainWindow() override { return myMainWindow; }
  void SetTitle(const char16_t* title) override { myTitle = title; }
  void SetWaitCursor(bool on) override;
  void RefreshCommandStates() override { ++myRefreshCount; }
  void EnableWindows(bool enable) override { myWindowsEnabled = enable; }
  void CloseMainView() override { myClosed = true; }
  bool ShellOpen(const char16_t* target) override;

 private:
  bool Dialog(const char16_t* kind, const char16_t* folder, char16_t* path);
};
