#pragma once
// Shared set-up of the model tests: the program folder (the shipped "Dux" and
// "Languages" are staged beside the test program), the English texts, small
// spec-block builders and throw-away data folders for failure cases.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "foundation/os/os.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/localization.h"
#include "gateway/model/data_folder.h"
#include "gateway/model/dux_config.h"
#include "gateway/model/spec_file.h"
#include "support/temp_folder.h"

// Frees the text table when the program's tests are done (it is process-wide).
class TextTableCleanup : public ::testing::Environment {
 public:
  void TearDown() override { FND_LocClear(); }
};

// Program folder and English texts, once per test program.
inline void UseShippedData() {
  static bool done = false;
  if (done) return;
  done = true;
  ::testing::AddGlobalTestEnvironment(new TextTableCleanup);
  char path[4096];
  ASSERT_TRUE(FND_OsModulePath(path, sizeof path));
  ASSERT_TRUE(PLT_SetProgramFolderFromPath(path));
  char16_t english[kPLT_PathSize];
  ASSERT_TRUE(PLT_ProgramRelativePath(u"Languages\\English.loc", english));
  ASSERT_TRUE(PLT_LocLoadFile(english));
  FND_LocRefreshLiveTexts();
}

inline std::string ShippedDataFolder() {
  UseShippedData();
  char folder[kPLT_PathSize];
  EXPECT_TRUE(DuxDataFolder(folder, sizeof folder));
  return folder;
}

inline std::string Utf8(const std::filesystem::path& p) {
  std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

inline std::string Narrow(const char16_t* text) {
  std::string s;
  for (; text != nullptr && *text != 0; ++text) s += char(*text);
  return s;
}

// Set up in the constructor: fixtures construct their records before SetUp.
class ModelTest : public ::testing::Test {
 protected:
  ModelTest() { UseShippedData(); }
};

using AltList = std::initializer_list<std::pair<const char16_t*, uint32_t>>;

inline Specblock* NewBlock(uint32_t command, uint32_t position, uint32_t size, uint32_t defaultValue,
                           AltList alts = {}, uint32_t info = 0x4002) {
  auto* b = new Specblock();
  b->myMessageCommand = command;
  b->myMessageInfo = info;
  b->myMessagePosition = position;
  b->myMessageSize = size;
  b->myDefaultValue = defaultValue;
  for (const auto& [name, value] : alts) {
    auto* alt = new SpecblockAlternative();
    alt->myName.Assign(name);
    alt->myValue = value;
    b->myAlts.Append(alt);
  }
  SetSpecblockRange(b);
  return b;
}

inline void AddBlock(SpecFile* file, Specblock* block) { ASSERT_TRUE(file->myBlocks.Append(block)); }

// A data folder of our own: type.txt and spec files written from text.
class ScratchData {
 public:
  ScratchData() { std::filesystem::create_directories(myFolder.Path() / "mailbox"); }
  void Write(const std::string& relative, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    TempFolder::WriteBytes(myFolder.Path() / relative, bytes);
  }
  // Copies one shipped file in.
  void CopyShipped(const std::string& relative) {
    std::filesystem::path from = std::filesystem::u8path(ShippedDataFolder()) / relative;
    TempFolder::WriteBytes(myFolder.Path() / relative, TempFolder::ReadBytes(from));
  }
  std::string Folder() const { return Utf8(myFolder.Path()); }
  const std::filesystem::path& Path() const { return myFolder.Path(); }

 private:
  TempFolder myFolder;
};

// The bytes of one ModConfig, to compare a whole side at once.
inline std::string Bytes(const ModConfig& m) { return std::string(reinterpret_cast<const char*>(&m), sizeof m); }
inline std::string Bytes(const NetworkTypeConfig& t) {
  return std::string(reinterpret_cast<const char*>(&t), sizeof t);
}
