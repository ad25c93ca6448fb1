#pragma once
// The platform layer: the few operating-system services the portable code uses.
// os_win32.cpp and os_posix.cpp implement the same functions.
#include <cstddef>
#include <cstdint>
#include <mutex>

// Full path of the running program file, UTF-8. False when it cannot be read
// or does not fit (nothing recorded; callers choose the error).
bool FND_OsModulePath(char* out, size_t capacity);

// A named lock that lives as long as the process holds it: the instance limit.
// Returns null when it cannot be created; *existed tells whether another holder
// had it already (the handle is still returned then, as the Win32 call does).
void* FND_OsCreateNamedMutex(const char* name, bool* existed);
void FND_OsCloseNamedMutex(void* handle);

// Monotonic milliseconds since an arbitrary start.
uint64_t FND_OsMilliseconds();
void FND_OsSleep(uint32_t milliseconds);

// Names the calling thread for debuggers (best effort).
void FND_OsSetThreadName(const char* name);

// Critical-section semantics: the owning thread may enter again.
using FND_Lock = std::recursive_mutex;
using FND_LockGuard = std::lock_guard<std::recursive_mutex>;
