/*
 * Implements PLT_UiHost without a screen. Each request is appended to a public log field, and each
 * answer is taken from the front of a scripted queue; an empty queue gives a cancel. A view window
 * is an entry in myWindows, and its handle is its 1-based position cast to PLT_Window, so a null
 * handle maps to no window. This class only marks windows destroyed and never erases them, so
 * handles keep pointing at the same entry.
 */
#include "headless_host.h"

#include <string>

#include "foundation/error.h"
#include "foundation/text.h"

int PLT_HeadlessHost::ShowMessageBox(const char16_t* text, const char16_t* caption, uint32_t style,
                                     PLT_Window owner) {
  myMessages.push_back({text != nullptr ? text : u"", caption != nullptr ? caption : u"", style, owner});
  // With no scripted answer left, the box returns kPLT_IdCancel.
  if (myMessageAnswers.empty()) return kPLT_IdCancel;
  int answer = myMessageAnswers.front();
  myMessageAnswers.pop_front();
  return answer;
}

bool PLT_HeadlessHost::Dialog(const char16_t* kind, const char16_t* folder, char16_t* path) {
  // Logged as "open:<folder>" or "save:<folder>" before the answer is read, so cancelled dialogs
  // are recorded too.
  myDialogs.push_back(std::u16string(kind) + u":" + (folder != nullptr ? folder : u""));
  std::u16string answer;
  if (!myDialogPaths.empty()) {
    answer = myDialogPaths.front();
    myDialogPaths.pop_front();
  }
  // A missing or empty scripted path records PLT_LOC_ERR_USER_ABORT and returns false, as a
  // cancelled dialog does.
  if (answer.empty()) {
    FND_RecordError(PLT_LOC_ERR_USER_ABORT);
    return false;
  }
  FND_TextCopy(path, 512, answer.c_str());
  return true;
}

bool PLT_HeadlessHost::AskOpenPath(const char16_t* initialFolder, const char16_t*, const char16_t*,
                                   char16_t* path) {
  return Dialog(u"open", initialFolder, path);
}

bool PLT_HeadlessHost::AskSavePath(const char16_t* initialFolder, const char16_t*, const char16_t*,
                                   char16_t* path) {
  return Dialog(u"save", initialFolder, path);
}

void PLT_HeadlessHost::SetWaitCursor(bool on) {
  // Nested calls track depth. For example, on, on, off leaves depth 1 and max 2.
  myWaitDepth += on ? 1 : -1;
  if (myWaitDepth > myMaxWaitDepth) myMaxWaitDepth = myWaitDepth;
}

bool PLT_HeadlessHost::ShellOpen(const char16_t* target) {
  myShellOpened.push_back(target != nullptr ? target : u"");
  return true;
}

PLT_HeadlessHost::Window* PLT_HeadlessHost::WindowOf(PLT_Window handle) {
  auto index = reinterpret_cast<uintptr_t>(handle);
  // The returned pointer points into myWindows, so it must not be kept across CreateViewWindow,
  // which can grow the vector.
  return index >= 1 && index <= myWindows.size() ? &myWindows[index - 1] : nullptr;
}

bool PLT_HeadlessHost::MainWindowRect(PLT_Rect* rect) {
  Window* main = WindowOf(myMainWindowHandle);
  if (main == nullptr || main->destroyed) return false;
  *rect = main->rect;
  return true;
}

bool PLT_HeadlessHost::WorkArea(const PLT_Rect&, PLT_Rect* workArea) {
  *workArea = myWorkArea;
  return true;
}

PLT_Window PLT_HeadlessHost::CreateViewWindow(PLT_ViewBase& view, const PLT_Rect& rect, PLT_Window owner) {
  // Setting myFailCreateWindow lets a test make creation fail with
  // PLT_LOC_ERR_FAILED_WINDOWS_INIT.
  if (myFailCreateWindow) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
    return nullptr;
  }
  Window window;
  window.view = &view;
  window.rect = rect;
  window.owner = owner;
  window.title = view.Title() != nullptr ? view.Title() : u"";
  myWindows.push_back(window);
  return reinterpret_cast<PLT_Window>(uintptr_t(myWindows.size()));
}

bool PLT_HeadlessHost::AttachView(PLT_ViewBase& view) {
  Window* window = WindowOf(view.Window());
  // Content is created with a null parent. If that fails, the window is not marked shown.
  if (view.myHasContent && !view.CreateContent(nullptr)) return false;
  if (window != nullptr) window->shown = true;
  return true;
}

void PLT_HeadlessHost::DetachView(PLT_ViewBase& view) {
  // Nulls the view's button pointers, so the view holds none after detaching.
  for (auto*& button : view.myButtons) button = nullptr;
}

void PLT_HeadlessHost::DestroyWindow(PLT_Window handle) {
  if (Window* window = WindowOf(handle)) window->destroyed = true;
}

void PLT_HeadlessHost::EnableWindow(PLT_Window handle, bool enable) {
  if (Window* window = WindowOf(handle)) window->enabled = enable;
}

void PLT_HeadlessHost::SetWindowTitle(PLT_Window handle, const char16_t* title) {
  if (Window* window = WindowOf(handle)) window->title = title != nullptr ? title : u"";
}

bool PLT_HeadlessHost::WindowPlacement(PLT_Window handle, PLT_Rect* rect) {
  Window* window = WindowOf(handle);
  if (window == nullptr) return false;
  *rect = window->rect;
  return true;
}

bool PLT_HeadlessHost::TakeKeyPress(PLT_KeyPress* press) {
  if (myKeyPresses.empty()) return false;
  *press = myKeyPresses.front();
  myKeyPresses.pop_front();
  return true;
}

bool PLT_HeadlessHost::OpenHelpFile(const char16_t* file, uint32_t context) {
  std::u16string entry = file != nullptr ? file : u"";
  entry += u"#";
  // The context is appended in decimal, so file "x" with context 42 is logged as "x#42".
  for (char c : std::to_string(context)) entry += char16_t(c);
  myHelpOpened.push_back(entry);
  return true;
}
