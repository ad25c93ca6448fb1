#pragma once
// A ring of the last 100 project snapshots. Position counts from 1: the
// snapshot matching the project is number position - 1 from the start.
#include <cstdint>

struct PLT_Snapshot {
  uint32_t myFingerprint = 0;
  uint8_t* myData = nullptr;  // serialized project (std::malloc'd, owned)
  uint32_t mySize = 0;
  uint32_t myFlags = 0;  // passed to OnProjectChanged when restored
};

class PLT_UndoHistory {
 public:
  static constexpr uint32_t kCapacity = 100;

  PLT_UndoHistory() = default;
  ~PLT_UndoHistory() { Clear(); }
  PLT_UndoHistory(const PLT_UndoHistory&) = delete;
  PLT_UndoHistory& operator=(const PLT_UndoHistory&) = delete;

  void Clear();
  uint32_t Count() const { return myCount; }
  uint32_t Position() const { return myPosition; }
  uint32_t Start() const { return myStart; }
  bool Empty() const { return myCount == 0; }
  // The n-th stored snapshot counted from the oldest (0-based); null outside.
  const PLT_Snapshot* At(uint32_t n) const;
  // The snapshot that matches the project; null when empty.
  const PLT_Snapshot* Current() const { return myPosition > 0 ? At(myPosition - 1) : nullptr; }

  // Drops every snapshot after the current one and appends this one (taking
  // its data); the oldest goes when the ring is full.
  void Push(uint32_t fingerprint, uint8_t* data, uint32_t size, uint32_t flags);
  void SetPosition(uint32_t position) { myPosition = position; }

 private:
  PLT_Snapshot& Slot(uint32_t n) { return mySlots[(myStart + n) % kCapacity]; }

  PLT_Snapshot mySlots[kCapacity];
  uint32_t myStart = 0;
  uint32_t myCount = 0;
  uint32_t myPosition = 0;
};
