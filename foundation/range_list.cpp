/*
 * Reads comma-separated lists of numbers and ranges such as "1..5,9", parsing each item afresh on
 * every call. ForEachItem splits the text and hands each item's bounds to a callback, which the
 * containment and bounds queries build on.
 */
#include "range_list.h"

#include <cstdlib>

namespace {

// Longer numbers are cut so each bound parses from a fixed buffer.
constexpr int kMaxNumberChars = 255;

struct NumberBuffer {
  char text[kMaxNumberChars + 1];
  int length = 0;

  void Add(char c) {
    if (length < kMaxNumberChars) text[length++] = c;
  }
  int64_t Value() {
    text[length] = '\0';
    // Base 0 lets strtoll read "0x" prefixes as hex and a leading 0 as octal; an unreadable number
    // gives 0.
    return std::strtoll(text, nullptr, 0);
  }
};

// Calls visit(low, high) per non-empty item until it returns true; a single
// value is the range value..value.
template <typename Visit>
void ForEachItem(const char* list, Visit visit) {
  if (list == nullptr) return;
  const char* p = list;
  while (true) {
    NumberBuffer low;
    NumberBuffer high;
    bool isRange = false;
    bool empty = true;
    for (; *p != '\0' && *p != ','; ++p) {
      empty = false;
      // Any dot switches to the high bound, so "1..5" and "1.5" both give 1..5.
      if (*p == '.') {
        isRange = true;
      } else {
        (isRange ? high : low).Add(*p);
      }
    }
    if (!empty) {
      int64_t lowValue = low.Value();
      int64_t highValue = isRange ? high.Value() : lowValue;
      if (visit(lowValue, highValue)) return;
    }
    if (*p == '\0') return;
    ++p;
  }
}

}  // namespace

bool FND_RangeListContains(const char* list, int64_t value) {
  bool found = false;
  ForEachItem(list, [&](int64_t low, int64_t high) {
    // found is reset per item; for "1..5,9" and 7 it is false after both items.
    found = low <= value && value <= high;
    return found;
  });
  return found;
}

void FND_RangeListBounds(const char* list, int64_t* minimum, int64_t* maximum) {
  // An empty list leaves minimum INT64_MAX and maximum INT64_MIN.
  int64_t low = INT64_MAX;
  int64_t high = INT64_MIN;
  ForEachItem(list, [&](int64_t itemLow, int64_t itemHigh) {
    if (itemLow < low) low = itemLow;
    if (itemHigh > high) high = itemHigh;
    return false;
  });
  if (minimum != nullptr) *minimum = low;
  if (maximum != nullptr) *maximum = high;
}

bool FND_RangeInRange(int64_t minimum, int64_t maximum, const char* list, int64_t value) {
  return minimum <= value && value <= maximum && FND_RangeListContains(list, value);
}
