/*
 * Checks parsing of comma-separated lists of numbers and ranges in three ways: whether a value is
 * held, which lowest and highest bounds are written, and a combined check against limits and list.
 * Numbers use strtoll-like syntax, with 0x and leading-0 bases, signs, leading blanks and
 * saturation, and one or more dots join the two ends of a range. The last tests limit how many
 * characters of one number are read, and they pass very long or odd input through all three
 * functions.
 */
#include "foundation/range_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(RangeListTest, Contains) {
  struct Case {
    const char* list;
    int64_t value;
    bool contained;
  };
  // Hex and octal mix within a range: -0x10..-010 is -16..-8, so -12 is inside and -7 is outside.
  // Both ends are inclusive, as 5 and 9 show for 5..9.
  const Case cases[] = {
      {"1,5..9,0x10", 16, true},
      {"1,5..9,0x10", 1, true},
      {"1,5..9", 4, false},
      {"1,5..9", 5, true},
      {"1,5..9", 9, true},
      {"1,5..9", 10, false},
      {"1,5..9", 0, false},
      {"10.20", 15, true},  // one dot is the same as two
      {"10..20", 15, true},
      {"10.20", 21, false},
      {"10...20", 20, true},
      {"010", 8, true},  // octal
      {"010", 10, false},
      {"0X1f", 31, true},
      {"-5..-1", -3, true},
      {"-5..-1", 0, false},
      {"-0x10..-010", -12, true},
      {"-0x10..-010", -7, false},
      {"+4, 7 .. 8", 4, true},  // sign and leading blanks
      {"+4, 7 .. 8", 8, true},
      {",,3,", 3, true},  // empty items are skipped, not read as 0
      {",,3,", 0, false},
      {"9..5", 7, false},  // a reversed range holds nothing
      {"", 0, false},
      {nullptr, 0, false},
      {"9223372036854775807", INT64_MAX, true},
      {"-9223372036854775808", INT64_MIN, true},
      {"-9223372036854775808..9223372036854775807", 0, true},
      {"99999999999999999999", INT64_MAX, true},  // saturates like strtoll
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FND_RangeListContains(c.list, c.value), c.contained)
        << "list \"" << (c.list ? c.list : "<null>") << "\" value " << c.value;
  }
}

// The minimum is the smallest lower end and the maximum the largest upper end, so 9..5 gives 9 and
// 5. A list with no number leaves the minimum at INT64_MAX and the maximum at INT64_MIN, so an
// empty list gives a minimum above its maximum.
TEST(RangeListTest, Bounds) {
  struct Case {
    const char* list;
    int64_t minimum, maximum;
  };
  const Case cases[] = {
      {"5..9,1", 1, 9},
      {"1,5..9,0x10", 1, 16},
      {"10.20", 10, 20},
      {"-3,0x10", -3, 16},
      {"7", 7, 7},
      {"9..5", 9, 5},  // each bound taken as written
      {",,3,", 3, 3},
      {"", INT64_MAX, INT64_MIN},
      {",,,", INT64_MAX, INT64_MIN},
      {nullptr, INT64_MAX, INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list ? c.list : "<null>");
    int64_t minimum = 0, maximum = 0;
    FND_RangeListBounds(c.list, &minimum, &maximum);
    EXPECT_EQ(minimum, c.minimum);
    EXPECT_EQ(maximum, c.maximum);
  }
}

TEST(RangeListTest, InRangeNeedsBothLimitsAndList) {
  struct Case {
    int64_t minimum, maximum;
    const char* list;
    int64_t value;
    bool inRange;
  };
  const Case cases[] = {
      {0, 100, "1,5..9", 7, true},  {7, 7, "1,5..9", 7, true},   {0, 6, "1,5..9", 7, false},
      {8, 100, "1,5..9", 7, false}, {0, 100, "1,5..9", 4, false}, {0, 100, nullptr, 7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FND_RangeInRange(c.minimum, c.maximum, c.list, c.value), c.inRange)
        << c.minimum << ".." << c.maximum << " \"" << (c.list ? c.list : "<null>") << "\" " << c.value;
  }
}

// At most 255 characters of a number are read, leading blanks included. 253 blanks plus "12" is
// exactly 255, while 254 blanks leave room only for the "1".
TEST(RangeListTest, OnlyTheFirst255CharactersOfANumberCount) {
  // Leading blanks are skipped by the number syntax but still use up characters.
  const std::string fits = std::string(253, ' ') + "12";  // 255 characters
  const std::string cut = std::string(254, ' ') + "12";   // the "2" is dropped
  EXPECT_TRUE(FND_RangeListContains(fits.c_str(), 12));
  EXPECT_TRUE(FND_RangeListContains(cut.c_str(), 1));
  EXPECT_FALSE(FND_RangeListContains(cut.c_str(), 12));

  // The rest of an over-long number is skipped up to the next separator.
  const std::string longRange = std::string(300, '0') + "7.." + std::string(400, ' ') + "9,20";
  // The low end reads as 0 because only its first 255 zeros are taken. The 20 after the comma is
  // still found as both the maximum and a member, so the cut-off number does not shift the items
  // after it.
  int64_t minimum = 0, maximum = 0;
  FND_RangeListBounds(longRange.c_str(), &minimum, &maximum);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 20);
  EXPECT_TRUE(FND_RangeListContains(longRange.c_str(), 20));
}

// Each input passes through all three functions only to show that they return. Only the run of
// nines has its result checked.
TEST(RangeListTest, OddInputNeverCrashes) {
  const std::string inputs[] = {
      std::string(100000, '9'),
      std::string(100000, '.'),
      std::string(100000, ','),
      std::string(5000, '-') + "1",
      "0x",
      "-",
      "..",
      "1..",
      "..1",
      "x,y..z",
      std::string(3000, '1') + ".." + std::string(3000, '2') + "," + std::string(3000, 'f'),
  };
  for (const std::string& input : inputs) {
    int64_t minimum = 0, maximum = 0;
    FND_RangeListBounds(input.c_str(), &minimum, &maximum);
    (void)FND_RangeListContains(input.c_str(), 0);
    (void)FND_RangeInRange(INT64_MIN, INT64_MAX, input.c_str(), maximum);
  }
  // A run of nines saturates instead of wrapping.
  EXPECT_TRUE(FND_RangeListContains(std::string(100000, '9').c_str(), INT64_MAX));
}

}  // namespace
