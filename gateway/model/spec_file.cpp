#include "gateway/model/spec_file.h"

#include <cstring>
#include <iterator>
#include <new>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/os/os.h"
#include "foundation/stream.h"
#include "foundation/text.h"
#include "framework/folders.h"
#include "gateway/model/data_folder.h"

namespace {

// The key lookup of the spec-file grammar. Keys are expected in one fixed order, so
// each lookup only looks at the next "key=" and says whether it is the wanted one.
class SpecCursor {
 public:
  SpecCursor(const char* text, size_t length) : myText(text), myLength(text != nullptr ? length : 0) {}

  // On a match: value (at most 31 characters, the rest of the line read and
  // dropped) and the cursor after the line feed, or at the end when the last
  // line has none. Otherwise: an empty value, PLT_LOC_ERR_NOT_FOUND, the cursor
  // after the "=" that ended the other key, or at the end when the text ends
  // before a "=".
  bool Lookup(const char* key, char (&value)[kSpecValueChars + 1]) {
    value[0] = 0;
    const size_t keyLength = std::strlen(key);
    size_t collected = 0;
    bool same = true;
    while (myPosition < myLength && myText[myPosition] != '=') {
      char c = myText[myPosition++];
      if (c == '\r' || c == '\n') continue;
      if (collected >= keyLength || c != key[collected]) same = false;
      ++collected;
    }
    if (myPosition >= myLength) return NotFound();
    ++myPosition;  // the "="
    if (!same || collected != keyLength) return NotFound();
    size_t n = 0;
    while (myPosition < myLength && myText[myPosition] != '\n') {
      char c = myText[myPosition++];
      if (c != '\r' && n < kSpecValueChars) value[n++] = c;
    }
    if (myPosition < myLength) ++myPosition;  // the line feed
    value[n] = 0;
    return true;
  }

  size_t Position() const { return myPosition; }
  void SetPosition(size_t position) { myPosition = position; }

 private:
  static bool NotFound() {
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND);
    return false;
  }

  const char* myText;
  size_t myLength;
  size_t myPosition = 0;
};

// Decimal as the C runtime's atoi reads it (blanks, a sign, digits; anything
// else ends the number, so a non-numeric value is 0), except that a long run
// of digits stops growing instead of overflowing.
int64_t DecimalValue(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < (INT64_MAX - 9) / 10) value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

// A field of the file: two's complement truncation, as an int stored into a u32.
uint32_t FieldValue(const char* text) { return uint32_t(uint64_t(DecimalValue(text))); }

uint32_t Bounded(int64_t count, uint32_t maximum) {
  if (count <= 0) return 0;
  return count > int64_t(maximum) ? maximum : uint32_t(count);
}

// prefix followed by number in decimal. A count may declare hundreds of
// alternatives of three keys each, too many for the general formatter.
template <size_t N>
void NumberedKey(char (&key)[N], const char* prefix, uint32_t number) {
  static_assert(N >= 32, "the longest prefix and ten digits");
  char digits[10];
  size_t count = 0;
  do {
    digits[count++] = char('0' + number % 10);
    number /= 10;
  } while (number != 0);
  size_t length = std::strlen(prefix);
  std::memcpy(key, prefix, length);
  while (count > 0) key[length++] = digits[--count];
  key[length] = 0;
}

// Reads the lines of alternative number into alt.
void ParseAlternative(SpecCursor& cursor, uint32_t number, SpecblockAlternative* alt) {
  char key[32];
  char value[kSpecValueChars + 1];
  NumberedKey(key, "OptionAlt", number);
  cursor.Lookup(key, value);
  alt->myName.AssignAscii(value);
  NumberedKey(key, "OptionAltValue", number);
  cursor.Lookup(key, value);
  alt->myValue = FieldValue(value);
  // The mailbox line is optional: without it the next alternative's name line
  // must be read from where this attempt began, and nothing is amiss.
  size_t before = cursor.Position();
  NumberedKey(key, "OptionAltMailbox", number);
  bool found;
  {
    FND_ErrorSilenceScope optional;
    found = cursor.Lookup(key, value);
  }
  if (found)
    alt->myMailbox.AssignAscii(value);
  else
    cursor.SetPosition(before);
}

// Reads one block into block; *kept turns false when an alternative was dropped.
void ParseBlock(SpecCursor& cursor, Specblock* block, bool* kept) {
  char value[kSpecValueChars + 1];
  static constexpr const char* kNumberKeys[] = {"ConfigFileOffset", "MessageInfo", "MessageCommand",
                                                "MessagePosition", "MessageSize", "DefaultValue"};
  uint32_t* const fields[] = {&block->myConfigFileOffset, &block->myMessageInfo, &block->myMessageCommand,
                              &block->myMessagePosition, &block->myMessageSize, &block->myDefaultValue};
  for (size_t i = 0; i < std::size(kNumberKeys); ++i) {
    cursor.Lookup(kNumberKeys[i], value);
    *fields[i] = FieldValue(value);
  }
  cursor.Lookup("OptionName", value);
  block->myOptionName.AssignAscii(value);
  cursor.Lookup("NbrOfOptions", value);
  const uint32_t count = Bounded(DecimalValue(value), kSpecMaxAlternatives);
  for (uint32_t n = 1; n <= count; ++n) {
    // Without memory the lines are still read into a scratch alternative, so the
    // blocks after it are found where they are.
    SpecblockAlternative scratch{};
    auto* alt = new (std::nothrow) SpecblockAlternative();
    if (alt == nullptr) FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    ParseAlternative(cursor, n, alt != nullptr ? alt : &scratch);
    if (alt == nullptr || !block->myAlts.Append(alt)) {
      delete alt;
      *kept = false;
    }
  }
  SetSpecblockRange(block);
}

bool SameText(const char16_t* wide, const char* ascii) {
  size_t i = 0;
  for (; ascii[i] != 0; ++i)
    if (wide[i] != char16_t(static_cast<unsigned char>(ascii[i]))) return false;
  return wide[i] == 0;
}

struct Listing {
  const char* preferred;
  const char* plain;
  bool hasPreferred = false;
  bool hasPlain = false;
};

void NoteListed(const char16_t* name, bool isFolder, void* context) {
  auto* listing = static_cast<Listing*>(context);
  if (isFolder) return;
  if (SameText(name, listing->preferred)) listing->hasPreferred = true;
  if (SameText(name, listing->plain)) listing->hasPlain = true;
}

}  // namespace

Specblock::~Specblock() {
  for (SpecblockAlternative* alt : myAlts) delete alt;
}

void SpecFile::Empty() {
  for (Specblock* block : myBlocks) delete block;
  myBlocks.Clear();
}

bool SpecFile::TakeOver(SpecFile& other) {
  if (&other == this) return true;
  const uint32_t n = other.myBlocks.Count();
  const uint32_t old = myBlocks.Count();
  if (n > old && !myBlocks.Resize(n)) return false;
  for (uint32_t i = 0; i < old; ++i) delete myBlocks[i];
  if (n == 0) {
    myBlocks.Clear();
  } else {
    // Removing never reallocates, so nothing can fail from here on.
    while (myBlocks.Count() > n) myBlocks.RemoveAt(myBlocks.Count() - 1);
    for (uint32_t i = 0; i < n; ++i) myBlocks[i] = other.myBlocks[i];
  }
  other.myBlocks.Clear();
  return true;
}

bool SpecFile::CopyFrom(const SpecFile& other) {
  if (&other == this) return true;
  SpecFile copy;
  for (const Specblock* from : other.myBlocks) {
    auto* block = new (std::nothrow) Specblock();
    if (block == nullptr) {
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      return false;
    }
    if (!copy.myBlocks.Append(block)) {
      delete block;
      return false;
    }
    block->myConfigFileOffset = from->myConfigFileOffset;
    block->myDefaultValue = from->myDefaultValue;
    block->myMessageCommand = from->myMessageCommand;
    block->myMessageInfo = from->myMessageInfo;
    block->myMessagePosition = from->myMessagePosition;
    block->myMessageSize = from->myMessageSize;
    block->myOptionName = from->myOptionName;
    block->myRange = from->myRange;
    for (const SpecblockAlternative* fromAlt : from->myAlts) {
      auto* alt = new (std::nothrow) SpecblockAlternative(*fromAlt);
      if (alt == nullptr) {
        FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
        return false;
      }
      if (!block->myAlts.Append(alt)) {
        delete alt;
        return false;
      }
    }
  }
  return TakeOver(copy);
}

bool SpecFile::Equals(const SpecFile& other) const {
  if (myBlocks.Count() != other.myBlocks.Count()) return false;
  for (uint32_t i = 0; i < myBlocks.Count(); ++i) {
    const Specblock& a = *myBlocks[i];
    const Specblock& b = *other.myBlocks[i];
    if (a.myConfigFileOffset != b.myConfigFileOffset || a.myDefaultValue != b.myDefaultValue ||
        a.myMessageCommand != b.myMessageCommand || a.myMessageInfo != b.myMessageInfo ||
        a.myMessagePosition != b.myMessagePosition || a.myMessageSize != b.myMessageSize ||
        FND_TextCompare(a.myOptionName.Text(), b.myOptionName.Text()) != 0 ||
        FND_TextCompare(a.myRange.Text(), b.myRange.Text()) != 0 || a.myAlts.Count() != b.myAlts.Count())
      return false;
    for (uint32_t j = 0; j < a.myAlts.Count(); ++j) {
      const SpecblockAlternative& x = *a.myAlts[j];
      const SpecblockAlternative& y = *b.myAlts[j];
      if (FND_TextCompare(x.myMailbox.Text(), y.myMailbox.Text()) != 0 ||
          FND_TextCompare(x.myName.Text(), y.myName.Text()) != 0 || x.myValue != y.myValue)
        return false;
    }
  }
  return true;
}

void SetSpecblockRange(Specblock* block) {
  uint32_t high = 0;
  if (block->myAlts.Count() > 0) {
    for (const SpecblockAlternative* alt : block->myAlts)
      if (alt->myValue > high) high = alt->myValue;
  } else {
    switch (block->myMessageSize) {
      case 1: high = 0xFF; break;
      case 2: high = 0xFFFF; break;
      case 4: high = 0xFFFFFFFFu; break;
      default: high = 0; break;
    }
  }
  // Unsigned: a 4-byte block must read 0..4294967295, not 0..-1.
  char range[sizeof block->myRange.myText];
  FND_Format(range, sizeof range, "0..%u", unsigned(high));
  block->myRange.Assign(range);
}

bool ParseSpecText(const char* text, size_t length, SpecFile* file, size_t* consumed) {
  file->Empty();
  SpecCursor cursor(text, length);
  char value[kSpecValueChars + 1];
  cursor.Lookup("NbrOfEntries", value);
  const int64_t declared = DecimalValue(value);
  if (declared > int64_t(kSpecMaxBlocks)) {
    if (consumed != nullptr) *consumed = cursor.Position();
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  const uint32_t count = Bounded(declared, kSpecMaxBlocks);
  bool kept = true;
  for (uint32_t i = 0; i < count; ++i) {
    Specblock scratch;
    auto* block = new (std::nothrow) Specblock();
    if (block == nullptr) FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    ParseBlock(cursor, block != nullptr ? block : &scratch, &kept);
    if (block == nullptr || !file->myBlocks.Append(block)) {
      delete block;
      kept = false;
    }
  }
  if (consumed != nullptr) *consumed = cursor.Position();
  if (!kept) FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
  return kept;
}

void SpecFileNames(uint32_t moduleType, uint32_t fieldbusType, uint32_t swVersion,
                   char preferred[kSpecFileNameSize], char plain[kSpecFileNameSize]) {
  FND_Format(preferred, kSpecFileNameSize, swVersion >= 0x0200 ? "0x%0.4X%0.4xSpec-V2.dat" : "0x%0.4X%0.4xSpec-V1.dat",
             unsigned(moduleType), unsigned(fieldbusType));
  FND_Format(plain, kSpecFileNameSize, "0x%0.4X%0.4xSpec.dat", unsigned(moduleType), unsigned(fieldbusType));
}

const char* FindSpecFile(const char* const* listing, uint32_t count, uint32_t moduleType, uint32_t fieldbusType,
                         uint32_t swVersion) {
  char preferred[kSpecFileNameSize];
  char plain[kSpecFileNameSize];
  SpecFileNames(moduleType, fieldbusType, swVersion, preferred, plain);
  const char* plainListed = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    if (listing[i] == nullptr) continue;
    if (std::strcmp(listing[i], preferred) == 0) return listing[i];
    if (std::strcmp(listing[i], plain) == 0) plainListed = listing[i];
  }
  return plainListed;
}

bool LoadSpecFile(const char* dataFolder, uint32_t moduleType, uint32_t fieldbusType, uint32_t swVersion,
                  SpecFile* file, char* chosenName) {
  if (chosenName != nullptr) chosenName[0] = 0;
  char16_t mailbox[kPLT_PathSize];
  if (!DataFolderPath(mailbox, "%s\\mailbox", dataFolder)) return false;
  char preferred[kSpecFileNameSize];
  char plain[kSpecFileNameSize];
  SpecFileNames(moduleType, fieldbusType, swVersion, preferred, plain);
  Listing listing{preferred, plain};
  if (!FND_OsListFolder(mailbox, NoteListed, &listing)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY, mailbox);
    return false;
  }
  const char* chosen = listing.hasPreferred ? preferred : listing.hasPlain ? plain : nullptr;
  if (chosen == nullptr) {
    file->Empty();
    return true;
  }
  if (chosenName != nullptr) FND_TextCopy(chosenName, kSpecFileNameSize, chosen);
  char16_t path[kPLT_PathSize];
  if (!DataFolderPath(path, "%s\\mailbox\\%s", dataFolder, chosen)) return false;
  FND_Stream stream;
  if (!stream.OpenFile(path, kFND_StreamRead)) return false;
  SpecFile parsed;
  bool ok = ParseSpecText(reinterpret_cast<const char*>(stream.Data()), stream.Size(), &parsed);
  stream.Close();
  return ok && file->TakeOver(parsed);
}
