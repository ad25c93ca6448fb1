#pragma once
// Numeric range lists: "1,5..9,0x10" (items separated by ",", an item one number
// or two joined by "..", decimal, 0x hexadecimal or 0-prefixed octal, inclusive,
// signed 64-bit). Used by catalogue limits and spec-file options.
#include <cstdint>

bool FND_RangeListContains(const char* list, int64_t value);
// (INT64_MAX, INT64_MIN) for a list without items.
void FND_RangeListBounds(const char* list, int64_t* minimum, int64_t* maximum);
// minimum <= value <= maximum and the list contains it.
bool FND_RangeInRange(int64_t minimum, int64_t maximum, const char* list, int64_t value);
