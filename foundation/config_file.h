#pragma once
// The two file containers around the reflection stream: the settings file
// ("settings.dat") and the project file (".gwp"). Both are scrambled on disk and
// carry an Adler-32 checksum; every header test runs before a record is touched,
// so a file that fails one leaves the records as they were.
#include <cstddef>
#include <cstdint>

class FND_ReflectionType;
class FND_Stream;

inline constexpr uint8_t kFND_SettingsMagic0 = 0x5A, kFND_SettingsMagic1 = 0x53;
inline constexpr uint8_t kFND_ProjectMagic0 = 0x5A, kFND_ProjectMagic1 = 0x43;
inline constexpr uint8_t kFND_SettingsVersion = 4;  // 3 and 4 are read
inline constexpr uint8_t kFND_ProjectVersion = 3;   // 1, 2 and 3 are read
inline constexpr size_t kFND_SettingsHeaderSize = 12;
inline constexpr size_t kFND_ProjectHeaderSize = 8;
inline constexpr size_t kFND_BlockNameSize = 128;  // so at most 126 characters

// One block of the settings file: an object stored under its type's name.
struct FND_PersistentBlock {
  const FND_ReflectionType* myType;
  void* myObject;
};

// Settings: the record with mask 0x20, then the blocks. A failed write leaves
// the previous file as it was.
bool FND_WriteSettingsFile(const char16_t* name, uint8_t configuratorId, const FND_ReflectionType* type,
                           const void* record, const FND_PersistentBlock* blocks, uint32_t blockCount);
bool FND_ReadSettingsFile(const char16_t* name, uint8_t configuratorId, const FND_ReflectionType* type,
                          void* record, const FND_PersistentBlock* blocks, uint32_t blockCount);
// The same on an image already in memory (unscrambled).
bool FND_ReadSettingsImage(FND_Stream& image, uint8_t configuratorId, const FND_ReflectionType* type,
                           void* record, const FND_PersistentBlock* blocks, uint32_t blockCount);

// Project: the record with mask (0x20 and the application's own bits).
bool FND_WriteProjectFile(const char16_t* name, uint8_t configuratorId, const FND_ReflectionType* type,
                          const void* record, uint32_t mask);
bool FND_ReadProjectFile(const char16_t* name, uint8_t configuratorId, const FND_ReflectionType* type,
                         void* record, uint32_t mask);
bool FND_ReadProjectImage(FND_Stream& image, uint8_t configuratorId, const FND_ReflectionType* type,
                          void* record, uint32_t mask);
