#include "headless_host.h"

#include "foundation/error.h"
#include "foundation/text.h"

int PLT_HeadlessHost::ShowMessageBox(const char16_t* text, const char16_t* caption, uint32_t style) {
  myMessages.push_back({text != nullptr ? text : u"", caption != nullptr ? caption : u"", style});
  if (myMessageAnswers.empty()) return kPLT_IdCancel;
  int answer = myMessageAnswers.front();
  myMessageAnswers.pop_front();
  return answer;
}

bool PLT_HeadlessHost::Dialog(const char16_t* kind, const char16_t* folder, char16_t* path) {
  myDialogs.push_back(std::u16string(kind) + u":" + (folder != nullptr ? folder : u""));
  std::u16string answer;
  if (!myDialogPaths.empty()) {
    answer = myDialogPaths.front();
    myDialogPaths.pop_front();
  }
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
  myWaitDepth += on ? 1 : -1;
  if (myWaitDepth > myMaxWaitDepth) myMaxWaitDepth = myWaitDepth;
}

bool PLT_HeadlessHost::ShellOpen(const char16_t* target) {
  myShellOpened.push_back(target != nullptr ? target : u"");
  return true;
}
