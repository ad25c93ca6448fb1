// The connection views without windows: choosing and configuring the plug-in
// (the small test plug-ins record what the host asked of them) and following a
// job with its cancel.
#include "framework/connection_views.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application.h"
#include "fake_loader.h"
#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "framework/app_registry.h"
#include "framework/error_text.h"
#include "framework/folders.h"
#include "framework/headless_host.h"
#include "support/temp_folder.h"

namespace {

std::string gScratch;

// A headless host whose message boxes can be held open, as a person leaves
// one standing, and that notes how far the job's progress was when one came.
class BoxHost : public PLT_HeadlessHost {
 public:
  std::atomic<bool> holdBoxes{false};
  std::atomic<bool> boxUp{false};
  std::atomic<bool> finishedAtBox{false};
  CNX_ConnectionHost* connection = nullptr;
  int releaseAfterPumps = 0;

  int ShowMessageBox(const char16_t* text, const char16_t* caption, uint32_t style, PLT_Window owner) override {
    if (connection != nullptr) finishedAtBox = connection->TakeProgress().myFinished;
    boxUp = true;
    while (holdBoxes) FND_OsSleep(1);
    boxUp = false;
    return PLT_HeadlessHost::ShowMessageBox(text, caption, style, owner);
  }
  void PumpWhileWaiting() override {
    PLT_HeadlessHost::PumpWhileWaiting();
    if (releaseAfterPumps > 0 && myPumps >= releaseAfterPumps) holdBoxes = false;
  }
};

// The views need a main view beside them, as in the tool.
class MainStandIn : public PLT_View {
 public:
  explicit MainStandIn(PLT_ApplicationDataManager* application)
      : PLT_View("MainStandIn", "LOC_CONFIGURATION", "LOC_CONFIGURATION", application, kPLT_ViewKindMain, 0, -1) {}
  bool CreateContent(PLT_Dialog*) override { return true; }
  void OnIdle() override {}
};

bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 10000; ++i) {
    if (condition()) return true;
    FND_OsSleep(1);
  }
  return condition();
}

class ConnectionViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(a.Loaded() && b.Loaded());
    gScratch = scratch.Path().string();
    PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
      return FND_TextCopy(out, capacity, gScratch.c_str()) == gScratch.size();
    });
    PLT_Application* created = nullptr;
    ASSERT_EQ(PLT_Initialise(u"", Application::Create, &created), 1);
    app = static_cast<Application*>(created);
    app->SetUiHost(&host);
    host.connection = &app->Connection();
    ASSERT_TRUE(app->NewProject());
    main = std::make_unique<MainStandIn>(app);
    host.myMainWindowHandle = app->ShowView(main.get());
    ASSERT_NE(host.myMainWindowHandle, nullptr);
    select = std::make_unique<CNX_SelectConnectionView>(app);
    setup = std::make_unique<CNX_CommDtmView>(app, select.get());
    progress = std::make_unique<CNX_ProgressView>(app);
    // The test plug-ins stand in for the shipped one from here on.
    folder = std::make_unique<ProgramFolderScope>(FakeFolder());
    ASSERT_TRUE(app->Connection().Scan());
    for (Fake* fake : {&a, &b}) {
      (*fake)->keepData = true;
      (*fake)->dataSize = 4;
    }
    a->data[0] = 0xA1;
    b->data[0] = 0xB1;
  }
  void TearDown() override {
    select.reset();
    setup.reset();
    progress.reset();
    main.reset();
    PLT_Shutdown(app);
    folder.reset();
    PLT_SetSpecialFolderSourceForTesting(nullptr);
  }

  // One idle pass of the application, as the main loop runs it.
  void IdlePass() {
    app->OnIdle();
    app->ProcessQueuedRequests();
    app->ProcessAllViewButtons();
  }
  void Press(PLT_ViewBase& view, uint32_t button) {
    view.myPressedButtons |= button;
    IdlePass();
  }
  // The first byte of the data the settings keep for a plug-in (0: none).
  uint8_t StoredFirstByte(const char* id) {
    for (const CNX_ConnectionData* data : app->AppSettings().myConnectionSettings)
      if (CNX_SameConnectionId(data->myId, id)) return data->mySize > 0 ? data->myData[0] : 0;
    return 0;
  }
  void SelectA() {
    ASSERT_TRUE(app->Connection().Select("fake-a"));
    ASSERT_STREQ(app->Connection().SelectedId(), "fake-a");
  }

  TempFolder scratch;
  BoxHost host;
  Fake a{"a"}, b{"b"};
  Application* app = nullptr;
  std::unique_ptr<ProgramFolderScope> folder;
  std::unique_ptr<MainStandIn> main;
  std::unique_ptr<CNX_SelectConnectionView> select;
  std::unique_ptr<CNX_CommDtmView> setup;
  std::unique_ptr<CNX_ProgressView> progress;
};

}  // namespace

TEST_F(ConnectionViews, TheListShowsThePluginsWithTheBoundOneHighlighted) {
  // The shipped plug-in is still bound and is not among the test plug-ins.
  ASSERT_NE(app->ShowView(select.get()), nullptr);
  EXPECT_EQ(select->Rows(), (std::vector<std::u16string>{u"fake-a", u"fake-addronly", u"fake-b"}));
  EXPECT_EQ(select->OpeningRow(), -1) << "the bound id is not in the list";
  EXPECT_FALSE(select->CanChoose());
  ASSERT_TRUE(app->CloseView(select->Id()));

  SelectA();
  ASSERT_NE(app->ShowView(select.get()), nullptr);
  EXPECT_EQ(select->OpeningRow(), 0);
  EXPECT_EQ(select->Highlighted(), 0);
  EXPECT_TRUE(select->IsModal());
  EXPECT_EQ(select->Kind(), kPLT_ViewKindUnlisted);
  EXPECT_FALSE(host.WindowOf(main->Window())->enabled) << "modal";
}

// Configure binds the highlighted plug-in and lends it the setup view's window;
// closing that window takes the plug-in's view down the normal way, so a second
// Configure shows it again.
TEST_F(ConnectionViews, ConfigureShowsThePluginsViewAgainAndAgain) {
  SelectA();
  ASSERT_NE(app->ShowView(select.get()), nullptr);
  select->SetHighlighted(2);
  select->PressConfigure();
  IdlePass();
  EXPECT_STREQ(app->Connection().SelectedId(), "fake-b");
  ASSERT_TRUE(setup->IsShown());
  EXPECT_EQ(b->showCalls, 1);
  EXPECT_EQ(b->lastParent, setup->Window()) << "the setup view's own window";
  EXPECT_EQ(app->Connection().ConfigParent(), setup->Window());
  EXPECT_FALSE(host.WindowOf(select->Window())->enabled) << "the list waits for the setup";

  app->ViewWindowResized(*setup);
  app->ViewWindowResized(*select);
  EXPECT_EQ(b->resizeCalls, 1) << "only the window the plug-in lives in";

  ASSERT_TRUE(app->CloseView(setup->Id()));
  EXPECT_EQ(b->hideCalls, 1);
  EXPECT_FALSE(setup->IsShown());
  EXPECT_EQ(app->OpenViews().size(), 2u) << "main and select; the setup view is gone from the table";
  EXPECT_TRUE(host.WindowOf(select->Window())->enabled);

  select->PressConfigure();
  IdlePass();
  ASSERT_TRUE(setup->IsShown());
  EXPECT_EQ(b->showCalls, 2);
  EXPECT_EQ(b->initCalls, 1) << "the bound plug-in is not loaded again";
  ASSERT_TRUE(app->CloseView(setup->Id()));
  EXPECT_EQ(b->hideCalls, 2);
}

TEST_F(ConnectionViews, APluginThatRefusesToShowLeavesNoWindowAndSaysWhy) {
  SelectA();
  ASSERT_NE(app->ShowView(select.get()), nullptr);
  a->refuseShow = true;
  select->PressConfigure();
  IdlePass();
  EXPECT_FALSE(setup->IsShown());
  EXPECT_EQ(a->hideCalls, 1);
  ASSERT_EQ(host.myMessages.size(), 1u);
  EXPECT_EQ(host.myMessages[0].text, std::u16string(PLT_ErrorText(0x10000022, nullptr))) << "the plug-in's error";
  EXPECT_TRUE(select->IsShown());
}

// Cancel goes back to the plug-in and the data of the opening: a switch made
// with Configure is undone, edits made in a plug-in's view are not kept, and
// nothing of the plug-in configured on the way stays in the settings.
TEST_F(ConnectionViews, CancelAfterConfigureGoesBackToThePluginAndDataOfTheOpening) {
  SelectA();
  ASSERT_NE(app->ShowView(select.get()), nullptr);
  EXPECT_EQ(StoredFirstByte("fake-a"), 0xA1) << "what is in force is in the settings";

  // Edit a in its own view, then switch to b and edit that too.
  select->PressConfigure();
  IdlePass();
  a->data[0] = 0xA2;
  ASSERT_TRUE(app->CloseView(setup->Id()));
  select->SetHighlighted(2);
  select->PressConfigure();
  IdlePass();
  b->data[0] = 0xB2;
  ASSERT_TRUE(app->CloseView(setup->Id()));
  EXPECT_EQ(select->LastConfiguredRow(), 2);

  Press(*select, kPLT_ButtonCancel);
  EXPECT_FALSE(select->IsShown());
  EXPECT_STREQ(app->Connection().SelectedId(), "fake-a");
  EXPECT_EQ(a->data[0], 0xA1) << "restored from the settings";
  EXPECT_EQ(StoredFirstByte("fake-a"), 0xA1);
  EXPECT_EQ(StoredFirstByte("fake-b"), 0) << "b had nothing stored before";
  EXPECT_TRUE(host.myMessages.empty());
}

TEST_F(ConnectionViews, CancelAfterConfiguringTheSamePluginDropsItsEdit) {
  SelectA();
  ASSERT_NE(app->ShowView(select.get()), nullptr);
  select->PressConfigure();
  IdlePass();
  a->data[0] = 0xA7;
  ASSERT_TRUE(app->CloseView(setup->Id()));
  // The window's close box counts as Cancel.
  app->QueueRequest(kPLT_RequestCloseView, select->Id(), true);
  IdlePass();
  EXPECT_FALSE(select->IsShown());
  EXPECT_EQ(a->data[0], 0xA1) << "the next connect would have used the edit";
  EXPECT_EQ(a->initCalls, 1);
}

TEST_F(ConnectionViews, OkKeepsTheChoiceAndStoresTheEdit) {
  SelectA();
  ASSERT_NE(app->ShowView(select.get()), nullptr);
  select->SetHighlighted(2);
  select->PressConfigure();
  IdlePass();
  b->data[0] = 0xB5;
  ASSERT_TRUE(app->CloseView(setup->Id()));
  Press(*select, kPLT_ButtonOk);
  EXPECT_FALSE(select->IsShown());
  EXPECT_STREQ(app->Connection().SelectedId(), "fake-b");
  EXPECT_EQ(StoredFirstByte("fake-b"), 0xB5);
  EXPECT_EQ(b->data[0], 0xB5);

  // Cancel without a Configure changes nothing.
  ASSERT_NE(app->ShowView(select.get()), nullptr);
  select->SetHighlighted(0);
  Press(*select, kPLT_ButtonCancel);
  EXPECT_STREQ(app->Connection().SelectedId(), "fake-b");
}

namespace {

// A job that reports its steps and ends when the test lets it or on cancel.
struct SteppedJob {
  std::atomic<int> allowedSteps{0};
  std::atomic<bool> failWith3{false};
  CNX_ConnectionHost* host = nullptr;
  // Steps 1 to 3 report 30, 60 and 90 percent; step 4 ends the job.
  bool Run() {
    for (int step = 1; step <= 4; ++step) {
      while (allowedSteps < step) {
        if (host->CancelRequested()) {
          FND_RecordError(PLT_LOC_ERR_USER_ABORT);
          return false;
        }
        FND_OsSleep(1);
      }
      if (step < 4) host->SetProgress(uint32_t(step * 30), step == 3 ? u"last step" : u"a step", false);
    }
    if (failWith3) {
      FND_RecordError(3);
      return false;
    }
    return true;
  }
};

}  // namespace

TEST_F(ConnectionViews, TheProgressViewFollowsTheJobAndOffersCloseAtItsEnd) {
  SteppedJob job;
  job.host = &app->Connection();
  ASSERT_TRUE(app->StartJob([&job] { return job.Run(); }));
  ASSERT_TRUE(progress->IsShown()) << "shown around the job";
  EXPECT_TRUE(progress->IsModal());
  EXPECT_FALSE(progress->IsResizable());
  EXPECT_TRUE(progress->Active());
  EXPECT_TRUE(progress->CancelEnabled());
  EXPECT_FALSE(progress->CloseEnabled());

  // While the job runs, the project and the line are left alone.
  EXPECT_FALSE(app->ExecuteCommand(kPLT_CmdNew));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL_REENTRY);
  EXPECT_FALSE(app->ExecuteCommand(kPLT_CmdDisconnect));
  EXPECT_FALSE(app->StartJob([] { return true; })) << "one job at a time";
  EXPECT_TRUE(progress->IsShown());

  std::vector<uint32_t> shown;
  for (int step = 1; step <= 3; ++step) {
    job.allowedSteps = step;
    for (int i = 0; i < 2000 && progress->Percent() != uint32_t(step * 30); ++i) {
      IdlePass();
      FND_OsSleep(1);
    }
    shown.push_back(progress->Percent());
  }
  EXPECT_EQ(shown, (std::vector<uint32_t>{30, 60, 90}));
  EXPECT_EQ(std::u16string(progress->Text()), u"last step");
  job.allowedSteps = 4;
  app->Connection().WaitForJob();
  IdlePass();
  EXPECT_EQ(progress->Percent(), 100u);
  EXPECT_EQ(std::u16string(progress->Text()), FND_LocText("LOC_PROGRESS_FINISHED"));
  EXPECT_FALSE(progress->CancelEnabled());
  EXPECT_TRUE(progress->CloseEnabled());
  EXPECT_FALSE(progress->Active());
  EXPECT_TRUE(app->ExecuteCommand(kPLT_CmdNew)) << "the project is the engineer's again";

  Press(*progress, kPLT_ButtonClose);
  EXPECT_FALSE(progress->IsShown());
}

TEST_F(ConnectionViews, CancelEndsTheJobWithTheAbortTextAndNoBox) {
  SteppedJob job;
  job.host = &app->Connection();
  ASSERT_TRUE(app->StartJob([&job] { return job.Run(); }));
  job.allowedSteps = 1;
  for (int i = 0; i < 2000 && progress->Percent() != 30; ++i) {
    IdlePass();
    FND_OsSleep(1);
  }
  Press(*progress, kPLT_ButtonCancel);
  EXPECT_FALSE(app->Connection().JobRunning()) << "the press waits for the job's end";
  EXPECT_EQ(std::u16string(progress->Text()), FND_LocText("LOC_PROGRESS_USERABORT"));
  EXPECT_TRUE(progress->CloseEnabled());
  EXPECT_FALSE(progress->CancelEnabled());
  EXPECT_TRUE(progress->IsShown()) << "the end stays readable";
  EXPECT_TRUE(host.myMessages.empty());

  // Closing the window while a job runs cancels it first.
  SteppedJob second;
  second.host = &app->Connection();
  ASSERT_TRUE(app->StartJob([&second] { return second.Run(); }));
  app->QueueRequest(kPLT_RequestCloseView, progress->Id(), true);
  IdlePass();
  EXPECT_FALSE(progress->IsShown());
  EXPECT_FALSE(app->Connection().JobRunning());
  EXPECT_EQ(app->Connection().JobError(), PLT_LOC_ERR_USER_ABORT);
}

// A failed job shows its box first and its error status after it; Cancel
// pressed while the box stands waits for the box and never hangs.
TEST_F(ConnectionViews, AFailedJobsBoxComesBeforeItsStatusAndCancelWaitsForIt) {
  for (int run = 0; run < 20; ++run) {
    SteppedJob job;
    job.host = &app->Connection();
    job.failWith3 = true;
    job.allowedSteps = 4;
    host.holdBoxes = true;
    host.myPumps = 0;
    host.releaseAfterPumps = 5;
    ASSERT_TRUE(app->StartJob([&job] { return job.Run(); }));
    ASSERT_TRUE(Eventually([&] { return host.boxUp.load(); })) << run;
    EXPECT_FALSE(host.finishedAtBox) << "the status follows the box";
    IdlePass();
    EXPECT_TRUE(progress->Active()) << run;
    Press(*progress, kPLT_ButtonCancel);
    EXPECT_FALSE(app->Connection().JobRunning()) << run;
    EXPECT_EQ(std::u16string(progress->Text()), FND_LocText("LOC_PROGRESS_ERROR")) << run;
    EXPECT_TRUE(progress->CloseEnabled()) << run;
    Press(*progress, kPLT_ButtonClose);
    EXPECT_FALSE(progress->IsShown()) << run;
  }
  ASSERT_EQ(host.myMessages.size(), 20u);
  EXPECT_EQ(host.myMessages[0].owner, nullptr) << "a box of its own";
  EXPECT_EQ(host.myMessages[0].text, std::u16string(PLT_ErrorText(3, nullptr)));
}
