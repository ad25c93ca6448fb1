// "type.txt" is read from the data folder: any bytes must parse within bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gateway/model/type_text.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TypeText types;
  // The bounds below are checked whether or not the parse succeeds.
  bool ok = ParseTypeText(reinterpret_cast<const char*>(data), size, &types);
  Check(std::strlen(types.myProductVersion) <= kTypeTextVersionChars);
  Check(types.myRecords.Count() <= kTypeTextMaxRecords);
  // A failed parse must leave no records behind.
  Check(ok || types.myRecords.Count() == 0);
  for (const TypeDescription& r : types.myRecords) {
    Check(std::strlen(r.myModuleName) <= kTypeTextNameChars);
    Check(std::strlen(r.myIoDataName) <= kTypeTextNameChars);
    Check(std::strlen(r.myParamDataName) <= kTypeTextNameChars);
    // Each parsed record must be found again by its own fieldbus and module type. With duplicates,
    // this can be another record of the same pair.
    Check(FindTypeDescription(types, r.myFieldbusType, r.myModuleType) != nullptr);
  }
  return 0;
}
