// Backup file names come from whatever lies in the backups folder: any name
// must be refused or give a serial number and time that name the file again
// exactly, so a listing never mistakes one gateway's backup for another's.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/text.h"
#include "gateway/comm/backups.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  char16_t name[257] = {};
  size_t n = size / 2;
  std::memcpy(name, data, n * 2);
  uint32_t serial = 0;
  int64_t timeMs = 0;
  if (!CNX_ParseBackupFileName(name, &serial, &timeMs)) return 0;
  char16_t again[128];
  Check(CNX_BackupFileName(serial, timeMs, again, 128));
  Check(FND_TextCompare(again, name) == 0);
  return 0;
}
