// The tool's application running upload and download as jobs through the
// connection host and the staged serial plug-in, against gatewaysim.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "comm_support.h"
#include "connections/serial/serial_types.h"
#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/headless_host.h"
#include "gateway/model/config_image.h"
#include "support/temp_folder.h"

namespace {

// Held at namespace scope because the folder-source callback registered in SetUp captures nothing,
// so it reads the scratch path from here; SetUp fills it before registering the callback.
std::string gScratch;

class ApplicationJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    gScratch = scratch.Path().string();
    // The int argument is ignored, so every special folder resolves to the scratch folder. The
    // callback reports success only when the returned copy length equals the whole path's length,
    // so a path cut short by a small buffer counts as a failure.
    PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
      return FND_TextCopy(out, capacity, gScratch.c_str()) == gScratch.size();
    });
    // simulatorArgs is empty here unless a derived fixture's constructor filled it, which always
    // runs before SetUp.
    gateway = std::make_unique<commtest::SimGateway>(simulatorArgs);
    ASSERT_TRUE(gateway->sim.Started());
    // The simulator's line appears as COM5 in comFolder, and the environment variable points the
    // serial plug-in at that folder; the port number 5 stored below has to match this name.
    std::filesystem::create_symlink(gateway->sim.Link(), comFolder / "COM5");
    setenv("BROVEX_COM_FOLDER", comFolder.Path().c_str(), 1);
    PLT_Application* created = nullptr;
    // Application::Create is the factory; the created application comes back through `created`,
    // and only a result of 1 counts as success.
    ASSERT_EQ(PLT_Initialise(u"", Application::Create, &created), 1);
    app = static_cast<Application*>(created);
    // The headless host records each message box in myMessages and answers from myMessageAnswers,
    // which the failure test relies on.
    app->SetUiHost(&host);
    ASSERT_TRUE(app->NewProject());
    ASSERT_TRUE(app->Connection().IsBound());
    // The port as the connection view would have stored it.
    auto* data = new CNX_ConnectionData;
    std::memcpy(data->myId, app->Connection().SelectedId(), kCNX_ConnectionIdSize);
    // Port 5 to match the COM5 link, at 57600 baud.
    SerialPortSettings port{5, kSerialAnySerial, 57600};
    data->myData = static_cast<uint8_t*>(std::malloc(sizeof port));
    std::memcpy(data->myData, &port, sizeof port);
    data->mySize = sizeof port;
    ASSERT_TRUE(app->AppSettings().myConnectionSettings.Append(data));
    // This must come after Append, because restoring reads the record just added to the settings.
    ASSERT_TRUE(app->Connection().RestoreConnectionData());
    // On failure the last error code is printed in hex.
    ASSERT_TRUE(app->Connect()) << std::hex << FND_LastErrorCode();
  }
  void TearDown() override {
    // The folder callback is cleared only after shutdown, so later tests do not resolve folders to
    // this fixture's scratch path.
    PLT_Shutdown(app);
    PLT_SetSpecialFolderSourceForTesting(nullptr);
  }

  // The quiet, silent-restart and chatty fixtures fill this in their constructors to start the
  // simulator with extra options.
  std::vector<std::string> simulatorArgs;
  TempFolder scratch;
  TempFolder comFolder;
  std::unique_ptr<commtest::SimGateway> gateway;
  PLT_HeadlessHost host;
  // Set from PLT_Initialise; TearDown passes it to PLT_Shutdown.
  Application* app = nullptr;
};

}  // namespace

TEST_F(ApplicationJobs, UploadFillsItsOwnRecordAndTheProjectTakesItOverAtTheEnd) {
  uint32_t before = app->ProjectFingerprint();
  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdUpload));
  // A second command is refused while the upload job is still running.
  EXPECT_FALSE(app->ExecuteCommand(kPLT_CmdDownload)) << "one job at a time";
  // While the job runs the project the views show does not move.
  while (app->Connection().JobRunning()) {
    // Checked about every 20 ms until the job reports that it has ended.
    EXPECT_EQ(app->ProjectFingerprint(), before);
    FND_OsSleep(20);
  }
  // The job has ended but its record has not been adopted yet, so the project still has its old
  // fingerprint.
  EXPECT_EQ(app->ProjectFingerprint(), before) << "not before the user-interface thread takes it over";
  // The idle pass is where the user-interface thread takes over the job's record. Only after it do
  // the fieldbus types, the empty message list and the undo step show up.
  PLT_RegistryIdlePass();
  EXPECT_EQ(app->Connection().TakeProgress().myError, 0u);
  EXPECT_EQ(app->Project().myMod[kSideUpper].myFieldbusType, 0x83u);
  EXPECT_EQ(app->Project().myMod[kSideLower].myFieldbusType, 0x20u);
  EXPECT_TRUE(host.myMessages.empty());
  EXPECT_TRUE(app->CanUndo()) << "the upload is one undo step";
}

TEST_F(ApplicationJobs, DownloadSendsTheProjectAsItWasWhenItStarted) {
  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdUpload));
  // The upload is finished before any edit, so the expected image below is the uploaded project
  // with one size changed to 10.
  app->FinishJob();
  app->Project().myMod[kSideUpper].myIoDataIn = 10;
  std::vector<uint8_t> image(kConfigImageBufferSize);
  size_t written = 0;
  ASSERT_TRUE(BuildConfigImage(app->Project(), image.data(), image.size(), &written));
  // BuildConfigImage reports how many bytes it used; the buffer is cut to that length so it
  // compares equal to the stored file.
  image.resize(written);

  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdDownload));
  // The file on the gateway must match the image built from 10, not 12. This shows the job sends
  // the project as it was when the download started.
  app->Project().myMod[kSideUpper].myIoDataIn = 12;  // an edit while the job runs
  app->FinishJob();
  EXPECT_EQ(app->Connection().TakeProgress().myError, 0u);
  EXPECT_EQ(simtest::ReadBytes(gateway->sim.Root() / "cfg" / "config.cfg"), image);
  EXPECT_EQ(app->Project().myMod[kSideUpper].myIoDataIn, 12u) << "the download never writes the project";
}

class ApplicationJobsOnAQuietGateway : public ApplicationJobs {
 protected:
  // The simulator gives no answer to the fieldbus information request, so the upload runs into a
  // timeout.
  ApplicationJobsOnAQuietGateway() { simulatorArgs = {"--silent-on", "fieldbus-info"}; }
};

TEST_F(ApplicationJobsOnAQuietGateway, AFailedUploadLeavesAResetProjectThatSaysSo) {
  // Expected to be cleared once the failed upload resets the project.
  app->Project().myProjectName.Assign(u"kept until the upload ends");
  host.myMessageAnswers.push_back(kPLT_IdNo);  // do not save it first
  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdUpload));
  app->FinishJob();
  EXPECT_EQ(app->Connection().TakeProgress().myError, PLT_LOC_ERR_COMM_TIMEOUT);
  EXPECT_EQ(std::u16string(app->Project().myStatusText.Text()),
            std::u16string(FND_LocText("LOC_TREE_UPLOAD_OF_CONFIG_FAILED")));
  EXPECT_EQ(std::u16string(app->Project().myProjectName.Text()), u"");
  ASSERT_EQ(host.myMessages.size(), 2u) << "the save question, then the job's error";
  EXPECT_EQ(host.myMessages[1].text, std::u16string(PLT_ErrorText(PLT_LOC_ERR_COMM_TIMEOUT, nullptr)));
}

class ApplicationJobsOnASilentRestart : public ApplicationJobs {
 protected:
  // The simulator says nothing after its restart, so the download stays in its wait for the
  // restart.
  ApplicationJobsOnASilentRestart() { simulatorArgs = {"--silent-on", "reboot"}; }
};

TEST_F(ApplicationJobsOnASilentRestart, CancelInTheRestartWaitSaysTheConfigurationWasSent) {
  // An upload first, so the download has a project to send.
  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdUpload));
  app->FinishJob();
  app->Project().myMod[kSideUpper].myIoDataIn = 10;
  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdDownload));
  const std::u16string waiting = FND_LocText("LOC_PROGRESS_STATUS_WAIT_RESTART");
  // Polls the progress text every 20 ms, for at most 1500 rounds (about 30 s), until the job
  // reports that it is waiting for the restart.
  for (int i = 0; i < 1500 && std::u16string(app->Connection().TakeProgress().myText.Text()) != waiting; ++i)
    FND_OsSleep(20);
  // A further half second, so the cancel lands well inside the wait rather than at its start.
  FND_OsSleep(500);
  auto start = std::chrono::steady_clock::now();
  app->Connection().Cancel();
  // Only the time Cancel itself took to return is measured. It is printed and not asserted.
  long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  app->FinishJob();
  CNX_JobProgress progress = app->Connection().TakeProgress();
  EXPECT_EQ(progress.myError, PLT_LOC_ERR_USER_ABORT);
  // The abort text says the configuration had already been sent before the cancel.
  EXPECT_EQ(std::u16string(progress.myText.Text()), std::u16string(FND_LocText("LOC_PROGRESS_USERABORT_AFTER_SEND")));
  EXPECT_TRUE(host.myMessages.empty()) << "an abort shows no message box";
  std::printf("cancel in the restart wait: the job ended %ld ms after the request\n", ms);
}

// Left alone at its menu this gateway reports its state every 20 ms, faster
// than a terminal wait could take in its screen.
class ApplicationJobsOnAChattyGateway : public ApplicationJobs {
 protected:
  // The simulator sends an idle status line every 20 ms while it sits at its menu.
  ApplicationJobsOnAChattyGateway() { simulatorArgs = {"--idle-status", "20"}; }
  // Three seconds of the application's idle passes, or of nothing.
  void StayIdle(bool idlePasses) {
    // With 50 ms sleeps this is about 60 rounds in the 3 s.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      // Each idle pass is the application's chance to drain what the gateway sent in the meantime.
      if (idlePasses) PLT_RegistryIdlePass();
      FND_OsSleep(50);
    }
  }
};

TEST_F(ApplicationJobsOnAChattyGateway, TheIdleDrainKeepsTheLineClearForTheNextOperation) {
  CNX_GatewayInfo info{};
  ASSERT_TRUE(app->ReadGatewayInfo(&info)) << std::hex << FND_LastErrorCode();  // it idles at its menu now
  StayIdle(true);
  // The 50th status line appears in the log, so the gateway kept talking through the wait.
  EXPECT_NE(gateway->sim.Log().find("idle status line 50"), std::string::npos) << "the gateway did talk";
  info = {};
  EXPECT_TRUE(app->ReadGatewayInfo(&info)) << std::hex << FND_LastErrorCode();
  // The second read succeeds and returns the simulator's serial number, so the drained line did
  // not garble the screen.
  EXPECT_EQ(info.mySerialNumber, 0x0001E240u);
  StayIdle(true);
  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdUpload));
  app->FinishJob();
  EXPECT_EQ(app->Connection().TakeProgress().myError, 0u);
  EXPECT_EQ(app->Project().myMod[kSideUpper].myFieldbusType, 0x83u);
}

// The same wait without the drain: what piled up fills the screen the tool searches.
TEST_F(ApplicationJobsOnAChattyGateway, WithoutTheDrainThePileUpHidesTheMenu) {
  CNX_GatewayInfo info{};
  ASSERT_TRUE(app->ReadGatewayInfo(&info)) << std::hex << FND_LastErrorCode();
  StayIdle(false);
  // The error is cleared first, so the timeout checked below comes from this read alone.
  FND_ClearLastError();
  EXPECT_FALSE(app->ReadGatewayInfo(&info));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_COMM_TIMEOUT);
}
