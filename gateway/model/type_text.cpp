/*
 * Turns the bytes of a data folder's "type.txt" into a TypeText. LoadTypeText reads the whole file
 * through an FND_Stream and hands its bytes to ParseTypeText. ParseTypeText checks the
 * "ProductVersion=" header, keeps its value, then reads seven-field records until the text or the
 * record limit runs out. ReadField is the single cursor that moves through the text, while
 * HexValue and YesNo convert the fields it returns. FindTypeDescription then looks records up by
 * their two type codes.
 */
#include "gateway/model/type_text.h"


#include "foundation/error.h"
#include "foundation/stream.h"
#include "foundation/text.h"
#include "framework/folders.h"
#include "gateway/model/data_folder.h"

namespace {

// Collects one ";"-ended field, skipping CR and LF and keeping at most capacity-1
// characters; *full receives its whole length. False when the text ends first.
bool ReadField(const char* text, size_t length, size_t* position, char* out, size_t capacity, size_t* full) {
  // n counts the characters stored and total counts every character kept, so callers can tell a
  // cut field from a short one: with capacity 4, "abcdef" stores "abc" and total is 6.
  size_t n = 0;
  size_t total = 0;
  size_t p = *position;
  while (p < length && text[p] != ';') {
    char c = text[p++];
    if (c == '\r' || c == '\n') continue;
    if (n + 1 < capacity) out[n++] = c;
    ++total;
  }
  // The terminator is written whatever happens, so capacity must be at least 1.
  out[n] = 0;
  *position = p;
  if (full != nullptr) *full = total;
  // At the end of the text the position stays at length, so every later call also returns false
  // with an empty field.
  if (p >= length) return false;
  *position = p + 1;
  return true;
}

// As strtoul with base 16 reads it, saturated at 0xFFFFFFFF.
uint32_t HexValue(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  // Skips an optional "0x" or "0X" prefix before the digits.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint64_t value = 0;
  for (;; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9')
      digit = *p - '0';
    else if (*p >= 'a' && *p <= 'f')
      digit = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F')
      digit = *p - 'A' + 10;
    else
      break;
    value = value * 16 + uint64_t(digit);
    // Clamping at each step keeps value small enough that the next multiply cannot overflow 64
    // bits; "1FFFFFFFF" gives 0xFFFFFFFF.
    if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
  }
  return uint32_t(value);
}

bool YesNo(const char* text, size_t fullLength) {
  // A field longer than 16 characters is rejected on its full length without being compared.
  if (fullLength <= kTypeTextYesNoChars) {
    char16_t wide[kTypeTextYesNoChars + 1];
    FND_TextCopyAscii(wide, sizeof wide / sizeof wide[0], text);
    if (FND_TextCompareNoCase(wide, u"yes") == 0) return true;
    if (FND_TextCompareNoCase(wide, u"no") == 0) return false;
  }
  FND_RecordError(PLT_LOC_ERR_INCORRECT_STRING);
  return false;
}

}  // namespace

bool ParseTypeText(const char* text, size_t length, TypeText* types) {
  types->myProductVersion[0] = 0;
  types->myRecords.Clear();
  // A null text is read as empty, which then fails the header check below.
  if (text == nullptr) length = 0;

  static constexpr char kHeaderKey[] = "ProductVersion";
  const size_t keyLength = sizeof kHeaderKey - 1;
  size_t p = 0;
  size_t collected = 0;
  bool same = true;
  while (p < length && text[p] != '=') {
    char c = text[p++];
    if (c == '*' || c == '\r' || c == '\n') continue;
    // same stays true only while each kept character matches the key at its place; collected also
    // counts past the key, so "ProductVersionX" fails on length.
    if (collected >= keyLength || c != kHeaderKey[collected]) same = false;
    ++collected;
  }
  if (p >= length) {
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  ++p;
  if (!same || collected != keyLength) {
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND);
    return false;
  }
  // The version is cut to 15 characters; with no ";" the cursor ends at length and no records
  // follow.
  ReadField(text, length, &p, types->myProductVersion, sizeof types->myProductVersion, nullptr);

  while (p < length && !(text[p] >= '0' && text[p] <= '9')) ++p;
  if (p < length) ++p;  // the digit that marks the start of the records

  while (p < length && types->myRecords.Count() < kTypeTextMaxRecords) {
    TypeDescription record{};
    char number[kTypeTextNameChars + 1];
    char fixed[kTypeTextYesNoChars + 1];
    char control[kTypeTextYesNoChars + 1];
    size_t fixedLength = 0;
    size_t controlLength = 0;
    // The && chain stops at the first field that hits the end, so a partial record is never
    // appended.
    bool complete = ReadField(text, length, &p, number, sizeof number, nullptr);
    record.myFieldbusType = HexValue(number);
    complete = complete && ReadField(text, length, &p, number, sizeof number, nullptr);
    record.myModuleType = HexValue(number);
    complete = complete && ReadField(text, length, &p, record.myModuleName, sizeof record.myModuleName, nullptr) &&
               ReadField(text, length, &p, record.myIoDataName, sizeof record.myIoDataName, nullptr) &&
               ReadField(text, length, &p, record.myParamDataName, sizeof record.myParamDataName, nullptr) &&
               ReadField(text, length, &p, fixed, sizeof fixed, &fixedLength) &&
               ReadField(text, length, &p, control, sizeof control, &controlLength);
    if (!complete) break;
    record.myFixedSize = YesNo(fixed, fixedLength);
    record.myUseControlStatus = YesNo(control, controlLength);
    // An append failure ends the parse with false; records already appended stay.
    if (!types->myRecords.Append(record)) return false;
  }
  return true;
}

const TypeDescription* FindTypeDescription(const TypeText& types, uint32_t fieldbusType, uint32_t moduleType) {
  for (const TypeDescription& record : types.myRecords)
    if (record.myFieldbusType == fieldbusType && record.myModuleType == moduleType) return &record;
  return nullptr;
}

bool LoadTypeText(const char* dataFolder, TypeText* types) {
  char16_t path[kPLT_PathSize];
  if (!DataFolderPath(path, "%s\\%s", dataFolder, "type.txt")) return false;
  FND_Stream stream;
  if (!stream.OpenFile(path, kFND_StreamRead)) return false;
  // The parse copies every field into the TypeText, so closing the stream afterwards leaves
  // nothing pointing into its data.
  bool ok = ParseTypeText(reinterpret_cast<const char*>(stream.Data()), stream.Size(), types);
  stream.Close();
  return ok;
}
