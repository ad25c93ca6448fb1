#include <windows.h>
#include <iterator>

#include "os.h"
#include "foundation/text.h"

bool FND_OsModulePath(char* out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = 0;
  // Wide API so that folders with any characters work; UTF-8 inside the system.
  wchar_t wide[32768];
  DWORD length = GetModuleFileNameW(nullptr, wide, DWORD(std::size(wide)));
  if (length == 0 || length >= std::size(wide)) return false;
  long needed = FND_Utf16ToUtf8(out, capacity, reinterpret_cast<const char16_t*>(wide), length);
  if (needed < 0 || size_t(needed) >= capacity) {
    out[0] = 0;
    return false;
  }
  return true;
}

void* FND_OsCreateNamedMutex(const char* name, bool* existed) {
  *existed = false;
  HANDLE handle = CreateMutexA(nullptr, FALSE, name);
  if (handle == nullptr) return nullptr;
  *existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return handle;
}

void FND_OsCloseNamedMutex(void* handle) {
  if (handle != nullptr) CloseHandle(static_cast<HANDLE>(handle));
}

uint64_t FND_OsMilliseconds() { return GetTickCount64(); }

void FND_OsSleep(uint32_t milliseconds) { Sleep(milliseconds); }

void FND_OsSetThreadName(const char* name) {
  // SetThreadDescription is missing before Windows 10 1607; look it up.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  auto fn = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (fn == nullptr) return;
  wchar_t wide[64];
  FND_TextCopyAscii(reinterpret_cast<char16_t*>(wide), std::size(wide), name);
  fn(GetCurrentThread(), wide);
}
