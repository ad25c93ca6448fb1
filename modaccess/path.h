#pragma once
// Inside the module access library: the path record, the bound router and the
// helpers the export files share.
#include <cstddef>
#include <cstdint>

#include "modaccess/modaccess.h"
#include "modaccess/tp_router.h"

namespace modaccess {

enum MapIndex : uint32_t {
  kMapIn,
  kMapOut,
  kMapMailboxToModule,
  kMapMailboxFromModule,
  kMapFieldbus,
  kMapControl,
  kMapApplicationRegister,
  kMapModuleRegister,
  kMapCount
};

// Slot order is the order in which the provider is asked.
enum OverrideSlot : uint32_t {
  kOverrideModuleInfo,
  kOverrideModuleStatus,
  kOverrideReadControlArea,
  kOverrideReadFieldbusArea,
  kOverrideReadInArea,
  kOverrideReadOutArea,
  kOverrideReceiveMail,
  kOverrideReleaseArea,
  kOverrideRequestArea,
  kOverrideReset,
  kOverrideSendMail,
  kOverrideSetDpramSize,
  kOverrideWriteControlArea,
  kOverrideWriteFieldbusArea,
  kOverrideWriteInArea,
  kOverrideSetMemoryAddress,
  kOverrideCount
};

inline constexpr const char* kOverrideNames[kOverrideCount] = {
    "MOD_ModuleInfo",       "MOD_ModuleStatus",      "MOD_ReadControlArea", "MOD_ReadFieldbusArea",
    "MOD_ReadInArea",       "MOD_ReadOutArea",       "MOD_ReceiveMail",     "MOD_ReleaseArea",
    "MOD_RequestArea",      "MOD_Reset",             "MOD_SendMail",        "MOD_SetDpramSize",
    "MOD_WriteControlArea", "MOD_WriteFieldbusArea", "MOD_WriteInArea",     "MOD_SetMemoryAddress",
};

constexpr uint16_t kDefaultMap[kMapCount] = {0x800, 0xA00, 0xC00, 0xD20, 0xE40, 0xFC0, 0xFFE, 0xFFF};
constexpr uint32_t kDpramSize = 4096;
constexpr uint32_t kVerifyCount = 10;

constexpr uint8_t kAreaControl = 1;  // also the Fieldbus area's bit
constexpr uint8_t kAreaFieldbus = 1;
constexpr uint8_t kAreaOut = 2;
constexpr uint8_t kAreaIn = 4;

constexpr uint8_t kRequestFlags = 0x18;
constexpr uint8_t kControlRequestNeeded = 0x10;
constexpr uint8_t kMailFromModuleToggle = 0x40;
constexpr uint8_t kMailToModuleToggle = 0x80;

}  // namespace modaccess

// Field order is part of the design: the router writes the provider handle
// through the record's address.
struct MOD_Path {
  void* myHandle;
  uint32_t myMap[modaccess::kMapCount];
  uint8_t myWaitEvent;
  void* myProviderModule;
  void* myProviderContext;
  void* myOverrides[modaccess::kOverrideCount];
  uint32_t myPathType;
  uint8_t mySerialLink;
  uint8_t myTimerResolution;
};

namespace modaccess {

// The router's functions; optional ones may be null.
struct Router {
  TP_UserSelectPathFn* myUserSelectPath;
  TP_UnusedFn* myUserSelectPathExt;
  TP_SelectPathFn* mySelectPath;
  TP_DestroyPathFn* myDestroyPath;
  TP_PathNameFn* myPathName;
  TP_UnusedFn* myPathNameW;
  TP_UnusedFn* myGetSupportedBaudRates;
  TP_GetProviderHandleAndPathFn* myGetProviderHandleAndPath;
  TP_ProviderSpecificCommandFn* myProviderSpecificCommand;
  TP_ParallelOpenFn* myParallelOpen;
  TP_ParallelCloseFn* myParallelClose;
  TP_ParallelReadFn* myParallelRead;
  TP_ParallelVerifyReadFn* myParallelVerifyRead;
  TP_ParallelWriteFn* myParallelWrite;
  TP_ParallelVerifyWriteFn* myParallelVerifyWrite;
  TP_SerialOpenFn* mySerialOpen;
  TP_SerialCloseFn* mySerialClose;
  TP_UnusedFn* mySerialReopen;
  TP_SerialGetInAmountFn* mySerialGetInAmount;
  TP_SerialGetOutAmountFn* mySerialGetOutAmount;
  TP_SerialReadFn* mySerialRead;
  TP_SerialWriteFn* mySerialWrite;
  TP_UnusedFn* mySpiOpen;
  TP_UnusedFn* mySpiClose;
  TP_UnusedFn* mySpiTransaction;
};

const Router& TheRouter();
void* RouterModule();

// Called by select before the path count goes up and by destroy after the
// record is gone: the router lives exactly as long as some path does.
uint32_t AcquireRouter();
void ReleaseRouter();

// Milliseconds on the 32-bit multimedia-timer clock; deadlines survive its wrap.
class Deadline {
 public:
  explicit Deadline(uint16_t limit);
  bool Passed() const;
  uint16_t Remaining() const;

 private:
  uint32_t myEnd;
};

// Sends a provider command; *status receives the block's status word.
uint32_t ProviderCommand(MOD_Path* path, uint32_t code, const void* data, uint8_t length, uint32_t* status);

// Wait step of the area handshake: *moduleRegister holds the last known value
// and receives the new one.
uint32_t WaitForModule(MOD_Path* path, const Deadline& deadline, uint8_t* moduleRegister);

uint32_t VerifiedRead(MOD_Path* path, uint16_t address, void* buffer, uint32_t length);
uint32_t VerifiedWrite(MOD_Path* path, uint16_t address, const void* buffer, uint32_t length);

inline bool IsParallel(const MOD_Path* path) { return path->myPathType == MOD_PATH_PARALLEL; }
inline bool IsSerial(const MOD_Path* path) { return path->myPathType == MOD_PATH_SERIAL; }

template <typename Fn>
Fn* Override(const MOD_Path* path, OverrideSlot slot) {
  return reinterpret_cast<Fn*>(path->myOverrides[slot]);
}

}  // namespace modaccess
