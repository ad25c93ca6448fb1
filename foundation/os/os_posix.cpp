/*
 * Implements the platform layer on POSIX systems, mostly Linux, by mapping each function onto
 * system calls. Paths arrive as UTF-16 and pass through NativePath, which converts them to UTF-8
 * and turns "\" into "/"; a path that fails conversion is treated as a failed call. Files and
 * started processes are small heap records that own a descriptor or pid and are freed by their
 * close functions. The named lock is a lock file held with flock, and special folders come from
 * HOME and the XDG environment variables.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <atomic>
#include <new>
#include <string>
#include <thread>

#include "foundation/text.h"
#include "os.h"

// readlink does not add a terminator, so a result that fills the whole buffer may have been cut
// and is treated as a failure.
bool FND_OsModulePath(char* out, size_t capacity) {
  if (capacity == 0) return false;
  ssize_t length = readlink("/proc/self/exe", out, capacity);
  if (length <= 0 || size_t(length) >= capacity) {
    out[0] = 0;
    return false;
  }
  out[length] = 0;
  return true;
}

namespace {

// A lock file per name, held with flock: the lock goes away with the process,
// just as a named mutex does when its last handle closes.
bool LockFilePath(const char* name, char* out, size_t capacity) {
  // Without a runtime folder the lock files go to /tmp; snprintf reports the full length it
  // needed, so n >= capacity means the path was cut.
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir == nullptr || dir[0] == 0) dir = "/tmp";
  int n = std::snprintf(out, capacity, "%s/%s.lock", dir, name);
  return n > 0 && size_t(n) < capacity;
}

}  // namespace

// The handle is the open descriptor itself, and it holds the lock until it is closed.
void* FND_OsCreateNamedMutex(const char* name, bool* existed) {
  char path[1024];
  *existed = false;
  if (!LockFilePath(name, path, sizeof path)) return nullptr;
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // EWOULDBLOCK means another process holds the lock; the descriptor is still returned with
  // *existed set, so the caller closes it as it would a Win32 handle. Any other error closes it
  // and gives null.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      close(fd);
      return nullptr;
    }
    *existed = true;
  }
  // The descriptor is the handle; +1 keeps descriptor 0 distinct from null.
  return reinterpret_cast<void*>(intptr_t(fd) + 1);
}

void FND_OsCloseNamedMutex(void* handle) {
  // Undoes the +1 offset; closing the descriptor releases the flock.
  if (handle != nullptr) close(int(reinterpret_cast<intptr_t>(handle) - 1));
}

uint64_t FND_OsMilliseconds() {
  using namespace std::chrono;
  // steady_clock never goes backwards when the wall clock is changed.
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void FND_OsSleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void FND_OsSetThreadName(const char* name) {
  // Linux accepts at most 15 characters plus the terminator and rejects longer names, so snprintf
  // cuts the name to fit first.
  char shortName[16];
  std::snprintf(shortName, sizeof shortName, "%s", name);
  pthread_setname_np(pthread_self(), shortName);
}

namespace {

// UTF-8 path with "\" turned into "/"; empty on a conversion failure.
std::string NativePath(const char16_t* path) {
  // The first call passes no buffer and only measures; the string holds one extra unit for the
  // terminator, which is then dropped by resize.
  if (path == nullptr) return {};
  long needed = FND_Utf16ToUtf8(nullptr, 0, path);
  if (needed < 0) return {};
  std::string out(size_t(needed) + 1, '\0');
  FND_Utf16ToUtf8(out.data(), out.size(), path);
  out.resize(size_t(needed));
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace

struct FND_OsFile {
  int fd;
};

FND_OsFile* FND_OsFileOpen(const char16_t* path, uint32_t mode) {
  std::string native = NativePath(path);
  if (native.empty()) return nullptr;
  int flags = O_CLOEXEC;
  bool read = mode & kFND_OsFileRead, write = mode & kFND_OsFileWrite;
  // A mode with neither the read bit nor the write bit opens read-only; 0666 is narrowed by the
  // process umask when a file is created.
  flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  if (mode & kFND_OsFileCreate) flags |= O_CREAT;
  if (mode & kFND_OsFileTruncate) flags |= O_TRUNC;
  int fd = open(native.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  // open succeeds on a folder opened for reading, so folders are rejected here to make the call
  // open files only.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  auto* file = new (std::nothrow) FND_OsFile{fd};
  if (file == nullptr) close(fd);
  return file;
}

bool FND_OsFileSize(FND_OsFile* file, uint64_t* size) {
  struct stat st;
  if (fstat(file->fd, &st) != 0) return false;
  *size = uint64_t(st.st_size);
  return true;
}

// Loops until size bytes arrive, retrying calls interrupted by a signal; end of file stops early
// with a short *done and still returns true.
bool FND_OsFileRead(FND_OsFile* file, void* buffer, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    ssize_t n = read(file->fd, static_cast<char*>(buffer) + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *done += size_t(n);
  }
  return true;
}

// A zero-byte write counts as failure, so the loop cannot spin; *done keeps what was written
// before the failure.
bool FND_OsFileWriteSome(FND_OsFile* file, const void* buffer, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    ssize_t n = write(file->fd, static_cast<const char*>(buffer) + *done, size - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    *done += size_t(n);
  }
  return true;
}

bool FND_OsFileSeek(FND_OsFile* file, uint64_t offset) {
  // lseek returns the new offset, which must equal the requested one.
  return lseek(file->fd, off_t(offset), SEEK_SET) == off_t(offset);
}

bool FND_OsFileTruncate(FND_OsFile* file) {
  // The current position is read first because ftruncate needs an explicit length.
  off_t here = lseek(file->fd, 0, SEEK_CUR);
  return here >= 0 && ftruncate(file->fd, here) == 0;
}

bool FND_OsFileFlush(FND_OsFile* file) { return fsync(file->fd) == 0; }

bool FND_OsFileClose(FND_OsFile* file) {
  if (file == nullptr) return true;
  bool ok = close(file->fd) == 0;
  delete file;
  return ok;
}

bool FND_OsPathExists(const char16_t* path, bool* isFolder) {
  std::string native = NativePath(path);
  struct stat st;
  // stat follows symbolic links, so a link reports what it points to.
  if (native.empty() || stat(native.c_str(), &st) != 0) return false;
  if (isFolder != nullptr) *isFolder = S_ISDIR(st.st_mode);
  return true;
}

bool FND_OsDeleteFile(const char16_t* path) {
  std::string native = NativePath(path);
  return !native.empty() && unlink(native.c_str()) == 0;
}

// rename replaces the target in one step but only within one file system.
bool FND_OsReplaceFile(const char16_t* source, const char16_t* target) {
  std::string from = NativePath(source), to = NativePath(target);
  return !from.empty() && !to.empty() && rename(from.c_str(), to.c_str()) == 0;
}

bool FND_OsRemoveFolder(const char16_t* path) {
  std::string native = NativePath(path);
  return !native.empty() && rmdir(native.c_str()) == 0;
}

bool FND_OsCreateFolder(const char16_t* path) {
  std::string native = NativePath(path);
  if (native.empty()) return false;
  // An existing folder counts as success; an existing file of that name does not.
  if (mkdir(native.c_str(), 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FND_OsIsReadOnly(const char16_t* path) {
  std::string native = NativePath(path);
  struct stat st;
  if (native.empty() || stat(native.c_str(), &st) != 0) return false;
  // Root may write anything; the owner's write bit is what a user means by read-only.
  return (st.st_mode & S_IWUSR) == 0 || access(native.c_str(), W_OK) != 0;
}

namespace {

// An empty text or one that does not fit with its terminator fails, leaving out as it was.
bool CopyOut(const std::string& text, char* out, size_t capacity) {
  if (text.empty() || text.size() >= capacity) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// An unset or empty variable both give the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != 0 ? std::string(value) : fallback;
}

}  // namespace

bool FND_OsSpecialFolder(int csidl, char* out, size_t capacity) {
  if (capacity > 0) out[0] = 0;
  std::string home = EnvOr("HOME", "");
  if (home.empty()) return false;
  std::string dataHome = EnvOr("XDG_DATA_HOME", home + "/.local/share");
  std::string documents = EnvOr("XDG_DOCUMENTS_DIR", home + "/Documents");
  switch (csidl) {
    case 0x00: return CopyOut(EnvOr("XDG_DESKTOP_DIR", home + "/Desktop"), out, capacity);
    case 0x05: return CopyOut(documents, out, capacity);
    case 0x1C: return CopyOut(dataHome, out, capacity);
    // Shared by all instances of this user; a machine-wide folder would need root.
    case 0x23: return CopyOut(EnvOr("BROVEX_COMMON_DATA", dataHome), out, capacity);
    case 0x2E: return CopyOut(documents, out, capacity);
    default: return false;
  }
}

bool FND_OsTempFolder(char* out, size_t capacity) {
  std::string dir = EnvOr("TMPDIR", "/tmp");
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return CopyOut(dir, out, capacity);
}

bool FND_OsListFolder(const char16_t* folder, FND_OsFolderVisitor visit, void* context) {
  std::string native = NativePath(folder);
  DIR* dir = native.empty() ? nullptr : opendir(native.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    char16_t name[1024];
    // Names that fail conversion or exceed 1024 UTF-16 units are skipped silently.
    if (FND_Utf8ToUtf16(name, std::size(name), entry->d_name) < 0) continue;
    struct stat st;
    std::string full = native + "/" + entry->d_name;
    // stat follows links, so a link to a folder counts as a folder; an entry that cannot be
    // stat'ed counts as a file.
    bool isFolder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    visit(name, isFolder, context);
  }
  closedir(dir);
  return true;
}

uint32_t FND_OsProcessId() { return uint32_t(getpid()); }

void FND_OsGetLocalTime(FND_OsLocalTime* time) {
  std::time_t now = std::time(nullptr);
  std::tm local = {};
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections below.
  localtime_r(&now, &local);
  *time = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

struct FND_OsProcess {
  pid_t pid;
  bool ended;
};

extern char** environ;

FND_OsProcess* FND_OsStartProcess(const char16_t* path) {
  std::string native = NativePath(path);
  // The path is run directly as the program, with itself as the only argument and the current
  // environment; PATH is not searched.
  char* argv[] = {native.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, native.c_str(), nullptr, nullptr, argv, environ) != 0) return nullptr;
  auto* process = new (std::nothrow) FND_OsProcess{pid, false};
  if (process == nullptr) waitpid(pid, nullptr, WNOHANG);
  return process;
}

bool FND_OsProcessEnded(FND_OsProcess* process) {
  if (process == nullptr) return true;
  if (!process->ended) {
    int status = 0;
    pid_t r = waitpid(process->pid, &status, WNOHANG);
    // Once waitpid has collected the child, later calls would fail, so the result is cached;
    // ECHILD, no such child, also counts as ended.
    process->ended = r == process->pid || (r < 0 && errno == ECHILD);
  }
  return process->ended;
}

void FND_OsCloseProcess(FND_OsProcess* process) { delete process; }

void* FND_OsLoadLibrary(const char16_t* path) {
  std::string native = NativePath(path);
  if (native.empty()) return nullptr;
  // RTLD_NOW resolves every symbol at load time so missing ones fail here, and RTLD_LOCAL keeps
  // the library's symbols from serving later loads.
  return dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FND_OsLibrarySymbol(void* library, const char* name) {
  return library != nullptr ? dlsym(library, name) : nullptr;
}

void FND_OsFreeLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

// There is no registry here; *size is cleared so callers see nothing stored.
bool FND_OsReadMachineRegistryValue(const char16_t*, const char16_t*, void*, uint32_t* size) {
  if (size != nullptr) *size = 0;
  return false;
}
