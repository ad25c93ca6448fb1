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

// Files. Paths are UTF-16 program text; the POSIX layer converts them to UTF-8
// and treats "\" as a folder separator, so composed paths work on both systems.
struct FND_OsFile;

enum FND_OsFileMode : uint32_t {
  kFND_OsFileRead = 0x01,
  kFND_OsFileWrite = 0x02,
  kFND_OsFileCreate = 0x04,    // create when missing
  kFND_OsFileTruncate = 0x08,  // empty an existing file
};

// Null on failure (nothing recorded).
FND_OsFile* FND_OsFileOpen(const char16_t* path, uint32_t mode);
bool FND_OsFileSize(FND_OsFile* file, uint64_t* size);
// *done receives the bytes moved; a short count is not a failure here.
bool FND_OsFileRead(FND_OsFile* file, void* buffer, size_t size, size_t* done);
bool FND_OsFileWrite(FND_OsFile* file, const void* buffer, size_t size, size_t* done);
bool FND_OsFileSeek(FND_OsFile* file, uint64_t offset);
// Cuts the file at the current position.
bool FND_OsFileTruncate(FND_OsFile* file);
// Forces written data to the disk (before a replace makes it the real file).
bool FND_OsFileFlush(FND_OsFile* file);
// False when closing reports an error (delayed write failures show up here).
bool FND_OsFileClose(FND_OsFile* file);

// Test hook: after this many more bytes every file write fails part-way, as on a
// full disk; a negative value switches it off.
void FND_OsFailWritesAfterForTesting(int64_t bytes);
// The system's write without the hook (each platform file has one).
bool FND_OsFileWriteSome(FND_OsFile* file, const void* buffer, size_t size, size_t* done);

// False when nothing exists at path.
bool FND_OsPathExists(const char16_t* path, bool* isFolder);
bool FND_OsDeleteFile(const char16_t* path);
// Replaces target by source in one step: a reader sees the old or the new file.
bool FND_OsReplaceFile(const char16_t* source, const char16_t* target);
// Removes one empty folder.
bool FND_OsRemoveFolder(const char16_t* path);
// Creates one folder; true when it exists afterwards.
bool FND_OsCreateFolder(const char16_t* path);
// True when the file exists and may not be written (read-only attribute or mode).
bool FND_OsIsReadOnly(const char16_t* path);
// A special folder by its Windows CSIDL number (0 desktop, 0x05 documents,
// 0x1C local application data, 0x23 common application data, 0x2E common
// documents), UTF-8. On Linux they map to the XDG locations (see README).
bool FND_OsSpecialFolder(int csidl, char* out, size_t capacity);
// The user's temporary folder, UTF-8, without a trailing separator.
bool FND_OsTempFolder(char* out, size_t capacity);

// Calls visit for every entry of folder (not "." or ".."), in the order the
// system lists them; false when the folder cannot be listed.
using FND_OsFolderVisitor = void (*)(const char16_t* name, bool isFolder, void* context);
bool FND_OsListFolder(const char16_t* folder, FND_OsFolderVisitor visit, void* context);

// Shared libraries, by full path (UTF-16). Null when the file cannot be loaded
// or the name is not exported (nothing recorded).
void* FND_OsLoadLibrary(const char16_t* path);
void* FND_OsLibrarySymbol(void* library, const char* name);
void FND_OsFreeLibrary(void* library);

// Process id, for names that must differ between running instances.
uint32_t FND_OsProcessId();

// The local date and time now.
struct FND_OsLocalTime {
  int myYear, myMonth, myDay, myHour, myMinute, mySecond;
};
void FND_OsGetLocalTime(FND_OsLocalTime* time);

// Another program, started and then watched without waiting (Windows: the
// shell's "open"). Null on failure (nothing recorded).
struct FND_OsProcess;
FND_OsProcess* FND_OsStartProcess(const char16_t* path);
// True once the process has ended; never blocks.
bool FND_OsProcessEnded(FND_OsProcess* process);
// Forgets the process (it goes on running if it has not ended).
void FND_OsCloseProcess(FND_OsProcess* process);

// Reads a value under the local-machine registry root. Windows only: elsewhere
// it fails. *size: buffer size in, bytes stored out.
bool FND_OsReadMachineRegistryValue(const char16_t* keyPath, const char16_t* valueName, void* buffer,
                                    uint32_t* size);
