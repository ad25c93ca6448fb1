/*
 * Exercises FND_Format, its argument-list and bounded variants and the rotating temporary
 * formatters, in both the char and the char16_t build. Case tables pair a format, a callable that
 * applies fixed arguments, and the expected text. Each TEST walks its table and checks both the
 * written text and the returned length. Text conversion is covered both ways: wide output reads
 * 8-bit arguments as UTF-8, and narrow output writes UTF-16 arguments as UTF-8.
 */
#include "foundation/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>

#include "foundation/error.h"
#include "foundation/text.h"

namespace {

// One generic lambda serves both formatters, so every case runs on the same
// arguments in the wide and the narrow build of the format.
#define ARGS(...)                                                          \
  [](auto* out, size_t capacity, const auto* format) {                     \
    return FND_Format(out, capacity, format __VA_OPT__(, ) __VA_ARGS__);   \
  }

using NarrowCall = int (*)(char*, size_t, const char*);
using WideCall = int (*)(char16_t*, size_t, const char16_t*);

// For ASCII input only; widens formats and expected texts for the wide runs.
std::u16string Widen(const char* ascii) {
  char16_t buffer[512];
  FND_TextCopyAscii(buffer, 512, ascii);
  return buffer;
}

// Gives SCOPED_TRACE a narrow, printable form of a wide format.
std::string Utf8(const char16_t* text) {
  char buffer[512];
  FND_Utf16ToUtf8(buffer, sizeof buffer, text);
  return buffer;
}

// Cases without text arguments mean the same in both widths; format and
// expected output are ASCII and widened for the wide run.
struct BothCase {
  const char* format;
  NarrowCall narrow;
  WideCall wide;
  const char* expected;

  // A captureless generic lambda from ARGS converts to both pointer types, once for char and once
  // for char16_t, so one argument list drives both runs.
  template <typename Call>
  BothCase(const char* f, Call call, const char* e) : format(f), narrow(call), wide(call), expected(e) {}
};

// Among these: precision turns zero padding off ([%08.3d]), precision 0 prints nothing for 0, a
// negative * width means left-justify, and a negative * precision counts as none. The h and hh
// prefixes narrow the value, so 70000 becomes 70000 - 65536 = 4464 and 257 becomes 1.
const BothCase kBothCases[] = {
    {"%d", ARGS(-42), "-42"},
    {"%d", ARGS(42), "42"},
    {"%i", ARGS(INT_MIN), "-2147483648"},
    {"[%5d]", ARGS(42), "[   42]"},
    {"[%-5d]", ARGS(42), "[42   ]"},
    {"[%05d]", ARGS(-42), "[-0042]"},
    {"[%-05d]", ARGS(7), "[7    ]"},
    {"%+d % d", ARGS(7, 7), "+7  7"},
    {"%ld", ARGS(-5L), "-5"},
    {"%u", ARGS(4294967295u), "4294967295"},
    {"%u", ARGS(-1), "4294967295"},
    {"%x %X", ARGS(0xbeefu, 0xBEEFu), "beef BEEF"},
    {"%#x %#X %#x", ARGS(255u, 255u, 0u), "0xff 0XFF 0"},
    {"%o %#o %#o", ARGS(8u, 8u, 0u), "10 010 0"},
    {"%0.4X", ARGS(0x1Au), "001A"},
    {"%08X", ARGS(0x1A2Bu), "00001A2B"},
    {"[%08.3d]", ARGS(5), "[     005]"},
    {"%.3d", ARGS(-7), "-007"},
    {"[%.0d]", ARGS(0), "[]"},
    {"%I64d", ARGS(int64_t{-9000000000}), "-9000000000"},
    {"%I64u", ARGS(UINT64_MAX), "18446744073709551615"},
    {"%I64X", ARGS(uint64_t{0x123456789ABCDEF0}), "123456789ABCDEF0"},
    {"%I64d", ARGS(INT64_MIN), "-9223372036854775808"},
    {"%I32d", ARGS(int32_t{-5}), "-5"},
    {"%lld %llu", ARGS(-9000000000LL, 9000000000ULL), "-9000000000 9000000000"},
    {"%hd %hu", ARGS(70000, 70000), "4464 4464"},
    {"%hhd %hhu", ARGS(255, 257), "-1 1"},
    {"%zu", ARGS(size_t{123}), "123"},
    {"[%*d]", ARGS(6, 42), "[    42]"},
    {"[%*d]", ARGS(-4, 1), "[1   ]"},
    {"[%-*d]", ARGS(4, 1), "[1   ]"},
    {"%.*d", ARGS(3, 5), "005"},
    {"[%.*d]", ARGS(-1, 0), "[0]"},
    {"%c%c", ARGS('O', 'K'), "OK"},
    {"[%3c][%-3c]", ARGS('x', 'y'), "[  x][y  ]"},
    {"100%%", ARGS(), "100%"},
    {"%d%%%d", ARGS(1, 2), "1%2"},
    {"no conversions", ARGS(), "no conversions"},
};

TEST(Format, NumbersAndCharactersInBothWidths) {
  for (const BothCase& c : kBothCases) {
    SCOPED_TRACE(c.format);
    char narrow[128];
    // The return value is the length of the full result, without the terminator.
    EXPECT_EQ(c.narrow(narrow, sizeof narrow, c.format), static_cast<int>(FND_TextLength(c.expected)));
    EXPECT_EQ(std::string(narrow), c.expected);

    char16_t wide[128];
    const std::u16string format = Widen(c.format);
    EXPECT_EQ(c.wide(wide, 128, format.c_str()), static_cast<int>(FND_TextLength(c.expected)));
    EXPECT_EQ(std::u16string(wide), Widen(c.expected));
  }
}

const char16_t kLong[] = u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";

struct WideCase {
  const char16_t* format;
  WideCall call;
  const char16_t* expected;
};

// In a wide format, %s takes char16_t text and %hs takes char text; precision counts output units
// and never splits a surrogate pair, so %.1hs of a four-byte character prints nothing.
const WideCase kWideCases[] = {
    {u"%s", ARGS(u"h\u00e9llo \u20ac"), u"h\u00e9llo \u20ac"},
    {u"%ls", ARGS(u"wide"), u"wide"},
    {u"%hs", ARGS("narrow"), u"narrow"},
    {u"%.36ls", ARGS(kLong), u"0123456789abcdefghijklmnopqrstuvwxyz"},
    {u"%.36ls", ARGS(u"short"), u"short"},
    {u"[%5s][%-5s]", ARGS(u"ab", u"cd"), u"[   ab][cd   ]"},
    {u"[%*.*s]", ARGS(6, 2, u"abcdef"), u"[    ab]"},
    {u"%s|%hs", ARGS(static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)), u"(null)|(null)"},
    {u"%s=%d", ARGS(u"n", 3), u"n=3"},
    // 8-bit text is read as UTF-8; bytes that are not UTF-8 still show up.
    {u"%hs", ARGS("h\xC3\xA9"), u"h\u00e9"},
    {u"%hs", ARGS("\xE9t\xE9"), u"\u00e9t\u00e9"},
    {u"%hs", ARGS("\xF0\x9F\x98\x80"), u"\U0001F600"},
    {u"[%.1hs]", ARGS("\xF0\x9F\x98\x80"), u"[]"},
    {u"%c%lc%hc", ARGS(u'\u20ac', u'\u00e9', 'A'), u"\u20ac\u00e9A"},
};

TEST(Format, WideText) {
  for (const WideCase& c : kWideCases) {
    SCOPED_TRACE(Utf8(c.format));
    char16_t out[128];
    EXPECT_EQ(c.call(out, 128, c.format), static_cast<int>(FND_TextLength(c.expected)));
    EXPECT_EQ(std::u16string(out), c.expected);
  }
}

struct NarrowCase {
  const char* format;
  NarrowCall call;
  const char* expected;
};

// In a narrow format, %s takes char text and %ls takes char16_t text; width and precision count
// output bytes, so é counts as 2, and a lone surrogate becomes the three-byte replacement
// character.
const NarrowCase kNarrowCases[] = {
    {"%s", ARGS("abc"), "abc"},
    {"%hs", ARGS("abc"), "abc"},
    {"%ls", ARGS(u"wide"), "wide"},
    {"%.36ls", ARGS(kLong), "0123456789abcdefghijklmnopqrstuvwxyz"},
    {"[%5s][%-5s]", ARGS("ab", "cd"), "[   ab][cd   ]"},
    {"%.2s", ARGS("abc"), "ab"},
    {"%s|%ls", ARGS(static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)), "(null)|(null)"},
    // UTF-16 text comes out as UTF-8, never cut inside a character.
    {"%ls", ARGS(u"h\u00e9"), "h\xC3\xA9"},
    {"%ls", ARGS(u"\U0001F600"), "\xF0\x9F\x98\x80"},
    {"[%.2ls]", ARGS(u"a\u00e9"), "[a]"},
    {"%ls", ARGS(u"\xD800x"), "\xEF\xBF\xBDx"},
    {"[%4ls]", ARGS(u"\u00e9"), "[  \xC3\xA9]"},
    {"%c%lc", ARGS('z', u'\u00e9'), "z\xC3\xA9"},
};

TEST(Format, NarrowText) {
  for (const NarrowCase& c : kNarrowCases) {
    SCOPED_TRACE(c.format);
    char out[128];
    EXPECT_EQ(c.call(out, sizeof out, c.format), static_cast<int>(FND_TextLength(c.expected)));
    EXPECT_EQ(std::string(out), c.expected);
  }
}

TEST(Format, PointerIsFixedWidthUpperHex) {
  // The result has 2*sizeof(void*) digits: with 8-byte pointers, 0xABC prints as 13 zeros then
  // ABC.
  const std::string expected = std::string(2 * sizeof(void*) - 3, '0') + "ABC";
  char narrow[64];
  EXPECT_EQ(FND_Format(narrow, sizeof narrow, "%p", reinterpret_cast<void*>(uintptr_t{0xABC})),
            static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(narrow), expected);
  char16_t wide[64];
  FND_Format(wide, 64, u"%p", static_cast<void*>(nullptr));
  EXPECT_EQ(std::u16string(wide), std::u16string(2 * sizeof(void*), u'0'));
}

TEST(Format, TruncationReportsFullLengthAndTerminates) {
  char narrow[5] = "zzzz";
  // Seven digits are reported, although only four fit beside the terminator in a 5-char buffer.
  EXPECT_EQ(FND_Format(narrow, sizeof narrow, "%d", 1234567), 7);
  EXPECT_EQ(std::string(narrow), "1234");

  char16_t wide[4] = u"zzz";
  // "abc-42" is 6 units; with capacity 4, three units and the terminator are kept.
  EXPECT_EQ(FND_Format(wide, 4, u"%ls-%d", u"abc", 42), 6);
  EXPECT_EQ(std::u16string(wide), u"abc");

  EXPECT_EQ(FND_Format(wide, 1, u"abc"), 3);
  EXPECT_EQ(wide[0], u'\0');

  // A size query writes nothing.
  EXPECT_EQ(FND_Format(static_cast<char*>(nullptr), 0, "%s%d", "abc", 12), 5);
  narrow[0] = 'q';
  EXPECT_EQ(FND_Format(narrow, 0, "abc"), 3);
  EXPECT_EQ(narrow[0], 'q');
}

TEST(Format, MalformedFormatsFailWithEmptyText) {
  const char* const kMalformed[] = {
      "%", "abc%", "%y", "%d %y", "%5%", "%I6d", "%lls", "%hp", "%99999999999d", "%.99999999999d",
  };
  for (const char* format : kMalformed) {
    SCOPED_TRACE(format);
    char narrow[32] = "zzz";
    // A malformed format gives -1 and an empty buffer, not a partly written one.
    EXPECT_EQ(FND_Format(narrow, sizeof narrow, format, 1), -1);
    EXPECT_EQ(narrow[0], '\0');
    char16_t wide[32] = u"zzz";
    EXPECT_EQ(FND_Format(wide, 32, Widen(format).c_str(), 1), -1);
    EXPECT_EQ(wide[0], u'\0');
  }
  char out[8];
  // A null format is rejected in the same way.
  EXPECT_EQ(FND_Format(out, sizeof out, static_cast<const char*>(nullptr)), -1);
}

// Own variadic front end, as callers write them: the va_list must pass through.
int WrapNarrow(char* out, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FND_VFormat(out, capacity, format, args);
  va_end(args);
  return length;
}

bool WrapWideBounded(char16_t* out, size_t capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = FND_VFormatBounded(out, capacity, format, args);
  va_end(args);
  return ok;
}

TEST(Format, VariantsTakingAnArgumentList) {
  char narrow[64];
  // "a -9000000000 b" is 1 + 1 + 11 + 1 + 1 = 15 chars.
  EXPECT_EQ(WrapNarrow(narrow, sizeof narrow, "%s %I64d %ls", "a", int64_t{-9000000000}, u"b"), 15);
  EXPECT_EQ(std::string(narrow), "a -9000000000 b");

  char16_t wide[8];
  EXPECT_TRUE(WrapWideBounded(wide, 8, u"%d-%hs", 12, "ab"));
  EXPECT_EQ(std::u16string(wide), u"12-ab");
  FND_ClearLastError();
  // "12345-ab" needs 8 units plus the terminator, one more than the buffer holds; the bounded call
  // then empties the buffer and records buffer-too-small.
  EXPECT_FALSE(WrapWideBounded(wide, 8, u"%d-%hs", 12345, "ab"));
  EXPECT_EQ(std::u16string(wide), u"");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
}

TEST(Format, BoundedSucceedsOnlyWhenTheWholeResultFits) {
  FND_ClearLastError();
  char narrow[6];
  // "abcde" plus the terminator fills all 6 bytes exactly.
  EXPECT_TRUE(FND_FormatBounded(narrow, sizeof narrow, "%s", "abcde"));
  EXPECT_EQ(std::string(narrow), "abcde");
  EXPECT_EQ(FND_LastErrorCode(), 0u);
  EXPECT_FALSE(FND_FormatBounded(narrow, sizeof narrow, "%s", "abcdef"));
  EXPECT_EQ(std::string(narrow), "");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);

  FND_ClearLastError();
  char16_t wide[6];
  EXPECT_TRUE(FND_FormatBounded(wide, 6, u"%05d", 42));
  EXPECT_EQ(std::u16string(wide), u"00042");
  EXPECT_FALSE(FND_FormatBounded(wide, 6, u"%06d", 42));
  EXPECT_EQ(std::u16string(wide), u"");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);

  FND_ClearLastError();
  // A malformed format is reported with the same buffer-too-small code.
  EXPECT_FALSE(FND_FormatBounded(narrow, sizeof narrow, "%y"));
  EXPECT_EQ(std::string(narrow), "");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
}

TEST(Format, TempFormatGivesEightResultsUsableTogether) {
  const char16_t* results[kFND_TempBufferCount];
  // Each call returns its own buffer, so kFND_TempBufferCount results in a row stay valid
  // together.
  for (size_t i = 0; i < kFND_TempBufferCount; ++i) results[i] = FND_TempFormat(u"r%d", static_cast<int>(i));
  std::set<const char16_t*> distinct(results, results + kFND_TempBufferCount);
  EXPECT_EQ(distinct.size(), kFND_TempBufferCount);
  for (size_t i = 0; i < kFND_TempBufferCount; ++i) {
    EXPECT_EQ(std::u16string(results[i]), u"r" + Widen(std::to_string(i).c_str()));
  }
}

TEST(Format, TempFormatOverflowsAt127Units) {
  FND_ClearLastError();
  // The wide temporary buffer holds at most 126 units; asking for 127 empties the result and
  // records buffer-too-small.
  EXPECT_EQ(FND_TextLength(FND_TempFormat(u"%*s", 126, u"")), 126u);
  EXPECT_EQ(FND_LastErrorCode(), 0u);
  EXPECT_EQ(std::u16string(FND_TempFormat(u"%*s", 127, u"")), u"");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);

  FND_ClearLastError();
  EXPECT_EQ(std::string(FND_TempFormatA("%s", "ok")), "ok");
  // The narrow variant holds up to 254 chars.
  EXPECT_EQ(FND_TextLength(FND_TempFormatA("%*d", 254, 1)), 254u);
  EXPECT_EQ(FND_LastErrorCode(), 0u);
  EXPECT_EQ(std::string(FND_TempFormatA("%*d", 255, 1)), "");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
}

}  // namespace
