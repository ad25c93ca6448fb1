/*
 * Keeps snapshots in a fixed ring where logical index n lives in slot (myStart + n) % kCapacity.
 * Push discards the redo entries and evicts the oldest snapshot when the ring is full. Clear frees
 * every owned buffer.
 */
#include "undo_history.h"

#include <cstdlib>

void PLT_UndoHistory::Clear() {
  for (PLT_Snapshot& s : mySlots) {
    std::free(s.myData);
    s = PLT_Snapshot{};
  }
  myStart = myCount = myPosition = 0;
}

const PLT_Snapshot* PLT_UndoHistory::At(uint32_t n) const {
  return n < myCount ? &mySlots[(myStart + n) % kCapacity] : nullptr;
}

void PLT_UndoHistory::Push(uint32_t fingerprint, uint8_t* data, uint32_t size, uint32_t flags) {
  // The snapshots after the current position are the redo branch; a new snapshot discards them.
  for (uint32_t n = myPosition; n < myCount; ++n) {
    std::free(Slot(n).myData);
    Slot(n) = PLT_Snapshot{};
  }
  myCount = myPosition;
  if (myCount == kCapacity) {
    std::free(Slot(0).myData);
    Slot(0) = PLT_Snapshot{};
    myStart = (myStart + 1) % kCapacity;
    --myCount;
  }
  Slot(myCount) = PLT_Snapshot{fingerprint, data, size, flags};
  ++myCount;
  // With a full ring at position 100, eviction leaves count 99 and the push makes it 100 again.
  // Position stays 100 and still names the newest snapshot.
  if (myPosition != myCount) ++myPosition;
}
