/*
 * Implements the terminated-text helpers declared in text.h for both UTF-16 and 8-bit units:
 * length, ordering, bounded copying and conversion between UTF-8 and UTF-16. Templates in the
 * unnamed namespace do the work, and the exported overloads only pick the instantiation. Both
 * converters decode or encode one code point at a time and pass its units to an Output object.
 * Output counts the size of the full result but writes only whole sequences that fit, so a call
 * with capacity 0 and a null destination just returns the needed size.
 */
#include "foundation/text.h"

namespace {

template <typename CharT>
size_t Length(const CharT* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Units compare unsigned so that bytes above 0x7F sort after ASCII, as strcmp does.
template <typename Unit, typename CharT>
int Compare(const CharT* a, const CharT* b) {
  // Identical pointers, including two nulls, are equal before anything is dereferenced; after that
  // a single null sorts first.
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  for (;; ++a, ++b) {
    const Unit x = static_cast<Unit>(*a);
    const Unit y = static_cast<Unit>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

template <typename CharT>
size_t Copy(CharT* dst, size_t capacity, const CharT* src) {
  if (!dst || capacity == 0) return 0;
  size_t n = 0;
  if (src) {
    // n + 1 < capacity keeps one slot for the terminator. For example, capacity 4 and "hello" copy
    // "hel" and return 3; capacity 1 writes only the terminator.
    while (n + 1 < capacity && src[n]) {
      dst[n] = src[n];
      ++n;
    }
  }
  dst[n] = 0;
  return n;
}

// Only A to Z are shifted, by 32, so letters above ASCII still compare exactly.
char16_t LowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Writes whole sequences only: a cut result never ends in half a surrogate pair
// or half a UTF-8 sequence, and nothing follows a unit that did not fit.
template <typename CharT>
class Output {
 public:
  Output(CharT* dst, size_t capacity) : myDst(dst), myCapacity(capacity) {}

  void Put(const CharT* units, size_t n) {
    // The strict < leaves room for the terminator. Once a sequence misses, myFull stays set, so a
    // later shorter sequence cannot land after a gap. For example, with capacity 3, one unit
    // already written and a surrogate pair next, 1 + 2 < 3 fails and output stops after the first
    // unit.
    if (!myFull && myDst && myCount + n < myCapacity) {
      for (size_t i = 0; i < n; ++i) myDst[myCount + i] = units[i];
      // myWritten marks the end of the last whole sequence, which is where Finish puts the
      // terminator.
      myWritten = myCount + n;
    } else {
      myFull = true;
    }
    // The count grows even for units not written, so Finish reports the full needed length.
    myCount += n;
  }
  void Terminate(size_t at) {
    if (myDst && myCapacity > 0) myDst[at] = 0;
  }
  long Finish() {
    Terminate(myWritten);
    return static_cast<long>(myCount);
  }
  long Fail() {
    // On failure the destination is terminated at 0, so it holds an empty text and not a partial
    // one.
    Terminate(0);
    return -1;
  }

 private:
  CharT* myDst;
  size_t myCapacity;
  size_t myCount = 0;
  size_t myWritten = 0;
  bool myFull = false;
};

}  // namespace

size_t FND_TextLength(const char16_t* text) { return Length(text); }
size_t FND_TextLength(const char* text) { return Length(text); }

int FND_TextCompare(const char16_t* a, const char16_t* b) { return Compare<char16_t>(a, b); }
int FND_TextCompare(const char* a, const char* b) { return Compare<unsigned char>(a, b); }

int FND_TextCompareNoCase(const char16_t* a, const char16_t* b) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  for (;; ++a, ++b) {
    const char16_t x = LowerAscii(*a);
    const char16_t y = LowerAscii(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

size_t FND_TextCopy(char16_t* dst, size_t capacity, const char16_t* src) { return Copy(dst, capacity, src); }
size_t FND_TextCopy(char* dst, size_t capacity, const char* src) { return Copy(dst, capacity, src); }

size_t FND_TextCopyAscii(char16_t* dst, size_t capacity, const char* src) {
  if (!dst || capacity == 0) return 0;
  size_t n = 0;
  if (src) {
    while (n + 1 < capacity && src[n]) {
      dst[n] = static_cast<unsigned char>(src[n]);
      ++n;
    }
  }
  dst[n] = 0;
  return n;
}

long FND_Utf8ToUtf16(char16_t* dst, size_t capacity, const char* src, size_t srcLength) {
  Output<char16_t> out(dst, capacity);
  if (!src) return out.Finish();
  const bool toTerminator = srcLength == size_t(-1);
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  size_t i = 0;
  while (toTerminator ? s[i] != 0 : i < srcLength) {
    const unsigned char lead = s[i];
    char32_t cp;
    size_t extra;
    char32_t minimum;
    if (lead < 0x80) {
      cp = lead, extra = 0, minimum = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1F, extra = 1, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F, extra = 2, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07, extra = 3, minimum = 0x10000;
    } else {
      return out.Fail();  // continuation byte, C0/C1 (always overlong) or F5..FF
    }
    for (size_t k = 1; k <= extra; ++k) {
      // A terminator or the end of the range is not a continuation byte, so a
      // truncated sequence fails here without reading past the input.
      if (!toTerminator && i + k >= srcLength) return out.Fail();
      if (!IsContinuation(s[i + k])) return out.Fail();
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // This also rejects values above U+10FFFF that F4 leads can produce: F4 90 80 80 gives
    // 0x110000.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return out.Fail();
    i += extra + 1;
    if (cp < 0x10000) {
      const char16_t unit = static_cast<char16_t>(cp);
      out.Put(&unit, 1);
    } else {
      // Worked example: U+1F600 minus 0x10000 is 0xF600. 0xF600 >> 10 is 0x3D, giving D83D, and
      // 0xF600 & 0x3FF is 0x200, giving DE00.
      cp -= 0x10000;
      const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (cp >> 10)),
                                static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
      out.Put(pair, 2);
    }
  }
  return out.Finish();
}

long FND_Utf16ToUtf8(char* dst, size_t capacity, const char16_t* src, size_t srcLength) {
  Output<char> out(dst, capacity);
  if (!src) return out.Finish();
  const bool toTerminator = srcLength == size_t(-1);
  size_t i = 0;
  while (toTerminator ? src[i] != 0 : i < srcLength) {
    char32_t cp = src[i++];
    // In a counted range, the i < srcLength test stops a high surrogate in the last unit from
    // reading past the range; that unit becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && (toTerminator || i < srcLength) && src[i] >= 0xDC00 &&
        src[i] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i++] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // UTF-8 cannot carry a lone surrogate; the replacement keeps the rest readable.
      cp = 0xFFFD;
    }
    char bytes[4];
    size_t n;
    // Worked example: U+00E9 takes two bytes, 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
    if (cp < 0x80) {
      bytes[0] = static_cast<char>(cp);
      n = 1;
    } else if (cp < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 2;
    } else if (cp < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
      bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 4;
    }
    out.Put(bytes, n);
  }
  return out.Finish();
}
