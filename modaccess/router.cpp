/*
 * Loads the router library and binds its TP_ exports into the process-wide Router table. It counts
 * live paths, so the library is opened when the count leaves 0 and closed when it returns to 0. A
 * load fails with MOD_ERR_NO_ROUTER when the library cannot be opened or a required export is
 * missing, and then leaves the table empty and no library open. Other code reads the table through
 * TheRouter, and Deadline measures time limits on the wrapping millisecond clock.
 */
#include <cstring>

#include "modaccess/path.h"
#include "modaccess/platform.h"

namespace modaccess {

namespace {

// Process-wide by design; select and destroy are never run concurrently.
Router gRouter;
void* gRouterModule = nullptr;
uint32_t gLivePaths = 0;

// A missing optional export leaves its slot null without failing the load, so optional slots may
// be null even after a successful load.
template <typename Fn>
void Bind(Fn*& slot, const char* name, bool required, bool& complete) {
  slot = reinterpret_cast<Fn*>(FindLibrarySymbol(gRouterModule, name));
  if (slot == nullptr && required) complete = false;
}

uint32_t LoadRouter() {
  gRouterModule = OpenRouterLibrary();
  if (gRouterModule == nullptr) return MOD_ERR_NO_ROUTER;
  bool complete = true;
  Bind(gRouter.myUserSelectPath, "TP_UserSelectPath", true, complete);
  Bind(gRouter.myUserSelectPathExt, "TP_UserSelectPathExt", false, complete);
  Bind(gRouter.mySelectPath, "TP_SelectPath", true, complete);
  Bind(gRouter.myDestroyPath, "TP_DestroyPath", true, complete);
  Bind(gRouter.myPathName, "TP_PathName", true, complete);
  Bind(gRouter.myPathNameW, "TP_PathNameW", false, complete);
  Bind(gRouter.myGetSupportedBaudRates, "TP_GetSupportedBaudRates", false, complete);
  Bind(gRouter.myGetProviderHandleAndPath, "TP_GetProviderHandleAndPath", false, complete);
  Bind(gRouter.myProviderSpecificCommand, "TP_ProviderSpecificCommand", true, complete);
  Bind(gRouter.myParallelOpen, "TP_ParallelOpen", true, complete);
  Bind(gRouter.myParallelClose, "TP_ParallelClose", true, complete);
  Bind(gRouter.myParallelRead, "TP_ParallelRead", true, complete);
  Bind(gRouter.myParallelVerifyRead, "TP_ParallelVerifyRead", true, complete);
  Bind(gRouter.myParallelWrite, "TP_ParallelWrite", true, complete);
  Bind(gRouter.myParallelVerifyWrite, "TP_ParallelVerifyWrite", true, complete);
  Bind(gRouter.mySerialOpen, "TP_SerialOpen", true, complete);
  Bind(gRouter.mySerialClose, "TP_SerialClose", true, complete);
  Bind(gRouter.mySerialReopen, "TP_SerialReopen", false, complete);
  Bind(gRouter.mySerialGetInAmount, "TP_SerialGetInAmount", true, complete);
  Bind(gRouter.mySerialGetOutAmount, "TP_SerialGetOutAmount", true, complete);
  Bind(gRouter.mySerialRead, "TP_SerialRead", true, complete);
  Bind(gRouter.mySerialWrite, "TP_SerialWrite", true, complete);
  Bind(gRouter.mySpiOpen, "TP_SpiOpen", false, complete);
  Bind(gRouter.mySpiClose, "TP_SpiClose", false, complete);
  Bind(gRouter.mySpiTransaction, "TP_SpiTransaction", false, complete);
  if (complete) return MOD_OK;
  // Clears every slot bound so far, so no pointer into the closed library stays in the table.
  gRouter = Router{};
  CloseLibrary(gRouterModule);
  gRouterModule = nullptr;
  return MOD_ERR_NO_ROUTER;
}

}  // namespace

const Router& TheRouter() { return gRouter; }

void* RouterModule() { return gRouterModule; }

// A failed load leaves the count unchanged, so only a successful acquire is paired with
// ReleaseRouter.
uint32_t AcquireRouter() {
  if (gLivePaths == 0) {
    uint32_t result = LoadRouter();
    if (result != MOD_OK) return result;
  }
  ++gLivePaths;
  return MOD_OK;
}

void ReleaseRouter() {
  if (gLivePaths == 1) {
    gRouter = Router{};
    CloseLibrary(gRouterModule);
    gRouterModule = nullptr;
  }
  --gLivePaths;
}

// The sum is unsigned. With the clock at 0xFFFFFF00 and a limit of 512, myEnd wraps to 0x100, and
// Passed then sees 0x100 - 0xFFFFFF00 = 512, still ahead.
Deadline::Deadline(uint16_t limit) : myEnd(NowMilliseconds() + limit) {}

// Signed distance, so the clock's wrap does not end a wait early.
bool Deadline::Passed() const { return int32_t(myEnd - NowMilliseconds()) <= 0; }

// While the clock moves forward, left stays at most the limit given, so the cast fits. A deadline
// already passed gives 0.
uint16_t Deadline::Remaining() const {
  int32_t left = int32_t(myEnd - NowMilliseconds());
  return left <= 0 ? 0 : uint16_t(left);
}

// The block starts zeroed, so data bytes past length are 0. The router writes the provider's
// status back into myCode, which is handed out through *status apart from the call's own result.
uint32_t ProviderCommand(MOD_Path* path, uint32_t code, const void* data, uint8_t length, uint32_t* status) {
  MOD_CommandBlock block{};
  block.myCode = code;
  block.myLength = length;
  if (length != 0) std::memcpy(block.myData, data, length);
  uint32_t result = gRouter.myProviderSpecificCommand(path->myHandle, &block);
  *status = block.myCode;
  return result;
}

}  // namespace modaccess
