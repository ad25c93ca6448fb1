// The router's exported functions: the TP_ set the module access library binds,
// the provider's own MOD_ operations it can hand over, and the test hooks.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "modaccess/tp_router.h"
#include "modsim.h"
#include "self_module.h"
#include "sim_path.h"

using modsim::SimOptions;
using modsim::SimPath;

namespace {

// Paths live here so that a path whose opening failed, which the library never
// destroys, still goes away with the router.
struct Registry {
  // Guards the path list and the three user-choice fields; each SimPath has its own lock, so this
  // one is held only while the list or the choice changes.
  std::mutex myMutex;
  // Owns every path CreatePath made; the library gets the raw pointer as its handle, and
  // TP_DestroyPath finds the entry by comparing against it.
  std::vector<std::unique_ptr<SimPath>> myPaths;
  // What TP_UserSelectPath hands to CreatePath until SimSetUserChoice changes it, so an untouched
  // user selection yields a parallel path.
  std::string myUserSelector = "parallel";
  uint32_t myUserSelection = 1;
  // A nonzero value makes TP_UserSelectPath fail with it before any path is made.
  uint32_t myUserResult = 0;
};

// A function-local static built on first call, so every export shares one registry whatever order
// statics start in.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// No check: every export below that takes a handle treats it as a SimPath made by CreatePath.
SimPath* Path(void* handle) { return static_cast<SimPath*>(handle); }

// Parses the selector into fresh options, so each path starts from the defaults plus its own
// tokens. A selectfail token returns its code before anything is built and before either output is
// written; on success the registry owns the path.
uint32_t CreatePath(const char* selector, uint32_t* pathType, void** handle) {
  SimOptions options;
  if (!modsim::ApplyTokens(selector, &options)) return kSimBadSelector;
  if (options.mySelectResult != 0) return options.mySelectResult;
  auto path = std::make_unique<SimPath>(options);
  *pathType = options.myPathType;
  *handle = path.get();
  // The registry lock is taken only for the push, after the path is fully built.
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.myMutex);
  registry.myPaths.push_back(std::move(path));
  return 0;
}

constexpr uint32_t kNotSupported = MOD_ERR_NOT_SUPPORTED;

}  // namespace

extern "C" {

// Copies the chosen selector under the registry lock and calls CreatePath only after the lock is
// released, because CreatePath locks the same non-recursive mutex.
SIM_EXPORT uint32_t TP_UserSelectPath(uint32_t* pathType, uint32_t* selection, void** handle) {
  Registry& registry = TheRegistry();
  std::string selector;
  {
    std::lock_guard lock(registry.myMutex);
    // A preset failure code returns before the selection output is written.
    if (registry.myUserResult != 0) return registry.myUserResult;
    selector = registry.myUserSelector;
    *selection = registry.myUserSelection;
  }
  return CreatePath(selector.c_str(), pathType, handle);
}

SIM_EXPORT uint32_t TP_SelectPath(uint32_t* pathType, const char* selector, void** handle) {
  return CreatePath(selector, pathType, handle);
}

// gone is declared before the lock, so on a match the lock is released first and the path's
// destructor, which joins its module thread, runs without the registry mutex held.
SIM_EXPORT uint32_t TP_DestroyPath(void* handle) {
  std::unique_ptr<SimPath> gone;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.myMutex);
  for (auto& path : registry.myPaths) {
    if (path.get() == handle) {
      gone = std::move(path);
      // Moving the path out left a null entry in the list; erasing nulls removes just that slot.
      std::erase(registry.myPaths, nullptr);
      return 0;
    }
  }
  // A handle that is unknown or was already destroyed gets the not-supported code.
  return kNotSupported;
}

SIM_EXPORT uint32_t TP_PathName(void* handle, char* name, uint32_t size) {
  if (name == nullptr || size == 0) return MOD_ERR_ARGUMENT;
  // Example: "Simulated serial path" has 21 characters and "Simulated parallel path" 23, so size
  // must be at least 22 or 24 to hold the whole name.
  std::string text = Path(handle)->PathType() == MOD_PATH_SERIAL ? "Simulated serial path" : "Simulated parallel path";
  // One byte is kept for the terminator: with size 10 the length is 9 and name becomes
  // "Simulated".
  size_t length = std::min<size_t>(text.size(), size - 1);
  text.copy(name, length);
  name[length] = 0;
  // The copy is always terminated, but a cut name still reports MOD_ERR_ARGUMENT.
  return length == text.size() ? 0 : MOD_ERR_ARGUMENT;
}

// The provider context is the path handle itself, which the MOD_ exports below cast back with
// Path. The noprovider token makes this fail; otherwise both outputs are written before the module
// check, so they are set even when a null module makes the call fail.
SIM_EXPORT uint32_t TP_GetProviderHandleAndPath(void* handle, void** providerModule, void** providerContext) {
  if (!Path(handle)->WantsProvider()) return kNotSupported;
  *providerModule = modsim::SelfModule();
  *providerContext = handle;
  return *providerModule != nullptr ? 0 : kNotSupported;
}

// The block's code field is replaced by the simulated status, while the return value is the
// transport result.
SIM_EXPORT uint32_t TP_ProviderSpecificCommand(void* handle, MOD_CommandBlock* block) {
  return Path(handle)->Command(block);
}

SIM_EXPORT uint32_t TP_ParallelOpen(void* handle, uint32_t memorySize) {
  return Path(handle)->ParallelOpen(memorySize);
}

// Always reports success; closing a path that was never opened just marks it stopped.
SIM_EXPORT uint32_t TP_ParallelClose(void* handle) {
  Path(handle)->ParallelClose();
  return 0;
}

SIM_EXPORT uint32_t TP_ParallelRead(void* handle, uint16_t address, void* buffer, uint32_t length) {
  return Path(handle)->Read(address, buffer, length, kSimRead);
}

// The trailing argument is ignored; a verify read differs from a plain read only in the kind
// recorded in the access log.
SIM_EXPORT uint32_t TP_ParallelVerifyRead(void* handle, uint16_t address, void* buffer, uint32_t length,
                                          uint32_t) {
  return Path(handle)->Read(address, buffer, length, kSimVerifyRead);
}

SIM_EXPORT uint32_t TP_ParallelWrite(void* handle, uint16_t address, const void* buffer, uint32_t length) {
  return Path(handle)->Write(address, buffer, length, kSimWrite);
}

// The trailing argument is ignored; only the logged access kind differs from TP_ParallelWrite.
SIM_EXPORT uint32_t TP_ParallelVerifyWrite(void* handle, uint16_t address, const void* buffer, uint32_t length,
                                           uint32_t) {
  return Path(handle)->Write(address, buffer, length, kSimVerifyWrite);
}

SIM_EXPORT uint32_t TP_SerialOpen(void* handle, uint32_t bitRate, uint32_t dataBits, uint32_t parity,
                                  uint32_t stopBits) {
  return Path(handle)->SerialOpen(bitRate, dataBits, parity, stopBits);
}

SIM_EXPORT uint32_t TP_SerialClose(void* handle) {
  Path(handle)->SerialClose();
  return 0;
}

#if !defined(MODSIM_WITHOUT_IN_AMOUNT)
// Only answers whose ready time has passed are counted.
SIM_EXPORT uint32_t TP_SerialGetInAmount(void* handle, uint32_t* count) { return Path(handle)->InAmount(count); }
#endif

SIM_EXPORT uint32_t TP_SerialGetOutAmount(void* handle, uint32_t* count) { return Path(handle)->OutAmount(count); }

SIM_EXPORT uint32_t TP_SerialRead(void* handle, void* buffer, uint32_t* count, uint32_t timeLimit) {
  return Path(handle)->SerialRead(buffer, count, timeLimit);
}

// The time limit is ignored: all bytes are taken at once, and count stays at the value passed in.
SIM_EXPORT uint32_t TP_SerialWrite(void* handle, const void* buffer, uint32_t* count, uint32_t) {
  return Path(handle)->SerialWrite(buffer, count);
}

// Present so the router is complete; the library never calls them.
SIM_EXPORT uint32_t TP_UserSelectPathExt(void) { return kNotSupported; }
// Each stub takes no arguments and returns the not-supported code.
SIM_EXPORT uint32_t TP_PathNameW(void) { return kNotSupported; }
SIM_EXPORT uint32_t TP_GetSupportedBaudRates(void) { return kNotSupported; }
SIM_EXPORT uint32_t TP_SerialReopen(void) { return kNotSupported; }
SIM_EXPORT uint32_t TP_SpiOpen(void) { return kNotSupported; }
SIM_EXPORT uint32_t TP_SpiClose(void) { return kNotSupported; }
SIM_EXPORT uint32_t TP_SpiTransaction(void) { return kNotSupported; }

// The provider's own versions of the operations it may take over.
SIM_EXPORT uint32_t MOD_ModuleInfo(void* context, MOD_InfoRecord*, uint16_t timeLimit) {
  // Each override only records its name and one argument (here the time limit; below the offset,
  // area bits, mode or size) and returns the overrideresult option; record and data buffers are
  // left untouched.
  return Path(context)->OverrideCall("MOD_ModuleInfo", timeLimit);
}
SIM_EXPORT uint32_t MOD_ModuleStatus(void* context, MOD_StatusRecord*, uint16_t timeLimit) {
  return Path(context)->OverrideCall("MOD_ModuleStatus", timeLimit);
}
SIM_EXPORT uint32_t MOD_ReadControlArea(void* context, uint16_t offset, void*, uint16_t, uint16_t) {
  return Path(context)->OverrideCall("MOD_ReadControlArea", offset);
}
SIM_EXPORT uint32_t MOD_ReadFieldbusArea(void* context, uint16_t offset, void*, uint16_t, uint16_t) {
  return Path(context)->OverrideCall("MOD_ReadFieldbusArea", offset);
}
SIM_EXPORT uint32_t MOD_ReadInArea(void* context, uint16_t offset, void*, uint16_t, uint16_t) {
  return Path(context)->OverrideCall("MOD_ReadInArea", offset);
}
SIM_EXPORT uint32_t MOD_ReadOutArea(void* context, uint16_t offset, void*, uint16_t, uint16_t) {
  return Path(context)->OverrideCall("MOD_ReadOutArea", offset);
}
SIM_EXPORT uint32_t MOD_ReceiveMail(void* context, MOD_MailMessage*, uint16_t timeLimit) {
  return Path(context)->OverrideCall("MOD_ReceiveMail", timeLimit);
}
SIM_EXPORT uint32_t MOD_ReleaseArea(void* context, uint8_t areaBits, uint16_t) {
  return Path(context)->OverrideCall("MOD_ReleaseArea", areaBits);
}
SIM_EXPORT uint32_t MOD_RequestArea(void* context, uint8_t areaBits, uint16_t) {
  return Path(context)->OverrideCall("MOD_RequestArea", areaBits);
}
SIM_EXPORT uint32_t MOD_Reset(void* context, uint8_t mode, uint16_t) {
  return Path(context)->OverrideCall("MOD_Reset", mode);
}
SIM_EXPORT uint32_t MOD_SendMail(void* context, const MOD_MailMessage*, uint16_t timeLimit) {
  return Path(context)->OverrideCall("MOD_SendMail", timeLimit);
}
SIM_EXPORT uint32_t MOD_SetDpramSize(void* context, uint32_t size) {
  return Path(context)->OverrideCall("MOD_SetDpramSize", size);
}
SIM_EXPORT uint32_t MOD_WriteControlArea(void* context, uint16_t offset, const void*, uint16_t, uint16_t) {
  return Path(context)->OverrideCall("MOD_WriteControlArea", offset);
}
SIM_EXPORT uint32_t MOD_WriteFieldbusArea(void* context, uint16_t offset, const void*, uint16_t, uint16_t) {
  return Path(context)->OverrideCall("MOD_WriteFieldbusArea", offset);
}
SIM_EXPORT uint32_t MOD_WriteInArea(void* context, uint16_t offset, const void*, uint16_t, uint16_t) {
  return Path(context)->OverrideCall("MOD_WriteInArea", offset);
}
// Only the first address argument is recorded.
SIM_EXPORT uint32_t MOD_SetMemoryAddress(void* context, uint16_t in, uint16_t, uint16_t, uint16_t, uint16_t,
                                         uint16_t, uint16_t, uint16_t) {
  return Path(context)->OverrideCall("MOD_SetMemoryAddress", in);
}

// Test hooks (modsim.h).
SIM_EXPORT uint32_t SimConfigure(void* handle, const char* tokens) { return Path(handle)->Configure(tokens); }
// Peek and poke reach the memory without adding to the access log, so a test can set up or inspect
// state without changing what it asserts on.
SIM_EXPORT uint32_t SimPeek(void* handle, uint16_t address, void* buffer, uint32_t length) {
  return Path(handle)->Peek(address, buffer, length);
}
SIM_EXPORT uint32_t SimPoke(void* handle, uint16_t address, const void* buffer, uint32_t length) {
  return Path(handle)->Poke(address, buffer, length);
}
SIM_EXPORT uint32_t SimAccessLog(void* handle, SimAccess* entries, uint32_t capacity) {
  return Path(handle)->AccessLog(entries, capacity);
}
SIM_EXPORT void SimClearLog(void* handle) { Path(handle)->ClearLog(); }
SIM_EXPORT uint32_t SimCounter(void* handle, uint32_t counter) { return Path(handle)->Counter(counter); }
SIM_EXPORT uint32_t SimQueueMail(void* handle, const MOD_MailMessage* message) {
  // The mail joins the queue that the module delivers through its mailbox and that the serial mail
  // request also reads from.
  return Path(handle)->QueueMail(*message);
}
// index counts mails in the order the module took them, up to the number kept.
SIM_EXPORT uint32_t SimTakenMail(void* handle, uint32_t index, MOD_MailMessage* message) {
  return Path(handle)->TakenMail(index, message);
}
// Each injected answer serves one later serial request, in the order queued.
SIM_EXPORT uint32_t SimQueueSerialAnswer(void* handle, const uint8_t* bytes, uint32_t count) {
  return Path(handle)->QueueSerialAnswer(bytes, count);
}
SIM_EXPORT uint32_t SimLastSerialRequest(void* handle, uint8_t* bytes, uint32_t capacity) {
  return Path(handle)->LastSerialRequest(bytes, capacity);
}
// Returns 0 for a name that was never called.
SIM_EXPORT uint32_t SimOverrideCalls(void* handle, const char* name, uint32_t* lastArgument) {
  return Path(handle)->OverrideCalls(name, lastArgument);
}
SIM_EXPORT uint32_t SimLedState(void* handle) { return Path(handle)->LedState(); }
// Affects only later TP_UserSelectPath calls; paths already made keep their options. A null
// selector is stored as an empty string, which applies no tokens and so gives the default options.
SIM_EXPORT void SimSetUserChoice(const char* selector, uint32_t selection, uint32_t result) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.myMutex);
  registry.myUserSelector = selector != nullptr ? selector : "";
  registry.myUserSelection = selection;
  registry.myUserResult = result;
}

}  // extern "C"

// The exports must match the types the library calls them through.
static_assert(std::is_same_v<decltype(TP_UserSelectPath), TP_UserSelectPathFn>);
static_assert(std::is_same_v<decltype(TP_SelectPath), TP_SelectPathFn>);
static_assert(std::is_same_v<decltype(TP_DestroyPath), TP_DestroyPathFn>);
static_assert(std::is_same_v<decltype(TP_PathName), TP_PathNameFn>);
static_assert(std::is_same_v<decltype(TP_GetProviderHandleAndPath), TP_GetProviderHandleAndPathFn>);
static_assert(std::is_same_v<decltype(TP_ProviderSpecificCommand), TP_ProviderSpecificCommandFn>);
static_assert(std::is_same_v<decltype(TP_ParallelOpen), TP_ParallelOpenFn>);
static_assert(std::is_same_v<decltype(TP_ParallelClose), TP_ParallelCloseFn>);
static_assert(std::is_same_v<decltype(TP_ParallelRead), TP_ParallelReadFn>);
static_assert(std::is_same_v<decltype(TP_ParallelVerifyRead), TP_ParallelVerifyReadFn>);
static_assert(std::is_same_v<decltype(TP_ParallelWrite), TP_ParallelWriteFn>);
static_assert(std::is_same_v<decltype(TP_ParallelVerifyWrite), TP_ParallelVerifyWriteFn>);
static_assert(std::is_same_v<decltype(TP_SerialOpen), TP_SerialOpenFn>);
static_assert(std::is_same_v<decltype(TP_SerialClose), TP_SerialCloseFn>);
static_assert(std::is_same_v<decltype(TP_SerialGetOutAmount), TP_SerialGetOutAmountFn>);
static_assert(std::is_same_v<decltype(TP_SerialRead), TP_SerialReadFn>);
static_assert(std::is_same_v<decltype(TP_SerialWrite), TP_SerialWriteFn>);
static_assert(std::is_same_v<decltype(MOD_ModuleInfo), MOD_ModuleInfoOverride>);
static_assert(std::is_same_v<decltype(MOD_ModuleStatus), MOD_ModuleStatusOverride>);
static_assert(std::is_same_v<decltype(MOD_ReadInArea), MOD_ReadAreaOverride>);
static_assert(std::is_same_v<decltype(MOD_WriteInArea), MOD_WriteAreaOverride>);
static_assert(std::is_same_v<decltype(MOD_ReceiveMail), MOD_ReceiveMailOverride>);
static_assert(std::is_same_v<decltype(MOD_SendMail), MOD_SendMailOverride>);
static_assert(std::is_same_v<decltype(MOD_RequestArea), MOD_AreaHandshakeOverride>);
static_assert(std::is_same_v<decltype(MOD_Reset), MOD_ResetOverride>);
static_assert(std::is_same_v<decltype(MOD_SetDpramSize), MOD_SetDpramSizeOverride>);
static_assert(std::is_same_v<decltype(MOD_SetMemoryAddress), MOD_SetMemoryAddressOverride>);
