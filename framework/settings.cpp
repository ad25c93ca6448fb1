/*
 * Stores the per-user settings through reflection. Connection ids live in fixed 64-byte fields
 * that may lack a terminator, so the id helpers measure and compare within the field. A
 * hand-written reflection type stores each connection blob as id length, id, size and bytes. The
 * registration functions put the framework's and the connection layer's members on the settings
 * type. Loading falls back to the language file when no settings file exists.
 */
#include "settings.h"

#include <cstdlib>
#include <cstring>

#include "foundation/error.h"
#include "foundation/stream.h"
#include "foundation/text.h"
#include "foundation/text_file.h"

// Stops at the first zero or at 64 bytes, so a full unterminated id measures 64.
size_t CNX_ConnectionIdLength(const char* id) {
  size_t length = 0;
  while (length < kCNX_ConnectionIdSize && id[length] != 0) ++length;
  return length;
}

bool CNX_SameConnectionId(const char* a, const char* b) {
  return std::strncmp(a, b, kCNX_ConnectionIdSize) == 0;
}

CNX_ConnectionData::~CNX_ConnectionData() { std::free(myData); }

CNX_ApplicationSettings::~CNX_ApplicationSettings() { ClearConnectionSettings(); }

void CNX_ApplicationSettings::ClearConnectionSettings() {
  // Each entry is owned, so it is deleted before the array is emptied; emptying alone would leak
  // the blobs.
  for (CNX_ConnectionData* data : myConnectionSettings) delete data;
  myConnectionSettings.Clear();
}

// Reports the struct's own bytes as one block, the data pointer and id included, not the blob the
// pointer leads to.
bool CNX_ConnectionDataReflectionType::Visit(const void* address, FND_ReflectionVisitor& visitor) const {
  return visitor.OnData(address, sizeof(CNX_ConnectionData), this);
}

bool CNX_ConnectionDataReflectionType::Write(FND_Stream& stream, const void* address) const {
  const auto* data = static_cast<const CNX_ConnectionData*>(address);
  const size_t idLength = CNX_ConnectionIdLength(data->myId);
  // An empty id with an empty blob takes six bytes. The id "serial" takes 2 + 6 + 4 bytes before
  // its data.
  return stream.WriteU16(uint16_t(idLength)) && stream.Write(data->myId, idLength) && stream.WriteU32(data->mySize) &&
         stream.Write(data->myData, data->mySize);
}

bool CNX_ConnectionDataReflectionType::Read(FND_Stream& stream, void* address) const {
  auto* data = static_cast<CNX_ConnectionData*>(address);
  // An id may fill the whole field; it is then held without a terminator.
  uint16_t idLength = 0;
  if (!stream.ReadU16(&idLength)) return false;
  if (idLength > kCNX_ConnectionIdSize) {
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  char id[kCNX_ConnectionIdSize] = {};
  uint32_t size = 0;
  if (!stream.Read(id, idLength) || !stream.ReadU32(&size)) return false;
  // The id is stored before the size checks, so a failure below keeps the new id with the old
  // blob.
  std::memcpy(data->myId, id, sizeof id);
  if (size > kCNX_MaxConnectionDataSize) {
    FND_RecordError(PLT_LOC_ERR_CFG_NOT_VALID);
    return false;
  }
  // A size beyond the bytes left in the stream is reported as end of file before anything is
  // allocated.
  if (size > stream.Size() - stream.Position()) {
    FND_RecordError(PLT_LOC_ERR_FILE_EOF);
    return false;
  }
  uint8_t* bytes = nullptr;
  if (size > 0) {
    bytes = static_cast<uint8_t*>(std::malloc(size));
    if (bytes == nullptr) {
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      return false;
    }
    stream.Read(bytes, size);
  }
  // The old blob is freed only once the new one is ready, so every earlier failure keeps it. A
  // size of 0 leaves myData null.
  std::free(data->myData);
  data->myData = bytes;
  data->mySize = size;
  return true;
}

// The settings type is made only when the project type was. The result is false if either type or
// the myLanguageId member fails.
bool PLT_RegisterFrameworkTypes(FND_ReflectionCompoundType** projectType, FND_ReflectionCompoundType** settingsType) {
  *projectType = FND_NewReflectionType<FND_ReflectionCompoundType>("PLT_Config");
  *settingsType = *projectType ? FND_NewReflectionType<FND_ReflectionCompoundType>("PLT_ApplicationSettingsBase")
                               : nullptr;
  return *settingsType != nullptr &&
         (*settingsType)
             ->AddMember("unsigned int", "myLanguageId", PLT_MemberOffset(&PLT_ApplicationSettingsBase::myLanguageId));
}

bool CNX_RegisterSettingsTypes(FND_ReflectionCompoundType* settingsType) {
  // Each step runs only if the previous one succeeded. The element types are registered before the
  // arrays and members that name them. The fixed UTF-16 string of 512 units takes 1024 bytes.
  return FND_NewReflectionType<FND_ReflectionRawType>("FND_StaticString<512>", 1024) &&
         FND_NewReflectionType<FND_ReflectionRawType>("FND_StaticAsciiString<64>", 64) &&
         FND_NewReflectionType<CNX_ConnectionDataReflectionType>() &&
         FND_NewReflectionType<FND_ReflectionPtrToType<CNX_ConnectionData>>("CNX_ConnectionData", kFND_PointerOwning) &&
         FND_NewReflectionType<FND_ReflectionGrowingArrayType<FND_StaticString<512>, 4>>("FND_StaticString<512>") &&
         FND_NewReflectionType<FND_ReflectionGrowingArrayType<CNX_ConnectionData*, 4>>("CNX_ConnectionData *") &&
         settingsType->AddMember("FND_GrowingArray<FND_StaticString<512>,4>", "myRecentFiles",
                                 PLT_MemberOffset(&CNX_ApplicationSettings::myRecentFiles)) &&
         settingsType->AddMember("FND_GrowingArray<CNX_ConnectionData *,4>", "myConnectionSettings",
                                 PLT_MemberOffset(&CNX_ApplicationSettings::myConnectionSettings)) &&
         settingsType->AddMember("FND_StaticAsciiString<64>", "mySelectedConnectionId",
                                 PLT_MemberOffset(&CNX_ApplicationSettings::mySelectedConnectionId)) &&
         settingsType->AddMember("bool", "myStrictTiming", PLT_MemberOffset(&CNX_ApplicationSettings::myStrictTiming));
}

namespace {

// The first line of "default.lng" as a language identifier; 0 when unusable.
uint32_t ReadDefaultLanguage(const char16_t* path) {
  FND_TextFile file;
  if (!file.Open(path, kFND_TextEncodingDetect, kFND_TextFileRead) || file.AtEnd()) return 0;
  char16_t line[256];
  file.ReadLine(line, 256, 0);
  char digits[256];
  size_t n = 0;
  // Each UTF-16 unit is narrowed to a char, and one byte is left for the terminator.
  for (const char16_t* p = line; *p != 0 && n + 1 < sizeof digits; ++p) digits[n++] = char(*p);
  digits[n] = 0;
  // With base 0, strtoul reads "1033" and "0x409" alike as 1033, and text that is not a number
  // gives 0.
  return uint32_t(std::strtoul(digits, nullptr, 0));
}

}  // namespace

bool PLT_LoadSettings(const char16_t* settingsPath, const char16_t* languagePath, const FND_ReflectionType* type,
                      PLT_ApplicationSettingsBase* settings, const FND_PersistentBlock* blocks, uint32_t blockCount,
                      uint32_t* languageToSelect) {
  *languageToSelect = 0;
  if (!FND_FileExists(settingsPath)) {
    // The missing settings file stays recorded as an error even when the language file then
    // supplies the language.
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND, settingsPath);
    if (!FND_FileExists(languagePath)) {
      FND_RecordError(PLT_LOC_ERR_NOT_FOUND, languagePath);
      return false;
    }
    uint32_t language = ReadDefaultLanguage(languagePath);
    // A zero language leaves the settings untouched and reports failure.
    if (language == 0) return false;
    settings->myLanguageId = language;
    *languageToSelect = language;
    return true;
  }
  if (!FND_ReadSettingsFile(settingsPath, kPLT_ConfiguratorId, type, settings, blocks, blockCount)) return false;
  *languageToSelect = settings->myLanguageId;
  return true;
}

bool PLT_SaveSettings(const char16_t* settingsPath, const FND_ReflectionType* type,
                      const PLT_ApplicationSettingsBase* settings, const FND_PersistentBlock* blocks,
                      uint32_t blockCount) {
  return FND_WriteSettingsFile(settingsPath, kPLT_ConfiguratorId, type, settings, blocks, blockCount);
}
