/*
 * Manages the single heap text owned by FND_String and FND_AsciiString through shared templates
 * that take the held pointer by reference. A null pointer means no text, distinct from an empty
 * one; buffers come from nothrow new[] and are released with delete[]. Every setter builds the new
 * buffer completely before freeing the old one, so on failure the old text stays and an argument
 * may point into it. Formatting runs FND_VFormat twice, once on a copy of the arguments to measure
 * and once to fill a buffer of exactly that size.
 */
#include "strings.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>

#include "error.h"
#include "format.h"

namespace {

// Both string classes share these; they take the held pointer by reference so
// the classes keep their single-pointer layout.

template <typename C>
C* AllocateUnits(size_t units) {
  // Keeps units * sizeof(C) at most half of SIZE_MAX, so the byte count cannot overflow; both
  // failure paths record an error.
  if (units > SIZE_MAX / 2 / sizeof(C)) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  C* block = new (std::nothrow) C[units];
  if (block == nullptr) FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
  return block;
}

template <typename C>
bool SetText(C*& held, const C* text, long length) {
  if (text == held) return true;
  if (text == nullptr) {
    delete[] held;
    held = nullptr;
    return true;
  }
  // A negative length means measure to the terminator; otherwise exactly length units are copied,
  // so Set on "hello" with length 3 holds "hel".
  size_t count = length < 0 ? FND_TextLength(text) : size_t(length);
  C* block = AllocateUnits<C>(count + 1);
  if (block == nullptr) return false;
  std::memcpy(block, text, count * sizeof(C));
  block[count] = 0;
  // Freed only now: text may point into the old buffer.
  delete[] held;
  held = block;
  return true;
}

template <typename C>
bool VFormatText(C*& held, const C* format, va_list args) {
  if (format == nullptr) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  va_list measureArgs;
  // Measuring consumes a va_list, so it runs on a copy and args stays usable for the second pass.
  va_copy(measureArgs, args);
  int length = FND_VFormat(static_cast<C*>(nullptr), 0, format, measureArgs);
  va_end(measureArgs);
  // The cap keeps length + 1 at most 0x7FFFFFFF.
  if (length < 0 || length > 0x7FFFFFFE) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  C* block = AllocateUnits<C>(size_t(length) + 1);
  if (block == nullptr) return false;
  // A count that differs from the measured one fails, and the held text is left as it was.
  if (FND_VFormat(block, size_t(length) + 1, format, args) != length) {
    delete[] block;
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  // Replaced only now: an argument may be the old text.
  delete[] held;
  held = block;
  return true;
}

template <typename C>
bool VAppendFormatText(C*& held, const C* format, va_list args) {
  if (format == nullptr) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  va_list measureArgs;
  va_copy(measureArgs, args);
  int added = FND_VFormat(static_cast<C*>(nullptr), 0, format, measureArgs);
  va_end(measureArgs);
  if (added < 0 || added >= INT32_MAX) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  size_t oldLength = FND_TextLength(held);
  // Guards the sum passed to AllocateUnits.
  if (oldLength > SIZE_MAX / 2 - size_t(added)) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  C* block = AllocateUnits<C>(oldLength + size_t(added) + 1);
  if (block == nullptr) return false;
  // The old text is copied without its terminator; the formatted part goes at oldLength, with its
  // own terminator, in the remaining added + 1 units.
  if (oldLength > 0) std::memcpy(block, held, oldLength * sizeof(C));
  if (FND_VFormat(block + oldLength, size_t(added) + 1, format, args) != added) {
    delete[] block;
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  delete[] held;
  held = block;
  return true;
}

template <typename C>
bool EqualText(const C* held, const C* text) {
  // A null text equals only null, so an empty text and no text compare unequal.
  if (held == nullptr || text == nullptr) return held == text;
  return FND_TextCompare(held, text) == 0;
}

}  // namespace

FND_String::~FND_String() { delete[] myText; }

bool FND_String::Set(const char16_t* text, long length) { return SetText(myText, text, length); }

bool FND_String::SetFromAscii(const char* text) {
  if (text == nullptr) return SetText<char16_t>(myText, nullptr, -1);
  size_t count = FND_TextLength(text);
  char16_t* block = AllocateUnits<char16_t>(count + 1);
  if (block == nullptr) return false;
  // Bytes are widened as unsigned, so 0xE9 becomes U+00E9 rather than a sign-extended value.
  for (size_t i = 0; i < count; ++i) block[i] = char16_t(static_cast<unsigned char>(text[i]));
  block[count] = 0;
  delete[] myText;
  myText = block;
  return true;
}

bool FND_String::Format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  bool ok = VFormatText(myText, format, args);
  va_end(args);
  return ok;
}

bool FND_String::VFormat(const char16_t* format, va_list args) {
  return VFormatText(myText, format, args);
}

bool FND_String::AppendFormat(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  bool ok = VAppendFormatText(myText, format, args);
  va_end(args);
  return ok;
}

size_t FND_String::Length() const { return FND_TextLength(myText); }

bool FND_String::Equals(const char16_t* text) const { return EqualText(myText, text); }

FND_AsciiString::~FND_AsciiString() { delete[] myText; }

bool FND_AsciiString::Set(const char* text, long length) { return SetText(myText, text, length); }

bool FND_AsciiString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool ok = VFormatText(myText, format, args);
  va_end(args);
  return ok;
}

bool FND_AsciiString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool ok = VAppendFormatText(myText, format, args);
  va_end(args);
  return ok;
}

size_t FND_AsciiString::Length() const { return FND_TextLength(myText); }

bool FND_AsciiString::Equals(const char* text) const { return EqualText(myText, text); }
