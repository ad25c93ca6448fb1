/*
 * Implements the platform layer on Windows with the wide-character API, treating the program's
 * UTF-16 paths as wchar_t text directly. Files and started processes are small heap records owning
 * a HANDLE and freed by their close functions. UTF-8 results such as the module path and special
 * folders go through FND_Utf16ToUtf8 and are cleared when they do not fit. Windows-only services
 * such as the named mutex and registry map straight onto their system calls.
 */
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <iterator>
#include <atomic>
#include <new>
#include <string>

#include "os.h"
#include "foundation/text.h"

bool FND_OsModulePath(char* out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = 0;
  // Wide API so that folders with any characters work; UTF-8 inside the system.
  wchar_t wide[32768];
  // 32768 units is the longest path Windows supports; a result that fills the buffer was cut.
  DWORD length = GetModuleFileNameW(nullptr, wide, DWORD(std::size(wide)));
  if (length == 0 || length >= std::size(wide)) return false;
  long needed = FND_Utf16ToUtf8(out, capacity, reinterpret_cast<const char16_t*>(wide), length);
  if (needed < 0 || size_t(needed) >= capacity) {
    out[0] = 0;
    return false;
  }
  return true;
}

// The mutex is created without being owned, since only its existence limits instances; the handle
// is returned even when it existed.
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

// Milliseconds since system start, which only increases.
uint64_t FND_OsMilliseconds() { return GetTickCount64(); }

void FND_OsSleep(uint32_t milliseconds) { Sleep(milliseconds); }

void FND_OsSetThreadName(const char* name) {
  // SetThreadDescription is missing before Windows 10 1607; look it up.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // Looked up at run time so the program still loads where the function is absent; the name is
  // then silently not set.
  auto fn = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (fn == nullptr) return;
  wchar_t wide[64];
  FND_TextCopyAscii(reinterpret_cast<char16_t*>(wide), std::size(wide), name);
  fn(GetCurrentThread(), wide);
}

namespace {
// On Windows wchar_t is a 16-bit UTF-16 unit, the same as char16_t, so the text is reinterpreted,
// not converted.
const wchar_t* W(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
}  // namespace

struct FND_OsFile {
  HANDLE handle;
};

FND_OsFile* FND_OsFileOpen(const char16_t* path, uint32_t mode) {
  DWORD access = 0;
  if (mode & kFND_OsFileRead) access |= GENERIC_READ;
  if (mode & kFND_OsFileWrite) access |= GENERIC_WRITE;
  // Other handles may read and write the file meanwhile, but without delete sharing it cannot be
  // deleted or renamed while open.
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  DWORD disposition = OPEN_EXISTING;
  // Create+Truncate always gives an empty file, Create alone opens or creates, Truncate alone
  // empties an existing file, and neither bit requires the file to exist.
  if ((mode & kFND_OsFileCreate) && (mode & kFND_OsFileTruncate))
    disposition = CREATE_ALWAYS;
  else if (mode & kFND_OsFileCreate)
    disposition = OPEN_ALWAYS;
  else if (mode & kFND_OsFileTruncate)
    disposition = TRUNCATE_EXISTING;
  HANDLE h = CreateFileW(W(path), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  auto* file = new (std::nothrow) FND_OsFile{h};
  if (file == nullptr) CloseHandle(h);
  return file;
}

bool FND_OsFileSize(FND_OsFile* file, uint64_t* size) {
  LARGE_INTEGER li;
  if (!GetFileSizeEx(file->handle, &li)) return false;
  *size = uint64_t(li.QuadPart);
  return true;
}

bool FND_OsFileRead(FND_OsFile* file, void* buffer, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    // ReadFile takes a 32-bit count, so large reads go in pieces of at most 0x40000000 bytes.
    DWORD chunk = DWORD(size - *done > 0x40000000 ? 0x40000000 : size - *done), n = 0;
    if (!ReadFile(file->handle, static_cast<char*>(buffer) + *done, chunk, &n, nullptr)) return false;
    // Zero bytes read means end of file: a short count with success.
    if (n == 0) break;
    *done += n;
  }
  return true;
}

bool FND_OsFileWriteSome(FND_OsFile* file, const void* buffer, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    DWORD chunk = DWORD(size - *done > 0x40000000 ? 0x40000000 : size - *done), n = 0;
    // A write that moves nothing is treated as a failure, so the loop always ends.
    if (!WriteFile(file->handle, static_cast<const char*>(buffer) + *done, chunk, &n, nullptr) || n == 0)
      return false;
    *done += n;
  }
  return true;
}

bool FND_OsFileSeek(FND_OsFile* file, uint64_t offset) {
  LARGE_INTEGER li;
  li.QuadPart = LONGLONG(offset);
  return SetFilePointerEx(file->handle, li, nullptr, FILE_BEGIN) != FALSE;
}

// SetEndOfFile cuts at the current file pointer, as set by FND_OsFileSeek.
bool FND_OsFileTruncate(FND_OsFile* file) { return SetEndOfFile(file->handle) != FALSE; }

bool FND_OsFileFlush(FND_OsFile* file) { return FlushFileBuffers(file->handle) != FALSE; }

bool FND_OsFileClose(FND_OsFile* file) {
  if (file == nullptr) return true;
  bool ok = CloseHandle(file->handle) != FALSE;
  delete file;
  return ok;
}

bool FND_OsPathExists(const char16_t* path, bool* isFolder) {
  DWORD attributes = GetFileAttributesW(W(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (isFolder != nullptr) *isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

bool FND_OsDeleteFile(const char16_t* path) { return DeleteFileW(W(path)) != FALSE; }

bool FND_OsReplaceFile(const char16_t* source, const char16_t* target) {
  // MOVEFILE_WRITE_THROUGH waits until the move has reached the disk before returning.
  return MoveFileExW(W(source), W(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool FND_OsRemoveFolder(const char16_t* path) { return RemoveDirectoryW(W(path)) != FALSE; }

bool FND_OsCreateFolder(const char16_t* path) {
  // CreateDirectoryW fails on an existing folder, so that case is checked and counted as success.
  if (CreateDirectoryW(W(path), nullptr)) return true;
  DWORD attributes = GetFileAttributesW(W(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FND_OsIsReadOnly(const char16_t* path) {
  DWORD attributes = GetFileAttributesW(W(path));
  // Only the read-only attribute is checked, not access rights.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

namespace {

bool WideToUtf8(const wchar_t* wide, char* out, size_t capacity) {
  // Any failure or a result that does not fit leaves out empty.
  long needed = FND_Utf16ToUtf8(out, capacity, reinterpret_cast<const char16_t*>(wide));
  if (needed < 0 || size_t(needed) >= capacity) {
    if (capacity > 0) out[0] = 0;
    return false;
  }
  return true;
}

}  // namespace

bool FND_OsSpecialFolder(int csidl, char* out, size_t capacity) {
  wchar_t path[MAX_PATH];
  // The folder number is passed through unchanged; the call needs a MAX_PATH buffer.
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) {
    if (capacity > 0) out[0] = 0;
    return false;
  }
  return WideToUtf8(path, out, capacity);
}

bool FND_OsTempFolder(char* out, size_t capacity) {
  wchar_t path[MAX_PATH + 1];
  // GetTempPathW returns the length without terminator, or a larger needed size when the buffer is
  // too small, hence n > MAX_PATH means failure.
  DWORD n = GetTempPathW(MAX_PATH + 1, path);
  if (n == 0 || n > MAX_PATH) return false;
  while (n > 3 && (path[n - 1] == L'\\' || path[n - 1] == L'/')) path[--n] = 0;
  return WideToUtf8(path, out, capacity);
}

bool FND_OsListFolder(const char16_t* folder, FND_OsFolderVisitor visit, void* context) {
  std::wstring pattern = W(folder);
  // A separator is added only when missing, so "C:\Data" and "C:\Data\" both give "C:\Data\*".
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L"*";
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  // Nothing matching the pattern counts as a successful empty listing; other errors, such as a
  // missing folder, fail.
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
    visit(reinterpret_cast<const char16_t*>(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
          context);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return true;
}

uint32_t FND_OsProcessId() { return GetCurrentProcessId(); }

void FND_OsGetLocalTime(FND_OsLocalTime* time) {
  SYSTEMTIME local;
  GetLocalTime(&local);
  *time = {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

struct FND_OsProcess {
  HANDLE handle;
};

FND_OsProcess* FND_OsStartProcess(const char16_t* path) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // SEE_MASK_NOCLOSEPROCESS asks for the process handle; when the shell gives none, the start is
  // reported as failed because nothing could be watched.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"open";
  info.lpFile = reinterpret_cast<const wchar_t*>(path);
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || info.hProcess == nullptr) return nullptr;
  auto* process = new (std::nothrow) FND_OsProcess{info.hProcess};
  if (process == nullptr) CloseHandle(info.hProcess);
  return process;
}

bool FND_OsProcessEnded(FND_OsProcess* process) {
  // A zero timeout makes the wait a check; the handle is signalled once the process has ended.
  return process == nullptr || WaitForSingleObject(process->handle, 0) == WAIT_OBJECT_0;
}

void FND_OsCloseProcess(FND_OsProcess* process) {
  if (process == nullptr) return;
  CloseHandle(process->handle);
  delete process;
}

void* FND_OsLoadLibrary(const char16_t* path) {
  return path != nullptr ? reinterpret_cast<void*>(LoadLibraryW(W(path))) : nullptr;
}

void* FND_OsLibrarySymbol(void* library, const char* name) {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void FND_OsFreeLibrary(void* library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

bool FND_OsReadMachineRegistryValue(const char16_t* keyPath, const char16_t* valueName, void* buffer,
                                    uint32_t* size) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(keyPath), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // *size is only updated on success; a value too large for the buffer returns false with *size
  // unchanged.
  DWORD bytes = *size;
  LONG r = RegQueryValueExW(key, W(valueName), nullptr, nullptr, static_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) return false;
  *size = bytes;
  return true;
}
