/*
 * Tests how PLT_ErrorText turns an error code into a localized message. The fixture fills the loc
 * table with a few keys, refreshes the live texts and installs a PLT_ErrorTables that holds the
 * foundation table. Each test then exercises one step of the lookup: the application table, then
 * the foundation table, then the fallback hook, then the unknown-error text. Code zero reads the
 * last recorded error instead. A non-empty detail is appended in parentheses.
 */
#include "framework/error_text.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/error.h"
#include "foundation/loc_table.h"

namespace {

class ErrorText : public ::testing::Test {
 protected:
  // Entries are added before FND_LocRefreshLiveTexts so the live texts in the foundation table
  // resolve to them. The last error is cleared at the end so code-zero lookups start with nothing
  // recorded.
  void SetUp() override {
    FND_LocClear();
    FND_LocAddEntry("PLT_LOC_ERR_UNKNOWN", u"Unknown error.");
    FND_LocAddEntry("PLT_LOC_ERR_OUT_OF_MEMORY", u"Out of memory.");
    FND_LocAddEntry("PLT_LOC_ERR_NOT_FOUND", u"Not found.");
    FND_LocAddEntry("PLT_LOC_ERR_COMM_NO_DEVICES_FOUND", u"No devices found.");
    FND_LocAddEntry("LOC_APP_MEMORY", u"The tool ran out of memory.");
    FND_LocAddEntry("LOC_ERR_STARTUP_PROBLEM", u"The gateway did not start.");
    FND_LocRefreshLiveTexts();
    tables.myFoundationTable = FND_FoundationErrorTable(&tables.myFoundationCount);
    PLT_SetErrorTables(&tables);
    FND_ClearLastError();
  }
  void TearDown() override {
    // The tables are unset before the fixture goes away, because tables is a member and dies with
    // it.
    PLT_SetErrorTables(nullptr);
    FND_LocClear();
  }
  PLT_ErrorTables tables;
};

// The default null detail adds no parenthesized suffix.
std::u16string Message(uint32_t code, const char16_t* detail = nullptr) {
  return PLT_ErrorText(code, detail);
}

// Indices 0 to 25 hold 0x80000000 through 0x80000019, one entry per code. The 33 entries from
// index 26 span 0x10000000 to 0x10000022, which has room for 35 codes, so two codes in that range
// have no entry; indices 57 and 58 show the jump from 0x1F to 0x22.
TEST(FoundationErrorTable, HasTheFiftyNineCodesInOrder) {
  uint32_t count = 0;
  const FND_ErrorTableEntry* table = FND_FoundationErrorTable(&count);
  ASSERT_EQ(count, 59u);
  EXPECT_EQ(table[0].myCode, 0x80000000u);
  EXPECT_STREQ(table[0].myText.Key(), "PLT_LOC_ERR_NOT_IMPLEMENTED");
  EXPECT_EQ(table[25].myCode, 0x80000019u);
  EXPECT_STREQ(table[25].myText.Key(), "PLT_LOC_ERR_CSV_INVALID_INDEX");
  EXPECT_EQ(table[26].myCode, 0x10000000u);
  EXPECT_STREQ(table[26].myText.Key(), "PLT_LOC_ERR_USER_ABORT");
  EXPECT_EQ(table[57].myCode, 0x1000001Fu);
  EXPECT_EQ(table[58].myCode, 0x10000022u);
  EXPECT_STREQ(table[58].myText.Key(), "PLT_LOC_ERR_COMM_NO_DEVICES_FOUND");
  for (uint32_t i = 1; i < count; ++i) {
    // Index 26 opens the second range, and its code 0x10000000 is lower than index 25's
    // 0x80000019, so the pair is not compared.
    if (i == 26) continue;  // the framework range starts here
    EXPECT_LT(table[i - 1].myCode, table[i].myCode) << i;
  }
  // A second call returns the same pointer, so the table is built once and then reused.
  EXPECT_EQ(FND_FoundationErrorTable(&count), table) << "built once";
}

TEST_F(ErrorText, CodeZeroTakesTheLastRecordedError) {
  EXPECT_EQ(Message(0, u"ignored"), u"") << "nothing recorded yet";
  // After recording, code zero gives the text of the recorded code followed by the recorded
  // detail.
  FND_RecordError(PLT_LOC_ERR_NOT_FOUND, u"settings.dat");
  EXPECT_EQ(Message(0), u"Not found. (settings.dat)");
  EXPECT_EQ(Message(0, u"other"), u"Not found. (settings.dat)") << "the record's detail wins";
}

TEST_F(ErrorText, LookupOrder) {
  // Static so the entries stay valid for as long as tables points at them, which lasts until
  // TearDown.
  static FND_ErrorTableEntry application[] = {
      {PLT_LOC_ERR_OUT_OF_MEMORY, FND_LiveText("LOC_APP_MEMORY")},
      {5, FND_LiveText("LOC_ERR_STARTUP_PROBLEM")},
  };
  tables.myApplicationTable = application;
  tables.myApplicationCount = 2;

  // A null detail and an empty detail, as for code 5, both leave out the parenthesized suffix.
  struct Case {
    uint32_t code;
    const char16_t* detail;
    std::u16string expected;
  } cases[] = {
      {PLT_LOC_ERR_OUT_OF_MEMORY, nullptr, u"The tool ran out of memory."},  // both tables: application first
      {5, u"", u"The gateway did not start."},
      {PLT_LOC_ERR_COMM_NO_DEVICES_FOUND, nullptr, u"No devices found."},
      {0x12345678, u"COM9", u"Unknown error. (COM9)"},
      {0x8000001A, nullptr, u"Unknown error."},  // recorded on quit while waiting, in no table
  };
  for (const Case& c : cases) EXPECT_EQ(Message(c.code, c.detail), c.expected) << std::hex << c.code;
}

// The hook is asked only after both tables miss, and a null answer passes the code on to the
// unknown-error text.
TEST_F(ErrorText, FallbackHookBeforeTheUnknownText) {
  tables.myFallback = [](uint32_t code) -> const char16_t* { return code == 42 ? u"Forty-two." : nullptr; };
  EXPECT_EQ(Message(42), u"Forty-two.");
  EXPECT_EQ(Message(43), u"Unknown error.");
}

// With PLT_LOC_ERR_UNKNOWN itself gone, the result is empty and the failed key lookup becomes the
// last error, with the missing key as its detail.
TEST_F(ErrorText, MissingUnknownTextGivesEmptyTextAndRecordsTheKey) {
  FND_LocClear();
  EXPECT_EQ(Message(0x12345678), u"");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), u"PLT_LOC_ERR_UNKNOWN");
}

// The %1 marker is not filled in. The detail is still appended, and the lookup records a
// marker-count error.
TEST_F(ErrorText, UnknownTextWithParametersIsUsedUnchanged) {
  FND_LocClear();
  FND_LocAddEntry("PLT_LOC_ERR_UNKNOWN", u"Error %1.");
  EXPECT_EQ(Message(0x12345678, u"d"), u"Error %1. (d)");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS);
}

// Table entries read through live texts, so a replaced entry becomes visible after the refresh
// without rebuilding the table.
TEST_F(ErrorText, TextsFollowTheLanguage) {
  FND_LocAddEntry("PLT_LOC_ERR_NOT_FOUND", u"Nicht gefunden.");
  FND_LocRefreshLiveTexts();
  EXPECT_EQ(Message(PLT_LOC_ERR_NOT_FOUND), u"Nicht gefunden.");
}

}  // namespace
