#pragma once
// Fixed-size strings (flat, copied and stored as whole buffers) and the two
// owning heap strings.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text.h"

// N UTF-16 units including the terminator; sizeof is exactly 2N. Longer text is
// cut silently. The bytes after the terminator are part of the stored value, so
// every assignment clears them: equal texts give equal files and fingerprints,
// and a deleted text leaves nothing behind.
template <size_t N>
struct FND_StaticString {
  static_assert(N > 0);
  char16_t myText[N];

  void Assign(const char16_t* text) { ClearAfter(FND_TextCopy(myText, N, text ? text : u"")); }
  void AssignAscii(const char* text) { ClearAfter(FND_TextCopyAscii(myText, N, text ? text : "")); }
  const char16_t* Text() const { return myText; }
  size_t Length() const { return FND_TextLength(myText); }
  static constexpr size_t Capacity() { return N; }

 private:
  void ClearAfter(size_t length) { std::memset(myText + length, 0, (N - length) * sizeof(char16_t)); }
};

// N bytes including the terminator; assignments clear the tail as above.
template <size_t N>
struct FND_StaticAsciiString {
  static_assert(N > 0);
  char myText[N];

  void Assign(const char* text) { ClearAfter(FND_TextCopy(myText, N, text ? text : "")); }
  const char* Text() const { return myText; }
  size_t Length() const { return FND_TextLength(myText); }
  static constexpr size_t Capacity() { return N; }

 private:
  void ClearAfter(size_t length) { std::memset(myText + length, 0, N - length); }
};

// One pointer to an owned, terminated UTF-16 text; null means "no text".
class FND_String {
 public:
  FND_String() = default;
  ~FND_String();
  FND_String(const FND_String&) = delete;
  FND_String& operator=(const FND_String&) = delete;

  // length -1: up to the terminator. Setting the held pointer does nothing;
  // null frees. On allocation failure the old text stays and
  // PLT_LOC_ERR_OUT_OF_MEMORY is recorded.
  bool Set(const char16_t* text, long length = -1);
  bool SetFromAscii(const char* text);
  bool Format(const char16_t* format, ...);
  bool VFormat(const char16_t* format, va_list args);
  bool AppendFormat(const char16_t* format, ...);
  size_t Length() const;
  bool Equals(const char16_t* text) const;
  const char16_t* Text() const { return myText; }

 private:
  char16_t* myText = nullptr;
};

// The same on 8-bit text.
class FND_AsciiString {
 public:
  FND_AsciiString() = default;
  ~FND_AsciiString();
  FND_AsciiString(const FND_AsciiString&) = delete;
  FND_AsciiString& operator=(const FND_AsciiString&) = delete;

  bool Set(const char* text, long length = -1);
  bool Format(const char* format, ...);
  bool AppendFormat(const char* format, ...);
  size_t Length() const;
  bool Equals(const char* text) const;
  const char* Text() const { return myText; }

 private:
  char* myText = nullptr;
};
