#pragma once
// The per-user settings: language, recent projects, the selected connection
// plug-in, every plug-in's stored connection data and the terminal timing. Kept in "settings.dat"
// below the local application-data folder, read at start and written at exit.
#include <cstddef>
#include <cstdint>

#include "foundation/config_file.h"
#include "foundation/growing_array.h"
#include "foundation/reflection.h"
#include "foundation/strings.h"

inline constexpr uint32_t kCNX_ConnectionIdSize = 64;
inline constexpr uint32_t kCNX_MaxConnectionDataSize = 65536;
inline constexpr uint32_t kPLT_MaxRecentFiles = 4;
inline constexpr int32_t kPLT_PlacementNotSet = 9999999;

class PLT_ApplicationSettingsBase {
 public:
  virtual ~PLT_ApplicationSettingsBase() = default;
  uint32_t myLanguageId = 1033;
};

// A stored connection id may fill its whole 64-byte field and then has no
// terminator, so ids are measured and compared within the field.
size_t CNX_ConnectionIdLength(const char* id);
bool CNX_SameConnectionId(const char* a, const char* b);

// The connection description of one plug-in: an opaque blob only the plug-in
// understands, kept per connection id.
struct CNX_ConnectionData {
  CNX_ConnectionData() = default;
  ~CNX_ConnectionData();
  CNX_ConnectionData(const CNX_ConnectionData&) = delete;
  CNX_ConnectionData& operator=(const CNX_ConnectionData&) = delete;

  uint8_t* myData = nullptr;  // std::malloc'd, owned
  uint32_t mySize = 0;
  char myId[kCNX_ConnectionIdSize] = {};  // zero-padded; 64 bytes long it is not terminated
};

class CNX_ApplicationSettings : public PLT_ApplicationSettingsBase {
 public:
  ~CNX_ApplicationSettings() override;
  // Frees every stored connection description.
  void ClearConnectionSettings();

  FND_GrowingArray<FND_StaticString<512>, 4> myRecentFiles;
  FND_StaticAsciiString<64> mySelectedConnectionId{};
  FND_GrowingArray<CNX_ConnectionData*, 4> myConnectionSettings;
  // The gateway terminal's full quiet windows and a login for every step, for
  // a gateway or link too slow for the default timing. Files written before
  // it existed do not name it and leave it off.
  bool myStrictTiming = false;
};

// Stored as: 16-bit id length and the id, 32-bit size and the data bytes.
class CNX_ConnectionDataReflectionType : public FND_ReflectionType {
 public:
  CNX_ConnectionDataReflectionType() : FND_ReflectionType("CNX_ConnectionData") {}
  bool Visit(const void* address, FND_ReflectionVisitor& visitor) const override;
  bool Read(FND_Stream& stream, void* address) const override;
  bool Write(FND_Stream& stream, const void* address) const override;
  uint32_t MinimumEncodedSize() const override { return 6; }
};

// The framework's own types: the project root "PLT_Config" (members come from
// the application) and "PLT_ApplicationSettingsBase" with myLanguageId.
bool PLT_RegisterFrameworkTypes(FND_ReflectionCompoundType** projectType, FND_ReflectionCompoundType** settingsType);
// The connection layer's settings fields, added to the settings type in the
// order myRecentFiles, myConnectionSettings, mySelectedConnectionId,
// myStrictTiming. Members are stored by name, so a file without the last one
// still reads.
bool CNX_RegisterSettingsTypes(FND_ReflectionCompoundType* settingsType);

// Reads the settings at start. Without a settings file, "default.lng" (first
// line, decimal or 0x-hexadecimal) gives the language. *languageToSelect is the
// language the caller should select afterwards, 0 for none. A file that fails
// to read keeps what was read so far and the defaults; false then.
bool PLT_LoadSettings(const char16_t* settingsPath, const char16_t* languagePath, const FND_ReflectionType* type,
                      PLT_ApplicationSettingsBase* settings, const FND_PersistentBlock* blocks, uint32_t blockCount,
                      uint32_t* languageToSelect);
// Writes the settings; a failure leaves the previous file as it was.
bool PLT_SaveSettings(const char16_t* settingsPath, const FND_ReflectionType* type,
                      const PLT_ApplicationSettingsBase* settings, const FND_PersistentBlock* blocks,
                      uint32_t blockCount);

// The configuration tool's identifier in file headers.
inline constexpr uint8_t kPLT_ConfiguratorId = 1;

// Byte offset of a member inside an object of its class; works for classes
// with virtual functions, where offsetof is not allowed.
template <typename C, typename M>
uint32_t PLT_MemberOffset(M C::*member) {
  alignas(C) static unsigned char storage[sizeof(C)];
  const C* object = reinterpret_cast<const C*>(storage);
  return uint32_t(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}
