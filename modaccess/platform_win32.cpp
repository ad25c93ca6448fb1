#include <windows.h>
#include <mmsystem.h>

#include "modaccess/platform.h"

namespace modaccess {

void* OpenRouterLibrary() {
  // The name is ASCII; the wide call keeps the default search order (program
  // folder first) while never depending on the ANSI code page.
  static constexpr char kName[] = MODACCESS_ROUTER_FILE;
  wchar_t wide[sizeof kName];
  for (size_t i = 0; i < sizeof kName; ++i) wide[i] = wchar_t(kName[i]);
  return LoadLibraryW(wide);
}

void* FindLibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

uint32_t NowMilliseconds() { return timeGetTime(); }

bool BeginTimerResolution() { return timeBeginPeriod(1) == TIMERR_NOERROR; }

void EndTimerResolution() { timeEndPeriod(1); }

void SleepMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace modaccess
