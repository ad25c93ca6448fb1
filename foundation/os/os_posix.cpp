#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "os.h"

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
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir == nullptr || dir[0] == 0) dir = "/tmp";
  int n = std::snprintf(out, capacity, "%s/%s.lock", dir, name);
  return n > 0 && size_t(n) < capacity;
}

}  // namespace

void* FND_OsCreateNamedMutex(const char* name, bool* existed) {
  char path[1024];
  *existed = false;
  if (!LockFilePath(name, path, sizeof path)) return nullptr;
  int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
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
  if (handle != nullptr) close(int(reinterpret_cast<intptr_t>(handle) - 1));
}

uint64_t FND_OsMilliseconds() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void FND_OsSleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void FND_OsSetThreadName(const char* name) {
  char shortName[16];
  std::snprintf(shortName, sizeof shortName, "%s", name);
  pthread_setname_np(pthread_self(), shortName);
}
