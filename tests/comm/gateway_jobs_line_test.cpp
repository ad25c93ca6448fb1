/*
 * Runs the gateway jobs (identify, upload and download) against a simulated gateway, whose
 * configuration file, log and plug-in link the tests inspect. Expected projects come from
 * importing the simulator's shipped cfg/config.cfg. A stored configuration is judged by comparing
 * that file's bytes with commtest::ImageOf of the project. The GatewayJobs fixture keeps the
 * process's temporary files under a private common-data folder, so TemporaryFiles can show that a
 * job emptied it, and Recorder turns progress callbacks into the list steps. Cancellation is
 * driven either through the simulator link's own flags or through CancelInRestartLink, which wraps
 * a link and asks to cancel at a chosen read.
 */
#include "gateway/comm/gateway_info.h"
#include "gateway/comm/gateway_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "comm_support.h"
#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/localization.h"
#include "gateway/comm/terminal.h"
#include "gateway/model/config_image.h"
#include "gateway/model/dux_config.h"
#include "support/temp_folder.h"

using commtest::SimGateway;
namespace fs = std::filesystem;

namespace {

// The temporary folder lives below a private common-data folder.
class GatewayJobs : public commtest::ToolFoldersTest {
 protected:
  // What the process's temporary folder holds (nothing once a job ended).
  std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload leaves the loop empty when the folder does not exist, so a missing
    // folder counts as no files instead of throwing.
    for (auto& entry : fs::recursive_directory_iterator(common / "Zel" / "brovexcfg" / "Temp", ec))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    return names;
  }
  CNX_ProgressSink Recorder() {
    return [this](uint32_t percent, const char16_t*) {
      // Only a change of percent is recorded: reports of 0, 0, 20, 20, 50 leave steps as 0, 20,
      // 50. The list is kept across the jobs of one test, so a test that checks a later job's
      // steps clears it first.
      if (steps.empty() || steps.back() != percent) steps.push_back(percent);
    };
  }

  std::vector<uint32_t> steps;
};

// Asks to cancel once the gateway has been told to reboot and some quiet reads
// of its restart went by; counts the reads that still follow.
class CancelInRestartLink : public CNX_Link {
 public:
  CancelInRestartLink(CNX_Link& inner, int readsBeforeCancel) : myInner(inner), myReadsBefore(readsBeforeCancel) {}
  bool Exchange(const uint8_t* frame, uint32_t n, uint8_t* answer, uint32_t* answerLength) override {
    // The reboot command is recognised as this exact eight-byte frame, and the code treats
    // nine-byte frames that start with 1 as reads.
    if (n == 8 && std::memcmp(frame, "\0reboot\r", 8) == 0) myRebooted = true;
    bool read = n == 9 && frame[0] == 1;
    // Reads after the cancel are counted before forwarding, and the read that sets the cancel is
    // not among them, so myReadsAfterCancel holds only the reads issued once the job could have
    // seen the cancel.
    if (myCancel && read) ++myReadsAfterCancel;
    bool ok = myInner.Exchange(frame, n, answer, answerLength);
    // With a count of 20, the twentieth read after the reboot frame is forwarded normally and then
    // turns the cancel on, noting the time so the test can measure how long the job took to stop.
    if (myRebooted && read && !myCancel && ++myReadsAfterReboot == myReadsBefore) {
      myCancel = true;
      myCancelledAt = std::chrono::steady_clock::now();
    }
    return ok;
  }
  bool CancelRequested() override { return myCancel; }
  void SetGatewayMessage(const char16_t* text) override { myInner.SetGatewayMessage(text); }
  bool SetDrainAllowed(bool allowed) override { return myInner.SetDrainAllowed(allowed); }

  bool myRebooted = false;
  bool myCancel = false;
  int myReadsAfterReboot = 0;
  int myReadsAfterCancel = 0;
  std::chrono::steady_clock::time_point myCancelledAt{};

 private:
  CNX_Link& myInner;
  int myReadsBefore;
};

// The project the simulator's shipped configuration describes, read with the
// tool's own data folder.
void ShippedProject(const SimGateway& gateway, DuxConfig* project) {
  // The file is read straight from the simulator's folder, so the expected project is what the
  // gateway holds before any job runs; the Dux folder beside the test program supplies the data
  // the import uses.
  std::vector<uint8_t> image = simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg");
  std::string dux = (TestProgramFolder() / "Dux").string();
  ASSERT_TRUE(ImportConfigImage(image.data(), image.size(), project, dux.c_str()));
}

}  // namespace

TEST_F(GatewayJobs, IdentifyNamesBothFittedModules) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  CNX_ModuleInfo modules[2] = {};
  TempFolder local;
  // The folder only has to exist for the call; the checks are on the names and type numbers the
  // call fills in for both sides.
  ASSERT_TRUE(CNX_IdentifyModules(gateway.link, modules, local.Path().u16string().c_str()));
  EXPECT_EQ(std::u16string(modules[0].myName.Text()), u"OMB-COP-S");
  EXPECT_EQ(modules[0].myFieldbusType, 0x20u);
  EXPECT_EQ(modules[1].myFieldbusType, 0x83u);
  EXPECT_EQ(modules[1].myModuleType, 0x101u);
}

TEST_F(GatewayJobs, UploadGivesTheGatewaysProjectWithProgressAndAnEmptiedFolder) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  DuxConfig expected;
  ShippedProject(gateway, &expected);

  DuxConfig uploaded;
  ASSERT_TRUE(CNX_Upload(gateway.link, Recorder(), &uploaded)) << std::hex << FND_LastErrorCode();
  // The upload's progress values in order, with repeats merged by Recorder.
  EXPECT_EQ(steps, (std::vector<uint32_t>{0, 20, 50, 80, 95}));
  for (int side = kSideLower; side <= kSideUpper; ++side) {
    EXPECT_EQ(uploaded.myMod[side].myFieldbusType, expected.myMod[side].myFieldbusType);
    EXPECT_EQ(uploaded.myMod[side].myModuleType, expected.myMod[side].myModuleType);
    EXPECT_EQ(uploaded.myMod[side].myIoDataIn, expected.myMod[side].myIoDataIn);
    EXPECT_EQ(uploaded.myMod[side].myIoDataOut, expected.myMod[side].myIoDataOut);
    EXPECT_TRUE(uploaded.mySpecFile[side].Equals(expected.mySpecFile[side])) << side;
  }
  // Options out of their range read as their defaults, so the image the
  // project gives back is the one the project read from the gateway's file.
  EXPECT_EQ(commtest::ImageOf(uploaded), commtest::ImageOf(expected)) << "types, sizes, options and the raw image blocks";
  EXPECT_EQ(0, std::memcmp(uploaded.myImageBytesG, expected.myImageBytesG, sizeof expected.myImageBytesG));
  // After a successful upload, nothing is left in the temporary folder.
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(GatewayJobs, UploadOfAnImageForOtherModulesFailsWithTheNetworkText) {
  SimGateway gateway({"--fit-module", "upper=OMB-PDP-S"});
  ASSERT_TRUE(gateway.Open());
  DuxConfig uploaded;
  EXPECT_FALSE(CNX_Upload(gateway.link, Recorder(), &uploaded));
  EXPECT_EQ(FND_LastErrorCode(), kCNX_ErrGatewayReport);
  // The failure is coded kCNX_ErrGatewayReport, and the link receives the localized
  // LOC_CONFIG_ERR_NETWORK_DIFFER text.
  EXPECT_EQ(gateway.link.myGatewayMessage, std::u16string(FND_LocText("LOC_CONFIG_ERR_NETWORK_DIFFER")));
}

TEST_F(GatewayJobs, DownloadLeavesTheProjectsImageInTheGatewayAndRestartsIt) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  DuxConfig project;
  ShippedProject(gateway, &project);
  // A change the gateway did not have yet.
  project.myMod[kSideUpper].myIoDataIn = 10;
  // The changed size must pass SizeCheck, and the resulting image must differ from the stored
  // file, so the equality checked after the download can hold only if the download wrote it.
  ASSERT_TRUE(project.SizeCheck(kSideUpper));
  std::vector<uint8_t> image = commtest::ImageOf(project);
  ASSERT_NE(image, simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"));

  ASSERT_TRUE(CNX_Download(gateway.link, Recorder(), project)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(steps, (std::vector<uint32_t>{5, 10, 20, 30, 40, 50, 60, 75}));
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), image);
  EXPECT_TRUE(TemporaryFiles().empty());
}

// The fast timing logs in once per operation (and once more each for the
// restart and for reading the stored configuration back); the strict timing
// logs in before each folder. Both leave the same image.
TEST_F(GatewayJobs, StrictAndFastTimingUploadAndDownloadAlike) {
  auto logins = [](const std::string& log) {
    size_t count = 0;
    // Searching again from one past each hit counts every occurrence of "event login"; a log with
    // three login events gives 3.
    for (size_t at = log.find("event login"); at != std::string::npos; at = log.find("event login", at + 1)) ++count;
    return count;
  };
  for (bool strict : {false, true}) {
    SimGateway gateway;
    ASSERT_TRUE(gateway.Open());
    DuxConfig project;
    ShippedProject(gateway, &project);
    // Taking this count first leaves out the logins made while opening the link.
    size_t before = logins(gateway.sim.Log());
    CNX_SetStrictTiming(strict);
    DuxConfig uploaded;
    bool uploadOk = CNX_Upload(gateway.link, Recorder(), &uploaded);
    size_t uploadLogins = logins(gateway.sim.Log()) - before;
    project.myMod[kSideUpper].myIoDataIn = 10;
    bool downloadOk = project.SizeCheck(kSideUpper) && CNX_Download(gateway.link, Recorder(), project);
    // Strict timing is turned off before the ASSERT, because a failed ASSERT leaves the test body
    // and would otherwise keep strict timing on for later tests.
    CNX_SetStrictTiming(false);
    ASSERT_TRUE(uploadOk && downloadOk) << "strict " << strict << std::hex << " 0x" << FND_LastErrorCode();
    EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), commtest::ImageOf(project)) << strict;
    // The upload logs in once under fast timing and twice under strict timing; the download adds 3
    // under fast timing and 5 under strict timing.
    EXPECT_EQ(uploadLogins, strict ? 2u : 1u);
    EXPECT_EQ(logins(gateway.sim.Log()) - before - uploadLogins, strict ? 5u : 3u);
  }
}

// Screens in bursts with pauses up to 80 ms, one right behind every '>' inside
// a screen: no screen is taken as ended early, so every step still finds its text.
TEST_F(GatewayJobs, EveryOperationAgainstABurstyGateway) {
  // Against --bursty, both jobs, the information read and the mode read must all still succeed,
  // and the stored file must equal the edited project.
  SimGateway gateway({"--bursty"});
  ASSERT_TRUE(gateway.Open());
  DuxConfig project;
  ShippedProject(gateway, &project);
  DuxConfig uploaded;
  ASSERT_TRUE(CNX_Upload(gateway.link, Recorder(), &uploaded)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(commtest::ImageOf(uploaded), commtest::ImageOf(project));
  project.myMod[kSideUpper].myIoDataIn = 10;
  ASSERT_TRUE(project.SizeCheck(kSideUpper));
  ASSERT_TRUE(CNX_Download(gateway.link, Recorder(), project)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), commtest::ImageOf(project));
  CNX_GatewayInfo info;
  ASSERT_TRUE(CNX_ReadGatewayInfo(gateway.link, &info)) << std::hex << FND_LastErrorCode();
  CNX_OperationModeList modes;
  CNX_OperationMode current;
  ASSERT_TRUE(CNX_ReadOperationModes(gateway.link, &modes, &current)) << std::hex << FND_LastErrorCode();
  // At least two modes must come back from the bursty mode screen.
  EXPECT_GT(modes.Count(), 1u);
}

// A gateway in service: 200 messages in its mailbox (a 5 KB listing), a 6 KB
// start-up report that stops for a moment before its verdict.
TEST_F(GatewayJobs, UploadAndDownloadWithAFullMailboxAndALongStartupReport) {
  // The log line checked at the end shows that the 1500 ms restart pause asked for here really
  // happened.
  SimGateway gateway({"--mailbox-files", "200", "--startup-report", "6144", "--restart-pause", "1500"});
  ASSERT_TRUE(gateway.Open());
  DuxConfig expected;
  ShippedProject(gateway, &expected);

  DuxConfig uploaded;
  ASSERT_TRUE(CNX_Upload(gateway.link, Recorder(), &uploaded)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(commtest::ImageOf(uploaded), commtest::ImageOf(expected));
  for (int side = kSideLower; side <= kSideUpper; ++side)
    EXPECT_TRUE(uploaded.mySpecFile[side].Equals(expected.mySpecFile[side])) << "the spec files listed last, " << side;

  uploaded.myMod[kSideUpper].myIoDataIn = 10;
  ASSERT_TRUE(uploaded.SizeCheck(kSideUpper));
  // steps still holds the upload's values, so it is cleared before the download's values are
  // checked.
  steps.clear();
  ASSERT_TRUE(CNX_Download(gateway.link, Recorder(), uploaded)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(steps, (std::vector<uint32_t>{5, 10, 20, 30, 40, 50, 60, 75}));
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), commtest::ImageOf(uploaded));
  EXPECT_NE(gateway.sim.Log().find("restart pause 1500 ms"), std::string::npos);
}

TEST_F(GatewayJobs, DownloadRefusesBeforeSendingWhenTheGatewayDoesNotFit) {
  struct Case {
    std::vector<std::string> simulator;
    uint32_t code;
  } cases[] = {
      {{"--fit-module", "upper=OMB-PDP-S"}, kCNX_ErrIncompatibleGateway},
      {{"--change-spec-file", "upper"}, kCNX_ErrSpecFileDiffers},
  };
  for (const Case& c : cases) {
    SimGateway gateway(c.simulator);
    ASSERT_TRUE(gateway.Open());
    std::vector<uint8_t> before = simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg");
    DuxConfig project;
    ShippedProject(gateway, &project);
    project.myMod[kSideUpper].myIoDataIn = 10;
    EXPECT_FALSE(CNX_Download(gateway.link, Recorder(), project));
    EXPECT_EQ(FND_LastErrorCode(), c.code);
    // An unchanged file, together with no configuration offer in the simulator log, shows that the
    // refusal came before anything was sent.
    EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), before);
    EXPECT_EQ(gateway.sim.Log().find("config\\r"), std::string::npos) << "no configuration was offered";
  }
}

TEST_F(GatewayJobs, AStartupErrorComesBackAsTheGatewaysOwnText) {
  SimGateway gateway({"--startup-error", "Upper module: I/O size not supported"});
  ASSERT_TRUE(gateway.Open());
  DuxConfig project;
  ShippedProject(gateway, &project);
  // The project is unchanged but is still downloaded; the start-up error must come back as
  // kCNX_ErrGatewayReport, with the given text reaching the link word for word.
  EXPECT_FALSE(CNX_Download(gateway.link, Recorder(), project));
  EXPECT_EQ(FND_LastErrorCode(), kCNX_ErrGatewayReport);
  EXPECT_EQ(gateway.link.myGatewayMessage, u"Upper module: I/O size not supported");
}

TEST_F(GatewayJobs, CancelMidwayEndsAsUserAbortWithAnEmptiedFolder) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  DuxConfig project;
  ShippedProject(gateway, &project);
  // 40 % is announced right before the spec-file fetches.
  auto cancelAtFetches = [&](uint32_t percent, const char16_t*) {
    // The cancel is requested from inside the progress callback by setting the simulator link's
    // myCancel flag when 40 % is reported.
    if (percent == 40) gateway.link.myCancel = true;
  };
  EXPECT_FALSE(CNX_Download(gateway.link, cancelAtFetches, project));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_USER_ABORT);
  // The aborted job must still leave the temporary folder empty.
  EXPECT_TRUE(TemporaryFiles().empty());
}

// The gateway stays silent after "reboot"; the user cancels 2 s into the wait.
TEST_F(GatewayJobs, CancelDuringTheRestartWaitEndsAtOnceAndSaysTheConfigurationWasSent) {
  SimGateway gateway({"--silent-on", "reboot"});
  ASSERT_TRUE(gateway.Open());
  DuxConfig project;
  ShippedProject(gateway, &project);
  project.myMod[kSideUpper].myIoDataIn = 10;
  ASSERT_TRUE(project.SizeCheck(kSideUpper));
  // The wrapper sits on the simulator's link and asks to cancel after the twentieth read that
  // follows the reboot frame.
  CancelInRestartLink link(gateway.link, 20);
  EXPECT_FALSE(CNX_Download(link, Recorder(), project));
  auto ended = std::chrono::steady_clock::now();
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_USER_ABORT);
  ASSERT_TRUE(link.myCancel);
  EXPECT_LE(link.myReadsAfterCancel, 1) << "the cancel is seen within one read pass";
  // Because the image had already been sent, the abort carries LOC_PROGRESS_USERABORT_AFTER_SEND,
  // and the stored file must hold the new image.
  EXPECT_EQ(gateway.link.myGatewayMessage, std::u16string(FND_LocText("LOC_PROGRESS_USERABORT_AFTER_SEND")));
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), commtest::ImageOf(project)) << "it was sent";
  EXPECT_TRUE(TemporaryFiles().empty());
  // The time from the cancel to the return is printed and recorded as the test property cancel_ms;
  // it is not checked against any limit.
  long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(ended - link.myCancelledAt).count());
  std::printf("cancel during the restart wait ended the download after %ld ms\n", ms);
  RecordProperty("cancel_ms", int(ms));
}

TEST_F(GatewayJobs, CancelBeforeTheImageIsSentStaysAPlainAbort) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  DuxConfig project;
  ShippedProject(gateway, &project);
  std::vector<uint8_t> before = simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg");
  // With myCancelAfter at 60, the download must end as a plain user abort, with no gateway message
  // and the stored file as it was before.
  gateway.link.myCancelAfter = 60;
  EXPECT_FALSE(CNX_Download(gateway.link, Recorder(), project));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_USER_ABORT);
  EXPECT_TRUE(gateway.link.myGatewayMessage.empty());
  EXPECT_EQ(simtest::ReadBytes(gateway.sim.Root() / "cfg" / "config.cfg"), before);
}
