// Backup before and verify after every download, and the restore of a backup,
// against gatewaysim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "comm_support.h"
#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/localization.h"
#include "gateway/comm/backups.h"
#include "gateway/comm/gateway_jobs.h"
#include "gateway/model/config_image.h"
#include "gateway/model/dux_config.h"
#include "support/temp_folder.h"

using commtest::SimGateway;
namespace fs = std::filesystem;

namespace {

// Backups are listed under this serial, so it must match the serial the simulator reports.
constexpr uint32_t kSimSerial = 0x0001E240;  // the profile's gateway.serial

// A path the foundation composed ("\\" between folders) as the system names it.
fs::path Native(const char16_t* path) {
  std::u16string text(path);
#ifndef _WIN32
  // On Windows the text is left as it is; elsewhere "a\\b" becomes "a/b".
  std::replace(text.begin(), text.end(), u'\\', u'/');
#endif
  return fs::path(text);
}

// Backups and the temporary folder live below a private data folder.
class DownloadBackup : public commtest::ToolFoldersTest {
 protected:
  // Only changes are kept: the reports (5,"A"), (5,"A"), (10,"A") give steps {5, 10} and texts
  // {"A"}. A null text is recorded as an empty one.
  CNX_ProgressSink Recorder() {
    return [this](uint32_t percent, const char16_t* text) {
      const std::u16string t = text != nullptr ? text : u"";
      if (texts.empty() || texts.back() != t) texts.push_back(t);
      if (steps.empty() || steps.back() != percent) steps.push_back(percent);
    };
  }
  // The project of the simulator's configuration with one size changed.
  void ChangedProject(const SimGateway& gateway, DuxConfig* project) {
    // This is the simulator's current configuration, imported with the Dux folder beside the test
    // program. The upper side's input size is then changed to 10, so the download has something
    // new to send.
    std::vector<uint8_t> image = simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg");
    std::string dux = (TestProgramFolder() / "Dux").string();
    ASSERT_TRUE(ImportConfigImage(image.data(), image.size(), project, dux.c_str()));
    project->myMod[kSideUpper].myIoDataIn = 10;
    // The changed project must pass the size check. Because this is an ASSERT inside a helper, a
    // failure ends only this helper, not the calling test.
    ASSERT_TRUE(project->SizeCheck(kSideUpper));
  }
  // Returns each listed backup's bytes in list order, which is newest first. EXPECT is used rather
  // than ASSERT, so a failed listing yields an empty result instead of ending the test.
  std::vector<std::vector<uint8_t>> Backups() {
    CNX_BackupList list;
    EXPECT_TRUE(CNX_ListBackups(kSimSerial, &list));
    std::vector<std::vector<uint8_t>> contents;
    for (const CNX_Backup& backup : list) contents.push_back(TempFolder::ReadBytes(Native(backup.myPath)));
    return contents;
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one past each match, so overlaps count: "aaa" holds "aa" twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  // Filled by Recorder across the whole test; only the restore test clears steps, and texts is
  // never cleared.
  std::vector<uint32_t> steps;
  std::vector<std::u16string> texts;
};

// Asks to cancel once the gateway is asked for config.cfg the second time:
// the read-back after the restart.
class CancelAtReadBackLink : public CNX_Link {
 public:
  explicit CancelAtReadBackLink(CNX_Link& inner) : myInner(inner) {}
  bool Exchange(const uint8_t* frame, uint32_t n, uint8_t* answer, uint32_t* answerLength) override {
    // A zero byte followed by the command text; sizeof - 1 drops the terminating null. Only a
    // frame that matches these bytes exactly is counted.
    static const char kAsk[] = "\0sb config.cfg\r";
    // Because of short-circuiting, myAsked rises only on a matching frame. The second match sets
    // myCancel, and the frame is still passed on, so that exchange takes place.
    if (n == sizeof kAsk - 1 && std::memcmp(frame, kAsk, n) == 0 && ++myAsked == 2) myCancel = true;
    return myInner.Exchange(frame, n, answer, answerLength);
  }
  // Once set, the request stays set for the rest of the job.
  bool CancelRequested() override { return myCancel; }
  void SetGatewayMessage(const char16_t* text) override { myInner.SetGatewayMessage(text); }
  bool SetDrainAllowed(bool allowed) override { return myInner.SetDrainAllowed(allowed); }

  int myAsked = 0;
  bool myCancel = false;

 private:
  CNX_Link& myInner;
};

}  // namespace

TEST_F(DownloadBackup, TheGatewaysConfigurationIsBackedUpAndWhatItStoresIsReadBack) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  const std::vector<uint8_t> previous = simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg");
  DuxConfig project;
  ChangedProject(gateway, &project);

  ASSERT_TRUE(CNX_Download(gateway.link, Recorder(), project)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), commtest::ImageOf(project));
  // The single backup holds the gateway's configuration from before the download.
  EXPECT_EQ(Backups(), std::vector<std::vector<uint8_t>>{previous}) << "the gateway's configuration before";
  EXPECT_EQ(steps, (std::vector<uint32_t>{5, 10, 20, 30, 40, 50, 60, 75})) << "the percentages stay";
  // DOWNLOADING appears twice because Recorder collapses only adjacent repeats: the text comes
  // back after the backup step.
  EXPECT_EQ(texts, (std::vector<std::u16string>{
                       FND_LocText("LOC_PROGRESS_STATUS_DOWNLOADING"), FND_LocText("LOC_PROGRESS_STATUS_BACKUP"),
                       FND_LocText("LOC_PROGRESS_STATUS_DOWNLOADING"), FND_LocText("LOC_PROGRESS_STATUS_WAIT_RESTART"),
                       FND_LocText("LOC_PROGRESS_STATUS_VERIFY")}));
  const std::string log = gateway.sim.Log();
  // The gateway sent config.cfg twice: once for the backup and once for the read-back.
  EXPECT_EQ(Count(log, "sending config.cfg"), 2u) << "backup before, read-back after";
  EXPECT_LT(log.find("sending config.cfg"), log.find("event config")) << "the backup comes before the sending";
  EXPECT_GT(log.rfind("sending config.cfg"), log.find("event reboot")) << "the read-back comes after the restart";
}

// The backup taken before a download goes back as it was stored, byte for
// byte, after the same checks and with a backup and read-back of its own.
TEST_F(DownloadBackup, RestoringTheBackupBringsTheOldConfigurationBack) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  const std::vector<uint8_t> previous = simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg");
  DuxConfig project;
  ChangedProject(gateway, &project);
  ASSERT_TRUE(CNX_Download(gateway.link, Recorder(), project)) << std::hex << FND_LastErrorCode();

  CNX_BackupList list;
  ASSERT_TRUE(CNX_ListBackups(kSimSerial, &list));
  // Exactly one backup, the one taken by the download above.
  ASSERT_EQ(list.Count(), 1u);
  uint8_t image[kConfigImageSize];
  DuxConfig parsed;
  // The backup comes back both as its raw bytes in `image` and as the parsed project.
  ASSERT_TRUE(CNX_LoadBackup(list[0].myPath, image, &parsed)) << std::hex << FND_LastErrorCode();
  // Cleared so the restore's own percentages are compared; texts still holds the first download's
  // texts and is not checked again.
  steps.clear();
  // The stored bytes are sent as they are, rather than an image rebuilt from `parsed`.
  ASSERT_TRUE(CNX_DownloadImage(gateway.link, Recorder(), parsed, image, sizeof image)) << std::hex
                                                                                          << FND_LastErrorCode();
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), previous);
  // Rebuilding from the parsed backup gives different bytes, which is why the raw image has to be
  // sent.
  EXPECT_NE(commtest::ImageOf(parsed), previous) << "an image built from the parsed backup would not have brought it back";
  EXPECT_EQ(steps, (std::vector<uint32_t>{5, 10, 20, 30, 40, 50, 60, 75}));
  // The restore took its own backup first, so the list holds the first download's image and then
  // the original configuration.
  EXPECT_EQ(Backups(), (std::vector<std::vector<uint8_t>>{commtest::ImageOf(project), previous})) << "newest first";
}

TEST_F(DownloadBackup, AGatewayThatStoresAnotherFileFailsTheReadBack) {
  // The simulator stores a file that differs from the one it received.
  SimGateway gateway({"--store-altered"});
  ASSERT_TRUE(gateway.Open());
  DuxConfig project;
  ChangedProject(gateway, &project);
  EXPECT_FALSE(CNX_Download(gateway.link, Recorder(), project));
  EXPECT_EQ(FND_LastErrorCode(), kCNX_ErrVerifyMismatch);
  // Both files are 288 bytes; they first differ at byte 287, the last one, matching the bit
  // flipped below.
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), u"288 bytes sent, 288 stored, first difference at byte 287");
  std::vector<uint8_t> altered = commtest::ImageOf(project);
  // The lowest bit of the last byte is flipped, which is the change the simulator makes when
  // storing.
  altered.back() ^= 0x01;
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), altered) << "it was sent";
}

// Without a backup nothing is sent: the gateway keeps its configuration.
TEST_F(DownloadBackup, ABackupThatFailsStopsTheDownloadBeforeAnythingIsSent) {
  // In one case the simulator cannot read config.cfg, so fetching the backup fails. In the other a
  // regular file sits where the backups folder belongs, so storing the backup fails.
  struct Case {
    std::vector<std::string> simulator;
    bool backupsFolderIsAFile;
    uint32_t code;
  } cases[] = {
      {{"--unreadable-file", "config.cfg"}, false, kCNX_ErrBackupFetch},
      {{}, true, kCNX_ErrBackupStore},
  };
  for (const Case& c : cases) {
    SimGateway gateway(c.simulator);
    ASSERT_TRUE(gateway.Open());
    const std::vector<uint8_t> before = simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg");
    // The backups folder below the common data folder.
    const fs::path folder = common.Path() / "Zel" / "brovexcfg" / "Backups";
    if (c.backupsFolderIsAFile) {
      fs::create_directories(folder.parent_path());
      // A one-byte file takes the folder's place, so no folder can be created there.
      TempFolder::WriteBytes(folder, {'x'});
    }
    DuxConfig project;
    ChangedProject(gateway, &project);
    EXPECT_FALSE(CNX_Download(gateway.link, Recorder(), project));
    EXPECT_EQ(FND_LastErrorCode(), c.code);
    EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), before);
    // The log has no configuration event, so nothing was offered to the gateway.
    EXPECT_EQ(gateway.sim.Log().find("event config"), std::string::npos) << "no configuration was offered";
    // Listing is checked only when the path is not blocked by the file.
    if (!c.backupsFolderIsAFile) {
      EXPECT_TRUE(Backups().empty());
    }
    // Removes either the blocking file or the folder, so the next case starts clean.
    fs::remove_all(folder);
  }
}

TEST_F(DownloadBackup, AGatewayWithoutAConfigurationHasNothingToBackUp) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  DuxConfig project;
  ChangedProject(gateway, &project);
  // The gateway has no configuration left to fetch, yet the download still goes ahead.
  fs::remove(gateway.sim.Root() / "cfg" / "config.cfg");
  ASSERT_TRUE(CNX_Download(gateway.link, Recorder(), project)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), commtest::ImageOf(project));
  EXPECT_TRUE(Backups().empty());
  // The progress reports say that there was nothing to back up.
  EXPECT_NE(std::find(texts.begin(), texts.end(), FND_LocText("LOC_PROGRESS_STATUS_BACKUP_NONE")), texts.end());
}

TEST_F(DownloadBackup, ACancelDuringTheReadBackSaysTheGatewayHasTheNewConfiguration) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  DuxConfig project;
  ChangedProject(gateway, &project);
  // Wraps the simulator's link so the cancel comes during the read-back.
  CancelAtReadBackLink link(gateway.link);
  EXPECT_FALSE(CNX_Download(link, Recorder(), project));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_USER_ABORT);
  // The message says the cancel came before verification.
  EXPECT_EQ(gateway.link.myGatewayMessage, std::u16string(FND_LocText("LOC_PROGRESS_USERABORT_BEFORE_VERIFY")));
  // The gateway already stores the new configuration when the cancel comes.
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), commtest::ImageOf(project));
}
