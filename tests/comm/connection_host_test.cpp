/*
 * Tests the connection host against fake plug-ins loaded from a fake program folder. It covers
 * scanning, binding and switching plug-ins with their stored data, sending, idle draining, the
 * lent configuration window and the log switch on the command line. It also covers jobs on a
 * worker thread with progress, cancel and error boxes. HostWithFakes loads three fakes, hands the
 * host its settings and scans before each test, while the standalone tests build their own host.
 * The fakes count calls and keep the last arguments, and the checks read these back.
 */
#include "framework/connection_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/headless_host.h"
#include "framework/localization.h"
#include "foundation/error_table.h"
#include "fake_loader.h"
#include "support/temp_folder.h"

namespace {

// Ids in the order the host lists them, for comparing the whole list at once.
std::vector<std::string> Ids(const CNX_ConnectionHost& host) {
  std::vector<std::string> ids;
  for (uint32_t i = 0; i < host.ConnectionCount(); ++i) ids.emplace_back(host.ConnectionAt(i)->myId);
  return ids;
}

class HostWithFakes : public ::testing::Test {
 protected:
  void SetUp() override {
    // All three fakes must load, or the id lists expected below cannot match.
    ASSERT_TRUE(a.Loaded() && b.Loaded() && addressOnly.Loaded());
    // Settings come before Scan, because Select stores and restores records in them.
    host.SetSettings(&settings);
    ASSERT_TRUE(host.Scan());
  }
  // Declared first, so the program folder is set before the fakes and host are built and is
  // restored only after both are destroyed.
  ProgramFolderScope folder{FakeFolder()};
  Fake a{"a"}, b{"b"}, addressOnly{"addronly"};
  CNX_ApplicationSettings settings;
  CNX_ConnectionHost host;
};

}  // namespace

TEST_F(HostWithFakes, ScanSkipsALibraryWithoutConnectionInfo) {
  // The path is relative to the program folder.
  EXPECT_EQ(Ids(host), (std::vector<std::string>{"fake-a", "fake-addronly", "fake-b"}));
  EXPECT_EQ(std::u16string(host.ConnectionAt(0)->myName), u"fake-a");
  EXPECT_EQ(std::string(host.ConnectionAt(0)->myPath), std::string("Connections/fakeplug_a") + kFakeSuffix);
  EXPECT_FALSE(host.IsBound()) << "the scan unloads what it looked at";
}

TEST_F(HostWithFakes, AScanAgainReplacesTheListAndKeepsTheBoundPlugin) {
  ASSERT_TRUE(host.Select("fake-a"));
  ASSERT_TRUE(host.Scan());
  EXPECT_EQ(Ids(host), (std::vector<std::string>{"fake-a", "fake-addronly", "fake-b"})) << "no entry twice";
  EXPECT_TRUE(host.IsBound());
  // No shutdown shows that the second scan did not unload the bound plug-in.
  EXPECT_EQ(a->shutdownCalls, 0);
}

// The stored selected id is empty here, so fake-a is bound although fake-b was asked for, and
// fake-b is never initialised.
TEST_F(HostWithFakes, AnEmptyStoredIdBindsTheFirstPluginWhateverWasAsked) {
  ASSERT_TRUE(host.Select("fake-b"));
  EXPECT_STREQ(host.SelectedId(), "fake-a");
  EXPECT_EQ(a->initCalls, 1);
  EXPECT_EQ(b->initCalls, 0);
}

TEST_F(HostWithFakes, ReselectingTheBoundIdStoresItsDataWithoutReloading) {
  // The second Select finds fake-a already bound and only fetches its 12 bytes into a new record;
  // the checks read 12 in byte 11.
  a->dataSize = 12;
  ASSERT_TRUE(host.Select("fake-a"));
  ASSERT_TRUE(host.Select("fake-a"));
  EXPECT_EQ(a->initCalls, 1) << "not loaded again";
  EXPECT_EQ(a->getDataCalls, 1);
  ASSERT_EQ(settings.myConnectionSettings.Count(), 1u);
  EXPECT_STREQ(settings.myConnectionSettings[0]->myId, "fake-a");
  EXPECT_EQ(settings.myConnectionSettings[0]->mySize, 12u);
  EXPECT_EQ(settings.myConnectionSettings[0]->myData[11], 12);
}

TEST_F(HostWithFakes, SwitchingPluginsStoresRestoresAndClosesTheOpenLinkFirst) {
  // With fake-a stored as the selected id, later Selects bind what they name instead of falling
  // back to the first plug-in.
  settings.mySelectedConnectionId.Assign("fake-a");
  a->dataSize = 4;
  ASSERT_TRUE(host.Select("fake-a"));
  ASSERT_TRUE(host.Open());
  ASSERT_TRUE(host.Select("fake-b"));
  EXPECT_EQ(a->closeCalls, 1) << "the handle belonged to the plug-in that went away";
  EXPECT_EQ(a->shutdownCalls, 1);
  EXPECT_FALSE(host.IsConnected());
  EXPECT_STREQ(host.SelectedId(), "fake-b");

  // Back to a: its stored data is handed to it again.
  ASSERT_TRUE(host.Select("fake-a"));
  // On the way back, the four bytes stored when fake-a was left are handed to it once; the checks
  // read 1 in byte 0.
  EXPECT_EQ(a->setDataCalls, 1);
  EXPECT_EQ(a->lastSetSize, 4u);
  EXPECT_EQ(a->lastSetData[0], 1);
}

TEST_F(HostWithFakes, AStoredIdFillingItsFieldIsAnotherIdAndStaysAsItWas) {
  settings.mySelectedConnectionId.Assign("fake-a");
  // The first id is 6 + 58 = 64 characters, copied without a terminator, and its one stored byte
  // is 64; the record of plain "fake-a" holds 6, so the restored byte shows which record matched.
  for (const std::string& id : {"fake-a" + std::string(58, 'x'), std::string("fake-a")}) {
    auto* data = new CNX_ConnectionData;
    std::memcpy(data->myId, id.data(), id.size());
    data->mySize = 1;
    data->myData = static_cast<uint8_t*>(std::malloc(1));
    data->myData[0] = uint8_t(id.size());
    settings.myConnectionSettings.Append(data);
  }
  a->dataSize = 3;
  ASSERT_TRUE(host.Select("fake-a"));
  // The restored size is the record's 1, not the fake's own dataSize of 3.
  EXPECT_EQ(a->lastSetSize, 1u);
  EXPECT_EQ(a->lastSetData[0], 6) << "the record of fake-a itself was restored";
  // Selecting the bound id again stores the fake's current 3 bytes into fake-a's own record, the
  // second one.
  ASSERT_TRUE(host.Select("fake-a"));
  ASSERT_EQ(settings.myConnectionSettings.Count(), 2u);
  EXPECT_EQ(settings.myConnectionSettings[0]->mySize, 1u) << "the longer id's record is left alone";
  EXPECT_EQ(settings.myConnectionSettings[1]->mySize, 3u);
}

TEST_F(HostWithFakes, UnknownIdsAndRefusedInitFailAsAnInvalidConnection) {
  settings.mySelectedConnectionId.Assign("fake-a");
  // An unknown id fails even though a valid id is stored.
  EXPECT_FALSE(host.Select("fake-missing"));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_CONNECTION_NOT_VALID);
  b->refuseInit = true;
  EXPECT_FALSE(host.Select("fake-b"));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_CONNECTION_NOT_VALID);
  EXPECT_FALSE(host.IsBound());
}

// This fake offers only an addressed send: binding and opening succeed, and the lack shows only
// when a frame is sent.
TEST_F(HostWithFakes, APluginWithOnlyAddressedSendBindsButCannotSend) {
  settings.mySelectedConnectionId.Assign("fake-addronly");
  ASSERT_TRUE(host.Select("fake-addronly"));
  ASSERT_TRUE(host.Open());
  uint8_t frame[1] = {0};
  EXPECT_FALSE(host.Send(frame, 1));
  EXPECT_EQ(FND_LastErrorCode(), kCNX_SendDataMissing);
}

TEST_F(HostWithFakes, ConnectionDataLargerThanTheLimitLeavesAnEmptyRecord) {
  // One byte over the limit: storing fails, yet the record stays, with no size and no data.
  a->dataSize = kCNX_MaxConnectionDataSize + 1;
  ASSERT_TRUE(host.Select("fake-a"));
  EXPECT_FALSE(host.StoreConnectionData());
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);
  ASSERT_EQ(settings.myConnectionSettings.Count(), 1u);
  EXPECT_EQ(settings.myConnectionSettings[0]->mySize, 0u);
  EXPECT_EQ(settings.myConnectionSettings[0]->myData, nullptr);
}

TEST_F(HostWithFakes, SendAndReceiveNeedAnOpenLinkAndEmptyAnswersEnd) {
  ASSERT_TRUE(host.Select("fake-a"));
  // As the drain checks below read a frame, byte 0 is 1 for a read, bytes 1 and 2 give the size
  // (4) and byte 5 the wait in milliseconds (100).
  uint8_t frame[9] = {1, 4, 0, 0, 0, 100, 0, 0, 0};
  uint8_t answer[8];
  uint32_t n = sizeof answer;
  // Selecting does not open the link, so the exchange fails as not connected.
  EXPECT_FALSE(host.Exchange(frame, 9, answer, &n));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_CONNECTED);

  ASSERT_TRUE(host.Open());
  n = sizeof answer;
  ASSERT_TRUE(host.Exchange(frame, 9, answer, &n));
  // The fake answers with a single byte.
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(a->lastFrameLength, 9u);

  // From here every receive comes back empty, and the host ends the exchange with a timeout error.
  a->answerNothing = true;
  n = sizeof answer;
  EXPECT_FALSE(host.Exchange(frame, 9, answer, &n)) << "a plug-in that never answers does not hold the tool";
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_COMM_TIMEOUT);
}

// The plug-in's configuration view lives in a window the host lends it; resize
// and hide reach the plug-in only while that view is shown, and a plug-in that
// goes away takes its view with it.
TEST_F(HostWithFakes, TheConfigurationViewIsShownResizedAndHiddenInTheLentWindow) {
  // An arbitrary non-null handle; the checks only compare it.
  PLT_Window window = reinterpret_cast<PLT_Window>(uintptr_t(7));
  // With nothing bound, showing succeeds but records no parent.
  EXPECT_TRUE(host.ShowConfig(window)) << "nothing bound: nothing to show";
  EXPECT_EQ(host.ConfigParent(), nullptr);

  settings.mySelectedConnectionId.Assign("fake-a");
  ASSERT_TRUE(host.Select("fake-a"));
  host.ResizeConfig();
  host.HideConfig();
  EXPECT_EQ(a->resizeCalls + a->hideCalls, 0) << "no view shown";
  ASSERT_TRUE(host.ShowConfig(window));
  EXPECT_EQ(a->showCalls, 1);
  EXPECT_EQ(a->lastParent, window);
  EXPECT_EQ(host.ConfigParent(), window);
  host.ResizeConfig();
  EXPECT_EQ(a->resizeCalls, 1);
  host.HideConfig();
  // The second hide does not reach the plug-in, because no view is shown by then.
  host.HideConfig();
  EXPECT_EQ(a->hideCalls, 1);
  EXPECT_EQ(host.ConfigParent(), nullptr);

  ASSERT_TRUE(host.ShowConfig(window));
  // Switching hides fake-a's view before fake-a is shut down.
  ASSERT_TRUE(host.Select("fake-b"));
  EXPECT_EQ(a->hideCalls, 2) << "hidden before its library went";
  EXPECT_EQ(host.ConfigParent(), nullptr);

  // fake-b now fails its show, and its own error code, not one of the host's, is the last error.
  b->refuseShow = true;
  EXPECT_FALSE(host.ShowConfig(window));
  EXPECT_EQ(FND_LastErrorCode(), 0x10000022u) << "the plug-in's own error";
  EXPECT_EQ(b->hideCalls, 1) << "what it built of its view is taken down";
  EXPECT_EQ(host.ConfigParent(), nullptr);
}

TEST_F(HostWithFakes, IdleDrainsOnlyWhenConnectedAndAllowed) {
  ASSERT_TRUE(host.Select("fake-a"));
  // Idle still updates the bound plug-in while disconnected, but sends nothing.
  host.Idle();
  EXPECT_EQ(a->sendCalls, 0);
  EXPECT_EQ(a->updateCalls, 1);
  ASSERT_TRUE(host.Open());
  host.Idle();
  EXPECT_EQ(a->sendCalls, 1);
  EXPECT_EQ(a->lastFrame[0], 1) << "a read request";
  // The read size is little-endian in bytes 1 (low) and 2 (high).
  EXPECT_EQ(a->lastFrame[1] | a->lastFrame[2] << 8, int(kCNX_DrainReadSize)) << "a small read";
  EXPECT_EQ(a->lastFrame[5], kCNX_DrainQuietMs) << "waiting for nothing that is not already there";
  EXPECT_LE(kCNX_DrainQuietMs, 5u);
  {
    // While the hold lives, Idle sends no drain read; when it goes out of scope, draining is
    // allowed again.
    CNX_DrainHold hold(host);
    host.Idle();
    EXPECT_EQ(a->sendCalls, 1);
  }
  EXPECT_TRUE(host.DrainAllowed());

  // A full read means more is waiting: read again, within one short pass.
  a->answerBytes = 100000;
  a->sendCalls = 0;
  host.Idle();
  EXPECT_GT(a->sendCalls, 1);
  EXPECT_LE(a->sendCalls, int(kCNX_DrainReads));
}

// "COMLOG" counts anywhere in the line, even inside a path as "COMLOGS", but lower case never
// does; logging sets debug flags 6 and a _comlog.txt path in the documents folder.
TEST(ConnectionLog, TheSwitchIsACaseSensitiveSubstring) {
  struct Case {
    const char16_t* commandLine;
    bool logs;
  } cases[] = {
      {u"brovexcfg.exe /COMLOG", true},
      {u"brovexcfg.exe \"C:\\x/COMLOGS\\a.gwp\"", true},
      {u"brovexcfg.exe /comlog", false},
      {u"brovexcfg.exe", false},
  };
  for (const Case& c : cases) {
    TempFolder documents;
    // Static, because a lambda converted to a plain function pointer may capture nothing but can
    // still read a static local.
    static std::string gDocuments;
    gDocuments = documents.Path().string();
    PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
      return FND_TextCopy(out, capacity, gDocuments.c_str()) == gDocuments.size();
    });
    ProgramFolderScope folder(FakeFolder());
    Fake a("a");
    CNX_ApplicationSettings settings;
    CNX_ConnectionHost host;
    host.SetSettings(&settings);
    host.SetCommandLine(c.commandLine);
    ASSERT_TRUE(host.Scan());
    ASSERT_TRUE(host.Select("fake-a"));
    EXPECT_EQ(a->debugFlags, c.logs ? 6u : 0u) << std::string(c.commandLine, c.commandLine + 20).c_str();
    if (c.logs) {
      EXPECT_NE(std::string(a->debugPath).find("_comlog.txt"), std::string::npos);
    }
    // Shuts the host down before the folder source is cleared and the temporary folder goes.
    host.Shutdown();
    PLT_SetSpecialFolderSourceForTesting(nullptr);
  }
}

// A program folder without Connections makes Scan fail; an empty one scans fine, lists nothing,
// and then no id can be selected.
TEST(ConnectionScan, AMissingFolderFailsAndAnEmptyOneListsNothing) {
  TempFolder root;
  {
    ProgramFolderScope folder(root.Path());
    CNX_ConnectionHost host;
    EXPECT_FALSE(host.Scan());
  }
  std::filesystem::create_directories(root / "Connections");
  {
    ProgramFolderScope folder(root.Path());
    CNX_ApplicationSettings settings;
    CNX_ConnectionHost host;
    host.SetSettings(&settings);
    EXPECT_TRUE(host.Scan());
    EXPECT_EQ(host.ConnectionCount(), 0u);
    EXPECT_FALSE(host.Select(""));
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_CONNECTION_NOT_VALID);
  }
}

// --- Jobs -----------------------------------------------------------------------

TEST(ConnectionJob, ReportsProgressAndFinishesOnItsOwnThread) {
  CNX_ConnectionHost host;
  PLT_HeadlessHost ui;
  host.SetUiHost(&ui);
  std::vector<uint32_t> steps;
  // Collects each reported percent; the 100 is added by the host when the job finishes.
  host.SetProgressObserver([&](uint32_t percent, const char16_t*, bool) { steps.push_back(percent); });
  std::atomic<bool> drainDuringJob{true};
  // The worker is held until go, so the test can see draining turned off before the worker runs.
  std::atomic<bool> go{false};
  ASSERT_TRUE(host.StartJob([&] {
    while (!go) FND_OsSleep(1);
    drainDuringJob = host.DrainAllowed();
    host.SetProgress(20, u"a", false);
    host.SetProgress(50, u"b", false);
    return true;
  }));
  EXPECT_FALSE(host.DrainAllowed()) << "cleared before the worker starts";
  go = true;
  host.WaitForJob();
  EXPECT_FALSE(drainDuringJob);
  EXPECT_TRUE(host.DrainAllowed());
  // The job's own 20 and 50 come first, then the host's 100 at the end.
  EXPECT_EQ(steps, (std::vector<uint32_t>{20, 50, 100}));
  CNX_JobProgress progress = host.TakeProgress();
  EXPECT_TRUE(progress.myFinished);
  EXPECT_FALSE(progress.myRunning);
  EXPECT_EQ(std::u16string(progress.myText.Text()), FND_LocText("LOC_PROGRESS_FINISHED"));
  // A job that succeeds shows no message box.
  EXPECT_TRUE(ui.myMessages.empty());
}

TEST(ConnectionJob, CancelWaitsForTheWorkerAndShowsNoMessage) {
  CNX_ConnectionHost host;
  PLT_HeadlessHost ui;
  host.SetUiHost(&ui);
  std::atomic<bool> ended{false};
  ASSERT_TRUE(host.StartJob([&] {
    while (!host.CancelRequested()) FND_OsSleep(1);
    // The pause after cancel would leave ended false if Cancel returned before the worker
    // finished.
    FND_OsSleep(50);
    ended = true;
    FND_RecordError(PLT_LOC_ERR_USER_ABORT);
    return false;
  }));
  // A second job is refused while the first is still running.
  EXPECT_FALSE(host.StartJob([] { return true; })) << "one job at a time";
  host.Cancel();
  EXPECT_TRUE(ended) << "Cancel returns only after the worker has finished";
  EXPECT_GT(ui.myPumps, 0) << "the windows go on while the user-interface thread waits";
  CNX_JobProgress progress = host.TakeProgress();
  EXPECT_EQ(progress.myError, PLT_LOC_ERR_USER_ABORT);
  EXPECT_EQ(std::u16string(progress.myText.Text()), FND_LocText("LOC_PROGRESS_USERABORT"));
  EXPECT_TRUE(ui.myMessages.empty());
}

TEST(ConnectionJob, FailuresShowTheGatewaysOwnTextForCodeSixElseTheErrorText) {
  // Error texts need the language list and the error tables; both are undone at the end.
  ASSERT_TRUE(PLT_LocBuildLanguageList());
  PLT_ErrorTables tables;
  tables.myFoundationTable = FND_FoundationErrorTable(&tables.myFoundationCount);
  PLT_SetErrorTables(&tables);
  struct Case {
    uint32_t code;
    std::u16string expected;
  } cases[] = {
      {6, u"Module 2: wrong I/O size"},
      {PLT_LOC_ERR_COMM_TIMEOUT, PLT_ErrorText(PLT_LOC_ERR_COMM_TIMEOUT, nullptr)},
  };
  for (const Case& c : cases) {
    CNX_ConnectionHost host;
    PLT_HeadlessHost ui;
    host.SetUiHost(&ui);
    uint32_t code = c.code;
    // Captures code by value, since the worker may run after the loop variable moves on.
    ASSERT_TRUE(host.StartJob([&host, code] {
      host.SetGatewayMessage(u"Module 2: wrong I/O size");
      FND_RecordError(code);
      return false;
    }));
    host.WaitForJob();
    ASSERT_EQ(ui.myMessages.size(), 1u) << c.code;
    EXPECT_EQ(ui.myMessages[0].text, c.expected);
    EXPECT_EQ(ui.myMessages[0].caption, std::u16string(FND_LocText("LOC_ERROR")));
    // An error box stays on top and in the foreground.
    EXPECT_EQ(ui.myMessages[0].style, uint32_t(kPLT_MbIconError | kPLT_MbTopmost | kPLT_MbSetForeground));
    EXPECT_EQ(ui.myMessages[0].owner, nullptr) << "a worker's box belongs to no window";
    EXPECT_EQ(std::u16string(host.TakeProgress().myText.Text()), FND_LocText("LOC_PROGRESS_ERROR"));
  }
  // Keeps the second case from passing with an empty text on both sides.
  EXPECT_NE(cases[1].expected, u"");
  PLT_SetErrorTables(nullptr);
  PLT_LocFree();
}
