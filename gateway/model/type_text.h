#pragma once
// "type.txt" of the data folder: per network type the module name the gateway
// reports, the names of the I/O and parameter data areas and two flags.
//
// Grammar (8-bit text): a header "ProductVersion=<value>;" ("*", CR and LF
// skipped around it), then anything up to and including the first decimal
// digit, then records of seven ";"-ended fields (CR and LF inside skipped):
// fieldbus type (hex); module type (hex); module name; I/O data name; parameter
// data name; fixed sizes (yes/no); control/status word (yes/no).
#include <cstddef>
#include <cstdint>

#include "foundation/growing_array.h"

inline constexpr size_t kTypeTextNameChars = 63;
inline constexpr size_t kTypeTextVersionChars = 15;
inline constexpr size_t kTypeTextYesNoChars = 16;
// Records after this many are not read: the catalogue has 29 types.
inline constexpr uint32_t kTypeTextMaxRecords = 256;

struct TypeDescription {
  uint32_t myFieldbusType;
  uint32_t myModuleType;
  char myModuleName[kTypeTextNameChars + 1];
  char myIoDataName[kTypeTextNameChars + 1];
  char myParamDataName[kTypeTextNameChars + 1];
  bool myFixedSize;
  bool myUseControlStatus;
};

struct TypeText {
  char myProductVersion[kTypeTextVersionChars + 1] = {};
  FND_GrowingArray<TypeDescription, 16> myRecords;
};

// Fails on a header whose key is not "ProductVersion" (PLT_LOC_ERR_NOT_FOUND),
// a header without "=" (PLT_LOC_ERR_BUFFER_TOO_SMALL) and out of memory. A
// yes/no field that is neither (or longer than 16 characters) reads as false
// and records PLT_LOC_ERR_INCORRECT_STRING; the parse goes on. A record cut off
// by the end of the text is dropped.
bool ParseTypeText(const char* text, size_t length, TypeText* types);

// The first record of that fieldbus and module type, or null.
const TypeDescription* FindTypeDescription(const TypeText& types, uint32_t fieldbusType, uint32_t moduleType);

// Reads and parses "<data folder>\type.txt".
bool LoadTypeText(const char* dataFolder, TypeText* types);
