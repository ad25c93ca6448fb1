/*
 * Checks the foundation text helpers: length, ordinal and case-insensitive comparison, bounded
 * copying, and conversion between UTF-8 and UTF-16 in both directions. Most tests are
 * table-driven. They compare either the sign of a result or the text left in a fixed buffer. One
 * table of valid pairs drives both conversion directions, so the two conversions are checked as
 * inverses. Together the cases pin down how null input behaves, how truncation always leaves a
 * terminator, and how malformed or partial input is reported.
 */
#include "foundation/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reduces a comparison result to -1, 0 or 1, so the cases do not depend on the magnitude the
// compare functions return; for example 7 gives 1 and -3 gives -1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Text, Length) {
  // A null pointer counts as empty text for either width; the casts pick the overload.
  EXPECT_EQ(FND_TextLength(static_cast<const char16_t*>(nullptr)), 0u);
  EXPECT_EQ(FND_TextLength(static_cast<const char*>(nullptr)), 0u);
  EXPECT_EQ(FND_TextLength(u""), 0u);
  EXPECT_EQ(FND_TextLength(u"abc"), 3u);
  EXPECT_EQ(FND_TextLength("abcd"), 4u);
}

TEST(Text, Compare) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // Bytes compare unsigned, so 8-bit text sorts after ASCII.
  const Case kCases[] = {
      {nullptr, nullptr, 0}, {nullptr, "", -1},  {"", nullptr, 1}, {"abc", "abc", 0}, {"abc", "abd", -1},
      {"ab", "abc", -1},     {"abc", "ab", 1},   {"B", "a", -1},   {"\xE9", "z", 1},
  };
  // The rows show that null sorts before empty text, that a prefix sorts before its extension
  // ("ab" before "abc"), and that "B" sorts before "a", so the order is by code value, not by
  // letter.
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    EXPECT_EQ(Sign(FND_TextCompare(c.a, c.b)), c.sign);
    // The UTF-16 overload orders the widened text the same way.
    char16_t a[8];
    char16_t b[8];
    FND_TextCopyAscii(a, 8, c.a);
    FND_TextCopyAscii(b, 8, c.b);
    EXPECT_EQ(Sign(FND_TextCompare(c.a ? a : nullptr, c.b ? b : nullptr)), c.sign);
  }
  // U+FFFF is one unit, while U+1F600 is a surrogate pair that starts with 0xD83D; the expected 1
  // shows the order is by UTF-16 code unit, not by code point.
  EXPECT_EQ(Sign(FND_TextCompare(u"\xFFFF", u"\U0001F600")), 1);
}

TEST(Text, CompareNoCase) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  };
  const Case kCases[] = {
      {u"Hello", u"hELLO", 0},
      {u"abc", u"ABD", -1},
      {u"ABC", u"ab", 1},
      {nullptr, u"", -1},
      {nullptr, nullptr, 0},
      // Letters fold to lower case, so '_' sorts before every letter.
      {u"_", u"A", -1},
      // Only ASCII folds.
      {u"\u00C9", u"\u00E9", -1},
  };
  for (const Case& c : kCases) EXPECT_EQ(Sign(FND_TextCompareNoCase(c.a, c.b)), c.sign);
}

TEST(Text, CopyCutsAndTerminates) {
  char16_t wide[4] = {u'x', u'x', u'x', u'x'};
  // Capacity 0 writes nothing at all, not even a terminator, so the 'x' survives; capacity 1 has
  // room only for the terminator, giving empty text and 0.
  EXPECT_EQ(FND_TextCopy(wide, 0, u"abc"), 0u);
  EXPECT_EQ(wide[0], u'x');
  EXPECT_EQ(FND_TextCopy(wide, 1, u"abc"), 0u);
  EXPECT_EQ(std::u16string(wide), u"");
  // Capacity counts the terminator: 4 units hold three characters, so "abcdef" is cut to "abc" and
  // the return is the count copied, 3.
  EXPECT_EQ(FND_TextCopy(wide, 4, u"abcdef"), 3u);
  EXPECT_EQ(std::u16string(wide), u"abc");
  EXPECT_EQ(FND_TextCopy(wide, 4, u"ab"), 2u);
  EXPECT_EQ(std::u16string(wide), u"ab");
  EXPECT_EQ(FND_TextCopy(wide, 4, static_cast<const char16_t*>(nullptr)), 0u);
  EXPECT_EQ(std::u16string(wide), u"");

  char narrow[3];
  // The same rule applies to bytes: sizeof narrow is 3, which gives "xy" and 2.
  EXPECT_EQ(FND_TextCopy(narrow, sizeof narrow, "xyz"), 2u);
  EXPECT_EQ(std::string(narrow), "xy");

  // Each byte widens unchanged to one unit, so 0xE9 becomes U+00E9 and is not decoded as UTF-8.
  EXPECT_EQ(FND_TextCopyAscii(wide, 4, "a\xE9"), 2u);
  EXPECT_EQ(std::u16string(wide), u"a\u00e9");
  EXPECT_EQ(FND_TextCopyAscii(wide, 3, "abcd"), 2u);
  EXPECT_EQ(std::u16string(wide), u"ab");
}

struct Pair {
  const char* utf8;
  const char16_t* utf16;
};

const Pair kValidPairs[] = {
    {"", u""},
    {"abc", u"abc"},
    {"h\xC3\xA9", u"h\u00e9"},
    {"\xE2\x82\xAC", u"\u20ac"},
    {"\xEF\xBF\xBF", u"\uFFFF"},
    {"x\xF0\x9F\x98\x80y", u"x\U0001F600y"},
    {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
};

TEST(Text, Utf8ToUtf16) {
  for (const Pair& p : kValidPairs) {
    SCOPED_TRACE(p.utf8);
    char16_t out[16];
    // The return is the number of UTF-16 units written, so "x" plus the emoji plus "y" gives 4,
    // because the emoji takes a surrogate pair.
    EXPECT_EQ(FND_Utf8ToUtf16(out, 16, p.utf8), static_cast<long>(FND_TextLength(p.utf16)));
    EXPECT_EQ(std::u16string(out), p.utf16);
    // Size query.
    EXPECT_EQ(FND_Utf8ToUtf16(nullptr, 0, p.utf8), static_cast<long>(FND_TextLength(p.utf16)));
  }
  char16_t out[8];
  EXPECT_EQ(FND_Utf8ToUtf16(out, 8, nullptr), 0);
  EXPECT_EQ(std::u16string(out), u"");
}

TEST(Text, Utf16ToUtf8) {
  for (const Pair& p : kValidPairs) {
    SCOPED_TRACE(p.utf8);
    char out[16];
    // For this direction the return counts UTF-8 bytes, not including the terminator.
    EXPECT_EQ(FND_Utf16ToUtf8(out, sizeof out, p.utf16), static_cast<long>(FND_TextLength(p.utf8)));
    EXPECT_EQ(std::string(out), p.utf8);
  }
  // UTF-8 cannot carry lone surrogates; they become U+FFFD.
  const Pair kLone[] = {
      {"\xEF\xBF\xBD", u"\xD800"},
      {"\xEF\xBF\xBDz", u"\xDC00z"},
      {"\xEF\xBF\xBD" "a", u"\xD83D" "a"},
      {"\xEF\xBF\xBD\xF0\x9F\x98\x80", u"\xDE00\xD83D\xDE00"},
  };
  // Each lone surrogate becomes the three bytes of U+FFFD; in the last row a lone low surrogate is
  // replaced, while the valid pair after it still encodes as four bytes.
  for (const Pair& p : kLone) {
    char out[16];
    EXPECT_EQ(FND_Utf16ToUtf8(out, sizeof out, p.utf16), static_cast<long>(FND_TextLength(p.utf8)));
    EXPECT_EQ(std::string(out), p.utf8);
  }
}

TEST(Text, MalformedUtf8FailsWithEmptyText) {
  const char* const kMalformed[] = {
      "\xC0\xAF",          // overlong '/'
      "\xC1\xBF",          // overlong
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xF0\x82\x82\xAC",  // overlong, four bytes
      "ab\xC3",            // truncated at the end
      "\xE2\x82",          // truncated at the end
      "\xE2\x82x",         // truncated before ASCII
      "\x80",              // lone continuation
      "a\xBF" "b",         // lone continuation inside
      "\xED\xA0\x80",      // encoded high surrogate
      "\xED\xBF\xBF",      // encoded low surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xFF",
  };
  for (const char* text : kMalformed) {
    SCOPED_TRACE(testing::PrintToString(text));
    // The buffer is preset to "zzz", so the check of out[0] proves that a failed conversion still
    // leaves empty, terminated text beside the -1.
    char16_t out[8] = u"zzz";
    EXPECT_EQ(FND_Utf8ToUtf16(out, 8, text), -1);
    EXPECT_EQ(out[0], u'\0');
  }
}

TEST(Text, ExplicitSourceLength) {
  char16_t wide[8];
  // The explicit count of 2 limits the source to "ab", even though "abc" runs on to its
  // terminator.
  EXPECT_EQ(FND_Utf8ToUtf16(wide, 8, "abc", 2), 2);
  EXPECT_EQ(std::u16string(wide), u"ab");
  // A length that ends inside a sequence truncates it.
  EXPECT_EQ(FND_Utf8ToUtf16(wide, 8, "\xC3\xA9", 1), -1);
  // Terminators inside the range are converted, not taken as the end.
  EXPECT_EQ(FND_Utf8ToUtf16(wide, 8, "a\0b", 3), 3);
  // wide[1] holds the converted '\0', where a std::u16string would stop, so index 2 is checked
  // directly.
  EXPECT_EQ(wide[2], u'b');

  char narrow[8];
  // For UTF-16 input the count is in units: 1 takes only the first U+00E9, which encodes as two
  // bytes.
  EXPECT_EQ(FND_Utf16ToUtf8(narrow, sizeof narrow, u"\u00e9\u00e9", 1), 2);
  EXPECT_EQ(std::string(narrow), "\xC3\xA9");
  // A pair split by the length leaves a lone surrogate.
  EXPECT_EQ(FND_Utf16ToUtf8(narrow, sizeof narrow, u"\U0001F600", 1), 3);
  EXPECT_EQ(std::string(narrow), "\xEF\xBF\xBD");
}

TEST(Text, ConversionCutNeverSplitsACharacter) {
  char16_t wide[3];
  // The return is the full length needed (4 units: 'a', the pair, 'b'); the 3-unit buffer has room
  // for only 'a', because the pair needs two units plus the terminator, so the pair is left out
  // whole.
  EXPECT_EQ(FND_Utf8ToUtf16(wide, 3, "a\xF0\x9F\x98\x80" "b"), 4);
  EXPECT_EQ(std::u16string(wide), u"a");
  EXPECT_EQ(FND_Utf8ToUtf16(wide, 3, "abcd"), 4);
  EXPECT_EQ(std::u16string(wide), u"ab");

  char narrow[4];
  // The euro sign needs three bytes, but after "ab" only the terminator's byte remains, so the
  // text is "ab" while the return is still the full 5 bytes.
  EXPECT_EQ(FND_Utf16ToUtf8(narrow, sizeof narrow, u"ab\u20ac"), 5);
  EXPECT_EQ(std::string(narrow), "ab");
  // Two bytes for U+00E9 and one for 'z' fill the 4-byte buffer exactly, with the terminator.
  EXPECT_EQ(FND_Utf16ToUtf8(narrow, sizeof narrow, u"\u00e9z"), 3);
  EXPECT_EQ(std::string(narrow), "\xC3\xA9z");
}

}  // namespace
