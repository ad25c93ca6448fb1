/*
 * Tests PLT_SaveSettings and PLT_LoadSettings with the connection settings type. The fixture
 * creates the reflection registry, registers the framework and connection types, and adds a
 * one-member placement type that stands for a view block; Load passes that block after the
 * settings record. Loading reads settings.dat when it exists and takes only the language from
 * default.lng when it does not. The tests also cover the stored form of connection data, ids that
 * fill their whole field, a file without the timing member, and unreadable input.
 */
#include "framework/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/stream.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

class Settings : public ::testing::Test {
 protected:
  // The registry must exist before any type is registered, and the connection types are added onto
  // the settings type returned by framework registration.
  void SetUp() override {
    ASSERT_TRUE(FND_ReflectionRegistry::Create());
    ASSERT_TRUE(PLT_RegisterFrameworkTypes(&projectType, &settingsType));
    ASSERT_TRUE(CNX_RegisterSettingsTypes(settingsType));
    placementType = FND_NewReflectionType<FND_ReflectionCompoundType>("MappingView");
    // The single int member sits at offset 0, so the block can point straight at an int32_t.
    ASSERT_TRUE(placementType && placementType->AddMember("int", "myViewX", 0));
    FND_ClearLastError();
  }
  void TearDown() override { FND_ReflectionRegistry::Destroy(); }

  std::u16string SettingsPath() { return folder.WidePath("settings.dat"); }
  std::u16string LanguagePath() { return folder.WidePath("default.lng"); }
  // Without viewX the block reads into a local dummy, so the loader always has a target. language
  // receives the chosen LCID.
  bool Load(CNX_ApplicationSettings* s, uint32_t* language, int32_t* viewX = nullptr) {
    int32_t dummy = kPLT_PlacementNotSet;
    FND_PersistentBlock blocks[] = {{placementType, viewX ? viewX : &dummy}};
    return PLT_LoadSettings(SettingsPath().c_str(), LanguagePath().c_str(), settingsType, s, blocks, 1, language);
  }

  FND_ReflectionCompoundType* projectType = nullptr;
  FND_ReflectionCompoundType* settingsType = nullptr;
  FND_ReflectionCompoundType* placementType = nullptr;
  TempFolder folder;
};

TEST_F(Settings, FirstStartTakesTheLanguageFromDefaultLng) {
  struct Case {
    std::string content;
    uint32_t expected;
  } cases[] = {{"1031\r\n", 1031}, {"0x407\r\n", 1031}, {"2057", 2057}};
  for (const Case& c : cases) {
    TempFolder::WriteBytes(folder / "default.lng", Bytes(c.content.begin(), c.content.end()));
    CNX_ApplicationSettings s;
    // Starts at 99 so the test sees the loader overwrite it.
    uint32_t language = 99;
    EXPECT_TRUE(Load(&s, &language)) << c.content;
    EXPECT_EQ(language, c.expected);
    EXPECT_EQ(s.myLanguageId, c.expected);
  }
}

// With neither file present, the load fails and sets language to 0, the record keeps its default
// 1033, and the recorded error names the default.lng path.
TEST_F(Settings, NeitherFileKeepsTheDefaults) {
  CNX_ApplicationSettings s;
  uint32_t language = 99;
  EXPECT_FALSE(Load(&s, &language));
  EXPECT_EQ(language, 0u);
  EXPECT_EQ(s.myLanguageId, 1033u);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), LanguagePath());
}

TEST_F(Settings, EverythingSurvivesSaveAndLoad) {
  CNX_ApplicationSettings saved;
  saved.myLanguageId = 1031;
  for (const char16_t* path : {u"C:\\Projekte\\Linie 4.gwp", u"D:\\b.gwp"}) {
    FND_StaticString<512> entry{};
    entry.Assign(path);
    saved.myRecentFiles.Append(entry);
  }
  saved.mySelectedConnectionId.Assign("serialconn");
  const std::string longest(63, 'p');  // fills the 64-byte field
  for (const char* id : {"serialconn", longest.c_str()}) {
    auto* data = new CNX_ConnectionData;
    // The longest id is 63 characters, and with its terminator it fills myId.
    std::strcpy(data->myId, id);
    data->mySize = 12;
    data->myData = static_cast<uint8_t*>(std::malloc(12));
    for (uint8_t i = 0; i < 12; ++i) data->myData[i] = uint8_t(0xF0 + i);
    saved.myConnectionSettings.Append(data);
  }
  // Guards that the full-length id really went into the record before saving.
  ASSERT_EQ(std::strlen(saved.myConnectionSettings[1]->myId), 63u);
  int32_t viewX = 300;
  FND_PersistentBlock blocks[] = {{placementType, &viewX}};
  ASSERT_TRUE(PLT_SaveSettings(SettingsPath().c_str(), settingsType, &saved, blocks, 1));

  CNX_ApplicationSettings loaded;
  uint32_t language = 0;
  int32_t loadedX = kPLT_PlacementNotSet;
  ASSERT_TRUE(Load(&loaded, &language, &loadedX));
  EXPECT_EQ(language, 1031u);
  ASSERT_EQ(loaded.myRecentFiles.Count(), 2u);
  EXPECT_EQ(std::u16string(loaded.myRecentFiles[0].Text()), u"C:\\Projekte\\Linie 4.gwp");
  EXPECT_STREQ(loaded.mySelectedConnectionId.Text(), "serialconn");
  ASSERT_EQ(loaded.myConnectionSettings.Count(), 2u);
  EXPECT_STREQ(loaded.myConnectionSettings[1]->myId, saved.myConnectionSettings[1]->myId);
  EXPECT_EQ(Bytes(loaded.myConnectionSettings[0]->myData, loaded.myConnectionSettings[0]->myData + 12),
            Bytes(saved.myConnectionSettings[0]->myData, saved.myConnectionSettings[0]->myData + 12));
  EXPECT_EQ(loadedX, 300);
}

// The stored form, as the expected bytes show, is a 16-bit little-endian id length, the id without
// a terminator, a 32-bit little-endian data size, then the data. For "ab" and three bytes that
// gives 2,0,'a','b',3,0,0,0,7,8,9.
TEST_F(Settings, ConnectionDataHasItsStoredForm) {
  FND_ReflectionType* type = FND_ReflectionRegistry::Find("CNX_ConnectionData");
  ASSERT_NE(type, nullptr);
  CNX_ConnectionData data;
  std::strcpy(data.myId, "ab");
  uint8_t blob[3] = {7, 8, 9};
  data.myData = static_cast<uint8_t*>(std::malloc(3));
  std::memcpy(data.myData, blob, 3);
  data.mySize = 3;
  FND_Stream s;
  s.OpenMemory(kFND_StreamWrite | kFND_StreamRead, 0, nullptr);
  ASSERT_TRUE(type->Write(s, &data));
  EXPECT_EQ(Bytes(s.Data(), s.Data() + s.Size()), (Bytes{2, 0, 'a', 'b', 3, 0, 0, 0, 7, 8, 9}));

  // The three cases are an announced size that is refused, a size of 5 with only 2 bytes present,
  // and an id length of 65 for the 64-byte field. Each failure must leave myData null.
  struct Case {
    Bytes stored;
    uint32_t error;
  } cases[] = {
      {{2, 0, 'a', 'b', 0x01, 0x00, 0x01, 0x00}, PLT_LOC_ERR_CFG_NOT_VALID},  // 65537 bytes announced
      {{2, 0, 'a', 'b', 0x05, 0, 0, 0, 1, 2}, PLT_LOC_ERR_FILE_EOF},
      {{65, 0}, PLT_LOC_ERR_BUFFER_TOO_SMALL},
  };
  for (const Case& c : cases) {
    FND_Stream r;
    r.OpenMemory(kFND_StreamRead, c.stored.size(), c.stored.data());
    CNX_ConnectionData target;
    FND_ClearLastError();
    EXPECT_FALSE(type->Read(r, &target));
    EXPECT_EQ(FND_LastErrorCode(), c.error);
    EXPECT_EQ(target.myData, nullptr);
  }
}

// A stored id may fill all 64 bytes of its field (then without a terminator).
// Records live on the heap, so the sanitizer build sees any read past the field.
TEST_F(Settings, AConnectionIdFillingItsWholeFieldIsKeptAndComparedWithinIt) {
  FND_ReflectionType* type = FND_ReflectionRegistry::Find("CNX_ConnectionData");
  ASSERT_NE(type, nullptr);
  // 10 + 54 = 64 characters fill the field with no room for a terminator.
  const std::string full = "serialconn" + std::string(54, 'q');
  ASSERT_EQ(full.size(), size_t(kCNX_ConnectionIdSize));
  Bytes stored(full.begin(), full.end());
  // The 64,0 length prefix goes in front, then a data size of 2 and the two data bytes.
  stored.insert(stored.begin(), {64, 0});
  for (uint8_t byte : {2, 0, 0, 0, 5, 6}) stored.push_back(byte);
  FND_Stream r;
  r.OpenMemory(kFND_StreamRead, stored.size(), stored.data());
  auto* record = new CNX_ConnectionData;
  ASSERT_TRUE(type->Read(r, record));
  EXPECT_EQ(std::string(record->myId, kCNX_ConnectionIdSize), full);
  // The length stops at the field size instead of running on to a terminator.
  EXPECT_EQ(CNX_ConnectionIdLength(record->myId), size_t(kCNX_ConnectionIdSize));
  EXPECT_TRUE(CNX_SameConnectionId(record->myId, full.c_str()));
  EXPECT_FALSE(CNX_SameConnectionId(record->myId, "serialconn")) << "a prefix is another id";

  FND_Stream w;
  w.OpenMemory(kFND_StreamWrite | kFND_StreamRead, 0, nullptr);
  ASSERT_TRUE(type->Write(w, record));
  EXPECT_EQ(Bytes(w.Data(), w.Data() + w.Size()), stored) << "written back whole";

  // Through the settings file, beside an ordinary record that is selected.
  CNX_ApplicationSettings saved;
  saved.mySelectedConnectionId.Assign("serialconn");
  auto* ordinary = new CNX_ConnectionData;
  std::strcpy(ordinary->myId, "serialconn");
  // The full-field record comes first and is not the selected one, so the comparison with
  // "serialconn" must stop at the field and not match on the prefix.
  saved.myConnectionSettings.Append(record);
  saved.myConnectionSettings.Append(ordinary);
  // Null and 0 mean no extra blocks are saved.
  ASSERT_TRUE(PLT_SaveSettings(SettingsPath().c_str(), settingsType, &saved, nullptr, 0));
  CNX_ApplicationSettings loaded;
  uint32_t language = 0;
  ASSERT_TRUE(Load(&loaded, &language));
  ASSERT_EQ(loaded.myConnectionSettings.Count(), 2u);
  EXPECT_EQ(std::string(loaded.myConnectionSettings[0]->myId, kCNX_ConnectionIdSize), full);
  EXPECT_EQ(loaded.myConnectionSettings[0]->mySize, 2u);
  EXPECT_FALSE(CNX_SameConnectionId(loaded.myConnectionSettings[0]->myId, loaded.mySelectedConnectionId.Text()));
  EXPECT_TRUE(CNX_SameConnectionId(loaded.myConnectionSettings[1]->myId, loaded.mySelectedConnectionId.Text()));
}

// A settings file from before the timing setting (checked in as that version
// wrote it): every field it has reads as before, and the timing stays fast.
TEST_F(Settings, AFileWithoutTheTimingSettingLoadsWithTheFastTiming) {
  // The checked-in file is copied from the fixtures folder beside the test program into the
  // temporary folder.
  TempFolder::WriteBytes(folder / "settings.dat",
                         TempFolder::ReadBytes(TestProgramFolder() / "fixtures" / "settings-without-timing.dat"));
  CNX_ApplicationSettings loaded;
  uint32_t language = 0;
  int32_t viewX = kPLT_PlacementNotSet;
  ASSERT_TRUE(Load(&loaded, &language, &viewX)) << std::hex << FND_LastErrorCode();
  // The member the old file lacks reads as false.
  EXPECT_FALSE(loaded.myStrictTiming);
  EXPECT_EQ(language, 1031u);
  ASSERT_EQ(loaded.myRecentFiles.Count(), 1u);
  EXPECT_EQ(std::u16string(loaded.myRecentFiles[0].Text()), u"C:\\Projekte\\Linie 4.gwp");
  EXPECT_STREQ(loaded.mySelectedConnectionId.Text(), "serialconn");
  ASSERT_EQ(loaded.myConnectionSettings.Count(), 1u);
  EXPECT_STREQ(loaded.myConnectionSettings[0]->myId, "serialconn");
  ASSERT_EQ(loaded.myConnectionSettings[0]->mySize, 12u);
  EXPECT_EQ(loaded.myConnectionSettings[0]->myData[11], 0xFBu);
  EXPECT_EQ(viewX, 300) << "the view block behind the record";
}

// Either value survives a save, over a record that held the other one, and
// leaves the fields around it as they were.
TEST_F(Settings, TheTimingSettingSurvivesSaveAndLoad) {
  for (bool strict : {true, false}) {
    CNX_ApplicationSettings saved;
    saved.myLanguageId = 1031;
    saved.mySelectedConnectionId.Assign("serialconn");
    saved.myStrictTiming = strict;
    int32_t viewX = 300;
    FND_PersistentBlock blocks[] = {{placementType, &viewX}};
    ASSERT_TRUE(PLT_SaveSettings(SettingsPath().c_str(), settingsType, &saved, blocks, 1));
    CNX_ApplicationSettings loaded;
    // Starts with the opposite value, so a load that skipped the member would fail the check
    // below.
    loaded.myStrictTiming = !strict;
    uint32_t language = 0;
    int32_t loadedX = kPLT_PlacementNotSet;
    ASSERT_TRUE(Load(&loaded, &language, &loadedX));
    EXPECT_EQ(loaded.myStrictTiming, strict);
    EXPECT_EQ(language, 1031u) << strict;
    EXPECT_STREQ(loaded.mySelectedConnectionId.Text(), "serialconn") << strict;
    EXPECT_EQ(loadedX, 300) << strict;
  }
}

TEST_F(Settings, AnUnreadableFileKeepsTheDefaultsForWhatWasNotRead) {
  // Six arbitrary bytes fail with PLT_LOC_ERR_CFG_NOT_VALID. default.lng exists but is not
  // consulted, so language and myLanguageId keep their starting values.
  TempFolder::WriteBytes(folder / "settings.dat", Bytes{1, 2, 3, 4, 5, 6});
  TempFolder::WriteBytes(folder / "default.lng", Bytes{'1', '0', '3', '1'});
  CNX_ApplicationSettings s;
  uint32_t language = 0;
  EXPECT_FALSE(Load(&s, &language));
  EXPECT_EQ(language, 0u) << "default.lng only counts without a settings file";
  EXPECT_EQ(s.myLanguageId, 1033u);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_CFG_NOT_VALID);
}

}  // namespace
