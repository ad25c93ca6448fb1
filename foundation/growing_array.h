#pragma once
// FND_GrowingArray<T,N>: a pointer to the items and a 32-bit count, nothing else
// (the layout is part of the stored format). The capacity is never stored: it is
// always the count rounded up to the step N, so a reallocation happens at most
// once per N appends. The array owns its block, never what pointer items point to.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "error.h"

template <typename T, uint32_t N>
class FND_GrowingArray {
  static_assert(N > 0, "step must be positive");
  static_assert(std::is_trivially_copyable_v<T>, "items are moved with memory copies");

 public:
  FND_GrowingArray() = default;
  ~FND_GrowingArray() { std::free(myItems); }
  FND_GrowingArray(const FND_GrowingArray&) = delete;
  FND_GrowingArray& operator=(const FND_GrowingArray&) = delete;

  T* Items() { return myItems; }
  const T* Items() const { return myItems; }
  uint32_t Count() const { return myCount; }
  T& operator[](uint32_t i) { return myItems[i]; }
  const T& operator[](uint32_t i) const { return myItems[i]; }
  T* begin() { return myItems; }
  T* end() { return myItems + myCount; }
  const T* begin() const { return myItems; }
  const T* end() const { return myItems + myCount; }

  // The largest count whose rounded capacity still fits in 32 bits.
  static constexpr uint32_t kMaxCount = UINT32_MAX / N * N;

  // Written so that it cannot wrap for any count up to kMaxCount.
  static uint32_t Capacity(uint32_t count) { return count == 0 ? 0 : ((count - 1) / N + 1) * N; }

  // Items that become visible are zero, also when the block is kept.
  bool Resize(uint32_t n) {
    if (n > kMaxCount) {
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      return false;
    }
    if (Capacity(n) != Capacity(myCount)) {
      if (!Reallocate(Capacity(n), n < myCount ? n : myCount)) return false;
    } else if (n > myCount) {
      std::memset(static_cast<void*>(myItems + myCount), 0, (n - myCount) * sizeof(T));
    }
    myCount = n;
    return true;
  }

  // x is copied first: it may be an item of this array, which a reallocation
  // frees and a shift moves.
  bool Append(const T& x) {
    const T copy = x;
    if (!Grow()) return false;
    myItems[myCount++] = copy;
    return true;
  }

  bool InsertAt(const T& x, uint32_t i) {
    if (i >= myCount) return Append(x);
    const T copy = x;
    if (!Grow()) return false;
    std::memmove(static_cast<void*>(myItems + i + 1), myItems + i, (myCount - i) * sizeof(T));
    myItems[i] = copy;
    ++myCount;
    return true;
  }

  void RemoveAt(uint32_t i) {
    if (i >= myCount) return;
    std::memmove(static_cast<void*>(myItems + i), myItems + i + 1, (myCount - i - 1) * sizeof(T));
    --myCount;
  }

  void RemoveUnordered(uint32_t i) {
    if (i >= myCount) return;
    myItems[i] = myItems[myCount - 1];
    --myCount;
  }

  // Frees the block; pointees stay untouched.
  void Clear() {
    std::free(myItems);
    myItems = nullptr;
    myCount = 0;
  }

 private:
  // Makes room for one more item.
  bool Grow() {
    if (myCount == kMaxCount) {
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      return false;
    }
    return myCount % N != 0 || Reallocate(myCount + N, myCount);
  }

  // All-or-nothing: on failure items and count stay as they were.
  bool Reallocate(uint32_t capacity, uint32_t keep) {
    T* block = nullptr;
    if (capacity > 0) {
      if (uint64_t(capacity) * sizeof(T) > SIZE_MAX / 2) {
        FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
        return false;
      }
      block = static_cast<T*>(std::calloc(capacity, sizeof(T)));
      if (block == nullptr) {
        FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
        return false;
      }
      if (keep > 0) std::memcpy(static_cast<void*>(block), myItems, keep * sizeof(T));
    }
    std::free(myItems);
    myItems = block;
    return true;
  }

  T* myItems = nullptr;
  uint32_t myCount = 0;
};
