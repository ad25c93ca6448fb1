/*
 * Carries out the mailbox, status, info and reset exports. Each export checks its arguments and
 * sends serial paths to the serial code. On a parallel path, a provider override takes the call
 * when the path has one; otherwise the export works on the dual-port memory through the router's
 * parallel reads and writes, at addresses taken from the path's map. Mail moves by a toggle
 * handshake: the application register's bit for a direction is flipped after the mailbox is
 * written or read, and the module's matching bit tells when the mailbox is free or full. The
 * Control area is read directly or, when the module's register asks for it, between a request and
 * a release of that area.
 */
#include <algorithm>
#include <cstring>

#include "modaccess/path.h"
#include "modaccess/platform.h"
#include "modaccess/serial.h"

using namespace modaccess;

namespace {

// Mailbox header size in bytes: 16 words of two bytes each, 32. The data follows at the mailbox
// address plus this.
constexpr uint16_t kHeaderBytes = 2 * MOD_MAIL_HEADER_WORDS;
// Offset in the Control area of the block MOD_ModuleStatus reads; FullReset polls the word at this
// same place.
constexpr uint16_t kStatusOffset = 20;
// Bytes read from the status offset; the fields taken all lie within the first 16 of them.
constexpr uint16_t kStatusBytes = 26;
// Bytes read from the start of the Control area; the highest field taken is the word at bytes 32
// and 33.
constexpr uint16_t kInfoBytes = 34;

// Big-endian word: p[0] is the high byte, so bytes 0x12 0x34 give 0x1234.
uint16_t Get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
// Two big-endian words, high word first: bytes 12 34 56 78 give 0x12345678.
uint32_t Get32(const uint8_t* p) { return (uint32_t(Get16(p)) << 16) | Get16(p + 2); }

// Data bytes to move, from header word 3, capped at MOD_MAIL_DATA_MAX so the copy stays inside
// myData: 300 gives 256, and 0 skips the data transfer.
uint16_t DataLength(const MOD_MailMessage& message) {
  return std::min<uint16_t>(message.myHeader[3], MOD_MAIL_DATA_MAX);
}

// Both handshake registers: the application's and, behind it, the module's.
uint32_t ReadRegisters(MOD_Path* path, uint8_t* application, uint8_t* module) {
  // Reads two bytes from the application register's address, so the module register is taken as
  // the byte after it, as in the default map's 0xFFE and 0xFFF.
  uint8_t registers[2] = {};
  uint32_t result = VerifiedRead(path, uint16_t(path->myMap[kMapApplicationRegister]), registers, 2);
  *application = registers[0];
  *module = registers[1];
  return result;
}

// The bit is flipped, not set, because the flip itself is the signal: with application 0x00 and
// bit 0x80 it writes 0x80, and the next message writes 0x00 again. application must be the value
// just read, since all its other bits are written back as given.
uint32_t ToggleApplicationBit(MOD_Path* path, uint8_t application, uint8_t bit) {
  uint8_t value = application ^ bit;
  return VerifiedWrite(path, uint16_t(path->myMap[kMapApplicationRegister]), &value, 1);
}

uint32_t ParallelSendMail(MOD_Path* path, const MOD_MailMessage& message, uint16_t timeLimit) {
  Deadline deadline(timeLimit);
  uint8_t application = 0, module = 0;
  if (uint32_t result = ReadRegisters(path, &application, &module); result != MOD_OK) return result;
  // The mailbox to the module is free when both registers carry the same toggle bit; while they
  // differ the module has not taken the last message. Every wait draws on the one deadline.
  while (((application ^ module) & kMailToModuleToggle) != 0) {
    if (uint32_t result = WaitForModule(path, deadline, &module); result != MOD_OK) return result;
  }
  // The header goes out big-endian whatever the host byte order.
  uint8_t header[kHeaderBytes];
  for (int i = 0; i < MOD_MAIL_HEADER_WORDS; ++i) {
    header[2 * i] = uint8_t(message.myHeader[i] >> 8);
    header[2 * i + 1] = uint8_t(message.myHeader[i]);
  }
  const Router& router = TheRouter();
  uint16_t mailbox = uint16_t(path->myMap[kMapMailboxToModule]);
  // Header first, then data, and the toggle last, so the whole message is in place before the
  // module sees the bit flip.
  if (uint32_t result = router.myParallelWrite(path->myHandle, mailbox, header, kHeaderBytes); result != MOD_OK) {
    return result;
  }
  if (uint16_t length = DataLength(message); length != 0) {
    uint32_t result = router.myParallelWrite(path->myHandle, uint16_t(mailbox + kHeaderBytes), message.myData, length);
    if (result != MOD_OK) return result;
  }
  return ToggleApplicationBit(path, application, kMailToModuleToggle);
}

uint32_t ParallelReceiveMail(MOD_Path* path, MOD_MailMessage* message, uint16_t timeLimit) {
  Deadline deadline(timeLimit);
  uint8_t application = 0, module = 0;
  if (uint32_t result = ReadRegisters(path, &application, &module); result != MOD_OK) return result;
  // Mail from the module is waiting when the toggle bits differ, the opposite test to sending:
  // application 0x00 with module 0x40 means one message is ready.
  while (((application ^ module) & kMailFromModuleToggle) == 0) {
    if (uint32_t result = WaitForModule(path, deadline, &module); result != MOD_OK) return result;
  }
  const Router& router = TheRouter();
  uint16_t mailbox = uint16_t(path->myMap[kMapMailboxFromModule]);
  uint8_t header[kHeaderBytes];
  if (uint32_t result = router.myParallelRead(path->myHandle, mailbox, header, kHeaderBytes); result != MOD_OK) {
    return result;
  }
  // The header must be decoded before the data is read, because its word 3 sets how many data
  // bytes follow.
  for (int i = 0; i < MOD_MAIL_HEADER_WORDS; ++i) message->myHeader[i] = Get16(header + 2 * i);
  if (uint16_t length = DataLength(*message); length != 0) {
    uint32_t result = router.myParallelRead(path->myHandle, uint16_t(mailbox + kHeaderBytes), message->myData, length);
    if (result != MOD_OK) return result;
  }
  // Flipping the bit hands the mailbox back and makes the two bits equal again until the module
  // posts its next message.
  return ToggleApplicationBit(path, application, kMailFromModuleToggle);
}

// Reads bytes of the Control area, requesting it first when the module asks for
// that through bit 4 of its register. *requestNeeded receives that bit.
uint32_t ReadControlBytes(MOD_Path* path, uint16_t offset, uint8_t* bytes, uint16_t count, uint16_t timeLimit,
                          bool* requestNeeded) {
  Deadline deadline(timeLimit);
  uint8_t module = 0;
  if (uint32_t result = VerifiedRead(path, uint16_t(path->myMap[kMapModuleRegister]), &module, 1); result != MOD_OK) {
    return result;
  }
  *requestNeeded = (module & kControlRequestNeeded) != 0;
  const Router& router = TheRouter();
  uint16_t address = uint16_t(path->myMap[kMapControl] + offset);
  // When no request is needed, the Control area is read directly and the deadline plays no part.
  if (!*requestNeeded) return router.myParallelRead(path->myHandle, address, bytes, count);
  if (deadline.Passed()) return MOD_ERR_TIMEOUT;
  // Each step gets only the time left on the shared deadline, so the request, the read and the
  // release together keep within timeLimit.
  if (uint32_t result = MOD_RequestArea(path, kAreaControl, deadline.Remaining()); result != MOD_OK) return result;
  if (uint32_t result = router.myParallelRead(path->myHandle, address, bytes, count); result != MOD_OK) return result;
  if (deadline.Passed()) return MOD_ERR_TIMEOUT;
  return MOD_ReleaseArea(path, kAreaControl, deadline.Remaining());
}

uint32_t ResetLine(MOD_Path* path, uint8_t mode) {
  uint32_t status = 0;
  // The mode is the command's single data byte. The call's result reports the transport, and
  // status carries the provider's answer.
  if (uint32_t result = ProviderCommand(path, MOD_COMMAND_RESET, &mode, 1, &status); result != MOD_OK) return result;
  if (status == MOD_STATUS_DONE) return MOD_OK;
  return status == MOD_STATUS_NOT_SUPPORTED ? MOD_ERR_NOT_SUPPORTED : MOD_ERR_GENERAL;
}

uint32_t WaitCommand(MOD_Path* path, uint16_t milliseconds, uint32_t* status) {
  // The wait time travels as two data bytes in host byte order, as the command block expects.
  return ProviderCommand(path, MOD_COMMAND_WAIT, &milliseconds, sizeof milliseconds, status);
}

// Hold the module in reset, let it go and wait until it has started: by the
// provider's event when it has one, else by watching the status word change.
uint32_t FullReset(MOD_Path* path, uint16_t timeLimit) {
  Deadline deadline(timeLimit);
  // FullReset is reached only on parallel paths without a reset override, so these MOD_Reset calls
  // go straight to ResetLine: mode 0 first, then mode 1 after the pauses.
  if (uint32_t result = MOD_Reset(path, 0, timeLimit); result != MOD_OK) return result;
  const Router& router = TheRouter();
  SleepMilliseconds(5);
  uint8_t module = 0;
  uint16_t moduleRegister = uint16_t(path->myMap[kMapModuleRegister]);
  if (uint32_t result = router.myParallelRead(path->myHandle, moduleRegister, &module, 1); result != MOD_OK) {
    return result;
  }
  SleepMilliseconds(5);
  // Swallows the event the reset itself raised.
  uint32_t status = 0;
  WaitCommand(path, 2, &status);
  if (uint32_t result = MOD_Reset(path, 1, timeLimit); result != MOD_OK) return result;
  if (deadline.Passed()) return MOD_ERR_TIMEOUT;
  // Waits up to the remaining time for the provider's started event; a router result of 1 is let
  // through, so the status word decides.
  uint32_t result = WaitCommand(path, deadline.Remaining(), &status);
  if (result != MOD_OK && result != 1) return result;
  if (status == MOD_STATUS_DONE) return MOD_OK;
  if (status == MOD_STATUS_WAIT_TIMED_OUT) return MOD_ERR_TIMEOUT;
  // Only a provider that answers the wait as not supported falls back to polling; any other status
  // gives a general error.
  if (status != MOD_STATUS_NOT_SUPPORTED) return MOD_ERR_GENERAL;
  // A read that fails while the module restarts is not a change; the limit
  // still ends the wait.
  uint16_t statusWord = uint16_t(path->myMap[kMapControl] + kStatusOffset);
  uint16_t previous = 0xFFFF;
  // Counts distinct values seen. previous starts at 0xFFFF, so a first read of 0x0000 already
  // counts as one change, and success comes at the sixth change. The word is read in host order,
  // which is harmless because only inequality is tested.
  int changesLeft = 6;
  for (;;) {
    uint16_t value = 0;
    if (router.myParallelRead(path->myHandle, statusWord, &value, 2) == MOD_OK && value != previous) {
      if (changesLeft == 1) return MOD_OK;
      --changesLeft;
      previous = value;
    }
    if (deadline.Passed()) return MOD_ERR_TIMEOUT;
    // Polls about once per millisecond until the sixth change or the deadline.
    SleepMilliseconds(1);
  }
}

}  // namespace

extern "C" {

uint32_t MOD_SendMail(MOD_Path* path, const MOD_MailMessage* message, uint16_t timeLimit) {
  if (path == nullptr || message == nullptr) return MOD_ERR_ARGUMENT;
  // Serial paths are dispatched before any override lookup; overrides are consulted only on
  // parallel paths.
  if (IsSerial(path)) return SerialSendMail(path, message, timeLimit);
  if (!IsParallel(path)) return MOD_ERR_NOT_SUPPORTED;
  // A provider override takes the whole call with its own context, and the library's handshake is
  // then not run.
  if (auto* override = Override<MOD_SendMailOverride>(path, kOverrideSendMail)) {
    return override(path->myProviderContext, message, timeLimit);
  }
  return ParallelSendMail(path, *message, timeLimit);
}

uint32_t MOD_ReceiveMail(MOD_Path* path, MOD_MailMessage* message, uint16_t timeLimit) {
  if (path == nullptr || message == nullptr) return MOD_ERR_ARGUMENT;
  if (IsSerial(path)) return SerialReceiveMail(path, message, timeLimit);
  if (!IsParallel(path)) return MOD_ERR_NOT_SUPPORTED;
  if (auto* override = Override<MOD_ReceiveMailOverride>(path, kOverrideReceiveMail)) {
    return override(path->myProviderContext, message, timeLimit);
  }
  return ParallelReceiveMail(path, message, timeLimit);
}

uint32_t MOD_ModuleStatus(MOD_Path* path, MOD_StatusRecord* record, uint16_t timeLimit) {
  if (path == nullptr || record == nullptr) return MOD_ERR_ARGUMENT;
  if (!IsParallel(path)) return MOD_ERR_NOT_SUPPORTED;
  if (auto* override = Override<MOD_ModuleStatusOverride>(path, kOverrideModuleStatus)) {
    return override(path->myProviderContext, record, timeLimit);
  }
  // The minimum of 13 spans mySize up to and including myControlHandshake: 2+2+4+2+2+1 bytes.
  if (record->mySize < MOD_STATUS_RECORD_MIN) return MOD_ERR_ARGUMENT;
  uint8_t bytes[kStatusBytes];
  bool requestNeeded = false;
  if (uint32_t result = ReadControlBytes(path, kStatusOffset, bytes, kStatusBytes, timeLimit, &requestNeeded);
      result != MOD_OK) {
    return result;
  }
  record->myWordA = Get16(bytes);
  // Bytes 6 to 9 and 10 to 11 are copied as stored, without the big-endian decoding used for the
  // other words.
  std::memcpy(&record->myValueB, bytes + 6, 4);
  std::memcpy(&record->myWordC, bytes + 10, 2);
  record->myWordD = Get16(bytes + 14);
  // 0xFF reports that the read needed the Control-area request.
  record->myControlHandshake = requestNeeded ? 0xFF : 0;
  return MOD_OK;
}

uint32_t MOD_ModuleInfo(MOD_Path* path, MOD_InfoRecord* record, uint16_t timeLimit) {
  if (path == nullptr || record == nullptr) return MOD_ERR_ARGUMENT;
  if (!IsParallel(path)) return MOD_ERR_NOT_SUPPORTED;
  if (auto* override = Override<MOD_ModuleInfoOverride>(path, kOverrideModuleInfo)) {
    return override(path->myProviderContext, record, timeLimit);
  }
  // The minimum of 21 spans mySize up to and including myAt25: 2+2+2+2+4+2+2+2+2+1 bytes.
  if (record->mySize < MOD_INFO_RECORD_MIN) return MOD_ERR_ARGUMENT;
  uint8_t bytes[kInfoBytes];
  bool requestNeeded = false;
  if (uint32_t result = ReadControlBytes(path, 0, bytes, kInfoBytes, timeLimit, &requestNeeded); result != MOD_OK) {
    return result;
  }
  // Each field comes from the offset its name gives; myAt6 joins bytes 6 to 9 as one big-endian
  // value, and myAt25 is a single byte.
  record->myAt32 = Get16(bytes + 32);
  record->myAt12 = Get16(bytes + 12);
  record->myAt10 = Get16(bytes + 10);
  record->myAt6 = Get32(bytes + 6);
  record->myAt0 = Get16(bytes);
  record->myAt2 = Get16(bytes + 2);
  record->myAt4 = Get16(bytes + 4);
  record->myAt14 = Get16(bytes + 14);
  record->myAt25 = bytes[25];
  return MOD_OK;
}

uint32_t MOD_Reset(MOD_Path* path, uint8_t mode, uint16_t timeLimit) {
  if (path == nullptr) return MOD_ERR_ARGUMENT;
  // Overrides are looked up only on parallel paths; serial paths go straight to the mode check.
  if (IsParallel(path)) {
    if (auto* override = Override<MOD_ResetOverride>(path, kOverrideReset)) {
      return override(path->myProviderContext, mode, timeLimit);
    }
  }
  // Modes 0 and 1 are single reset-line commands to the provider and work on either path type;
  // mode 2 is the full cycle.
  if (mode == 0 || mode == 1) return ResetLine(path, mode);
  if (mode != 2) return MOD_ERR_ARGUMENT;
  // The full cycle watches the module through parallel reads.
  if (!IsParallel(path)) return MOD_ERR_NOT_SUPPORTED;
  return FullReset(path, timeLimit);
}

}  // extern "C"
