// Before a download the engineer sees what will change on the gateway and may
// still say no; a backup taken before a download can be sent back. Connected
// to gatewaysim (BROVEX_GUI_COM, see scripts/check-wine-gui).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/commands.h"
#include "gui_driver_win32.h"
#include "gui_harness_win32.h"
#include "support/gui_screenshot_win32.h"

namespace {

class OnlineDownloadQuestions : public ::testing::Test, protected OnlineDriver {
 protected:
  // Each test starts connected, with an upload done, so the project matches the gateway before it
  // is edited.
  void SetUp() override {
    if (GatewayCom() == nullptr) GTEST_SKIP() << "no simulated gateway (BROVEX_GUI_COM)";
    ASSERT_TRUE(session.Start());
    Connect();
    RunJob(kPLT_CmdUpload);
    CloseProgress();
  }
  // The changes view belongs to the application; the tests reach it through this accessor.
  DownloadChangesView& Changes() { return App().myDownloadChangesView; }
  void Shot(HWND window, const std::string& name) {
    session.Settle();
    // The window is repainted with its frame and every child between two Settles, so the
    // screenshot holds the current texts.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    session.Settle();
    SaveWindowScreenshot(window, (name + "-" + DpiOf(window)).c_str());
  }
};

TEST_F(OnlineDownloadQuestions, TheChangesComeFirstAndCancelSendsNothing) {
  uint32_t& size = App().Project().myMod[kSideUpper].myIoDataIn;
  uint32_t before = size;
  // The size flips between 24 and 26, so it always differs from what the gateway holds.
  size = before == 24 ? 26 : 24;
  App().RecordSnapshot(kPLT_ProjectChangedAll);
  // held is the gateway's configuration before any download. The comparisons with it below run
  // only when it is not empty.
  std::vector<uint8_t> held = GatewayConfig();

  // Cancel: the job ends without sending; the gateway keeps its configuration.
  answerChanges = false;
  bool asked = false;
  // The callback runs repeatedly during the job, and asked makes it act only once, at the first
  // moment the changes view is shown.
  RunJob(kPLT_CmdDownload, [&] {
    if (asked || !Changes().IsShown()) return;
    asked = true;
    std::string oldText = std::to_string(before), newText = std::to_string(size);
    int sizeRows = 0;
    // This counts the rows whose old and new texts are the sizes before and after, widened from
    // their decimal digits; exactly one row must match.
    for (const ProjectDifference& d : Changes().Differences())
      sizeRows += d.myOld == std::u16string(oldText.begin(), oldText.end()) &&
                  d.myNew == std::u16string(newText.begin(), newText.end());
    EXPECT_EQ(sizeRows, 1) << "the edited size, old and new";
    ASSERT_NE(Changes().Rows(), nullptr);
    EXPECT_EQ(Changes().Rows()->RowCount(), int(Changes().Differences().size()));
    EXPECT_EQ(Changes().Heading()->Text(), Loc("LOC_DOWNLOAD_CHANGES_HEADING"));
    EXPECT_FALSE(IsWindowEnabled(session.ViewWindow(Progress()))) << "the question is modal";
    Shot(session.ViewWindow(Changes()), "download-changes");
    // Button index 3 declines, and the job then ends with the declined status.
    Click(Changes().myButtons[3]);
  });
  EXPECT_TRUE(asked);
  EXPECT_EQ(Progress().StatusLabel()->Text(), Loc("LOC_PROGRESS_DOWNLOAD_DECLINED") + L"\n");
  CloseProgress();
  if (!held.empty()) {
    EXPECT_EQ(GatewayConfig(), held) << "nothing sent";
  }

  // Download: sent, and the gateway holds the project.
  answerChanges = true;
  std::vector<int> shown = RunJob(kPLT_CmdDownload);
  ExpectFinished(shown, {0, 5, 10, 20, 30, 40, 50, 60, 75, 100});
  CloseProgress();
  if (!held.empty()) {
    EXPECT_EQ(GatewayConfig(), ImageOf(App().Project()));
  }

  // The gateway holds the project now: nothing changes, and it says so.
  answerChanges = false;
  asked = false;
  // After the download the project and the gateway agree, so the view lists no differences and
  // shows the no-changes heading.
  RunJob(kPLT_CmdDownload, [&] {
    if (asked || !Changes().IsShown()) return;
    asked = true;
    EXPECT_TRUE(Changes().Differences().empty());
    EXPECT_EQ(Changes().Heading()->Text(), Loc("LOC_DOWNLOAD_CHANGES_NONE"));
    Click(Changes().myButtons[3]);
  });
  EXPECT_TRUE(asked);
  CloseProgress();
}

TEST_F(OnlineDownloadQuestions, RestoreListsTheBackupsAndSendsTheChosenOne) {
  std::vector<uint8_t> original = GatewayConfig();
  // The output size flips between 6 and 8, so the download changes the gateway and a backup is
  // taken before it.
  App().Project().myMod[kSideLower].myIoDataOut = App().Project().myMod[kSideLower].myIoDataOut == 6 ? 8 : 6;
  App().RecordSnapshot(kPLT_ProjectChangedAll);
  RunJob(kPLT_CmdDownload);
  CloseProgress();

  session.Settle();
  // The restore entry is reached by its command id and is enabled only while connected.
  const MenuEntry* entry = session.MenuItem(kPLT_CmdApplicationFirst + 2);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->enabled) << "while connected";
  session.Command(kPLT_CmdApplicationFirst + 2);
  RestoreView& view = App().myRestoreView;
  ASSERT_TRUE(session.PumpUntil([&] { return view.IsShown(); }, 20000));
  ASSERT_NE(view.List(), nullptr);
  ASSERT_GE(view.List()->Count(), 1) << "the backup taken before the download";
  EXPECT_EQ(view.List()->Selection(), 0) << "the newest first";
  EXPECT_TRUE(view.RestoreButton()->IsEnabled());
  Shot(session.ViewWindow(view), "restore");

  // Sent back: the gateway holds what it held before the download.
  Click(view.RestoreButton());
  ASSERT_TRUE(session.PumpUntil([&] { return !view.IsShown() && Progress().IsShown(); }, 20000));
  // Sending the backup back may take up to 180 s.
  ASSERT_TRUE(session.PumpUntil([&] { return !Progress().Active(); }, 180000));
  EXPECT_EQ(Progress().StatusLabel()->Text(), Loc("LOC_PROGRESS_FINISHED") + L"\n");
  CloseProgress();
  if (!original.empty()) {
    EXPECT_EQ(GatewayConfig(), original);
  }

  session.Command(kPLT_CmdDisconnect);
  ASSERT_TRUE(session.PumpUntil([&] { return !App().IsConnected(); }));
  session.Settle();
  EXPECT_FALSE(session.MenuItem(kPLT_CmdApplicationFirst + 2)->enabled) << "not without a gateway";
}

}  // namespace
