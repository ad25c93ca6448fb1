/*
 * Implements the parallel path's area handshake and the exported access functions built on it. An
 * area transfer requests the area by writing bits into the application register, waits for the
 * module register to show them, reads or writes at the area's mapped base plus the offset, then
 * releases and waits for the bits to clear. One Deadline, made from the caller's time limit,
 * covers the whole sequence. The path's override slots can replace the handshake or a whole
 * transfer, while the raw functions only check their arguments before going straight to the
 * router.
 */
#include "modaccess/path.h"
#include "modaccess/platform.h"

using namespace modaccess;

namespace modaccess {

// Both verified helpers use the fixed kVerifyCount, whereas the exported verify functions take the
// count from their caller.
uint32_t VerifiedRead(MOD_Path* path, uint16_t address, void* buffer, uint32_t length) {
  return TheRouter().myParallelVerifyRead(path->myHandle, address, buffer, length, kVerifyCount);
}

uint32_t VerifiedWrite(MOD_Path* path, uint16_t address, const void* buffer, uint32_t length) {
  return TheRouter().myParallelVerifyWrite(path->myHandle, address, buffer, length, kVerifyCount);
}

// On success *moduleRegister holds the register's latest value, which the caller compares against
// the bits it waits for.
uint32_t WaitForModule(MOD_Path* path, const Deadline& deadline, uint8_t* moduleRegister) {
  uint16_t registerAddress = uint16_t(path->myMap[kMapModuleRegister]);
  if (path->myWaitEvent != 0) {
    if (deadline.Passed()) return MOD_ERR_TIMEOUT;
    // The remaining time goes to the provider as a 16-bit payload of the wait command.
    uint16_t remaining = deadline.Remaining();
    uint32_t status = 0;
    uint32_t result = ProviderCommand(path, MOD_COMMAND_WAIT, &remaining, sizeof remaining, &status);
    if (result != MOD_OK || status != MOD_STATUS_DONE) {
      // A provider without wait support turns the event off for good: this call still reads the
      // register once, and later calls poll.
      if (status != MOD_STATUS_NOT_SUPPORTED) {
        return status == MOD_STATUS_WAIT_TIMED_OUT ? MOD_ERR_TIMEOUT : MOD_ERR_GENERAL;
      }
      path->myWaitEvent = 0;
    }
    // After the event the register is read whether or not it changed; Handshake loops until the
    // bits it wants are there.
    return VerifiedRead(path, registerAddress, moduleRegister, 1);
  }
  // Without the provider's event the register is polled; a 1 ms pause between
  // reads keeps the processor free and is the granularity of every limit anyway.
  for (;;) {
    uint8_t value = 0;
    // A failed read counts as no change. Because the read comes before the deadline check, at
    // least one read happens even when the time is already over.
    if (VerifiedRead(path, registerAddress, &value, 1) == MOD_OK && value != *moduleRegister) {
      *moduleRegister = value;
      return MOD_OK;
    }
    if (deadline.Passed()) return MOD_ERR_TIMEOUT;
    SleepMilliseconds(1);
  }
}

}  // namespace modaccess

namespace {

uint32_t Handshake(MOD_Path* path, uint8_t areaBits, uint16_t timeLimit, bool request) {
  if (path == nullptr) return MOD_ERR_ARGUMENT;
  if (!IsParallel(path)) return MOD_ERR_NOT_SUPPORTED;
  OverrideSlot slot = request ? kOverrideRequestArea : kOverrideReleaseArea;
  // Overrides run before the range check below, so they receive any areaBits value.
  if (auto* override = Override<MOD_AreaHandshakeOverride>(path, slot)) {
    return override(path->myProviderContext, areaBits, timeLimit);
  }
  if (areaBits > 7) return MOD_ERR_ARGUMENT;
  Deadline deadline(timeLimit);
  uint8_t registers[2] = {};
  uint16_t applicationRegister = uint16_t(path->myMap[kMapApplicationRegister]);
  // Two bytes are read from the application register's address, and the second is used as the
  // module register's starting value.
  if (uint32_t result = VerifiedRead(path, applicationRegister, registers, 2); result != MOD_OK) return result;
  // A request keeps the upper five bits and a release the upper three, then areaBits is ORed in.
  // With register 0xA5 and areaBits 2, a release writes 0xA2, and a request writes 0xA2 with
  // kRequestFlags added.
  uint8_t value = request ? uint8_t((registers[0] & 0xF8) | areaBits | kRequestFlags)
                          : uint8_t((registers[0] & 0xE0) | areaBits);
  if (uint32_t result = VerifiedWrite(path, applicationRegister, &value, 1); result != MOD_OK) return result;
  uint8_t module = registers[1];
  uint8_t wanted = request ? areaBits : 0;
  // A request waits until every areaBits bit is set in the module register, and a release until
  // all are clear; every wait shares one deadline. With areaBits 3, a module value of 0x01 keeps
  // waiting and 0x03 ends it.
  do {
    if (uint32_t result = WaitForModule(path, deadline, &module); result != MOD_OK) return result;
  } while ((module & areaBits) != wanted);
  return MOD_OK;
}

// One transfer kind: the override slot that may replace it, the map entry holding the area's base
// address, and the area's bit for the handshake.
struct AreaTransfer {
  OverrideSlot mySlot;
  MapIndex myArea;
  uint8_t myBit;
};

// The read and write kinds of one area share its map entry and bit but use different override
// slots; the out area has only a read kind.
constexpr AreaTransfer kReadIn{kOverrideReadInArea, kMapIn, kAreaIn};
constexpr AreaTransfer kWriteIn{kOverrideWriteInArea, kMapIn, kAreaIn};
constexpr AreaTransfer kReadOut{kOverrideReadOutArea, kMapOut, kAreaOut};
constexpr AreaTransfer kReadFieldbus{kOverrideReadFieldbusArea, kMapFieldbus, kAreaFieldbus};
constexpr AreaTransfer kWriteFieldbus{kOverrideWriteFieldbusArea, kMapFieldbus, kAreaFieldbus};
constexpr AreaTransfer kReadControl{kOverrideReadControlArea, kMapControl, kAreaControl};
constexpr AreaTransfer kWriteControl{kOverrideWriteControlArea, kMapControl, kAreaControl};

// Request, access, release. A failure after the request leaves the area
// requested; the next request rewrites the register.
template <typename OverrideFn, typename Buffer, typename Access>
uint32_t Transfer(MOD_Path* path, const AreaTransfer& area, uint16_t offset, Buffer buffer, uint16_t length,
                  uint16_t timeLimit, Access access) {
  // The buffer may be null only when the length is zero.
  if (path == nullptr || (buffer == nullptr && length != 0)) return MOD_ERR_ARGUMENT;
  if (!IsParallel(path)) return MOD_ERR_NOT_SUPPORTED;
  // The slot's pointer is cast to the override type this kind of transfer expects.
  if (auto* override = reinterpret_cast<OverrideFn*>(path->myOverrides[area.mySlot])) {
    return override(path->myProviderContext, offset, buffer, length, timeLimit);
  }
  Deadline deadline(timeLimit);
  // A limit that is already over requests nothing.
  if (deadline.Passed()) return MOD_ERR_TIMEOUT;
  if (uint32_t result = MOD_RequestArea(path, area.myBit, deadline.Remaining()); result != MOD_OK) return result;
  // The address is the area's base plus the offset, truncated to 16 bits.
  uint16_t address = uint16_t(path->myMap[area.myArea] + offset);
  if (uint32_t result = access(path->myHandle, address, buffer, length); result != MOD_OK) return result;
  if (deadline.Passed()) return MOD_ERR_TIMEOUT;
  return MOD_ReleaseArea(path, area.myBit, deadline.Remaining());
}

// Read and Write differ only in the override type and in which router function does the access.
uint32_t Read(MOD_Path* path, const AreaTransfer& area, uint16_t offset, void* buffer, uint16_t length,
              uint16_t timeLimit) {
  return Transfer<MOD_ReadAreaOverride>(path, area, offset, buffer, length, timeLimit, TheRouter().myParallelRead);
}

uint32_t Write(MOD_Path* path, const AreaTransfer& area, uint16_t offset, const void* buffer, uint16_t length,
               uint16_t timeLimit) {
  return Transfer<MOD_WriteAreaOverride>(path, area, offset, buffer, length, timeLimit,
                                         TheRouter().myParallelWrite);
}

// Raw accesses have no override slot; this check is all that stands before the router.
uint32_t CheckRaw(MOD_Path* path, const void* buffer, uint32_t length) {
  if (path == nullptr || (buffer == nullptr && length != 0)) return MOD_ERR_ARGUMENT;
  return IsParallel(path) ? MOD_OK : MOD_ERR_NOT_SUPPORTED;
}

}  // namespace

extern "C" {

// Transfer calls these same exported functions, so the request and release override slots also
// apply inside area transfers.
uint32_t MOD_RequestArea(MOD_Path* path, uint8_t areaBits, uint16_t timeLimit) {
  return Handshake(path, areaBits, timeLimit, true);
}

uint32_t MOD_ReleaseArea(MOD_Path* path, uint8_t areaBits, uint16_t timeLimit) {
  return Handshake(path, areaBits, timeLimit, false);
}

uint32_t MOD_ReadInArea(MOD_Path* path, uint16_t offset, void* buffer, uint16_t length, uint16_t timeLimit) {
  return Read(path, kReadIn, offset, buffer, length, timeLimit);
}

uint32_t MOD_WriteInArea(MOD_Path* path, uint16_t offset, const void* buffer, uint16_t length, uint16_t timeLimit) {
  return Write(path, kWriteIn, offset, buffer, length, timeLimit);
}

uint32_t MOD_ReadOutArea(MOD_Path* path, uint16_t offset, void* buffer, uint16_t length, uint16_t timeLimit) {
  return Read(path, kReadOut, offset, buffer, length, timeLimit);
}

uint32_t MOD_ReadFieldbusArea(MOD_Path* path, uint16_t offset, void* buffer, uint16_t length, uint16_t timeLimit) {
  return Read(path, kReadFieldbus, offset, buffer, length, timeLimit);
}

uint32_t MOD_WriteFieldbusArea(MOD_Path* path, uint16_t offset, const void* buffer, uint16_t length,
                               uint16_t timeLimit) {
  return Write(path, kWriteFieldbus, offset, buffer, length, timeLimit);
}

uint32_t MOD_ReadControlArea(MOD_Path* path, uint16_t offset, void* buffer, uint16_t length, uint16_t timeLimit) {
  return Read(path, kReadControl, offset, buffer, length, timeLimit);
}

uint32_t MOD_WriteControlArea(MOD_Path* path, uint16_t offset, const void* buffer, uint16_t length,
                              uint16_t timeLimit) {
  return Write(path, kWriteControl, offset, buffer, length, timeLimit);
}

// Raw accesses take absolute addresses and do no area handshake.
uint32_t MOD_ParallelRead(MOD_Path* path, uint16_t address, void* buffer, uint32_t length) {
  if (uint32_t result = CheckRaw(path, buffer, length); result != MOD_OK) return result;
  return TheRouter().myParallelRead(path->myHandle, address, buffer, length);
}

uint32_t MOD_ParallelWrite(MOD_Path* path, uint16_t address, const void* buffer, uint32_t length) {
  if (uint32_t result = CheckRaw(path, buffer, length); result != MOD_OK) return result;
  return TheRouter().myParallelWrite(path->myHandle, address, buffer, length);
}

uint32_t MOD_ParallelVerifyRead(MOD_Path* path, uint16_t address, void* buffer, uint32_t length,
                                uint32_t verifyCount) {
  if (uint32_t result = CheckRaw(path, buffer, length); result != MOD_OK) return result;
  return TheRouter().myParallelVerifyRead(path->myHandle, address, buffer, length, verifyCount);
}

uint32_t MOD_ParallelVerifyWrite(MOD_Path* path, uint16_t address, const void* buffer, uint32_t length,
                                 uint32_t verifyCount) {
  if (uint32_t result = CheckRaw(path, buffer, length); result != MOD_OK) return result;
  return TheRouter().myParallelVerifyWrite(path->myHandle, address, buffer, length, verifyCount);
}

// The LED goes through a provider command and is not limited to parallel paths. A transport
// failure returns its own code, and otherwise the provider status is mapped: for example,
// INVALID_ARGUMENT becomes MOD_ERR_ARGUMENT, and any unlisted status becomes MOD_ERR_GENERAL.
uint32_t MOD_SetApplicationLed(MOD_Path* path, uint8_t first, uint8_t second) {
  if (path == nullptr) return MOD_ERR_ARGUMENT;
  const uint8_t states[2] = {first, second};
  uint32_t status = 0;
  if (uint32_t result = ProviderCommand(path, MOD_COMMAND_LED, states, 2, &status); result != MOD_OK) return result;
  switch (status) {
    case MOD_STATUS_DONE:
      return MOD_OK;
    case MOD_STATUS_INVALID_ARGUMENT:
      return MOD_ERR_ARGUMENT;
    case MOD_STATUS_NOT_SUPPORTED:
      return MOD_ERR_NOT_SUPPORTED;
    default:
      return MOD_ERR_GENERAL;
  }
}

}  // extern "C"
