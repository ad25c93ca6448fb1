/*
 * Builds the foundation's error table once, on the first call, pairing each listed code with a
 * live localized text.
 */
#include "error_table.h"

#include <iterator>

const FND_ErrorTableEntry* FND_FoundationErrorTable(uint32_t* count) {
#define FND_TABLE_ENTRY(code, key) {code, FND_LiveText(#key)},
  static FND_ErrorTableEntry table[] = {FND_FOUNDATION_ERRORS(FND_TABLE_ENTRY)};
#undef FND_TABLE_ENTRY
  *count = uint32_t(std::size(table));
  return table;
}
