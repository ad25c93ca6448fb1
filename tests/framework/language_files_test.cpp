// The shipped language files (staged beside the test program) against their key lists.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/loc_table.h"
#include "foundation/os/os.h"
#include "foundation/text_file.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/localization.h"

namespace {

// Sets the program folder from this test program's own path first, so relative names resolve
// beside the executable where the files are staged.
std::u16string Beside(const char16_t* relative) {
  char16_t path[kPLT_PathSize];
  char program[kPLT_PathSize];
  FND_OsModulePath(program, sizeof program);
  PLT_SetProgramFolderFromPath(program);
  EXPECT_TRUE(PLT_ProgramRelativePath(relative, path));
  return path;
}

// Each line's leading run of characters above space (32) is its key. Blank lines and lines
// starting with white space give an empty key and are skipped.
std::vector<std::string> ReadKeys(const std::u16string& path) {
  FND_TextFile file;
  EXPECT_TRUE(file.Open(path.c_str(), kFND_TextEncodingDetect, kFND_TextFileRead));
  std::vector<std::string> keys;
  for (uint32_t i = 0; i < file.LineCount(); ++i) {
    std::string key;
    for (const char16_t* p = file.LineAt(i); *p > 32; ++p) key += char(*p);
    if (!key.empty()) keys.push_back(key);
  }
  return keys;
}

// Loads one file alone and returns key -> marker count.
std::map<std::string, uint32_t> Load(const std::u16string& path) {
  // The table is cleared before and after loading, so the counts hold only this file's entries and
  // nothing carries into the next load.
  FND_LocClear();
  EXPECT_TRUE(PLT_LocLoadFile(path.c_str())) << std::string(path.begin(), path.end());
  std::map<std::string, uint32_t> counts;
  for (uint32_t i = 0; i < FND_LocEntryCount(); ++i) {
    const FND_LocEntry* e = FND_LocEntryAt(i);
    EXPECT_EQ(counts.count(e->myKey), 0u) << "duplicate key " << e->myKey;
    counts[e->myKey] = e->myParamCount;
  }
  FND_LocClear();
  return counts;
}

void CheckFolder(const char16_t* folder) {
  std::u16string base = Beside(folder);
  std::vector<std::string> keys = ReadKeys(base + u"\\keys.txt");
  ASSERT_GT(keys.size(), 10u);
  auto english = Load(base + u"\\English.loc");
  auto german = Load(base + u"\\Deutsch.loc");
  // LCID is a header entry and must carry no markers.
  EXPECT_EQ(english.at("LCID"), 0u);
  for (const std::string& key : keys) {
    EXPECT_EQ(english.count(key), 1u) << "English lacks " << key;
    EXPECT_EQ(german.count(key), 1u) << "German lacks " << key;
    if (english.count(key) && german.count(key)) {
      EXPECT_EQ(english[key], german[key]) << "marker count of " << key;
    }
  }
  // Together with the per-key checks and the duplicate check, equal sizes mean neither file
  // defines a key missing from keys.txt.
  EXPECT_EQ(english.size(), keys.size()) << "every English key is listed";
  EXPECT_EQ(german.size(), keys.size()) << "every German key is listed";
}

TEST(LanguageFiles, ProductFilesDefineEveryListedKeyWithMatchingMarkers) { CheckFolder(u"Languages"); }

TEST(LanguageFiles, PluginFilesDefineEveryListedKeyWithMatchingMarkers) {
  CheckFolder(u"Connections\\serialconn Languages");
}

TEST(LanguageFiles, TheProductLanguagesAreListedAndSelectable) {
  // Called only for its effect on the program folder; the list build without an argument then
  // finds the two staged product languages.
  Beside(u"Languages");
  ASSERT_TRUE(PLT_LocBuildLanguageList());
  EXPECT_EQ(PLT_LocLanguageCount(), 2u);
  EXPECT_EQ(PLT_LocSelectLanguage(1031), 1031u);
  EXPECT_NE(std::u16string(FND_LocTextOptional("PLT_LOC_ERR_OUT_OF_MEMORY")), u"");
  // Releases what the list build and the selection loaded, so later tests start empty.
  PLT_LocFree();
}

}  // namespace
