#pragma once
// Turning error codes into the message the user reads.
#include <cstdint>

#include "foundation/error_table.h"

// Called with a code no table knows; returns a text or null.
using PLT_ErrorTextHook = const char16_t* (*)(uint32_t code);

struct PLT_ErrorTables {
  const FND_ErrorTableEntry* myApplicationTable = nullptr;
  uint32_t myApplicationCount = 0;
  const FND_ErrorTableEntry* myFoundationTable = nullptr;
  uint32_t myFoundationCount = 0;
  PLT_ErrorTextHook myFallback = nullptr;
};

// The tables PLT_ErrorText searches: the running application's. Null clears them.
void PLT_SetErrorTables(const PLT_ErrorTables* tables);

// The message for code (0: the last recorded code and detail). The application's
// table is searched first, then the foundation's, then the fallback hook, then
// the "PLT_LOC_ERR_UNKNOWN" text. A non-empty detail is appended as " (detail)".
// The result stays valid until the next call.
const char16_t* PLT_ErrorText(uint32_t code, const char16_t* detail);
