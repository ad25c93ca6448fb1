/*
 * Creates, configures and destroys path records. A select export takes a reference on the router,
 * allocates a zeroed record and lets the router fill in the path type and handle, then opens the
 * transport by type. A parallel open sets the default map and collects the provider's overrides; a
 * serial open runs the opening handshake. Any failure after the record exists goes through
 * MOD_DestroyPath, which closes what was opened, frees the record and drops the router reference,
 * so each successful AcquireRouter is matched by one ReleaseRouter, either here or at the later
 * destroy.
 */
#include <cstring>
#include <new>

#include "modaccess/path.h"
#include "modaccess/platform.h"
#include "modaccess/serial.h"

using namespace modaccess;

namespace {

void SetDefaultMap(MOD_Path* path) {
  for (uint32_t i = 0; i < kMapCount; ++i) path->myMap[i] = kDefaultMap[i];
}

// Asks the provider, slot by slot, which operations it carries out itself.
void TakeOverrides(MOD_Path* path) {
  const Router& router = TheRouter();
  // Without this optional router function, or when it fails, no override is taken and every slot
  // stays null, so the library does all the work itself.
  if (router.myGetProviderHandleAndPath == nullptr ||
      router.myGetProviderHandleAndPath(path->myHandle, &path->myProviderModule, &path->myProviderContext) != 0) {
    return;
  }
  for (uint32_t slot = 0; slot < kOverrideCount; ++slot) {
    const char* name = kOverrideNames[slot];
    uint32_t status = 0;
    // A slot is filled only when the query succeeds with status done; the function is then looked
    // up in the provider module under the same export name.
    if (ProviderCommand(path, MOD_COMMAND_QUERY_OVERRIDE, name, uint8_t(std::strlen(name)), &status) == 0 &&
        status == MOD_STATUS_DONE) {
      path->myOverrides[slot] = FindLibrarySymbol(path->myProviderModule, name);
    }
  }
}

uint32_t OpenParallel(MOD_Path* path) {
  if (uint32_t result = TheRouter().myParallelOpen(path->myHandle, kDpramSize); result != MOD_OK) {
    // With the handle cleared, MOD_DestroyPath skips both the close and the router's destroy call.
    path->myHandle = nullptr;
    return result;
  }
  SetDefaultMap(path);
  path->myWaitEvent = 1;
  // Slots are cleared before the query, so any slot the provider does not claim stays null.
  std::memset(path->myOverrides, 0, sizeof path->myOverrides);
  TakeOverrides(path);
  // Records whether the timer resolution was raised, so that destroy ends it only in that case.
  path->myTimerResolution = BeginTimerResolution() ? 1 : 0;
  return MOD_OK;
}

uint32_t OpenSerial(MOD_Path* path) {
  if (uint32_t result = TheRouter().mySerialOpen(path->myHandle, 57600, 8, 0, 0); result != MOD_OK) {
    path->myHandle = nullptr;
    return result;
  }
  std::memset(path->myOverrides, 0, sizeof path->myOverrides);
  path->mySerialLink = 0;
  path->myTimerResolution = BeginTimerResolution() ? 1 : 0;
  // mySerialLink becomes 1 only after the opening handshake succeeds; on failure FinishSelect
  // destroys the record.
  if (uint32_t result = SerialOpenHandshake(path); result != MOD_OK) return result;
  path->mySerialLink = 1;
  return MOD_OK;
}

// Shared tail of both select functions; the record is destroyed on any failure.
uint32_t FinishSelect(uint32_t selectResult, MOD_Path* path, MOD_Path** out) {
  if (selectResult != MOD_OK) {
    MOD_DestroyPath(path);
    return selectResult;
  }
  // Any path type other than parallel or serial fails with MOD_ERR_PATH_TYPE, including an
  // ask-user type the router left unchanged.
  uint32_t result = MOD_ERR_PATH_TYPE;
  if (path->myPathType == MOD_PATH_PARALLEL) {
    result = OpenParallel(path);
  } else if (path->myPathType == MOD_PATH_SERIAL) {
    result = OpenSerial(path);
  }
  if (result != MOD_OK) {
    MOD_DestroyPath(path);
    return result;
  }
  *out = path;
  return MOD_OK;
}

// Null when the record cannot be had; the router is then released again.
MOD_Path* NewPath() {
  // Value-initialised, so handles, slots and flags all start at zero, and destroying a half-built
  // record skips whatever was never set.
  auto* path = new (std::nothrow) MOD_Path{};
  if (path == nullptr) ReleaseRouter();
  return path;
}

}  // namespace

extern "C" {

uint32_t MOD_SelectPath(const char* selector, MOD_Path** out) {
  if (out == nullptr) return MOD_ERR_ARGUMENT;
  *out = nullptr;
  if (uint32_t result = AcquireRouter(); result != MOD_OK) return result;
  MOD_Path* path = NewPath();
  if (path == nullptr) return MOD_ERR_GENERAL;
  // The router writes the path type and the handle straight into the record.
  uint32_t result = TheRouter().mySelectPath(&path->myPathType, selector, &path->myHandle);
  return FinishSelect(result, path, out);
}

uint32_t MOD_UserSelectPath(uint32_t* selection, MOD_Path** out) {
  if (selection == nullptr || out == nullptr) return MOD_ERR_ARGUMENT;
  *selection = 0;
  *out = nullptr;
  if (uint32_t result = AcquireRouter(); result != MOD_OK) return result;
  MOD_Path* path = NewPath();
  if (path == nullptr) return MOD_ERR_GENERAL;
  // The router receives ask-user as the starting type and may overwrite it; afterwards
  // FinishSelect accepts only parallel or serial.
  path->myPathType = MOD_PATH_ASK_USER;
  uint32_t result = TheRouter().myUserSelectPath(&path->myPathType, selection, &path->myHandle);
  return FinishSelect(result, path, out);
}

uint32_t MOD_DestroyPath(MOD_Path* path) {
  if (path == nullptr) return MOD_ERR_ARGUMENT;
  // The timer resolution is ended before the handle check, so it is undone even on a path whose
  // transport never opened.
  if (path->myTimerResolution != 0) EndTimerResolution();
  uint32_t result = MOD_OK;
  if (path->myHandle != nullptr) {
    const Router& router = TheRouter();
    if (path->myPathType == MOD_PATH_PARALLEL) {
      router.myParallelClose(path->myHandle);
    } else if (path->myPathType == MOD_PATH_SERIAL) {
      router.mySerialClose(path->myHandle);
    }
    // The router's destroy result becomes the return value; the record is freed and the router
    // released either way.
    result = router.myDestroyPath(path->myHandle);
  }
  delete path;
  ReleaseRouter();
  return result;
}

uint32_t MOD_PathName(MOD_Path* path, char* name, uint32_t size) {
  if (path == nullptr) return MOD_ERR_ARGUMENT;
  return TheRouter().myPathName(path->myHandle, name, size);
}

uint32_t MOD_ProviderSpecificCommand(MOD_Path* path, MOD_CommandBlock* block) {
  if (path == nullptr || block == nullptr) return MOD_ERR_ARGUMENT;
  return TheRouter().myProviderSpecificCommand(path->myHandle, block);
}

uint32_t MOD_SetMemoryAddress(MOD_Path* path, uint16_t in, uint16_t out, uint16_t mailboxToModule,
                              uint16_t mailboxFromModule, uint16_t fieldbus, uint16_t control,
                              uint16_t applicationRegister, uint16_t moduleRegister) {
  if (path == nullptr) return MOD_ERR_ARGUMENT;
  // An override must succeed before the library's own map changes; without one, only the library's
  // map is set.
  if (auto* override = Override<MOD_SetMemoryAddressOverride>(path, kOverrideSetMemoryAddress)) {
    uint32_t result = override(path->myProviderContext, in, out, mailboxToModule, mailboxFromModule, fieldbus,
                               control, applicationRegister, moduleRegister);
    if (result != MOD_OK) return result;
  }
  const uint16_t map[kMapCount] = {in,      out, mailboxToModule, mailboxFromModule, fieldbus,
                                   control, applicationRegister, moduleRegister};
  for (uint32_t i = 0; i < kMapCount; ++i) path->myMap[i] = map[i];
  return MOD_OK;
}

uint32_t MOD_SetDpramSize(MOD_Path* path, uint32_t size) {
  if (path == nullptr) return MOD_ERR_ARGUMENT;
  // Non-parallel paths accept any size and change nothing.
  if (!IsParallel(path)) return MOD_OK;
  if (auto* override = Override<MOD_SetDpramSizeOverride>(path, kOverrideSetDpramSize)) {
    if (uint32_t result = override(path->myProviderContext, size); result != MOD_OK) return result;
  }
  // 2048 puts In at 0x800 and Out at 0xA00, the default-map values, while 4096 moves them to 0x000
  // and 0x600; all other map entries are kept.
  if (size == 2048) {
    path->myMap[kMapIn] = 0x800;
    path->myMap[kMapOut] = 0xA00;
  } else if (size == 4096) {
    path->myMap[kMapIn] = 0x000;
    path->myMap[kMapOut] = 0x600;
  } else {
    return MOD_ERR_ARGUMENT;
  }
  return MOD_OK;
}

}  // extern "C"
