/*
 * Finds the module containing this code without changing its reference count; null if lookup
 * fails.
 */
#include <windows.h>

#include "self_module.h"

namespace modsim {

void* SelfModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&SelfModule), &module);
  return module;
}

}  // namespace modsim
