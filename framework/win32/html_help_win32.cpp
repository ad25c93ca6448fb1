/*
 * Opens HTML Help without linking against it. The HtmlHelpW entry of hhctrl.ocx is looked up on
 * first use and cached. PLT_OpenHtmlHelp then makes either a context-id call or a default-topic
 * call.
 */
#include "html_help_win32.h"

#include "win32_text.h"

namespace {

using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
constexpr UINT kDisplayTopic = 0x0000;
constexpr UINT kHelpContext = 0x000F;

HtmlHelpFunction HtmlHelp() {
  // The static initialiser runs once. A missing library or entry is cached as null, so later calls
  // fail at once without retrying the load.
  static HtmlHelpFunction function = [] {
    HMODULE library = LoadLibraryW(L"hhctrl.ocx");
    return library != nullptr ? reinterpret_cast<HtmlHelpFunction>(
                                    reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpW")))
                              : nullptr;
  }();
  return function;
}

}  // namespace

bool PLT_OpenHtmlHelp(HWND owner, const char16_t* file, uint32_t context) {
  HtmlHelpFunction help = HtmlHelp();
  if (help == nullptr) return false;
  HWND shown = context != 0 ? help(owner, W(file), kHelpContext, context) : help(owner, W(file), kDisplayTopic, 0);
  return shown != nullptr;
}
