/*
 * Tests the language list and .loc loading. The fixture writes .loc files in UTF-8 and UTF-16 into
 * a temporary folder and builds the list from it. Building also loads the default language, 1033,
 * applying its files in path order so later files override earlier ones. Selecting another
 * language loads its files over the English texts, live texts and registered callbacks follow the
 * selection, and a file that fails to parse adds no entries.
 */
#include "framework/localization.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Prefixes the three-byte UTF-8 byte order mark and copies the text bytes unchanged, so content
// can carry invalid UTF-8 such as a lone 0x80.
Bytes Utf8WithMark(const std::string& text) {
  Bytes b(text.size() + 3);
  b[0] = 0xEF;
  b[1] = 0xBB;
  b[2] = 0xBF;
  for (size_t i = 0; i < text.size(); ++i) b[i + 3] = uint8_t(text[i]);
  return b;
}

// Writes the UTF-16 little-endian mark, then each unit low byte first.
Bytes Utf16LeWithMark(const std::u16string& text) {
  Bytes b = {0xFF, 0xFE};
  for (char16_t c : text) {
    b.push_back(uint8_t(c));
    b.push_back(uint8_t(c >> 8));
  }
  return b;
}

// Gives "" for a key that is not loaded, which the tests use to check absence.
std::u16string Text(const char* key) { return FND_LocTextOptional(key); }

class Localization : public ::testing::Test {
 protected:
  void SetUp() override {
    FND_ClearLastError();
    // This file covers a comment line, a blank line, an inline comment, a key padded with spaces
    // before its tab, escape sequences, a line without a key and a %1 marker.
    TempFolder::WriteBytes(folder / "a_english.loc",
                           Utf8WithMark("// English, first file\r\n"
                                        "LANGUAGE_NAME\tEnglish\r\n"
                                        "LCID\t1033\r\n"
                                        "\r\n"
                                        "LOC_TITLE\tConfiguration\r\n"
                                        "LOC_COMMENTED\tText // a comment\r\n"
                                        "LOC_ONLY_EN\tOnly English\r\n"
                                        "LOC_ESCAPES   \tLine\\nTab\\tEnd\\0hidden\r\n"
                                        "\tno key: ignored\r\n"
                                        "LOC_PORT\tPort %1 is busy.\r\n"));
    // Uses LF-only line ends and the same LCID as the first file, so it joins the English entry.
    // Because it sorts after a_english, its LOC_ONLY_EN wins.
    TempFolder::WriteBytes(folder / "b_english.loc",
                           Utf8WithMark("LANGUAGE_NAME\tEnglish\nLCID\t1033\nLOC_ONLY_EN\tOnly English, second file\n"));
    TempFolder::WriteBytes(folder / "deutsch.loc", Utf16LeWithMark(u"LANGUAGE_NAME\tDeutsch\r\nLCID\t1031\r\n"
                                                                   u"LOC_TITLE\tKonfiguration\r\n"
                                                                   u"LOC_PORT\tSchnittstelle %1 ist belegt.\r\n"));
    TempFolder::WriteBytes(folder / "headerless.loc", Utf8WithMark("LOC_TITLE\tNo header here\n"));
    TempFolder::WriteBytes(folder / "notes.txt", Utf8WithMark("LANGUAGE_NAME\tNot a language\nLCID\t1036\n"));
    ASSERT_TRUE(PLT_LocBuildLanguageList(TempFolder::Wide(folder.Path()).c_str()));
  }
  void TearDown() override { PLT_LocFree(); }
  TempFolder folder;
};

TEST_F(Localization, LanguageListHasOneEntryPerLcidWithItsFilesInPathOrder) {
  ASSERT_EQ(PLT_LocLanguageCount(), 2u) << "headerless and non-.loc files are left out";
  const PLT_Language* english = nullptr;
  const PLT_Language* german = nullptr;
  // The list order is not assumed, so the two entries are told apart by LCID.
  for (uint32_t i = 0; i < PLT_LocLanguageCount(); ++i) {
    const PLT_Language* l = PLT_LocLanguageAt(i);
    (l->myLcid == 1033 ? english : german) = l;
  }
  ASSERT_NE(english, nullptr);
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(std::u16string(german->myName), u"Deutsch");
  ASSERT_EQ(english->myFileCount, 2u);
  // Files are kept in path order: a_english before b_english.
  EXPECT_LT(std::u16string(english->myFiles[0]), std::u16string(english->myFiles[1]));
  EXPECT_EQ(PLT_LocCurrentLanguage(), 1033u);
}

TEST_F(Localization, DefaultLanguageIsLoadedAndLaterFilesWin) {
  EXPECT_EQ(Text("LOC_TITLE"), u"Configuration");
  EXPECT_EQ(Text("LOC_COMMENTED"), u"Text ") << "comment stripped, the blank before it kept";
  EXPECT_EQ(Text("LOC_ONLY_EN"), u"Only English, second file");
  EXPECT_EQ(Text("LOC_ESCAPES"), u"Line\nTab\tEnd") << "key ends at white space; \\0 ends the text";
  // An empty key finds no entry.
  EXPECT_EQ(FND_LocFind(""), nullptr);
}

// 3079 (0x0C07) shares its low 10-bit primary language with 1031 (0x0407), so German is chosen.
// 2057 (0x0809) shares its primary language with 1033 (0x0409), so English is chosen. 1036 matches
// nothing and falls back to 1033.
TEST_F(Localization, SelectingFallsBackByPrimaryLanguageThenToTheDefault) {
  struct Case {
    uint32_t asked;
    uint32_t chosen;
    std::u16string title;
  } cases[] = {
      {1031, 1031, u"Konfiguration"},
      {3079, 1031, u"Konfiguration"},  // German (Austria): same primary language
      {2057, 1033, u"Configuration"},  // English (United Kingdom)
      {1036, 1033, u"Configuration"},  // French: none, the default
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PLT_LocSelectLanguage(c.asked), c.chosen) << c.asked;
    EXPECT_EQ(Text("LOC_TITLE"), c.title) << c.asked;
    EXPECT_EQ(Text("LOC_ONLY_EN"), u"Only English, second file") << "English stays behind";
  }
}

TEST_F(Localization, LiveTextsAndCallbacksFollowTheLanguage) {
  FND_LiveText title("LOC_TITLE");
  std::vector<uint32_t> seen;
  // A capture-less lambda converts to a plain function pointer; the vector is reached through the
  // user pointer.
  auto callback = [](uint32_t lcid, void* user) { static_cast<std::vector<uint32_t>*>(user)->push_back(lcid); };
  ASSERT_TRUE(PLT_LocAddLanguageCallback(callback, &seen));
  PLT_LocSelectLanguage(1031);
  EXPECT_EQ(std::u16string(title.Text()), u"Konfiguration");
  char16_t out[64];
  // The %1 marker is replaced by the parameter, and the 30-character result fits the 64-unit
  // buffer.
  EXPECT_TRUE(FND_LocTextWithParam("LOC_PORT", u"COM3", out, 64));
  EXPECT_EQ(std::u16string(out), u"Schnittstelle COM3 ist belegt.");
  // Removal uses the same function and user pointer as registration, so selecting 1033 afterwards
  // no longer reaches the callback.
  PLT_LocRemoveLanguageCallback(callback, &seen);
  PLT_LocSelectLanguage(1033);
  EXPECT_EQ(seen, std::vector<uint32_t>{1031});
  EXPECT_EQ(std::u16string(title.Text()), u"Configuration");
}

// Each file has a valid first line followed by a bad one, and even the valid LOC_A must be absent
// afterwards, so a load that fails commits nothing.
TEST_F(Localization, ABrokenFileContributesNothing) {
  struct Case {
    const char* name;
    std::string content;
    uint32_t error;
  } cases[] = {
      {"missing_tab.loc", "LOC_A\tfine\nLOC_B without a tab\nLOC_C\tnever read\n", PLT_LOC_ERR_NOT_FOUND},
      {"bad_marker.loc", "LOC_A\tfine\nLOC_B\tonly %2 here\n", PLT_LOC_ERR_WRONG_NUMBER_OF_LOC_PARAMS},
      {"bad_utf8.loc", "LOC_A\tfine\nLOC_B\t\x80\n", PLT_LOC_ERR_FAILED_TO_CONVERT_TEXT},
  };
  for (const Case& c : cases) {
    // The count is taken per case, so the check catches even a single entry left behind.
    uint32_t before = FND_LocEntryCount();
    TempFolder::WriteBytes(folder / c.name, Utf8WithMark(c.content));
    FND_ClearLastError();
    EXPECT_FALSE(PLT_LocLoadFile(TempFolder::Wide(folder / c.name).c_str())) << c.name;
    EXPECT_EQ(FND_LastErrorCode(), c.error) << c.name;
    EXPECT_EQ(FND_LocEntryCount(), before) << c.name;
    EXPECT_EQ(Text("LOC_A"), u"") << c.name;
  }
}

TEST_F(Localization, UnloadingRemovesOneFile) {
  // The list order is not fixed, so English is picked by its LCID.
  const PLT_Language* english = PLT_LocLanguageAt(0)->myLcid == 1033 ? PLT_LocLanguageAt(0) : PLT_LocLanguageAt(1);
  std::u16string second = english->myFiles[1];
  // Unloading the second English file brings back the first file's LOC_ONLY_EN text, so each
  // file's entries are tracked separately.
  ASSERT_TRUE(PLT_LocUnloadFile(second.c_str()));
  EXPECT_EQ(Text("LOC_ONLY_EN"), u"Only English");
  FND_ClearLastError();
  // A second unload of the same path fails, and the loader records that the file's table is not
  // loaded.
  EXPECT_FALSE(PLT_LocUnloadFile(second.c_str()));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_LOC_TABLE_ISNT_LOADED);
}

TEST(LocalizationFolder, AMissingFolderCannotBeListed) {
  TempFolder folder;
  FND_ClearLastError();
  // Listing fails for a folder that does not exist; PLT_LocFree is still called so nothing stays
  // behind.
  EXPECT_FALSE(PLT_LocBuildLanguageList(TempFolder::Wide(folder / "absent").c_str()));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY);
  PLT_LocFree();
}

}  // namespace
