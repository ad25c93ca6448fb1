/*
 * Tries slots from 7 down. A lock that already existed belongs to another instance, so its new
 * handle is closed and the next slot is tried; a failed creation also skips the slot.
 */
#include "instance_limit.h"

#include "foundation/format.h"
#include "foundation/os/os.h"

int PLT_AcquireInstanceSlot(const char* toolName, void** handle) {
  *handle = nullptr;
  for (int slot = kPLT_InstanceSlots - 1; slot >= 0; --slot) {
    char name[128];
    if (!FND_FormatBounded(name, sizeof name, "%s_%d", toolName, slot)) return -1;
    bool existed = false;
    void* mutex = FND_OsCreateNamedMutex(name, &existed);
    if (mutex == nullptr) continue;
    if (existed) {
      FND_OsCloseNamedMutex(mutex);
      continue;
    }
    *handle = mutex;
    return slot;
  }
  return -1;
}
