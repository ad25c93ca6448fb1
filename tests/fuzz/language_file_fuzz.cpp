// Loads arbitrary bytes as a language file into the text table, then looks
// every loaded key up again, with and without a parameter.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/loc_table.h"
#include "framework/localization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FND_LocClear();
  PLT_LocLoadMemory(data, size, u"fuzz.loc");
  for (uint32_t i = 0; i < FND_LocEntryCount(); ++i) {
    const FND_LocEntry* entry = FND_LocEntryAt(i);
    std::vector<char> key(entry->myKey, entry->myKey + std::strlen(entry->myKey) + 1);
    FND_LocTextOptional(key.data());
    char16_t out[16];
    FND_LocTextWithParam(key.data(), u"COM7", out, sizeof out / sizeof out[0]);
  }
  FND_LocClear();
  return 0;
}
