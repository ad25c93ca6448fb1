/*
 * Checks the reading and writing of two scrambled binary file kinds, settings files and project
 * files, against images the test builds byte by byte. The helpers lay out a little-endian header
 * (magic, version, tool identifier, Adler-32, length), a reflected record and named blocks. Put
 * scrambles an image into the fixture's temporary folder before a read, and Unscrambled undoes
 * that after a write. The fixture registers the test types for each test and destroys the registry
 * afterwards. Blocks start with no type, so each test that wants placement blocks read or written
 * sets myType first.
 */
#include "foundation/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/os/os.h"
#include "foundation/stream.h"
#include "support/temp_folder.h"
#include "support/test_records.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kTool = 1;

// Appends in the given order; the helpers below build every multi-byte value from this, low byte
// first.
void Append(Bytes* b, std::initializer_list<uint8_t> bytes) { b->insert(b->end(), bytes); }
// Little-endian: 1031 (0x407) becomes 07 04 00 00.
void AppendU32(Bytes* b, uint32_t v) { Append(b, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
// A name is a 16-bit little-endian byte count, then the characters with no terminator;
// "myLanguageId" takes 2 + 12 bytes.
void AppendName(Bytes* b, const std::string& name) {
  Append(b, {uint8_t(name.size()), uint8_t(name.size() >> 8)});
  b->insert(b->end(), name.begin(), name.end());
}

// Settings record in the current form: version word, member table, one value.
Bytes CurrentSettingsRecord(uint32_t language) {
  Bytes b;
  AppendU32(&b, 1);
  Append(&b, {1, 0});
  AppendName(&b, "myLanguageId");
  // Each value is preceded by its size in bytes, here 4 for the 32-bit language.
  AppendU32(&b, 4);
  AppendU32(&b, language);
  return b;
}

// The older form, identical to CurrentSettingsRecord except that the version word is missing, so
// the record starts at the member count.
Bytes LegacySettingsRecord(uint32_t language) {
  Bytes b = {1, 0};
  AppendName(&b, "myLanguageId");
  AppendU32(&b, 4);
  AppendU32(&b, language);
  return b;
}

// A named block is its name, the byte length of the inner stream, then the stream: a current-form
// record holding only myViewX. The length lets a reader step over a block it has no slot for, as
// the RemovedView case relies on.
Bytes PlacementBlock(const std::string& name, int32_t x) {
  Bytes stream;
  AppendU32(&stream, 1);
  Append(&stream, {1, 0});
  AppendName(&stream, "myViewX");
  AppendU32(&stream, 4);
  // Negative positions go in as their two's-complement bit pattern, so -40 is stored as D8 FF FF
  // FF.
  AppendU32(&stream, uint32_t(x));
  Bytes b;
  AppendName(&b, name);
  AppendU32(&b, uint32_t(stream.size()));
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

// A whole settings image, written by hand from the layout table.
Bytes SettingsImage(uint8_t version, const Bytes& record, const std::vector<Bytes>& blocks, uint8_t id = kTool) {
  // The body is the record, a 32-bit block count, then the blocks back to back.
  Bytes body = record;
  AppendU32(&body, uint32_t(blocks.size()));
  for (const Bytes& block : blocks) body.insert(body.end(), block.begin(), block.end());
  // Header: two magic bytes, the header version and the tool identifier, then the checksum at
  // offset 4 and the body length at offset 8; the body starts at offset 12.
  Bytes image = {0x5A, 0x53, version, id};
  // Adler-32 seeded with 1 covers the body only, not the header or the length field.
  AppendU32(&image, FND_Adler32(1, body.data(), body.size()));
  AppendU32(&image, uint32_t(body.size()));
  image.insert(image.end(), body.begin(), body.end());
  return image;
}

// Takes the image by value so the caller's copy stays plain; Unscrambled relies on a second pass
// undoing the first.
Bytes Scrambled(Bytes b) {
  FND_Scramble(b.data(), b.size());
  return b;
}

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterTestTypes(&types));
    // Tests compare FND_LastErrorCode, so no error may carry over from an earlier test.
    FND_ClearLastError();
  }
  void TearDown() override {
    // Disarms the write-failure hook even when a test stopped between arming and disarming it,
    // then drops the registry so the next SetUp registers anew.
    FND_OsFailWritesAfterForTesting(-1);
    FND_ReflectionRegistry::Destroy();
  }
  // Files on disk are scrambled; returns the wide path that the file functions take.
  std::u16string Put(const std::string& name, const Bytes& image) {
    TempFolder::WriteBytes(folder / name, Scrambled(image));
    return folder.WidePath(name);
  }
  Bytes Unscrambled(const std::string& name) { return Scrambled(TempFolder::ReadBytes(folder / name)); }

  TestTypes types;
  TempFolder folder;
  TestSettings settings;
  TestPlacement mainView, otherView;
  // Two slots with no type yet; myType is set per test, and every call here passes a count of at
  // most 1.
  FND_PersistentBlock blocks[2] = {{nullptr, &mainView}, {nullptr, &otherView}};
};

TEST_F(ConfigFile, SettingsAreWrittenExactlyAsLaidOut) {
  settings.myLanguageId = 1031;
  mainView.myViewX = 120;
  // Gives the first slot its type, so the file gets one block, which the writer names ViewPlace.
  blocks[0].myType = types.placement;
  ASSERT_TRUE(FND_WriteSettingsFile(folder.WidePath("settings.dat").c_str(), kTool, types.settings, &settings,
                                    blocks, 1));
  // Header version 4 is what the writer produces; the whole image must match, checksum and length
  // included.
  Bytes expected = SettingsImage(4, CurrentSettingsRecord(1031), {PlacementBlock("ViewPlace", 120)});
  EXPECT_EQ(Unscrambled("settings.dat"), expected);
  // Also pins the helper's own header bytes, so a change to SettingsImage cannot make both sides
  // drift together.
  EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 4), (Bytes{0x5A, 0x53, 0x04, 0x01}));
}

TEST_F(ConfigFile, SettingsOfBothHeaderVersionsAreRead) {
  blocks[0].myType = types.placement;
  struct Case {
    uint8_t version;
    Bytes record;
  } cases[] = {{4, CurrentSettingsRecord(1031)}, {3, LegacySettingsRecord(1031)}};
  for (const Case& c : cases) {
    // Reset between cases so that each version must fill the values itself.
    settings = {};
    mainView = {};
    // RemovedView comes first and has no slot, so the reader must skip it by its length and still
    // fill mainView from ViewPlace.
    Bytes image = SettingsImage(c.version, c.record,
                                {PlacementBlock("RemovedView", 5), PlacementBlock("ViewPlace", -40)});
    ASSERT_TRUE(FND_ReadSettingsFile(Put("s.dat", image).c_str(), kTool, types.settings, &settings, blocks, 1))
        << int(c.version);
    EXPECT_EQ(settings.myLanguageId, 1031u);
    EXPECT_EQ(mainView.myViewX, -40) << "blocks are in the current form in both versions";
    // After reading either version the registry reports no legacy names.
    EXPECT_FALSE(FND_ReflectionRegistry::LegacyNames());
  }
}

TEST_F(ConfigFile, SettingsHeaderChecksRunInOrderAndTouchNothing) {
  // No blocks: 28 record bytes plus a 4-byte count give a 32-byte body and a 44-byte image.
  Bytes good = SettingsImage(4, CurrentSettingsRecord(1031), {});
  auto with = [&](size_t offset, uint8_t value) {
    Bytes b = good;
    b[offset] = value;
    return b;
  };
  // Offset 3 is the tool identifier.
  Bytes badChecksumWrongTool = with(3, 2);
  // Offset 20 lies in the body (a byte of the member name), so this image fails two checks at
  // once; the expected code shows that the identifier is checked first.
  badChecksumWrongTool[20] ^= 0xFF;
  Bytes tooLong = good;
  // Raises the length field's low byte from 32 to 255, past the end of the 44-byte file.
  tooLong[8] = 0xFF;
  struct Case {
    const char* what;
    Bytes image;
    uint32_t error;
  } cases[] = {
      {"magic", with(1, 0x43), PLT_LOC_ERR_CFG_NOT_VALID},
      {"identifier before checksum", badChecksumWrongTool, PLT_LOC_ERR_CFG_NOT_FOR_THIS_CONFIGURATOR},
      {"version 5", with(2, 5), PLT_LOC_ERR_UNSUPPORTED_VERSION},
      {"version 2", with(2, 2), PLT_LOC_ERR_UNSUPPORTED_VERSION},
      {"length beyond the file", tooLong, PLT_LOC_ERR_CFG_NOT_VALID},
      {"one data byte flipped", with(good.size() - 1, 0x55), PLT_LOC_ERR_CFG_CHECKSUM_FAILED},
      {"three bytes", Bytes{0x5A, 0x53, 0x04}, PLT_LOC_ERR_FILE_EOF},
  };
  for (const Case& c : cases) {
    // Sentinel value: every failing read must leave the record as it was.
    settings.myLanguageId = 1033;
    FND_ClearLastError();
    EXPECT_FALSE(FND_ReadSettingsFile(Put("s.dat", c.image).c_str(), kTool, types.settings, &settings, nullptr, 0))
        << c.what;
    EXPECT_EQ(FND_LastErrorCode(), c.error) << c.what;
    EXPECT_EQ(settings.myLanguageId, 1033u) << c.what;
  }
}

TEST_F(ConfigFile, BlockNamesUpTo126CharactersCanBeRead) {
  // A block name of 126 characters is read; 127 fails with buffer-too-small even though no slot is
  // asked for and the block would only be skipped.
  for (size_t length : {126u, 127u}) {
    Bytes image = SettingsImage(4, CurrentSettingsRecord(1031), {PlacementBlock(std::string(length, 'V'), 1)});
    FND_ClearLastError();
    bool ok = FND_ReadSettingsFile(Put("s.dat", image).c_str(), kTool, types.settings, &settings, nullptr, 0);
    EXPECT_EQ(ok, length == 126) << length;
    if (!ok) {
      EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
    }
  }
}

// Project file: header, Adler-32 over offset 8 to the end, the record.
Bytes ProjectImage(uint8_t version, const Bytes& record) {
  // The magic differs from the settings header in its second byte; version 1 has no checksum, so
  // its record starts at offset 4.
  Bytes image = {0x5A, 0x43, version, kTool};
  if (version >= 2) AppendU32(&image, FND_Adler32(1, record.data(), record.size()));
  image.insert(image.end(), record.begin(), record.end());
  return image;
}

// A project record holding only myInner and mySize, in either form.
Bytes SmallProjectRecord(bool legacy, uint16_t flags, uint32_t size) {
  // The current form lists all member names in a table after the version word and then the values;
  // the older form has no version word and puts each name right before its value.
  Bytes inner;
  if (!legacy) {
    Append(&inner, {1, 0});
    AppendName(&inner, "myFlags");
  }
  Bytes innerValue;
  if (legacy) {
    Append(&innerValue, {1, 0});
    AppendName(&innerValue, "myFlags");
  }
  // myFlags is 2 bytes; its size word and value follow the nested table in both forms, so the
  // nested bytes are the same either way.
  AppendU32(&innerValue, 2);
  Append(&innerValue, {uint8_t(flags), uint8_t(flags >> 8)});

  Bytes b;
  if (!legacy) {
    AppendU32(&b, 1);
    Append(&b, {2, 0});
    AppendName(&b, "myInner");
    AppendName(&b, "mySize");
  } else {
    Append(&b, {2, 0});
    AppendName(&b, "myInner");
  }
  // The nested record's own table comes with its first value, inside its size block.
  AppendU32(&b, uint32_t(inner.size() + innerValue.size()));
  b.insert(b.end(), inner.begin(), inner.end());
  b.insert(b.end(), innerValue.begin(), innerValue.end());
  // In the older form, mySize's name sits between myInner's value and mySize's own value.
  if (legacy) AppendName(&b, "mySize");
  AppendU32(&b, 4);
  AppendU32(&b, size);
  return b;
}

TEST_F(ConfigFile, ProjectFilesOfAllThreeVersionsAreRead) {
  struct Case {
    uint8_t version;
    bool legacy;
  } cases[] = {{1, true}, {2, true}, {3, false}};
  // Versions 1 and 2 carry the older record form and 3 the current one; only the header version
  // tells the reader which.
  for (const Case& c : cases) {
    TestProject p;
    ASSERT_TRUE(FND_ReadProjectFile(Put("p.gwp", ProjectImage(c.version, SmallProjectRecord(c.legacy, 0x1234, 77))).c_str(),
                                    kTool, types.project, &p, kFND_SelectFile))
        << int(c.version);
    EXPECT_EQ(p.myInner.myFlags, 0x1234);
    EXPECT_EQ(p.mySize, 77u);
  }
}

TEST_F(ConfigFile, ProjectChecksumIsTestedFromVersionTwoOn) {
  Bytes v3 = ProjectImage(3, SmallProjectRecord(false, 1, 2));
  // The last byte is the high byte of mySize's value, so the data changes and the stored checksum
  // no longer matches.
  v3.back() ^= 0x01;
  TestProject p;
  EXPECT_FALSE(FND_ReadProjectFile(Put("p.gwp", v3).c_str(), kTool, types.project, &p, kFND_SelectFile));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_CFG_CHECKSUM_FAILED);
  EXPECT_EQ(p.mySize, 0u) << "nothing read";

  Bytes v1 = ProjectImage(1, SmallProjectRecord(true, 1, 2));
  v1[v1.size() - 4] ^= 0x01;  // 2 becomes 3: version 1 has no checksum to notice
  EXPECT_TRUE(FND_ReadProjectFile(Put("p.gwp", v1).c_str(), kTool, types.project, &p, kFND_SelectFile));
  EXPECT_EQ(p.mySize, 3u);
}

TEST_F(ConfigFile, ProjectRoundTripAndTruncatedFilesFail) {
  TestProject written;
  FillTestProject(&written);
  std::u16string name = folder.WidePath("full.gwp");
  ASSERT_TRUE(FND_WriteProjectFile(name.c_str(), kTool, types.project, &written, kFND_SelectFile));
  Bytes image = Unscrambled("full.gwp");
  // The writer produces header version 3 for tool 1.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{0x5A, 0x43, 0x03, 0x01}));
  uint32_t stored = uint32_t(image[4]) | uint32_t(image[5]) << 8 | uint32_t(image[6]) << 16 | uint32_t(image[7]) << 24;
  // Project files have no length field; the checksum covers everything from offset 8 to the end.
  EXPECT_EQ(stored, FND_Adler32(1, image.data() + 8, image.size() - 8));

  TestProject read;
  ASSERT_TRUE(FND_ReadProjectFile(name.c_str(), kTool, types.project, &read, kFND_SelectFile));
  // Compares the records by fingerprint; the item checks below add a concrete value.
  EXPECT_EQ(FND_ReflectionRegistry::Fingerprint(types.project, &read, kFND_SelectFingerprint),
            FND_ReflectionRegistry::Fingerprint(types.project, &written, kFND_SelectFingerprint));
  ASSERT_EQ(read.myItems.Count(), 3u);
  EXPECT_EQ(read.myItems[2]->myValue, 102u);

  // Cut the record anywhere; the checksum is fixed up so that the reader meets the end.
  for (size_t cut = 8; cut < image.size(); cut += 7) {
    // Cuts start at 8, which leaves a header with an empty record, and step by 7 so they land at
    // many different offsets within fields.
    Bytes shorter(image.begin(), image.begin() + cut);
    uint32_t sum = FND_Adler32(1, shorter.data() + 8, shorter.size() - 8);
    // Stores the new checksum little-endian at offsets 4 to 7, so the failure must be end-of-file
    // rather than a checksum mismatch.
    for (int i = 0; i < 4; ++i) shorter[4 + i] = uint8_t(sum >> (8 * i));
    TestProject p;
    FND_ClearLastError();
    EXPECT_FALSE(FND_ReadProjectFile(Put("cut.gwp", shorter).c_str(), kTool, types.project, &p, kFND_SelectFile))
        << cut;
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_EOF) << cut;
  }
}

TEST_F(ConfigFile, AFailedSaveKeepsThePreviousFile) {
  TestProject first;
  FillTestProject(&first);
  std::u16string name = folder.WidePath("keep.gwp");
  ASSERT_TRUE(FND_WriteProjectFile(name.c_str(), kTool, types.project, &first, kFND_SelectFile));
  Bytes before = TempFolder::ReadBytes(folder / "keep.gwp");

  TestProject second;
  second.myName.Assign(u"changed");
  // Arms the test hook with 10 so that the second save fails part-way; -1 disarms it right after.
  FND_OsFailWritesAfterForTesting(10);
  EXPECT_FALSE(FND_WriteProjectFile(name.c_str(), kTool, types.project, &second, kFND_SelectFile));
  FND_OsFailWritesAfterForTesting(-1);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_WRITE_FILE);
  // The old file keeps every byte and no second name remains in the folder, so the failed save
  // left nothing behind.
  EXPECT_EQ(TempFolder::ReadBytes(folder / "keep.gwp"), before);
  EXPECT_EQ(folder.Names().size(), 1u);
}

// The fixtures were written once; both builds must read them and write the same
// bytes again, so a project saved on Linux and on Windows is the same file.
TEST_F(ConfigFile, CheckedInFixturesAreRewrittenByteForByte) {
  std::filesystem::path fixtures = TestProgramFolder() / "fixtures";
  {
    TestProject p;
    ASSERT_TRUE(FND_ReadProjectFile(TempFolder::Wide(fixtures / "project.gwp").c_str(), kTool, types.project, &p,
                                    kFND_SelectFile));
    EXPECT_EQ(p.myItems.Count(), 3u);
    ASSERT_TRUE(FND_WriteProjectFile(folder.WidePath("project.gwp").c_str(), kTool, types.project, &p,
                                     kFND_SelectFile));
    // Compares the raw scrambled bytes, so the scrambling must also match between builds.
    EXPECT_EQ(TempFolder::ReadBytes(folder / "project.gwp"), TempFolder::ReadBytes(fixtures / "project.gwp"));
  }
  blocks[0].myType = types.placement;
  // With the count of 1 passed below, only blocks[0] is read and written.
  blocks[1].myType = types.placement;
  ASSERT_TRUE(FND_ReadSettingsFile(TempFolder::Wide(fixtures / "settings.dat").c_str(), kTool, types.settings,
                                   &settings, blocks, 1));
  EXPECT_EQ(settings.myLanguageId, 1031u);
  ASSERT_TRUE(FND_WriteSettingsFile(folder.WidePath("settings.dat").c_str(), kTool, types.settings, &settings,
                                    blocks, 1));
  EXPECT_EQ(TempFolder::ReadBytes(folder / "settings.dat"), TempFolder::ReadBytes(fixtures / "settings.dat"));
}

// Writes the fixtures (run by hand with --gtest_also_run_disabled_tests when the
// test records change).
TEST_F(ConfigFile, DISABLED_WriteFixtures) {
  TestProject p;
  FillTestProject(&p);
  // Files land in the current working directory, not in the temporary folder.
  std::filesystem::path out = std::filesystem::current_path();
  ASSERT_TRUE(FND_WriteProjectFile(TempFolder::Wide(out / "project.gwp").c_str(), kTool, types.project, &p,
                                   kFND_SelectFile));
  settings.myLanguageId = 1031;
  // These values and FillTestProject's are what the fixtures hold; the rewrite test checks 1031
  // and three items.
  mainView.myViewX = 64;
  blocks[0].myType = types.placement;
  ASSERT_TRUE(FND_WriteSettingsFile(TempFolder::Wide(out / "settings.dat").c_str(), kTool, types.settings, &settings,
                                    blocks, 1));
}

}  // namespace
