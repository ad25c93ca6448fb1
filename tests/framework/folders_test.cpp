/*
 * Tests path building: tool paths under a special folder, plain special paths, program-relative
 * paths, and folder creation. A fake special-folder source fed by gSpecial replaces the system
 * lookup, and the program folder is set from a fixed path, so every result is predictable.
 * TearDown restores the program folder from the real module path and removes the fake. Results
 * always use backslashes, and a path over 510 characters is refused with
 * PLT_LOC_ERR_PATH_TOO_COMPLEX.
 */
#include "framework/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/error.h"
#include "foundation/os/os.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "support/temp_folder.h"

namespace {

std::string gSpecial;  // what the fake special folders answer; empty = unknown

// The int index is ignored, so every special folder answers the same text. Returning false mimics
// a failed lookup when gSpecial is unset, or when the text plus its terminator would not fit (size
// >= capacity).
bool FakeSource(int, char* out, size_t capacity) {
  if (gSpecial.empty() || gSpecial.size() >= capacity) return false;
  FND_TextCopy(out, capacity, gSpecial.c_str());
  return true;
}

// Keeps only the low byte of each unit, which is enough for the ASCII paths used in these tests.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += char(c);
  return out;
}

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    PLT_SetSpecialFolderSourceForTesting(FakeSource);
    PLT_SetProgramFolderFromPath("C:\\Program Files\\Brovex\\brovexcfg.exe");
    FND_ClearLastError();
  }
  void TearDown() override {
    char program[kPLT_PathSize];
    FND_OsModulePath(program, sizeof program);
    PLT_SetProgramFolderFromPath(program);
    PLT_SetSpecialFolderSourceForTesting(nullptr);
    gSpecial.clear();
  }
  std::string Tool(int index, const char16_t* relative, bool expectOk = true) {
    // Only the first unit is 'x', so the buffer starts out non-empty and a "" result proves the
    // function wrote an empty string on failure.
    char16_t out[kPLT_PathSize] = {u'x'};
    EXPECT_EQ(PLT_ToolPath(index, relative, out), expectOk);
    return Narrow(out);
  }
};

TEST_F(Folders, ToolPathIsBelowTheSpecialFolder) {
  gSpecial = "C:\\Users\\me\\AppData\\Local";
  EXPECT_EQ(Tool(kPLT_FolderLocalData, u"settings.dat"), "C:\\Users\\me\\AppData\\Local\\Zel\\brovexcfg\\settings.dat");
  // A forward slash in the relative part comes out as a backslash.
  EXPECT_EQ(Tool(kPLT_FolderLocalData, u"a/b.txt"), "C:\\Users\\me\\AppData\\Local\\Zel\\brovexcfg\\a\\b.txt");
  // An empty relative part yields the tool folder itself, with no trailing separator.
  EXPECT_EQ(Tool(kPLT_FolderLocalData, u""), "C:\\Users\\me\\AppData\\Local\\Zel\\brovexcfg");

  gSpecial.clear();
  EXPECT_EQ(Tool(kPLT_FolderCommonData, u"default.lng"), "C:\\Program Files\\Brovex\\default.lng")
      << "unknown special folder: beside the program";
}

TEST_F(Folders, PathsLongerThan510CharactersAreRefused) {
  // The tool subfolders plus "\settings.dat" add 27 characters. 500 + 27 = 527 is over the limit,
  // while 483 + 27 below gives exactly 510.
  gSpecial = "C:\\" + std::string(497, 'd');  // 500 characters
  EXPECT_EQ(Tool(kPLT_FolderLocalData, u"settings.dat", false), "");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_PATH_TOO_COMPLEX);

  gSpecial = "C:\\" + std::string(480, 'd');
  EXPECT_EQ(Tool(kPLT_FolderLocalData, u"settings.dat").size(), 510u) << "exactly 510 still fits";
}

// In these cases index 0 resolves under the program folder and index 1 under the fake special
// folder. Index 5 fails and leaves an empty output.
TEST_F(Folders, SpecialPath) {
  gSpecial = "C:\\ProgramData";
  struct Case {
    int index;
    const char* relative;
    bool ok;
    std::string expected;
  } cases[] = {
      {0, "Dux\\type.txt", true, "C:\\Program Files\\Brovex\\Dux\\type.txt"},
      {1, "default.lng", true, "C:\\ProgramData\\default.lng"},
      {1, "", true, "C:\\ProgramData"},
      {5, "x", false, ""},
  };
  for (const Case& c : cases) {
    char out[kPLT_PathSize];
    EXPECT_EQ(PLT_SpecialPath(c.index, c.relative, out), c.ok) << c.index;
    EXPECT_EQ(std::string(out), c.expected);
  }
  // Only the last case fails, so the last error left is the one it recorded.
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);
}

// Drive-qualified and UNC names stay as they are, with slashes turned into backslashes. Any other
// name is joined below the program folder, including one whose colon does not mark a drive.
TEST_F(Folders, ProgramRelativePath) {
  struct Case {
    const char16_t* name;
    std::string expected;
  } cases[] = {
      {u"Languages/English.loc", "C:\\Program Files\\Brovex\\Languages\\English.loc"},
      {u"\\\\server\\share\\a.gwp", "\\\\server\\share\\a.gwp"},
      {u"D:\\projects\\a.gwp", "D:\\projects\\a.gwp"},
      {u"D:/projects/a.gwp", "D:\\projects\\a.gwp"},
      {u"sub\\x:y", "C:\\Program Files\\Brovex\\sub\\x:y"},  // ":" after the first backslash
  };
  for (const Case& c : cases) {
    char16_t out[kPLT_PathSize];
    ASSERT_TRUE(PLT_ProgramRelativePath(c.name, out));
    EXPECT_EQ(Narrow(out), c.expected);
  }
#ifndef _WIN32
  // A leading slash makes the name absolute here, and it is still written with backslashes.
  char16_t out[kPLT_PathSize];
  ASSERT_TRUE(PLT_ProgramRelativePath(u"/home/me/a.gwp", out));
  EXPECT_EQ(Narrow(out), "\\home\\me\\a.gwp") << "rooted paths are absolute on Linux";
#endif
}

TEST_F(Folders, ToolAndTemporaryFoldersAreCreatedLevelByLevel) {
  TempFolder temp;
  // The special folder points at a fresh temporary folder, so the created levels appear in a
  // folder the test owns.
  gSpecial = temp.Path().string();
  EXPECT_TRUE(PLT_EnsureToolFolder(kPLT_FolderLocalData));
  EXPECT_TRUE(std::filesystem::is_directory(temp / "Zel" / "brovexcfg"));

  char folder[kPLT_PathSize];
  ASSERT_TRUE(PLT_TemporaryFolder(folder));
  // The temporary folder is "Temp\p" plus the process id, below the tool folder.
  std::string expectedTail = "\\Zel\\brovexcfg\\Temp\\p" + std::to_string(FND_OsProcessId());
  EXPECT_EQ(std::string(folder), gSpecial + expectedTail) << "one folder per process";
  EXPECT_TRUE(std::filesystem::is_directory(temp / "Zel" / "brovexcfg" / "Temp" /
                                            ("p" + std::to_string(FND_OsProcessId()))));
}

}  // namespace
