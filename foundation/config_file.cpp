/*
 * Writes and reads two containers: a four-byte header of magic, version and configurator id, a
 * checksum patched in once the body exists, and a body from the reflection registry. Settings add
 * a body length and a counted list of named, size-prefixed blocks, while project files hold one
 * record under the caller's mask. The file functions open a scrambled stream and pass it to the
 * image readers, which do all validation; a failed write abandons the stream instead of closing
 * it.
 */
#include "config_file.h"

#include <cstring>

#include "foundation/error.h"
#include "foundation/reflection.h"
#include "foundation/stream.h"

namespace {

constexpr uint32_t kFileFlags = kFND_StreamScrambled;

// Holds the legacy flag for exactly one read, whatever happens inside it.
class LegacyScope {
 public:
  // The destructor always resets to false, not to the value in force before, so an outer scope's
  // setting does not survive an inner one.
  explicit LegacyScope(bool legacy) { FND_ReflectionRegistry::SetLegacyNames(legacy); }
  ~LegacyScope() { FND_ReflectionRegistry::SetLegacyNames(false); }
};

bool WriteHeader(FND_Stream& s, uint8_t magic0, uint8_t magic1, uint8_t version, uint8_t id) {
  const uint8_t header[4] = {magic0, magic1, version, id};
  return s.Write(header, sizeof header);
}

// Reads and judges the first four bytes; the checks run in a fixed order.
bool CheckHeader(FND_Stream& s, uint8_t magic0, uint8_t magic1, uint8_t id, uint8_t lowest, uint8_t highest,
                 uint8_t* version) {
  uint8_t header[4];
  if (!s.Read(header, sizeof header)) return false;
  if (header[0] != magic0 || header[1] != magic1) {
    FND_RecordError(PLT_LOC_ERR_CFG_NOT_VALID);
    return false;
  }
  // The id is judged before the version, so a file of another configurator reports that even when
  // its version is also out of range.
  if (header[3] != id) {
    FND_RecordError(PLT_LOC_ERR_CFG_NOT_FOR_THIS_CONFIGURATOR);
    return false;
  }
  if (header[2] < lowest || header[2] > highest) {
    FND_RecordError(PLT_LOC_ERR_UNSUPPORTED_VERSION);
    return false;
  }
  *version = header[2];
  return true;
}

bool PatchU32(FND_Stream& s, size_t offset, uint32_t value) {
  // Returning to the end leaves the stream ready for further appends. Settings put the checksum at
  // offset 4 and the length at offset 8; projects use only offset 4.
  return s.Seek(kFND_SeekStart, int64_t(offset)) && s.WriteU32(value) && s.Seek(kFND_SeekEnd, 0);
}

uint32_t ChecksumFrom(const FND_Stream& s, size_t offset) {
  return FND_Adler32(1, s.Data() + offset, s.Size() - offset);
}

}  // namespace

bool FND_WriteSettingsFile(const char16_t* name, uint8_t configuratorId, const FND_ReflectionType* type,
                           const void* record, const FND_PersistentBlock* blocks, uint32_t blockCount) {
  FND_Stream s;
  if (!s.OpenFile(name, kFND_StreamWrite | kFileFlags)) return false;
  // The two zero words reserve the checksum and length places until the whole body is written.
  bool ok = WriteHeader(s, kFND_SettingsMagic0, kFND_SettingsMagic1, kFND_SettingsVersion, configuratorId) &&
            s.WriteU32(0) && s.WriteU32(0) &&
            FND_ReflectionRegistry::WriteObject(s, type, record, kFND_SelectFile) && s.WriteU32(blockCount);
  for (uint32_t i = 0; ok && i < blockCount; ++i) {
    ok = s.WriteAscii(blocks[i].myType->Name()) && s.BeginSizeBlock() &&
         FND_ReflectionRegistry::WriteObject(s, blocks[i].myType, blocks[i].myObject, kFND_SelectFile) &&
         s.EndSizeBlock();
  }
  if (ok) {
    // Example: a 100-byte image gets an Adler-32 (seeded with 1) over bytes 12 to 99 and a length
    // of 88.
    uint32_t checksum = ChecksumFrom(s, kFND_SettingsHeaderSize);
    uint32_t length = uint32_t(s.Size() - kFND_SettingsHeaderSize);
    ok = PatchU32(s, 4, checksum) && PatchU32(s, 8, length);
  }
  if (!ok) {
    s.Abandon();
    return false;
  }
  return s.Close();
}

bool FND_ReadSettingsImage(FND_Stream& s, uint8_t configuratorId, const FND_ReflectionType* type, void* record,
                           const FND_PersistentBlock* blocks, uint32_t blockCount) {
  uint8_t version = 0;
  if (!CheckHeader(s, kFND_SettingsMagic0, kFND_SettingsMagic1, configuratorId, 3, 4, &version)) return false;
  uint32_t checksum = 0, length = 0;
  if (!s.ReadU32(&checksum) || !s.ReadU32(&length)) return false;
  // The length is bounded by the bytes left before the checksum reads them: at position 12 of a
  // 100-byte image, 88 passes and 89 is rejected, so the checksum never runs past the image.
  if (length > s.Size() - s.Position()) {
    FND_RecordError(PLT_LOC_ERR_CFG_NOT_VALID);
    return false;
  }
  if (FND_Adler32(1, s.Data() + s.Position(), length) != checksum) {
    FND_RecordError(PLT_LOC_ERR_CFG_CHECKSUM_FAILED);
    return false;
  }
  {
    // Only the main record reads with legacy names for version 3; the scope closes before the
    // blocks, which always read with legacy names off.
    LegacyScope legacy(version < 4);
    if (!FND_ReflectionRegistry::ReadObject(s, type, record, kFND_SelectFile)) return false;
  }
  uint32_t count = 0;
  if (!s.ReadU32(&count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    char blockName[kFND_BlockNameSize];
    uint32_t blockLength = 0;
    if (!s.ReadAscii(blockName, sizeof blockName) || !s.ReadU32(&blockLength)) return false;
    size_t start = s.Position();
    if (blockLength > s.Size() - start) {
      FND_RecordError(PLT_LOC_ERR_FILE_EOF);
      return false;
    }
    // A block whose name matches no entry is skipped unread, and only the first matching entry is
    // filled.
    for (uint32_t b = 0; b < blockCount; ++b) {
      if (std::strcmp(blocks[b].myType->Name(), blockName) != 0) continue;
      if (!FND_ReflectionRegistry::ReadObject(s, blocks[b].myType, blocks[b].myObject, kFND_SelectFile)) return false;
      break;
    }
    // Seeking to start plus the stored length keeps the next block aligned however many bytes
    // ReadObject consumed.
    if (!s.Seek(kFND_SeekStart, int64_t(start) + blockLength)) return false;
  }
  return true;
}

bool FND_ReadSettingsFile(const char16_t* name, uint8_t configuratorId, const FND_ReflectionType* type,
                          void* record, const FND_PersistentBlock* blocks, uint32_t blockCount) {
  FND_Stream s;
  if (!s.OpenFile(name, kFND_StreamRead | kFileFlags)) return false;
  bool ok = FND_ReadSettingsImage(s, configuratorId, type, record, blocks, blockCount);
  s.Close();
  return ok;
}

bool FND_WriteProjectFile(const char16_t* name, uint8_t configuratorId, const FND_ReflectionType* type,
                          const void* record, uint32_t mask) {
  FND_Stream s;
  if (!s.OpenFile(name, kFND_StreamWrite | kFileFlags)) return false;
  // The checksum is taken inside the && chain after the record is written, so it covers every byte
  // from offset 8 to the end.
  bool ok = WriteHeader(s, kFND_ProjectMagic0, kFND_ProjectMagic1, kFND_ProjectVersion, configuratorId) &&
            s.WriteU32(0) && FND_ReflectionRegistry::WriteObject(s, type, record, mask) &&
            PatchU32(s, 4, ChecksumFrom(s, kFND_ProjectHeaderSize));
  if (!ok) {
    s.Abandon();
    return false;
  }
  return s.Close();
}

bool FND_ReadProjectImage(FND_Stream& s, uint8_t configuratorId, const FND_ReflectionType* type, void* record,
                          uint32_t mask) {
  uint8_t version = 0;
  if (!CheckHeader(s, kFND_ProjectMagic0, kFND_ProjectMagic1, configuratorId, 1, 3, &version)) return false;
  // Version 1 has no checksum word, and its record starts right after the four header bytes.
  if (version >= 2) {
    uint32_t checksum = 0;
    if (!s.ReadU32(&checksum)) return false;
    if (ChecksumFrom(s, kFND_ProjectHeaderSize) != checksum) {
      FND_RecordError(PLT_LOC_ERR_CFG_CHECKSUM_FAILED);
      return false;
    }
  }
  // The scope lives until after the return expression, so legacy names cover the whole record read
  // for versions 1 and 2.
  LegacyScope legacy(version < 3);
  return FND_ReflectionRegistry::ReadObject(s, type, record, mask);
}

bool FND_ReadProjectFile(const char16_t* name, uint8_t configuratorId, const FND_ReflectionType* type,
                         void* record, uint32_t mask) {
  FND_Stream s;
  if (!s.OpenFile(name, kFND_StreamRead | kFileFlags)) return false;
  bool ok = FND_ReadProjectImage(s, configuratorId, type, record, mask);
  s.Close();
  return ok;
}
