#include <dlfcn.h>

#include "self_module.h"

namespace modsim {

void* SelfModule() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&SelfModule), &info) == 0 || info.dli_fname == nullptr) return nullptr;
  // The library that loaded us holds it; the handle outlives this extra reference.
  void* module = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (module != nullptr) dlclose(module);
  return module;
}

}  // namespace modsim
