#pragma once
// Error tables map codes to localized texts.
#include <cstdint>

#include "error_codes.h"
#include "loc_table.h"

struct FND_ErrorTableEntry {
  uint32_t myCode;
  FND_LiveText myText;
};

// The foundation's table (59 entries in code-list order). Built on the first
// request, when each text is looked up and joins the live texts; it lives until
// the process ends.
const FND_ErrorTableEntry* FND_FoundationErrorTable(uint32_t* count);
