/*
 * Tests the fixed-capacity UTF-16 and 8-bit string types and the heap-backed FND_String and
 * FND_AsciiString. The tests cover cutting text to capacity minus one, zeroing unused buffer
 * space, null handling, assigning from the object's own text, and printf-style formatting that
 * reports PLT_LOC_ERR_ILLEGAL and keeps the old text when a format is bad. The static_asserts pin
 * each fixed type's size to exactly its capacity in code units.
 */
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/error.h"

namespace {

// Maps null to the marker "<null>" so a null result can be compared and printed like any other
// text.
std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : u"<null>"; }

// --- Fixed-size strings ---------------------------------------------------

static_assert(sizeof(FND_StaticString<1>) == 2);
static_assert(sizeof(FND_StaticString<32>) == 64);
static_assert(sizeof(FND_StaticString<257>) == 514);
static_assert(sizeof(FND_StaticAsciiString<1>) == 1);
static_assert(sizeof(FND_StaticAsciiString<32>) == 32);
static_assert(sizeof(FND_StaticAsciiString<257>) == 257);

TEST(StaticStringTest, LongTextIsCutToCapacityMinusOne) {
  const char16_t* forty = u"0123456789abcdefghijklmnopqrstuvwxyzABCD";
  ASSERT_EQ(std::u16string(forty).size(), 40u);

  FND_StaticString<32> s;
  // Filling the object with 0x55 first shows that Assign writes the terminator itself instead of
  // relying on zeroed memory.
  std::memset(&s, 0x55, sizeof(s));
  s.Assign(forty);
  // 40 characters into capacity 32 keep the first 31, with the terminator at index 31.
  EXPECT_EQ(s.Length(), 31u);
  EXPECT_EQ(std::u16string(s.Text()), std::u16string(forty, 31));
  EXPECT_EQ(s.myText[31], u'\0');

  FND_StaticString<32> wide;
  // AssignAscii widens each byte and cuts at the same limit.
  wide.AssignAscii("0123456789abcdefghijklmnopqrstuvwxyzABCD");
  EXPECT_EQ(std::u16string(wide.Text()), std::u16string(forty, 31));

  FND_StaticAsciiString<32> narrow;
  narrow.Assign("0123456789abcdefghijklmnopqrstuvwxyzABCD");
  EXPECT_EQ(std::string(narrow.Text()), std::string("0123456789abcdefghijklmnopqrstuvwxyzABCD", 31));
  EXPECT_EQ(narrow.myText[31], '\0');
}

TEST(StaticStringTest, NullAndFittingText) {
  FND_StaticString<4> s;
  s.Assign(u"abc");
  EXPECT_EQ(Text(s.Text()), u"abc");
  s.Assign(nullptr);
  EXPECT_EQ(s.Length(), 0u);
  s.AssignAscii(nullptr);
  EXPECT_EQ(s.Length(), 0u);

  FND_StaticString<1> one;
  // Capacity 1 holds only the terminator, so any text becomes empty.
  one.Assign(u"x");
  EXPECT_EQ(one.Length(), 0u);
  EXPECT_EQ(FND_StaticString<1>::Capacity(), 1u);

  FND_StaticAsciiString<4> a;
  a.Assign(nullptr);
  EXPECT_EQ(a.Length(), 0u);
}

// --- FND_String ------------------------------------------------------------
// The whole buffer is stored, so a shorter text must not leave the old one
// behind its terminator: equal texts give equal bytes.
TEST(StaticStringTest, EveryAssignmentZeroesTheUnusedTail) {
  // True when every unit from length to Capacity()-1 is zero.
  const auto zeroAfter = [](const auto& s, size_t length) {
    for (size_t i = length; i < s.Capacity(); ++i)
      if (s.myText[i] != 0) return false;
    return true;
  };
  FND_StaticString<32> wide;
  std::memset(&wide, 0x55, sizeof wide);
  wide.Assign(u"ConfidentialPlantX");
  wide.Assign(u"X");
  EXPECT_TRUE(zeroAfter(wide, 1));
  wide.AssignAscii("ConfidentialPlantX");
  wide.AssignAscii("");
  EXPECT_TRUE(zeroAfter(wide, 0));
  wide.Assign(u"ConfidentialPlantX");
  wide.Assign(nullptr);
  FND_StaticString<32> fresh{};
  // After assigning null, the whole object must match a value-initialised string byte for byte, so
  // no trace of the earlier text remains.
  EXPECT_EQ(std::memcmp(&wide, &fresh, sizeof wide), 0);

  FND_StaticAsciiString<32> narrow;
  std::memset(&narrow, 0x55, sizeof narrow);
  narrow.Assign("ConfidentialPlantX");
  narrow.Assign("ab");
  EXPECT_TRUE(zeroAfter(narrow, 2));
}


TEST(StringTest, SetCopiesTheGivenLength) {
  struct Case {
    const char16_t* text;
    long length;
    const char16_t* expected;
  };
  // A length of -1 copies up to the terminator, 3 copies the first three units, and 0 gives an
  // empty but non-null text.
  const Case cases[] = {
      {u"abcdef", -1, u"abcdef"},
      {u"abcdef", 3, u"abc"},
      {u"abcdef", 0, u""},
      {u"", -1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.length);
    FND_String s;
    ASSERT_TRUE(s.Set(u"old"));
    ASSERT_TRUE(s.Set(c.text, c.length));
    ASSERT_NE(s.Text(), nullptr);
    // The held pointer must differ from the argument, which shows the text was copied.
    EXPECT_NE(s.Text(), c.text);  // a copy, not the caller's pointer
    EXPECT_EQ(Text(s.Text()), c.expected);
    EXPECT_EQ(s.Length(), std::u16string(c.expected).size());
  }
}

TEST(StringTest, SetNullFreesAndStartsNull) {
  FND_String s;
  EXPECT_EQ(s.Text(), nullptr);
  EXPECT_EQ(s.Length(), 0u);
  ASSERT_TRUE(s.Set(u"abc"));
  EXPECT_TRUE(s.Set(nullptr));
  EXPECT_EQ(s.Text(), nullptr);
  EXPECT_EQ(s.Length(), 0u);
}

TEST(StringTest, SetWithOwnPointerOrPartOfIt) {
  FND_String s;
  ASSERT_TRUE(s.Set(u"abcdef"));
  const char16_t* held = s.Text();

  // Setting from the start of its own buffer changes nothing and keeps the same pointer.
  EXPECT_TRUE(s.Set(held));
  EXPECT_EQ(s.Text(), held);
  EXPECT_EQ(Text(s.Text()), u"abcdef");

  EXPECT_TRUE(s.Set(held, 2));  // the held pointer is ignored whatever the length
  EXPECT_EQ(s.Text(), held);
  EXPECT_EQ(Text(s.Text()), u"abcdef");

  EXPECT_TRUE(s.Set(held + 2, 3));  // the old buffer must outlive the copy
  EXPECT_EQ(Text(s.Text()), u"cde");
}

TEST(StringTest, SetFromAsciiWidensEachByte) {
  FND_String s;
  // The byte 0xE9 becomes the unit U+00E9: bytes are widened one to one, with no UTF-8 decoding.
  ASSERT_TRUE(s.SetFromAscii("A\xE9z"));
  EXPECT_EQ(Text(s.Text()), u"A\u00E9z");
  ASSERT_TRUE(s.SetFromAscii(""));
  EXPECT_EQ(Text(s.Text()), u"");
  ASSERT_TRUE(s.SetFromAscii(nullptr));
  EXPECT_EQ(s.Text(), nullptr);
}

TEST(StringTest, Equals) {
  struct Case {
    const char16_t* held;
    const char16_t* other;
    bool equal;
  };
  // Null and empty text are not equal, the comparison is case-sensitive, and a prefix is not equal
  // to the longer text.
  const Case cases[] = {
      {nullptr, nullptr, true}, {nullptr, u"", false}, {u"", nullptr, false},
      {u"", u"", true},         {u"abc", u"abc", true}, {u"abc", u"ABC", false},
      {u"abc", u"ab", false},   {u"ab", u"abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
    FND_String s;
    ASSERT_TRUE(s.Set(c.held));
    EXPECT_EQ(s.Equals(c.other), c.equal);
  }
}

TEST(StringTest, FormatReplacesText) {
  FND_String s;
  // In a char16_t format, %ls takes wide text and %hs takes narrow text.
  ASSERT_TRUE(s.Format(u"%d-%ls-%hs", 42, u"wide", "narrow"));
  EXPECT_EQ(Text(s.Text()), u"42-wide-narrow");
  // Formatting to an empty result still gives a non-null empty text.
  ASSERT_TRUE(s.Format(u"%s", u""));
  ASSERT_NE(s.Text(), nullptr);
  EXPECT_EQ(Text(s.Text()), u"");

  // The old text may be an argument of its own replacement.
  ASSERT_TRUE(s.Set(u"old"));
  ASSERT_TRUE(s.Format(u"[%ls]", s.Text()));
  EXPECT_EQ(Text(s.Text()), u"[old]");
}

TEST(StringTest, AppendFormat) {
  FND_String s;
  ASSERT_TRUE(s.AppendFormat(u"%d", 1));  // onto no text
  EXPECT_EQ(Text(s.Text()), u"1");
  ASSERT_TRUE(s.AppendFormat(u",%x", 255));
  ASSERT_TRUE(s.AppendFormat(u""));
  EXPECT_EQ(Text(s.Text()), u"1,ff");
  // Appending its own text gives "1,ff" + "|" + "1,ff", which is 9 units.
  ASSERT_TRUE(s.AppendFormat(u"|%ls", s.Text()));
  EXPECT_EQ(Text(s.Text()), u"1,ff|1,ff");
  EXPECT_EQ(s.Length(), 9u);

  // A long result exercises the measuring pass.
  std::u16string expected;
  FND_String many;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(many.AppendFormat(u"%05d", i));
    // to_string(100000 + i) minus its first digit gives the zero-padded five digits, for example i
    // = 7 gives "100007" and then "00007"; 200 appends build 1000 units.
    std::string digits = std::to_string(100000 + i).substr(1);
    expected.append(digits.begin(), digits.end());
  }
  EXPECT_EQ(Text(many.Text()), expected);
}

TEST(StringTest, MalformedFormatIsIllegalAndKeepsText) {
  // A null format, an unknown conversion %y, and a lone % at the end.
  const char16_t* const formats[] = {nullptr, u"%y", u"abc%"};
  for (const char16_t* const& format : formats) {
    SCOPED_TRACE(::testing::Message() << "format " << (&format - formats));
    FND_String s;
    ASSERT_TRUE(s.Set(u"keep"));
    const char16_t* held = s.Text();

    FND_ClearLastError();
    EXPECT_FALSE(s.Format(format, 1));
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL);

    FND_ClearLastError();
    EXPECT_FALSE(s.AppendFormat(format, 1));
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL);

    // After both failures the object holds the same pointer, not just equal text.
    EXPECT_EQ(s.Text(), held);
    EXPECT_EQ(Text(s.Text()), u"keep");
  }
}

// --- FND_AsciiString (named String* so the usual filter runs it) -----------

TEST(StringAsciiTest, SetEqualsAndOwnPointer) {
  FND_AsciiString s;
  EXPECT_EQ(s.Text(), nullptr);
  EXPECT_TRUE(s.Equals(nullptr));
  EXPECT_FALSE(s.Equals(""));

  // A length of 4 copies "abcd" out of the longer text.
  ASSERT_TRUE(s.Set("abcdef", 4));
  EXPECT_STREQ(s.Text(), "abcd");
  EXPECT_EQ(s.Length(), 4u);
  EXPECT_TRUE(s.Equals("abcd"));
  EXPECT_FALSE(s.Equals("ABCD"));
  EXPECT_FALSE(s.Equals(nullptr));

  const char* held = s.Text();
  EXPECT_TRUE(s.Set(held));
  EXPECT_EQ(s.Text(), held);
  // Setting from inside its own buffer copies from there: "bcd".
  EXPECT_TRUE(s.Set(held + 1));
  EXPECT_STREQ(s.Text(), "bcd");

  EXPECT_TRUE(s.Set(nullptr));
  EXPECT_EQ(s.Text(), nullptr);
  EXPECT_EQ(s.Length(), 0u);
}

TEST(StringAsciiTest, FormatAndAppendFormat) {
  FND_AsciiString s;
  ASSERT_TRUE(s.Format("%s=%d", "x", -7));
  EXPECT_STREQ(s.Text(), "x=-7");
  ASSERT_TRUE(s.AppendFormat(" %ls", u"wide"));
  EXPECT_STREQ(s.Text(), "x=-7 wide");
  // Its own text is used as an argument to both AppendFormat and Format, so each reads the old
  // text while building the new one.
  ASSERT_TRUE(s.AppendFormat("/%s", s.Text()));
  EXPECT_STREQ(s.Text(), "x=-7 wide/x=-7 wide");
  ASSERT_TRUE(s.Format("[%s]", s.Text()));
  EXPECT_STREQ(s.Text(), "[x=-7 wide/x=-7 wide]");

  FND_ClearLastError();
  EXPECT_FALSE(s.Format("%y", 1));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL);
  FND_ClearLastError();
  // A null format fails with ILLEGAL, and the text from the earlier Format is still in place.
  EXPECT_FALSE(s.AppendFormat(nullptr));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL);
  EXPECT_STREQ(s.Text(), "[x=-7 wide/x=-7 wide]");
}

}  // namespace
