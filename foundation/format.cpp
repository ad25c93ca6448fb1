/*
 * Implements a printf-style formatter that runs the same code for 8-bit and UTF-16 output.
 * FormatBody walks the format once. For each % sequence it parses flags, width, precision and
 * length into a fresh Spec, then hands the argument to EmitInteger or EmitText. Both write through
 * a Sink, which clips to the buffer but keeps counting. ConvertText lets %s take text of the other
 * width by converting between UTF-8 and UTF-16 as it goes. FormatImpl blanks the buffer on a
 * malformed format, BoundedImpl adds the too-small rule and error, and the public functions only
 * set up the argument list around them.
 */
#include "foundation/format.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <type_traits>

#include "foundation/error.h"

namespace {

// Keeps counting past the end so callers learn the size they need.
template <typename CharT>
class Sink {
 public:
  // A null buffer is treated as capacity 0, so the sink only counts and never writes.
  Sink(CharT* out, size_t capacity) : myOut(out), myCapacity(out ? capacity : 0) {}

  void Put(CharT c) {
    // Only positions up to capacity-2 are stored, which keeps the last unit for the terminator;
    // with capacity 4, three units are stored while the count keeps rising.
    if (myCount + 1 < myCapacity) myOut[myCount] = c;
    ++myCount;
  }
  void Repeat(CharT c, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(c);
  }
  void Terminate() {
    // Terminates at the count when it fits and otherwise in the last unit, so a clipped result is
    // still a terminated prefix.
    if (myCapacity > 0) myOut[myCount < myCapacity ? myCount : myCapacity - 1] = 0;
  }
  size_t Count() const { return myCount; }

 private:
  CharT* myOut;
  size_t myCapacity;
  size_t myCount = 0;
};

// Options parsed for one conversion; each % sequence starts from a default Spec.
struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alt = false;
  size_t width = 0;
  long precision = -1;  // -1: none given
};

// Length modifiers; kI64 and kI32 are the I64 and I32 forms, read as fixed-width 64-bit and 32-bit
// types.
enum class Length { kNone, kHH, kH, kL, kLL, kZ, kI64, kI32 };

// Writes cp as one to four UTF-8 bytes into bytes, which must have room for four, and returns the
// count; for example 0x20AC takes the three-byte branch and gives 0xE2 0x82 0xAC.
size_t EncodeUtf8(char32_t cp, char* bytes) {
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // lone surrogate
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
  bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Decodes one UTF-8 sequence at s. Bytes that do not start a valid sequence
// come out as their own value, so stray 8-bit text still shows up instead of
// cutting the output short.
char32_t DecodeUtf8Lenient(const unsigned char* s, size_t* used) {
  const unsigned char lead = s[0];
  *used = 1;
  size_t extra;
  char32_t cp;
  char32_t minimum;
  // 0xC0 and 0xC1 are left out as leads because they could only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07, minimum = 0x10000;
  } else {
    // Continuation bytes and invalid leads come back as a code point equal to the byte, with one
    // byte used.
    return lead;
  }
  for (size_t k = 1; k <= extra; ++k) {
    if ((s[k] & 0xC0) != 0x80) return lead;  // also stops at the terminator
    cp = (cp << 6) | (s[k] & 0x3F);
  }
  // Rejects overlong forms, values past 0x10FFFF and encoded surrogates, and falls back to the
  // lead byte alone.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return lead;
  *used = extra + 1;
  return cp;
}

// Feeds the output units of a terminated source text to emit, stopping before
// more than limit units; converts between UTF-16 and UTF-8 when widths differ,
// never emitting half a character. Returns the number of units.
template <typename OutT, typename SrcT, typename Emit>
size_t ConvertText(const SrcT* src, size_t limit, Emit emit) {
  size_t n = 0;
  if constexpr (std::is_same_v<OutT, SrcT>) {
    // The bound is checked first so a precision may cover an unterminated array.
    while (n < limit && src[n]) emit(src[n++]);
  } else if constexpr (std::is_same_v<OutT, char>) {
    // UTF-16 to UTF-8: a high surrogate followed by a low one becomes one code point, while a lone
    // surrogate reaches EncodeUtf8 and comes out as 0xFFFD.
    for (size_t i = 0; src[i];) {
      char32_t cp = src[i];
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (n + 4 > limit) break;  // avoid looking past what a precision covers
        if (src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
          // For example 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
          ++i;
        }
      }
      ++i;
      char bytes[4];
      const size_t count = EncodeUtf8(cp, bytes);
      // A character that would cross the limit is dropped whole; with a precision of 2 before a
      // three-byte character, none of its bytes are emitted.
      if (n + count > limit) break;
      for (size_t k = 0; k < count; ++k) emit(bytes[k]);
      n += count;
    }
  } else {
    // UTF-8 to UTF-16: bytes are decoded leniently, and code points above 0xFFFF become a
    // surrogate pair that must fit within the limit as a whole.
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    while (n < limit && *s) {
      size_t used;
      char32_t cp = DecodeUtf8Lenient(s, &used);
      if (cp < 0x10000) {
        emit(static_cast<char16_t>(cp));
        n += 1;
      } else {
        if (n + 2 > limit) break;
        cp -= 0x10000;
        // For example 0x1F600 minus 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
        emit(static_cast<char16_t>(0xD800 + (cp >> 10)));
        emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        n += 2;
      }
      s += used;
    }
  }
  return n;
}

// Writes one %s argument. A null pointer prints as (null), the precision caps the number of output
// units, and the width pads with spaces on the side the - flag does not take.
template <typename CharT, typename SrcT>
void EmitText(Sink<CharT>& sink, const Spec& spec, const SrcT* text) {
  static const SrcT kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
  if (!text) text = kNull;
  const size_t limit = spec.precision < 0 ? SIZE_MAX : static_cast<size_t>(spec.precision);
  // The first pass only measures the converted length, so the padding is known before any unit is
  // written; the second pass writes.
  const size_t length = ConvertText<CharT>(text, limit, [](CharT) {});
  const size_t pad = spec.width > length ? spec.width - length : 0;
  // The 0 flag has no effect on text; padding is always spaces.
  if (!spec.left) sink.Repeat(' ', pad);
  ConvertText<CharT>(text, limit, [&sink](CharT c) { sink.Put(c); });
  if (spec.left) sink.Repeat(' ', pad);
}

// Formats an integer given as a magnitude and a sign flag. Digits are collected least significant
// first, then written as padding, prefix, zeros and digits in reverse order.
template <typename CharT>
void EmitInteger(Sink<CharT>& sink, const Spec& spec, uint64_t magnitude, bool negative, bool isSigned,
                 unsigned base, bool upper) {
  const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // 24 places hold the 22 octal digits of the largest 64-bit value.
  char digits[24];
  size_t digitCount = 0;
  for (uint64_t v = magnitude; v != 0; v /= base) digits[digitCount++] = digitSet[v % base];
  // As in C: precision 0 prints no digits for zero; without precision zero is "0".
  if (magnitude == 0 && spec.precision < 0) digits[digitCount++] = '0';

  size_t zeros = 0;
  if (spec.precision >= 0 && static_cast<size_t>(spec.precision) > digitCount) {
    zeros = static_cast<size_t>(spec.precision) - digitCount;
  }
  // With # and octal, one leading zero is forced unless zeros or a leading 0 digit are already
  // there; %#o of 8 prints 010, and %#.0o of 0 prints 0.
  if (base == 8 && spec.alt && zeros == 0 && (digitCount == 0 || digits[digitCount - 1] != '0')) zeros = 1;

  char prefix[2];
  size_t prefixCount = 0;
  // Sign characters apply only to signed conversions, and + takes precedence over space.
  if (isSigned) {
    if (negative) {
      prefix[prefixCount++] = '-';
    } else if (spec.plus) {
      prefix[prefixCount++] = '+';
    } else if (spec.space) {
      prefix[prefixCount++] = ' ';
    }
  }
  // The 0x prefix is added only for nonzero values, as in C.
  if (base == 16 && spec.alt && magnitude != 0) {
    prefix[prefixCount++] = '0';
    prefix[prefixCount++] = upper ? 'X' : 'x';
  }

  size_t total = prefixCount + zeros + digitCount;
  // The 0 flag turns the remaining width into zeros placed after the prefix, but only without -
  // and without a precision; %05d of -42 gives -0042.
  if (spec.zero && !spec.left && spec.precision < 0 && spec.width > total) {
    zeros += spec.width - total;
    total = spec.width;
  }
  const size_t pad = spec.width > total ? spec.width - total : 0;
  if (!spec.left) sink.Repeat(' ', pad);
  for (size_t i = 0; i < prefixCount; ++i) sink.Put(static_cast<CharT>(prefix[i]));
  sink.Repeat('0', zeros);
  while (digitCount > 0) sink.Put(static_cast<CharT>(digits[--digitCount]));
  if (spec.left) sink.Repeat(' ', pad);
}

template <typename CharT>
bool IsDigit(CharT c) {
  return c >= '0' && c <= '9';
}

// Reads decimal digits; false when the number does not fit an int.
template <typename CharT>
bool ParseNumber(const CharT*& p, long* value) {
  // Stops at the first non-digit and leaves p there; no digits gives 0. With v = 214748364, a
  // digit 7 still fits and gives INT_MAX, while a digit 8 fails because (INT_MAX - 8) / 10 is
  // 214748363.
  long v = 0;
  while (IsDigit(*p)) {
    const int digit = *p++ - '0';
    // Checked before the step: long is only 32 bits on Windows.
    if (v > (INT_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

// Copies literal units and parses each % sequence in the order flags, width, precision, length,
// conversion. Any unknown or incomplete piece returns -1 at once, without a terminator, and
// FormatImpl blanks the buffer.
template <typename CharT>
int FormatBody(CharT* out, size_t capacity, const CharT* format, va_list args) {
  if (!format) return -1;
  Sink<CharT> sink(out, capacity);
  for (const CharT* p = format; *p;) {
    if (*p != '%') {
      sink.Put(*p++);
      continue;
    }
    ++p;
    // %% emits one percent sign and takes no argument; with flags or a width in between, % falls
    // to the default case and the format is malformed.
    if (*p == '%') {
      sink.Put(*p++);
      continue;
    }

    Spec spec;
    // Flags may repeat and come in any order; the loop ends at the first unit that is not a flag.
    for (;; ++p) {
      if (*p == '-') {
        spec.left = true;
      } else if (*p == '+') {
        spec.plus = true;
      } else if (*p == ' ') {
        spec.space = true;
      } else if (*p == '0') {
        spec.zero = true;
      } else if (*p == '#') {
        spec.alt = true;
      } else {
        break;
      }
    }

    if (*p == '*') {
      ++p;
      const int w = va_arg(args, int);
      // A negative * width means left alignment with the absolute value, as in C; widening to long
      // long keeps INT_MIN from overflowing when negated.
      if (w < 0) {
        spec.left = true;
        spec.width = static_cast<size_t>(-static_cast<long long>(w));
      } else {
        spec.width = static_cast<size_t>(w);
      }
    } else {
      // Without digits the width stays 0; a number too large for int makes the whole call fail.
      long w;
      if (!ParseNumber(p, &w)) return -1;
      spec.width = static_cast<size_t>(w);
    }

    // A . with no digits after it gives precision 0, as in C.
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        const int prec = va_arg(args, int);
        spec.precision = prec < 0 ? -1 : prec;  // negative means "none", as in C
      } else if (!ParseNumber(p, &spec.precision)) {
        return -1;
      }
    }

    Length length = Length::kNone;
    // Only one modifier is read; a doubled h or l becomes hh or ll.
    if (p[0] == 'h') {
      length = p[1] == 'h' ? Length::kHH : Length::kH;
      p += length == Length::kHH ? 2 : 1;
    } else if (p[0] == 'l') {
      length = p[1] == 'l' ? Length::kLL : Length::kL;
      p += length == Length::kLL ? 2 : 1;
    } else if (p[0] == 'z') {
      length = Length::kZ;
      ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      length = Length::kI64;
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      length = Length::kI32;
      p += 3;
    }

    const CharT conversion = *p;
    // A format that ends right after % or its modifiers is malformed.
    if (conversion == 0) return -1;
    ++p;
    switch (conversion) {
      case 'd':
      case 'i': {
        long long v;
        switch (length) {
          case Length::kNone: v = va_arg(args, int); break;
          // Narrow types arrive promoted to int and are cut back here, so %hhd of 300 prints 44.
          case Length::kHH: v = static_cast<signed char>(va_arg(args, int)); break;
          case Length::kH: v = static_cast<short>(va_arg(args, int)); break;
          case Length::kL: v = va_arg(args, long); break;
          case Length::kLL: v = va_arg(args, long long); break;
          case Length::kZ: v = va_arg(args, ptrdiff_t); break;
          case Length::kI64: v = va_arg(args, int64_t); break;
          case Length::kI32: v = va_arg(args, int32_t); break;
          default: return -1;
        }
        // Negating in unsigned arithmetic keeps the most negative value exact.
        const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        EmitInteger(sink, spec, magnitude, v < 0, true, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        uint64_t v;
        switch (length) {
          case Length::kNone: v = va_arg(args, unsigned int); break;
          case Length::kHH: v = static_cast<unsigned char>(va_arg(args, unsigned int)); break;
          case Length::kH: v = static_cast<unsigned short>(va_arg(args, unsigned int)); break;
          case Length::kL: v = va_arg(args, unsigned long); break;
          case Length::kLL: v = va_arg(args, unsigned long long); break;
          case Length::kZ: v = va_arg(args, size_t); break;
          case Length::kI64: v = va_arg(args, uint64_t); break;
          case Length::kI32: v = va_arg(args, uint32_t); break;
          default: return -1;
        }
        // u is decimal, o octal, and x and X hexadecimal, with X changing only the letter case.
        const unsigned base = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
        EmitInteger(sink, spec, v, false, false, base, conversion == 'X');
        break;
      }
      case 'p': {
        if (length != Length::kNone) return -1;
        // Fixed width, upper case, no prefix: identical on both builds.
        Spec pointerSpec;
        pointerSpec.left = spec.left;
        pointerSpec.width = spec.width;
        // A precision of twice the pointer size pads to full width, for example 16 hex digits on a
        // 64-bit build; the caller's flags other than - are dropped.
        pointerSpec.precision = static_cast<long>(2 * sizeof(void*));
        const auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        EmitInteger(sink, pointerSpec, static_cast<uint64_t>(v), false, false, 16, true);
        break;
      }
      case 'c': {
        const int v = va_arg(args, int);
        bool wideUnit;
        // Without a modifier %c takes a unit of the format's own width; l picks a UTF-16 unit and
        // h a byte, and any other modifier is malformed.
        if (length == Length::kNone) {
          wideUnit = std::is_same_v<CharT, char16_t>;
        } else if (length == Length::kL || length == Length::kH) {
          wideUnit = length == Length::kL;
        } else {
          return -1;
        }
        CharT units[4];
        size_t count;
        if (wideUnit && std::is_same_v<CharT, char>) {
          char bytes[4];
          // A UTF-16 unit in a narrow format is encoded as UTF-8; a surrogate unit cannot be
          // paired here and comes out as 0xFFFD.
          count = EncodeUtf8(static_cast<char16_t>(v), bytes);
          for (size_t i = 0; i < count; ++i) units[i] = static_cast<CharT>(bytes[i]);
        } else if (wideUnit) {
          units[0] = static_cast<CharT>(static_cast<char16_t>(v));
          count = 1;
        } else {
          // A single byte cannot be a multi-byte sequence, so it is widened as is.
          units[0] = static_cast<CharT>(static_cast<unsigned char>(v));
          count = 1;
        }
        const size_t pad = spec.width > count ? spec.width - count : 0;
        if (!spec.left) sink.Repeat(' ', pad);
        for (size_t i = 0; i < count; ++i) sink.Put(units[i]);
        if (spec.left) sink.Repeat(' ', pad);
        break;
      }
      case 's': {
        bool wideText;
        if (length == Length::kNone) {
          wideText = std::is_same_v<CharT, char16_t>;
        } else if (length == Length::kL || length == Length::kH) {
          wideText = length == Length::kL;
        } else {
          return -1;
        }
        // An argument of the other width is converted by ConvertText inside EmitText.
        if (wideText) {
          EmitText(sink, spec, va_arg(args, const char16_t*));
        } else {
          EmitText(sink, spec, va_arg(args, const char*));
        }
        break;
      }
      default:
        return -1;
    }
  }
  sink.Terminate();
  // A count past INT_MAX cannot be returned as int, so it is reported as -1, and FormatImpl then
  // empties the buffer.
  if (sink.Count() > static_cast<size_t>(INT_MAX)) return -1;
  return static_cast<int>(sink.Count());
}

template <typename CharT>
int FormatImpl(CharT* out, size_t capacity, const CharT* format, va_list args) {
  const int length = FormatBody(out, capacity, format, args);
  // Partial output of a malformed format must not pass for a result.
  if (length < 0 && out && capacity > 0) out[0] = 0;
  return length;
}

// Succeeds only when the full length is below capacity: with capacity 8, a 7-unit result passes
// and an 8-unit result fails. Any failure, including a malformed format, empties the buffer and
// records the error.
template <typename CharT>
bool BoundedImpl(CharT* out, size_t capacity, const CharT* format, va_list args) {
  const int length = FormatImpl(out, capacity, format, args);
  if (length >= 0 && static_cast<size_t>(length) < capacity) return true;
  if (out && capacity > 0) out[0] = 0;
  FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
  return false;
}

}  // namespace

// The va_list forms pass the arguments straight through, and the variadic forms open and close
// their own list.
int FND_VFormat(char16_t* out, size_t capacity, const char16_t* format, va_list args) {
  return FormatImpl(out, capacity, format, args);
}

int FND_VFormat(char* out, size_t capacity, const char* format, va_list args) {
  return FormatImpl(out, capacity, format, args);
}

int FND_Format(char16_t* out, size_t capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatImpl(out, capacity, format, args);
  va_end(args);
  return length;
}

int FND_Format(char* out, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatImpl(out, capacity, format, args);
  va_end(args);
  return length;
}

bool FND_VFormatBounded(char16_t* out, size_t capacity, const char16_t* format, va_list args) {
  return BoundedImpl(out, capacity, format, args);
}

bool FND_VFormatBounded(char* out, size_t capacity, const char* format, va_list args) {
  return BoundedImpl(out, capacity, format, args);
}

bool FND_FormatBounded(char16_t* out, size_t capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = BoundedImpl(out, capacity, format, args);
  va_end(args);
  return ok;
}

bool FND_FormatBounded(char* out, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = BoundedImpl(out, capacity, format, args);
  va_end(args);
  return ok;
}

const char16_t* FND_TempFormat(const char16_t* format, ...) {
  // The atomic counter gives concurrent callers different slots, and since 8 divides 2^32 the
  // rotation survives wraparound; a slot is reused after eight further calls, so each result must
  // be used before then.
  static char16_t buffers[kFND_TempBufferCount][kFND_TempBufferSize];
  static std::atomic<unsigned> next{0};
  char16_t* buffer = buffers[next.fetch_add(1, std::memory_order_relaxed) % kFND_TempBufferCount];
  va_list args;
  va_start(args, format);
  // One unit short of the buffer: a result of 127 units already counts as overflow.
  BoundedImpl(buffer, kFND_TempBufferSize - 1, format, args);
  va_end(args);
  return buffer;
}

const char* FND_TempFormatA(const char* format, ...) {
  // Only one buffer exists, so each call overwrites the previous result; with the one-short
  // capacity, at most 254 bytes succeed.
  static char buffer[kFND_TempBufferSizeA];
  va_list args;
  va_start(args, format);
  BoundedImpl(buffer, kFND_TempBufferSizeA - 1, format, args);
  va_end(args);
  return buffer;
}
