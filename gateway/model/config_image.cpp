/*
 * Reads and writes the 288-byte gateway configuration image with one layout walk (WalkHeader, then
 * WalkValues), templated on either ImageWriter or ImageReader, which offer the same Word, Long,
 * Bytes, NetworkWords and BlockValues calls. The writer packs DuxConfig fields big-endian into the
 * caller's buffer, checking bounds field by field and counting the bytes written. The reader
 * unpacks into DuxConfig and tracks the furthest offset it reached. Parsing has to go in a set
 * order: header first, then each side's spec file and type description for the newly read fieldbus
 * type, then the values, then the network words held back from the header. Import checks the
 * length and the data folder before any field is touched.
 */
#include "gateway/model/config_image.h"

#include <cstring>
#include <iterator>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "foundation/range_list.h"
#include "foundation/text.h"
#include "framework/folders.h"
#include "gateway/model/data_folder.h"
#include "gateway/model/dux_config.h"

namespace {

// Eight 2-byte words make up each side's 16-byte network area, at offsets 16 to 31 (upper) and 48
// to 63 (lower).
constexpr size_t kNetworkWordCount = 8;
constexpr uint32_t kRealtimeHeaderWord = 0x0100;

// The writer and the reader both stop a side's block values at the first block of any other size.
bool LegalBlockSize(uint32_t size) { return size == 1 || size == 2 || size == 4; }

// The user has to find the block: the detail names side, option and size.
void RecordBlockSize(int side, uint32_t index, const Specblock& block) {
  char16_t detail[160];
  FND_Format(detail, std::size(detail), u"%ls network, option %u \"%ls\": %u bytes",
             side == kSideUpper ? u"upper" : u"lower", unsigned(index), block.myOptionName.Text(),
             unsigned(block.myMessageSize));
  FND_RecordError(kImageErrBlockSize, detail);
}

// The eight network-specific words of a side; words not listed are 0.
void NetworkWords(const ModConfig& m, uint32_t (&words)[kNetworkWordCount]) {
  // Words that no branch below sets are still written, as 0.
  for (uint32_t& w : words) w = 0;
  if (KeepsRealtimeHeader(m.myFieldbusType)) {
    // Any nonzero flag is written as 0x0100, and ApplyNetworkWords reads it back with w[0] >> 8,
    // so a flag of 5 returns as 1.
    words[0] = m.myRealtimeHeader != 0 ? kRealtimeHeaderWord : 0;
  } else if (m.myFieldbusType == kFieldbusCcLink) {
    words[0] = m.myCcLinkSystemAreaMode;
    words[1] = m.myCcLinkDiagLocation;
  } else if (m.myFieldbusType == kFieldbusAsi && m.mySwVersion >= kSwVersion2) {
    words[0] = m.myAsiValidDataList;
  }
}

class ImageWriter {
 public:
  // A null buffer forces capacity to 0, so every Fits fails and records an error instead of
  // writing through null.
  ImageWriter(const DuxConfig& config, uint8_t* buffer, size_t capacity)
      : myConfig(config), myBuffer(buffer), myCapacity(buffer != nullptr ? capacity : 0) {}

  const DuxConfig& Config() const { return myConfig; }

  void Word(size_t offset, uint32_t value) { Number(offset, 2, value); }
  void Long(size_t offset, uint32_t value) { Number(offset, 4, value); }
  template <size_t N>
  void Bytes(size_t offset, const unsigned char (&bytes)[N]) {
    Raw(offset, bytes, N);
  }

  void NetworkWords(size_t offset, int side) {
    uint32_t words[kNetworkWordCount];
    ::NetworkWords(myConfig.myMod[side], words);
    for (size_t k = 0; k < kNetworkWordCount; ++k) Word(offset + 2 * k, words[k]);
  }

  // Blocks are packed back to back in a zeroed area, each big-endian at its own size: sizes 2, 1,
  // 4 take bytes 0–1, 2 and 3–6. The area is written even after a bad size, so later fields keep
  // their offsets. It returns true, so WalkValues goes on, and the failure shows only through
  // myOk.
  bool BlockValues(size_t offset, int side) {
    unsigned char area[kConfigImageValueArea] = {};
    const SpecFile& spec = myConfig.mySpecFile[side];
    size_t used = 0;
    for (uint32_t i = 0; i < spec.Count() && i < kSpecificValueCount; ++i) {
      const uint32_t size = spec.Block(i)->myMessageSize;
      if (!LegalBlockSize(size)) {
        RecordBlockSize(side, i, *spec.Block(i));
        myOk = false;
        break;
      }
      if (used + size > sizeof area) break;  // five blocks of at most 4 bytes always fit
      const uint32_t value = myConfig.myMod[side].myFieldbusSpecific[i];
      // Only the low size bytes are kept: a value of 0x1234 in a 1-byte block is written as 0x34.
      for (uint32_t k = 0; k < size; ++k) area[used + k] = uint8_t(value >> (8 * (size - 1 - k)));
      used += size;
    }
    Bytes(offset, area);
    return true;
  }

  bool Ok() const { return myOk; }
  size_t Written() const { return myWritten; }

 private:
  // Comparing size with capacity - offset avoids the overflow that offset + size could cause.
  bool Fits(size_t offset, size_t size) {
    if (offset <= myCapacity && size <= myCapacity - offset) return true;
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    myOk = false;
    return false;
  }
  void Number(size_t offset, size_t size, uint32_t value) {
    if (!Fits(offset, size)) return;
    for (size_t k = 0; k < size; ++k) myBuffer[offset + k] = uint8_t(value >> (8 * (size - 1 - k)));
    // Adds only the fields that fit, so the total is 288 only when every field fit.
    myWritten += size;
  }
  void Raw(size_t offset, const unsigned char* bytes, size_t size) {
    if (!Fits(offset, size)) return;
    std::memcpy(myBuffer + offset, bytes, size);
    myWritten += size;
  }

  const DuxConfig& myConfig;
  uint8_t* myBuffer;
  size_t myCapacity;
  size_t myWritten = 0;
  bool myOk = true;
};

class ImageReader {
 public:
  // As in the writer, null bytes make the length 0, so every read fails instead of dereferencing
  // null.
  ImageReader(DuxConfig& config, const uint8_t* bytes, size_t length)
      : myConfig(config), myBytes(bytes), myLength(bytes != nullptr ? length : 0) {}

  DuxConfig& Config() { return myConfig; }

  void Word(size_t offset, uint32_t& field) { Number(offset, 2, &field); }
  void Long(size_t offset, uint32_t& field) { Number(offset, 4, &field); }
  template <size_t N>
  void Bytes(size_t offset, unsigned char (&bytes)[N]) {
    if (!Fits(offset, N)) return;
    std::memcpy(bytes, myBytes + offset, N);
  }

  // Held until the side's new type is known.
  void NetworkWords(size_t offset, int side) {
    // Remembers which words were really read, so ApplyNetworkWords leaves fields unchanged for
    // words beyond length.
    for (size_t k = 0; k < kNetworkWordCount; ++k)
      myWordRead[side][k] = Number(offset + 2 * k, 2, &myWords[side][k]);
  }

  // Block sizes come from the side's spec file, so this must run after ParseConfigImage has loaded
  // the file for the new type. A bad size returns false and ends the parse.
  bool BlockValues(size_t offset, int side) {
    const SpecFile& spec = myConfig.mySpecFile[side];
    ModConfig& m = myConfig.myMod[side];
    size_t used = 0;
    uint32_t i = 0;
    for (; i < spec.Count() && i < kSpecificValueCount; ++i) {
      const Specblock& b = *spec.Block(i);
      if (!LegalBlockSize(b.myMessageSize)) {
        RecordBlockSize(side, i, b);
        return false;
      }
      if (used + b.myMessageSize > kConfigImageValueArea) break;
      uint32_t value;
      // When the read fails, the field keeps its old value and the parse goes on.
      if (Number(offset + used, b.myMessageSize, &value)) m.myFieldbusSpecific[i] = Checked(b, value);
      used += b.myMessageSize;
    }
    // Values with no block, or whose block no longer fits in the area, become 0.
    for (; i < kSpecificValueCount; ++i) m.myFieldbusSpecific[i] = 0;
    // Counts the whole 20-byte area as consumed even when the blocks use fewer bytes.
    Skip(offset + kConfigImageValueArea);
    return true;
  }

  // Step 5 of the parse: the words by the side's (new) fieldbus type.
  void ApplyNetworkWords(int side) {
    ModConfig& m = myConfig.myMod[side];
    const uint32_t* w = myWords[side];
    const bool* read = myWordRead[side];
    // The branches mirror the free NetworkWords, but they test the type read from this image,
    // since this runs after the header walk.
    if (KeepsRealtimeHeader(m.myFieldbusType)) {
      if (read[0]) m.myRealtimeHeader = w[0] >> 8;
    } else if (m.myFieldbusType == kFieldbusCcLink) {
      if (read[0]) m.myCcLinkSystemAreaMode = w[0];
      if (read[1]) m.myCcLinkDiagLocation = w[1];
    } else if (m.myFieldbusType == kFieldbusAsi && m.mySwVersion >= kSwVersion2) {
      if (read[0]) m.myAsiValidDataList = w[0];
    }
    // Both flags follow the type alone; one left set by the project the record
    // held before would offer a MAC tool or master rows the module does not have.
    m.myHasMacId = HasMacAddress(m.myFieldbusType);
    m.myMasterEnabled = IsMasterModuleType(m.myModuleType) && HasMasterOptions(m.myFieldbusType);
  }

  bool Ok() const { return myOk; }
  size_t Consumed() const { return myConsumed; }

 private:
  // A value outside the block's range, or none of its alternatives, is not one
  // this project can hold: the block's default stands in.
  static uint32_t Checked(const Specblock& b, uint32_t value) {
    // The range is checked first, and the alternatives only when the block has some; failing
    // either gives the default.
    if (!FND_RangeListContains(b.myRange.Text(), value)) return b.myDefaultValue;
    if (b.myAlts.Count() == 0) return value;
    for (const SpecblockAlternative* alt : b.myAlts)
      if (alt->myValue == value) return value;
    return b.myDefaultValue;
  }

  // A successful check also moves the consumed mark past the field.
  bool Fits(size_t offset, size_t size) {
    if (offset <= myLength && size <= myLength - offset) {
      Skip(offset + size);
      return true;
    }
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    myOk = false;
    return false;
  }
  // The mark only grows and never passes length, so out-of-order or failed reads cannot shrink it.
  void Skip(size_t end) {
    if (end > myLength) end = myLength;
    if (end > myConsumed) myConsumed = end;
  }
  bool Number(size_t offset, size_t size, uint32_t* field) {
    if (!Fits(offset, size)) return false;
    uint32_t value = 0;
    // Big-endian: bytes 0x01 0x02 give 0x0102.
    for (size_t k = 0; k < size; ++k) value = (value << 8) | myBytes[offset + k];
    *field = value;
    return true;
  }

  DuxConfig& myConfig;
  const uint8_t* myBytes;
  size_t myLength;
  size_t myConsumed = 0;
  bool myOk = true;
  // Indexed by side, then by word, and held from the header walk until ApplyNetworkWords.
  uint32_t myWords[2][kNetworkWordCount] = {};
  bool myWordRead[2][kNetworkWordCount] = {};
};

// Offsets 0 to 191, in layout order ("upper" is myMod[ 1 ], "lower" myMod[ 0 ]).
// 16-bit entries carry the low 16 bits of a u32 field.
template <typename Io>
void WalkHeader(Io& io) {
  auto& c = io.Config();
  auto& upper = c.myMod[kSideUpper];
  auto& lower = c.myMod[kSideLower];
  // The writer keeps only the low 16 bits of the field, and the reader stores a value of at most
  // 0xFFFF.
  io.Word(0, upper.myIoDataIn);
  io.Word(2, upper.myIoDataOut);
  io.Word(4, upper.myParamDataIn);
  io.Word(6, upper.myParamDataOut);
  io.Word(8, upper.myFreezeClear);
  io.Word(10, upper.myControlStatus);
  io.Word(12, upper.myMasterLiveList);
  io.Word(14, upper.myMasterConfigMode);
  io.NetworkWords(16, kSideUpper);
  io.Word(32, lower.myIoDataIn);
  io.Word(34, lower.myIoDataOut);
  io.Word(36, lower.myParamDataIn);
  io.Word(38, lower.myParamDataOut);
  io.Word(40, lower.myFreezeClear);
  io.Word(42, lower.myControlStatus);
  io.Bytes(44, c.myImageBytesA);
  io.NetworkWords(48, kSideLower);
  io.Bytes(64, c.myImageBytesB);
  io.Word(66, c.myRebootAfterDisconnect);
  io.Bytes(68, c.myImageBytesC);
  io.Word(80, upper.myMasterUcmmTimeout);
  io.Bytes(82, c.myImageBytesD);
  io.Word(96, upper.myBlVersion);
  io.Word(98, upper.mySwVersion);
  io.Word(100, upper.myModuleType);
  io.Word(102, upper.myFieldbusType);
  io.Long(104, upper.mySerialNumber);
  io.Bytes(108, upper.myEtnMacId);
  io.Bytes(114, c.myImageBytesE);
  io.Word(128, lower.myBlVersion);
  io.Word(130, lower.mySwVersion);
  io.Word(132, lower.myModuleType);
  io.Word(134, lower.myFieldbusType);
  io.Long(136, lower.mySerialNumber);
  io.Bytes(140, lower.myEtnMacId);
  io.Bytes(146, c.myImageBytesF);
  io.Word(160, c.myImageWord);
  io.Word(162, c.myJavaVersion);
  io.Word(164, c.myNativeVersion);
  io.Long(166, c.mySerialNumber);
  io.Word(170, c.myProductVersion);
  io.Bytes(172, c.myImageBytesG);
}

// Offsets 192 to 287: they need the spec files of the sides' types.
template <typename Io>
bool WalkValues(Io& io) {
  // Only the reader's BlockValues can return false, so only a parse stops here.
  auto& c = io.Config();
  if (!io.BlockValues(192, kSideUpper)) return false;
  // The bytes between the two value areas are carried raw, like the other image byte blocks.
  io.Bytes(212, c.myImageBytesH);
  if (!io.BlockValues(240, kSideLower)) return false;
  io.Bytes(260, c.myImageBytesI);
  return true;
}

// kSpecErrUnusable with the side and the file as the user reads them.
bool RefuseSpecFile(int side, const char* fileName) {
  // The ASCII file name is widened to char16_t for the localized detail text.
  char16_t name[kSpecFileNameSize];
  FND_TextCopyAscii(name, std::size(name), fileName);
  char16_t detail[kSpecFileNameSize * 2];
  FND_LocTextWithParam(side == kSideUpper ? "LOC_DUX_UPPER_NETWORK" : "LOC_DUX_LOWER_NETWORK", name, detail,
                       std::size(detail));
  FND_RecordError(kSpecErrUnusable, detail);
  return false;
}

}  // namespace

// Both walks run to the end even after an error, so every field that fits is at its own offset,
// and written reports the sum.
bool BuildConfigImage(const DuxConfig& config, uint8_t* buffer, size_t capacity, size_t* written) {
  ImageWriter writer(config, buffer, capacity);
  WalkHeader(writer);
  // The result is ignored: a bad block size has already cleared the writer's Ok flag.
  WalkValues(writer);
  if (written != nullptr) *written = writer.Written();
  return writer.Ok();
}

bool ParseConfigImage(const uint8_t* bytes, size_t length, DuxConfig* config, const char* dataFolder,
                      size_t* consumed) {
  char folder[kPLT_PathSize];
  // When the default folder cannot be found, dataFolder stays null and each side gets an empty
  // spec file and default type names.
  if (dataFolder == nullptr && DuxDataFolder(folder, sizeof folder)) dataFolder = folder;
  ImageReader reader(*config, bytes, length);
  // The header must come first: the fieldbus types it reads select the spec files and type records
  // loaded below.
  WalkHeader(reader);
  for (int side = kSideLower; side <= kSideUpper; ++side) {
    // A spec file that is there but cannot be used would drop the side's
    // options without a word; only a type without one goes on empty.
    char chosen[kSpecFileNameSize] = {};
    if (dataFolder == nullptr || !config->LoadSpecFile(side, dataFolder, chosen)) {
      if (chosen[0] != 0) {
        // At this point only the header has been read, so consumed reports that much.
        if (consumed != nullptr) *consumed = reader.Consumed();
        return RefuseSpecFile(side, chosen);
      }
      config->mySpecFile[side].Empty();
    }
    // The fixed-size decision follows the type just read, so its own
    // "type.txt" record comes first.
    if (dataFolder == nullptr || !config->LoadTypeDescription(side, dataFolder))
      ResetNetworkTypeConfig(&config->myNwTypeCfg[side]);
    // The fixed-size decision uses the type description just loaded or reset.
    config->ApplyFixedSizes(side);
  }
  bool complete = WalkValues(reader);
  // After a block-size failure the held network words are never applied, so those fields keep
  // their earlier values.
  if (complete) {
    reader.ApplyNetworkWords(kSideLower);
    reader.ApplyNetworkWords(kSideUpper);
  }
  if (consumed != nullptr) *consumed = reader.Consumed();
  // complete is false for a bad block size, and Ok is false for any read past length.
  return complete && reader.Ok();
}

bool ImportConfigImage(const uint8_t* bytes, size_t length, DuxConfig* config, const char* dataFolder) {
  // Only the exact size is accepted; a longer buffer is refused as well.
  if (bytes == nullptr || length != kConfigImageSize) {
    FND_RecordError(PLT_LOC_ERR_CFG_NOT_VALID);
    return false;
  }
  // Without the folder every option value would read as 0 and the area names
  // as defaults: no faithful project can be made.
  char folder[kPLT_PathSize];
  if (dataFolder == nullptr) dataFolder = DuxDataFolder(folder, sizeof folder) ? folder : nullptr;
  // Both checks come before ParseConfigImage, which writes fields into config as it reads them.
  if (dataFolder == nullptr || !DataFolderPresent(dataFolder)) return false;
  return ParseConfigImage(bytes, length, config, dataFolder, nullptr);
}

bool ReadImageProductVersion(const uint8_t* bytes, size_t length, uint32_t* version) {
  if (bytes == nullptr || length < kConfigImageProductVersionOffset + 2) {
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  *version = uint32_t(bytes[kConfigImageProductVersionOffset]) << 8 | bytes[kConfigImageProductVersionOffset + 1];
  return true;
}
