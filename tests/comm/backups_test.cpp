// The store of gateway configuration backups: names, retention per gateway,
// listing order, and what a restore refuses to read.
#include "gateway/comm/backups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "gateway/model/config_image.h"
#include "gateway/model/dux_config.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A path the foundation composed ("\\" between folders) as the system names it.
fs::path Native(const char16_t* path) {
  std::u16string text(path);
#ifndef _WIN32
  // On Windows the text is left as it is; elsewhere every backslash becomes a slash.
  std::replace(text.begin(), text.end(), u'\\', u'/');
#endif
  return fs::path(text);
}

// Read by the capture-less folder callback; SetUp sets it before registering that callback.
std::string gData;

// 2024-03-01 12:00:00 UTC.
constexpr int64_t kMarch2024 = 1709294400000;
// One minute in the milliseconds that backup times use.
constexpr int64_t kMinute = 60000;

class Backups : public ::testing::Test {
 protected:
  void SetUp() override {
    gData = data.Path().string();
    PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
      // Every special folder resolves to the test's data folder, and success is reported only when
      // the whole path was copied.
      return FND_TextCopy(out, capacity, gData.c_str()) == gData.size();
    });
    char program[4096];
    ASSERT_TRUE(FND_OsModulePath(program, sizeof program));
    // The program folder is taken from the test executable's own path.
    PLT_SetProgramFolderFromPath(program);
  }
  void TearDown() override { PLT_SetSpecialFolderSourceForTesting(nullptr); }

  // Where the store keeps its backups, below the special data folder.
  fs::path Folder() const { return data.Path() / "Zel" / "brovexcfg" / "Backups"; }
  // A backup as an earlier download would have left it.
  fs::path Put(uint32_t serial, int64_t timeMs, size_t size = kConfigImageSize) {
    char16_t name[kPLT_PathSize];
    // The name comes from the store's own naming function, so Put files look like real backups.
    EXPECT_TRUE(CNX_BackupFileName(serial, timeMs, name, kPLT_PathSize));
    fs::create_directories(Folder());
    fs::path path = Folder() / fs::path(std::u16string(name));
    // Every byte is the whole-minute count of timeMs cut to 8 bits. size may be 0, which writes an
    // empty file.
    TempFolder::WriteBytes(path, std::vector<uint8_t>(size, uint8_t(timeMs / kMinute)));
    return path;
  }
  std::vector<int64_t> Times(uint32_t serial) {
    CNX_BackupList list;
    EXPECT_TRUE(CNX_ListBackups(serial, &list));
    std::vector<int64_t> times;
    for (const CNX_Backup& backup : list) times.push_back(backup.myTime);
    return times;
  }

  TempFolder data;
};

std::vector<uint8_t> ImageOfTypes(uint32_t lowerEntry, uint32_t upperEntry) {
  DuxConfig config;
  // The two sides take their network types from the given entry numbers before the image is built.
  EXPECT_TRUE(config.SelectNetworkType(kSideLower, lowerEntry));
  EXPECT_TRUE(config.SelectNetworkType(kSideUpper, upperEntry));
  std::vector<uint8_t> image(kConfigImageBufferSize);
  size_t written = 0;
  EXPECT_TRUE(BuildConfigImage(config, image.data(), image.size(), &written));
  // Cut to the length BuildConfigImage reports.
  image.resize(written);
  return image;
}

}  // namespace

TEST_F(Backups, NamesCarryTheSerialAndTheUtcTimeAndReadBack) {
  struct Case {
    uint32_t serial;
    int64_t time;
    const char16_t* name;
  } cases[] = {
      {0x0001E240, kMarch2024 + 345, u"config_0001E240_20240301T120000.345Z.cfg"},
      {0xFFFFFFFF, 0, u"config_FFFFFFFF_19700101T000000.000Z.cfg"},
      // The last millisecond of a leap day.
      {0x00ABCDEF, 951868799999, u"config_00ABCDEF_20000229T235959.999Z.cfg"},
  };
  for (const Case& c : cases) {
    char16_t name[kPLT_PathSize];
    // Each case must round-trip: formatting the time gives the listed name, and parsing that name
    // gives back the serial and time. The serial is 8 upper-case hex digits and the milliseconds
    // follow a dot, so +345 ms ends in ".345Z"; time 0 is the epoch.
    ASSERT_TRUE(CNX_BackupFileName(c.serial, c.time, name, kPLT_PathSize));
    EXPECT_EQ(std::u16string(name), c.name);
    uint32_t serial = 0;
    int64_t time = -1;
    ASSERT_TRUE(CNX_ParseBackupFileName(c.name, &serial, &time));
    EXPECT_EQ(serial, c.serial);
    EXPECT_EQ(time, c.time);
  }
  // Anything else in the folder is the user's: neither listed nor deleted.
  for (const char16_t* other : {u"config_0001e240_20240301T120000.345Z.cfg", u"config_0001E240_20240301T120000.345Z.cfg.part",
                                u"config_0001E240_20240230T120000.345Z.cfg", u"config_0001E240_20241301T120000.345Z.cfg",
                                u"config_0001E240_20240301T240000.345Z.cfg", u"config_0001E240_20240301T120000.345.cfg",
                                u"backup_0001E240_20240301T120000.345Z.cfg", u"config.cfg", u""}) {
    uint32_t serial = 0;
    int64_t time = 0;
    // A failure prints the name that slipped through.
    EXPECT_FALSE(CNX_ParseBackupFileName(other, &serial, &time)) << fs::path(std::u16string(other)).string();
  }
}

TEST_F(Backups, StoringKeepsTheNewestTwentyOfThatGatewayOnly) {
  // 25 backups of one gateway a minute apart, 3 of another, and a file that is not a backup at
  // all.
  for (int i = 0; i < 25; ++i) Put(0x0001E240, kMarch2024 + i * kMinute);
  for (int i = 0; i < 3; ++i) Put(0x00C0FFEE, kMarch2024 + i * kMinute);
  TempFolder::WriteBytes(Folder() / "notes.txt", {'k', 'e', 'e', 'p'});

  const std::vector<uint8_t> bytes = ImageOfTypes(1, 25);
  char16_t stored[kPLT_PathSize];
  ASSERT_TRUE(CNX_StoreBackup(0x0001E240, bytes.data(), bytes.size(), stored)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(TempFolder::ReadBytes(Native(stored)), bytes);

  CNX_BackupList list;
  ASSERT_TRUE(CNX_ListBackups(0x0001E240, &list));
  // 25 old ones plus the new one make 26, so the six oldest are deleted to keep the limit.
  ASSERT_EQ(list.Count(), kCNX_BackupsKept);
  EXPECT_EQ(std::u16string(list[0].myPath), std::u16string(stored)) << "the new one is the newest";
  EXPECT_EQ(list[0].mySize, bytes.size());
  // Of the older ones the newest nineteen stay.
  std::vector<int64_t> times = Times(0x0001E240);
  std::vector<int64_t> expected;
  // The expected survivors are minutes 24 down to 6, which is 19 times, newest first.
  for (int i = 24; i >= 6; --i) expected.push_back(kMarch2024 + i * kMinute);
  EXPECT_EQ(std::vector<int64_t>(times.begin() + 1, times.end()), expected);
  EXPECT_EQ(Times(0x00C0FFEE).size(), 3u) << "another gateway's backups stay";
  EXPECT_TRUE(fs::exists(Folder() / "notes.txt"));

  // Backups taken in quick succession never overwrite each other.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(CNX_StoreBackup(0x00C0FFEE, bytes.data(), bytes.size(), nullptr));
  EXPECT_EQ(Times(0x00C0FFEE).size(), 6u);
}

TEST_F(Backups, TheListIsNewestFirstWithPathTimeAndSize) {
  // When the backups folder does not exist yet, listing succeeds with an empty list.
  EXPECT_TRUE(Times(0x0001E240).empty()) << "no folder yet: no backups, no failure";
  Put(0x0001E240, kMarch2024 + 2 * kMinute, 288);
  Put(0x0001E240, kMarch2024, 100);
  Put(0x0001E240, kMarch2024 + 5 * kMinute, 0);
  // This one belongs to a serial one higher and must not appear in the list for 0x0001E240.
  Put(0x0001E241, kMarch2024 + 9 * kMinute);
  CNX_BackupList list;
  ASSERT_TRUE(CNX_ListBackups(0x0001E240, &list));
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list[0].myTime, kMarch2024 + 5 * kMinute);
  // The size comes from the file itself, so an empty backup file is listed with size 0.
  EXPECT_EQ(list[0].mySize, 0u);
  EXPECT_EQ(list[1].mySize, 288u);
  EXPECT_EQ(list[2].myTime, kMarch2024);
  EXPECT_EQ(list[2].mySize, 100u);
  EXPECT_EQ(list[2].mySerial, 0x0001E240u);
  EXPECT_EQ(Native(list[2].myPath).filename().string(), "config_0001E240_20240301T120000.000Z.cfg");
  EXPECT_TRUE(fs::exists(Native(list[2].myPath)));
  char16_t text[64];
  // The time text uses dashes and colons and ends in UTC.
  ASSERT_TRUE(CNX_BackupTimeText(list[0].myTime, text, 64));
  EXPECT_EQ(std::u16string(text), u"2024-03-01 12:05:00 UTC");
}

// With the clock set back every stored backup looks newer than the new one:
// the one just taken is still kept, the oldest of the others goes.
TEST_F(Backups, AClockSetBackNeverDeletesTheBackupJustTaken) {
  const int64_t future = 32503680000000;  // 3000-01-01
  // 20 stored backups, all newer than the clock's present time.
  for (int i = 0; i < 20; ++i) Put(0x0001E240, future + i * kMinute);
  const std::vector<uint8_t> bytes = ImageOfTypes(1, 25);
  char16_t stored[kPLT_PathSize];
  // Adding the new one makes 21, so one must go.
  ASSERT_TRUE(CNX_StoreBackup(0x0001E240, bytes.data(), bytes.size(), stored));
  EXPECT_TRUE(fs::exists(Native(stored)));
  std::vector<int64_t> times = Times(0x0001E240);
  ASSERT_EQ(times.size(), kCNX_BackupsKept);
  // Newest first, the one just taken sorts last at index 19; the future one at minute 0 was
  // deleted, so index 18 is minute 1.
  EXPECT_EQ(times[18], future + kMinute) << "the oldest future one went";
  EXPECT_LT(times[19], future);
}

TEST_F(Backups, RestoreReadsOnlyAWholeConfigurationImage) {
  const std::vector<uint8_t> image = ImageOfTypes(1, 25);
  TempFolder::WriteBytes(data / "good.cfg", image);
  uint8_t read[kConfigImageSize] = {};
  DuxConfig project;
  // Reads the raw image into `read` and the parsed configuration into `project`.
  ASSERT_TRUE(CNX_LoadBackup((data / "good.cfg").u16string().c_str(), read, &project)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(std::vector<uint8_t>(read, read + sizeof read), image);
  EXPECT_EQ(project.myMod[kSideUpper].myFieldbusType, kFieldbusAsi);

  struct Case {
    size_t size;
    uint32_t code;
  } cases[] = {{0, kCNX_ErrBackupDamaged}, {100, kCNX_ErrBackupDamaged}, {287, kCNX_ErrBackupDamaged},
               {289, kCNX_ErrBackupDamaged}, {1 << 20, kCNX_ErrBackupDamaged}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = image;
    // Growing pads with 0x5A, and shrinking drops bytes from the end.
    bytes.resize(c.size, 0x5A);
    TempFolder::WriteBytes(data / "damaged.cfg", bytes);
    DuxConfig untouched;
    const uint32_t before = untouched.myMod[kSideUpper].myFieldbusType;
    EXPECT_FALSE(CNX_LoadBackup((data / "damaged.cfg").u16string().c_str(), read, &untouched)) << c.size;
    EXPECT_EQ(FND_LastErrorCode(), c.code) << c.size;
    // The error detail is the path of the refused file.
    EXPECT_EQ(std::u16string(FND_LastErrorDetail()), (data / "damaged.cfg").u16string());
    // On refusal the project is left untouched.
    EXPECT_EQ(untouched.myMod[kSideUpper].myFieldbusType, before);
  }
  EXPECT_FALSE(CNX_LoadBackup((data / "missing.cfg").u16string().c_str(), read, &project));
  // A file that does not exist gives a not-found error rather than a damaged-backup error.
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
}
