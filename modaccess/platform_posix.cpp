#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "modaccess/platform.h"

namespace modaccess {

void* OpenRouterLibrary() {
  // Like the Windows loader, look in the program's folder before the system's
  // search path, so a router can be shipped beside the program that uses it.
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length > 0 && size_t(length) < sizeof path) {
    path[length] = 0;
    char* slash = std::strrchr(path, '/');
    size_t nameLength = sizeof MODACCESS_ROUTER_FILE;
    if (slash != nullptr && size_t(slash + 1 - path) + nameLength <= sizeof path) {
      std::memcpy(slash + 1, MODACCESS_ROUTER_FILE, nameLength);
      if (void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL)) return library;
    }
  }
  return dlopen(MODACCESS_ROUTER_FILE, RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }

uint32_t NowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

// The monotonic clock already has a fine resolution: nothing to obtain.
bool BeginTimerResolution() { return true; }

void EndTimerResolution() {}

void SleepMilliseconds(uint32_t milliseconds) {
  timespec pause{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

}  // namespace modaccess
