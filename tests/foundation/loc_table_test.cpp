/*
 * Checks the localisation table through its free functions: adding entries with a key, a text and
 * an optional source file, looking them up by key, counting parameter markers and their positions,
 * putting one parameter into a caller's buffer, keeping live texts current after the table
 * changes, and removing every entry of one file. The fixture clears the table and the last error
 * before each test and clears the table again afterwards, so no test sees another test's entries.
 * Many checks also read the last-error code or detail to see how a failed add or lookup is
 * reported.
 */
#include "foundation/loc_table.h"

#include <gtest/gtest.h>

#include <string>

#include "support/trace_capture.h"

namespace {

class LocTable : public ::testing::Test {
 protected:
  void SetUp() override {
    FND_LocClear();
    FND_ClearLastError();
  }
  void TearDown() override { FND_LocClear(); }
};

// Wraps the result of FND_LocText in a std::u16string so that EXPECT_EQ can compare it with u""
// literals.
std::u16string Text(const char* key) { return FND_LocText(key); }

// The entries are added out of key order, with LOC_B twice from two files. The table sorts them by
// key, keeps the two LOC_B entries in the order they were added, and a lookup returns the later
// one.
TEST_F(LocTable, EqualKeysStayInLoadingOrderAndTheLastOneWins) {
  ASSERT_TRUE(FND_LocAddEntry("LOC_B", u"b English", u"C:\\Languages\\en.loc"));
  ASSERT_TRUE(FND_LocAddEntry("LOC_A", u"a English", u"C:\\Languages\\en.loc"));
  ASSERT_TRUE(FND_LocAddEntry("LOC_C", u"c English", u"C:\\Languages\\en.loc"));
  ASSERT_TRUE(FND_LocAddEntry("LOC_B", u"b Deutsch", u"C:\\Languages\\de.loc"));

  ASSERT_EQ(FND_LocEntryCount(), 4u);
  const char* order[] = {"LOC_A", "LOC_B", "LOC_B", "LOC_C"};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_STREQ(FND_LocEntryAt(i)->myKey, order[i]);
  // Index 1 is the first LOC_B, so the stable order keeps the en.loc text ahead of the de.loc
  // text.
  EXPECT_EQ(std::u16string(FND_LocEntryAt(1)->myText), u"b English");

  EXPECT_EQ(Text("LOC_B"), u"b Deutsch") << "the chosen language before English";
  EXPECT_EQ(Text("LOC_A"), u"a English") << "English behind a missing translation";
  // Entries with the same path share one file slot, so two distinct paths give two files.
  EXPECT_EQ(FND_LocFileCount(), 2u);
}

// Byte-wise order puts 'B' (0x42) before 'a' (0x61), so LOC_B is entry 0 although it was added
// second. The lowercase lookup finds nothing.
TEST_F(LocTable, KeysCompareByteWiseAndCaseSensitive) {
  FND_LocAddEntry("LOC_a", u"lower");
  FND_LocAddEntry("LOC_B", u"upper");
  EXPECT_STREQ(FND_LocEntryAt(0)->myKey, "LOC_B");
  EXPECT_EQ(FND_LocFind("loc_b"), nullptr);
}

// Each case starts from an empty table. A text whose markers skip a number, such as %2 without %1,
// is refused. Repeated markers each count, only the first six are recorded, and a lone % or %9
// counts as no marker.
TEST_F(LocTable, ParameterMarkers) {
  struct Case {
    const char16_t* text;
    bool valid;
    uint32_t count;
  } cases[] = {
      {u"no markers", true, 0},
      {u"file %1 missing", true, 1},
      {u"%2 before %1", true, 2},
      {u"only %2", false, 0},
      {u"%1 %1", true, 2},
      {u"%1%2%3%4%5%6%7", true, 6},  // only the first six markers count
      {u"100% sure, %9 is not a marker", true, 0},
  };
  for (const Case& c : cases) {
    FND_LocClear();
    FND_ClearLastError();
    EXPECT_EQ(FND_LocAddEntry("LOC_X", c.text), c.valid);
    if (c.valid) {
      EXPECT_EQ(FND_LocFind("LOC_X")->myParamCount, c.count);
    } else {
      EXPECT_EQ(FND_LocEntryCount(), 0u);
      EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS);
    }
  }
  FND_LocClear();
  // "%2 before %1" records its first marker at character 0 with index 1 (%2, zero-based) and its
  // second at character 10 with index 0.
  FND_LocAddEntry("LOC_X", u"%2 before %1");
  const FND_LocEntry* e = FND_LocFind("LOC_X");
  EXPECT_EQ(e->myParams[0].myPosition, 0u);
  EXPECT_EQ(e->myParams[0].myIndex, 1u);
  EXPECT_EQ(e->myParams[1].myPosition, 10u);
  EXPECT_EQ(e->myParams[1].myIndex, 0u);
}

// A missing key gives an empty text, sets the not-found error and writes one trace line that names
// the key. The optional lookup also gives an empty text and stores the key as the error detail,
// but writes no trace line.
TEST_F(LocTable, UnknownKeysAndTextsWithParameters) {
  TraceCapture trace;
  EXPECT_EQ(Text("LOC_MISSING"), u"");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
  ASSERT_EQ(trace.lines.size(), 1u);
  EXPECT_EQ(trace.lines[0], u"ERROR: 80000004 (LOC_MISSING)\n");

  EXPECT_EQ(std::u16string(FND_LocTextOptional("HELPFILE")), u"");
  EXPECT_EQ(trace.lines.size(), 1u) << "optional keys are not traced";
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), u"HELPFILE");

  // Plain FND_LocText returns a text that has a marker unchanged, but still sets the
  // parameter-count error.
  FND_LocAddEntry("LOC_P", u"value %1");
  EXPECT_EQ(Text("LOC_P"), u"value %1");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS);
}

// The buffer size counts characters with the terminator. "Port COM7 is busy." has 18 characters,
// so 19 fits exactly, while 10 keeps the first 9 characters ("Port COM7") and reports
// buffer-too-small.
TEST_F(LocTable, TextWithOneParameter) {
  FND_LocAddEntry("LOC_ONE", u"Port %1 is busy.");
  FND_LocAddEntry("LOC_NONE", u"Plain text");
  FND_LocAddEntry("LOC_TWO", u"%1 of %2");
  char16_t out[64];

  EXPECT_TRUE(FND_LocTextWithParam("LOC_ONE", u"COM7", out, 64));
  EXPECT_EQ(std::u16string(out), u"Port COM7 is busy.");

  FND_ClearLastError();
  EXPECT_FALSE(FND_LocTextWithParam("LOC_ONE", u"COM7", out, 10));
  EXPECT_EQ(std::u16string(out), u"Port COM7");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);

  EXPECT_TRUE(FND_LocTextWithParam("LOC_ONE", u"COM7", out, 19)) << "exactly fits with terminator";

  FND_ClearLastError();
  // A text without exactly one marker is copied as it is and the call fails. An unknown key leaves
  // an empty buffer.
  EXPECT_FALSE(FND_LocTextWithParam("LOC_NONE", u"x", out, 64));
  EXPECT_EQ(std::u16string(out), u"Plain text");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS);

  EXPECT_FALSE(FND_LocTextWithParam("LOC_TWO", u"x", out, 64));
  EXPECT_EQ(std::u16string(out), u"%1 of %2");

  EXPECT_FALSE(FND_LocTextWithParam("LOC_UNKNOWN", u"x", out, 64));
  EXPECT_EQ(std::u16string(out), u"");
}

// A live text resolves its key against the table. FND_LocClear empties every live text at once,
// and after reloading, the new text shows once FND_LocRefreshLiveTexts has run.
TEST_F(LocTable, LiveTextsFollowALanguageChange) {
  FND_LocAddEntry("LOC_TITLE", u"Configuration", u"en.loc");
  FND_LiveText title("LOC_TITLE");
  FND_LiveText unknown("LOC_NOT_THERE");
  EXPECT_EQ(std::u16string(title.Text()), u"Configuration");
  EXPECT_EQ(std::u16string(unknown.Text()), u"");

  FND_LocClear();
  EXPECT_EQ(std::u16string(title.Text()), u"") << "never dangles into the freed table";
  FND_LocAddEntry("LOC_TITLE", u"Configuration", u"en.loc");
  FND_LocAddEntry("LOC_TITLE", u"Konfiguration", u"de.loc");
  FND_LocRefreshLiveTexts();
  EXPECT_EQ(std::u16string(title.Text()), u"Konfiguration");

  {
    FND_LiveText shortLived("LOC_TITLE");
  }  // leaves the list again; refreshing must not touch it
  FND_LocRefreshLiveTexts();
  EXPECT_EQ(std::u16string(title.Text()), u"Konfiguration");
}

// The path is given in a different case from the one it was added with and still matches. Removing
// it drops both de.loc entries. After a refresh LOC_A falls back to the en.loc entry, and LOC_C's
// file index still gives its own path although the file table has shrunk.
TEST_F(LocTable, RemovingAFileDropsOnlyItsEntries) {
  FND_LocAddEntry("LOC_A", u"A en", u"C:\\L\\en.loc");
  FND_LocAddEntry("LOC_A", u"A de", u"C:\\L\\de.loc");
  FND_LocAddEntry("LOC_B", u"B de", u"C:\\L\\de.loc");
  FND_LocAddEntry("LOC_C", u"C x", u"C:\\L\\x.loc");
  FND_LiveText a("LOC_A");

  EXPECT_TRUE(FND_LocRemoveFile(u"c:\\l\\DE.LOC"));
  EXPECT_EQ(FND_LocEntryCount(), 2u);
  FND_LocRefreshLiveTexts();
  EXPECT_EQ(std::u16string(a.Text()), u"A en");
  EXPECT_EQ(std::u16string(FND_LocFileAt(FND_LocFind("LOC_C")->myFile)), u"C:\\L\\x.loc");

  FND_ClearLastError();
  // Removing the same file a second time finds nothing and reports that the table isn't loaded.
  EXPECT_FALSE(FND_LocRemoveFile(u"C:\\L\\de.loc"));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_LOC_TABLE_ISNT_LOADED);
}

}  // namespace
