#pragma once
// Spec files: the option blocks of one network type, read from
// "<data folder>\mailbox\0x<module><fieldbus>Spec[-V1|-V2].dat", parsed once and
// then carried inside the project (they travel with it through the project file).
//
// Spec text: "Key=Value" lines whose keys come in one fixed order (see
// ParseSpecText); values are cut to 31 characters, numbers are decimal.
#include <cstddef>
#include <cstdint>

#include "foundation/growing_array.h"
#include "foundation/strings.h"

// Only five chosen values per side exist (ModConfig::myFieldbusSpecific), so a
// spec file with more blocks is refused when it is parsed.
inline constexpr uint32_t kSpecMaxBlocks = 5;
// Larger alternative counts are read as this many; no real option comes close.
inline constexpr uint32_t kSpecMaxAlternatives = 256;
inline constexpr size_t kSpecValueChars = 31;
// The name of a spec file: "0x" and two numbers of at least four digits each.
inline constexpr size_t kSpecFileNameSize = 64;
// Application error code: a side's spec file is there but cannot be used (more
// blocks than the side's values hold, unreadable); the detail names side and file.
inline constexpr uint32_t kSpecErrUnusable = 20;

struct SpecblockAlternative {
  FND_StaticString<32> myMailbox;  // empty when the file has no mailbox line for it
  FND_StaticString<32> myName;
  uint32_t myValue;
};

struct Specblock {
  Specblock() = default;
  ~Specblock();
  Specblock(const Specblock&) = delete;
  Specblock& operator=(const Specblock&) = delete;

  FND_GrowingArray<SpecblockAlternative*, 16> myAlts;  // owned
  uint32_t myConfigFileOffset = 0;
  uint32_t myDefaultValue = 0;
  uint32_t myMessageCommand = 0;
  uint32_t myMessageInfo = 0;
  uint32_t myMessagePosition = 0;
  uint32_t myMessageSize = 0;  // bytes of the value: 1, 2 or 4
  FND_StaticString<32> myOptionName{};
  FND_StaticAsciiString<256> myRange{};  // allowed values, a range list
};

struct SpecFile {
  SpecFile() = default;
  ~SpecFile() { Empty(); }
  SpecFile(const SpecFile&) = delete;
  SpecFile& operator=(const SpecFile&) = delete;

  // Frees every block and alternative.
  void Empty();
  // Deep copy; on failure this file stays as it was.
  bool CopyFrom(const SpecFile& other);
  // Moves the blocks of other here (other ends empty), freeing this file's own.
  // The only allocation comes first, so on failure both stay as they were.
  bool TakeOver(SpecFile& other);
  // Equal block count and equal blocks (every number, option name, range text
  // and alternatives in order).
  bool Equals(const SpecFile& other) const;

  uint32_t Count() const { return myBlocks.Count(); }
  const Specblock* Block(uint32_t i) const { return i < myBlocks.Count() ? myBlocks[i] : nullptr; }

  FND_GrowingArray<Specblock*, 16> myBlocks;  // owned, in file order
};

// Parses a spec text (8-bit, not terminated) into file, which is emptied first.
// Missing or misplaced lines leave their fields 0 or empty and the parse goes
// on. Fails, with file left empty, when the text declares more than
// kSpecMaxBlocks blocks (PLT_LOC_ERR_ILLEGAL); fails after the whole text when
// memory ran out and an element was dropped (PLT_LOC_ERR_OUT_OF_MEMORY).
// *consumed (optional) receives the number of characters the parse read.
bool ParseSpecText(const char* text, size_t length, SpecFile* file, size_t* consumed = nullptr);

// The range text of a block: "0..<largest alternative value>", or by message
// size without alternatives: 0..255, 0..65535, 0..4294967295, otherwise 0..0.
void SetSpecblockRange(Specblock* block);

// The two names a type's spec file may have: "0x%0.4X%0.4xSpec-V2.dat" from
// version 0x0200 on (else "-V1"), and the plain "0x%0.4X%0.4xSpec.dat".
void SpecFileNames(uint32_t moduleType, uint32_t fieldbusType, uint32_t swVersion,
                   char preferred[kSpecFileNameSize], char plain[kSpecFileNameSize]);
// The name to load from a folder listing (exact comparison), or null when the
// type has no spec file there.
const char* FindSpecFile(const char* const* listing, uint32_t count, uint32_t moduleType,
                         uint32_t fieldbusType, uint32_t swVersion);

// Fills file from the data folder (UTF-8, e.g. the program folder and "Dux"):
// lists "<folder>\mailbox", picks the file by FindSpecFile's rule, reads and
// parses it; a type without a file gets an empty spec file. On any failure
// (path too long, folder not listable, file unreadable, refused content) file
// stays exactly as it was. chosenName (optional, kSpecFileNameSize) receives the
// name of the file it picked, empty when it picked none.
bool LoadSpecFile(const char* dataFolder, uint32_t moduleType, uint32_t fieldbusType,
                  uint32_t swVersion, SpecFile* file, char* chosenName = nullptr);
