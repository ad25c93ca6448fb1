#include <atomic>

#include "os.h"

// What both platforms share: the write-failure hook around the system write.

namespace {
std::atomic<int64_t> gWriteBudget{-1};
}  // namespace

void FND_OsFailWritesAfterForTesting(int64_t bytes) { gWriteBudget = bytes; }

// How many of size bytes the hook lets through (all of them when it is off).
static size_t WriteAllowance(size_t size) {
  int64_t budget = gWriteBudget.load();
  if (budget < 0) return size;
  size_t allowed = uint64_t(budget) < size ? size_t(budget) : size;
  gWriteBudget = budget - int64_t(allowed);
  return allowed;
}

bool FND_OsFileWrite(FND_OsFile* file, const void* buffer, size_t size, size_t* done) {
  *done = 0;
  // Under test, only part may be written before the write fails like a full disk.
  size_t allowed = WriteAllowance(size);
  if (allowed < size) {
    FND_OsFileWriteSome(file, buffer, allowed, done);
    return false;
  }
  return FND_OsFileWriteSome(file, buffer, size, done);
}
