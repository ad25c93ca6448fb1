#pragma once
// The few system services the library needs; platform_win32.cpp and
// platform_posix.cpp implement them.
#include <cstdint>

namespace modaccess {

// Loads the router under its build-time file name; null when that fails.
void* OpenRouterLibrary();
void* FindLibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);

// The multimedia-timer clock in milliseconds (wraps after 49 days).
uint32_t NowMilliseconds();
// True when the 1 ms timer resolution was obtained and must be given back.
bool BeginTimerResolution();
void EndTimerResolution();
void SleepMilliseconds(uint32_t milliseconds);

}  // namespace modaccess
