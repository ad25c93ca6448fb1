// Choosing and configuring the connection, and upload and download with their
// progress view, with the real application and the serial plug-in in this
// process. The Online tests talk to gatewaysim on the COM port that
// scripts/check-wine-gui names in BROVEX_GUI_COM (skipped without it).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "comm/fake_loader.h"
#include "connections/serial/serial_types.h"
#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "framework/app_registry.h"
#include "framework/win32/main_loop_win32.h"
#include "gateway/model/config_image.h"
#include "gui_driver_win32.h"
#include "gui_harness_win32.h"
#include "support/gui_screenshot_win32.h"

namespace {
class Connection : public ::testing::Test, protected Driver {
 protected:
  // ASSERT_TRUE here stops the test before its body when the session does not start; gtest still
  // runs TearDown, which ends whatever was started.
  void SetUp() override { ASSERT_TRUE(session.Start()); }
  void TearDown() override { session.End(); }
};

// The list of plug-ins with the bound one highlighted; Configure opens the
// setup view with the plug-in's own view (its own module and window classes)
// in it, again after it was closed.
TEST_F(Connection, TheListAndThePluginsViewInItsOwnWindow) {
  // The list can only be opened through this menu entry, so it must be enabled here; the Online
  // test checks that the same entry turns disabled while connected.
  ASSERT_TRUE(session.MenuItem(4125)->enabled);
  OpenSelect();
  // The list is owned by the main window and disables it while shown, so the checks below hold
  // only while the view is modal.
  HWND window = session.ViewWindow(Select());
  EXPECT_EQ(session.Text(window), Loc("PLT_LOC_VIEW_SELECTCON"));
  EXPECT_EQ(GetWindow(window, GW_OWNER), session.MainWindow());
  EXPECT_FALSE(IsWindowEnabled(session.MainWindow())) << "modal";
  ASSERT_NE(Select().List(), nullptr);
  std::vector<std::wstring> rows;
  // Every row's text is collected so the serial plug-in's row can be found by name and its index
  // compared with the list's selection.
  for (int i = 0; i < Select().List()->Count(); ++i) rows.emplace_back(Select().List()->ItemText(i));
  auto serial = std::find(rows.begin(), rows.end(), L"Ombrix Serial Connection");
  ASSERT_NE(serial, rows.end());
  EXPECT_EQ(Select().List()->Selection(), int(serial - rows.begin())) << "highlighted";
  EXPECT_EQ(GetFocus(), Select().List()->Window());
  EXPECT_EQ(static_cast<WGT_Button*>(Select().ConfigureButton())->Text(), Loc("PLT_LOC_VIEW_SELECTCON_CONFIG"));
  // Screenshot names carry the window's DPI, so runs at different scales keep separate images.
  SaveWindowScreenshot(window, ("select-connection-" + DpiOf(window)).c_str());

  Configure();
  HWND setup = SetupWindow();
  EXPECT_EQ(session.Text(setup), Loc("PLT_LOC_VIEW_SETUPCON"));
  // The setup view is owned by the list and disables it, a second modal level above the main
  // window.
  EXPECT_EQ(GetWindow(setup, GW_OWNER), window) << "above the list";
  EXPECT_FALSE(IsWindowEnabled(window));
  HWND content = GetWindow(setup, GW_CHILD);
  ASSERT_NE(content, nullptr);
  // The child's instance handle shows that the plug-in's module, not the tool, created the view
  // inside the setup window.
  EXPECT_EQ(reinterpret_cast<HMODULE>(GetWindowLongPtrW(content, GWLP_HINSTANCE)), SerialPlugin());
  EXPECT_EQ(ClassName(content), L"ZELGUI_DIALOG_2") << "beside the tool's " << WGT_Core::Instance().ClassName(kWGT_ClassDialog);
  std::vector<HWND> fields;
  // Only combo boxes are counted, so the setup window's labels and buttons do not change the
  // expected count of one.
  for (HWND child : Descendants(setup))
    if (ClassName(child) == L"ComboBox") fields.push_back(child);
  ASSERT_EQ(fields.size(), 1u) << "one row: the gateway";
  EXPECT_EQ(reinterpret_cast<HMODULE>(GetWindowLongPtrW(fields[0], GWLP_HINSTANCE)), SerialPlugin());
  EXPECT_EQ(WindowText(fields[0]), L"First available USB device");
  std::vector<std::wstring> items = ComboItems(fields[0]);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0], L"First available USB device");
  EXPECT_NE(DescendantWithText(setup, L"Brovex gateway"), nullptr) << "the row's label";
  EXPECT_NE(DescendantWithText(setup, Loc("PLT_LOC_VIEW_BUTTON_APPLY")), nullptr);
  // An editable combo box types into its own Edit child, so focus on that child means keystrokes
  // reach the field.
  EXPECT_EQ(GetFocus(), FindWindowExW(fields[0], nullptr, L"Edit", nullptr)) << "typing goes into the field";
  SaveWindowScreenshot(setup, ("connection-setup-" + DpiOf(setup)).c_str());
  // The drop-down is opened only for a screenshot of the choices and then closed. Each Settle lets
  // it paint before the capture and close before the resize.
  SendMessageW(fields[0], CB_SHOWDROPDOWN, TRUE, 0);
  session.Settle();
  SaveWindowScreenshot(setup, ("connection-setup-choices-" + DpiOf(setup)).c_str());
  SendMessageW(fields[0], CB_SHOWDROPDOWN, FALSE, 0);
  session.Settle();

  // The plug-in's view follows the window: 40 and 60 parts of the width.
  RECT before, after, client;
  GetWindowRect(fields[0], &before);
  // The size is given in 96-DPI units and scaled by the window's DPI: at 144 DPI, 700 by 400
  // becomes 1050 by 600 pixels.
  SetWindowPos(setup, nullptr, 0, 0, MulDiv(700, int(WGT_Core::WindowDpi(setup)), 96),
               MulDiv(400, int(WGT_Core::WindowDpi(setup)), 96), SWP_NOMOVE | SWP_NOZORDER);
  session.Settle();
  GetWindowRect(fields[0], &after);
  GetClientRect(content, &client);
  EXPECT_GT(after.right - after.left, before.right - before.left);
  POINT left = {after.left, after.top};
  // The field's left edge is converted to the plug-in view's client coordinates and must sit at 40
  // parts of the client width. With a client 1000 pixels wide it is near 400, within 12 pixels at
  // 96 DPI or 18 at 144.
  ScreenToClient(content, &left);
  EXPECT_NEAR(left.x, client.right * 40 / 100, MulDiv(12, int(WGT_Core::WindowDpi(setup)), 96));

  SendMessageW(setup, WM_CLOSE, 0, 0);
  // WM_CLOSE is handled through the message loop, so the test pumps until the view reports itself
  // hidden before checking the plug-in's window.
  ASSERT_TRUE(session.PumpUntil([&] { return !SetupView().IsShown(); }));
  EXPECT_FALSE(IsWindow(content)) << "the plug-in took its view down";
  EXPECT_TRUE(IsWindowEnabled(window));
  // The first view was destroyed on close, so configuring a second time must build the plug-in's
  // view anew.
  Configure();
  EXPECT_NE(PortField(), nullptr) << "shown again";
  SendMessageW(SetupWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return !SetupView().IsShown(); }));
  // Button index 3 of the list is its Cancel; the main window turns enabled again only after the
  // list is gone.
  Click(Select().myButtons[3]);
  ASSERT_TRUE(session.PumpUntil([&] { return !Select().IsShown(); }));
  EXPECT_TRUE(IsWindowEnabled(session.MainWindow()));
}

TEST_F(Connection, GermanScreenshots) {
  // 1031 selects German; Settle lets the menus and views take the new texts before the list is
  // opened.
  App().SelectLanguage(1031);
  session.Settle();
  OpenSelect();
  HWND window = session.ViewWindow(Select());
  EXPECT_EQ(session.Text(window), L"Verbindung auswählen");
  SaveWindowScreenshot(window, ("select-connection-de-" + DpiOf(window)).c_str());
  Configure();
  EXPECT_EQ(WindowText(PortField()), L"Erstes verfügbares USB-Gerät");
  EXPECT_NE(DescendantWithText(SetupWindow(), L"Brovex-Gateway"), nullptr);
  SaveWindowScreenshot(SetupWindow(), ("connection-setup-de-" + DpiOf(SetupWindow())).c_str());
  SendMessageW(SetupWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return !SetupView().IsShown(); }));
  Click(Select().myButtons[3]);
  ASSERT_TRUE(session.PumpUntil([&] { return !Select().IsShown(); }));
}

// The field shows the stored port, refuses a ninth digit, and OK in both views
// stores the port part of a choice and keeps the baud rate.
TEST_F(Connection, ThePortFieldAndWhatOkStores) {
  // Port 3 and baud rate 19200 are stored and the application restarted, so the view starts from
  // stored settings rather than defaults.
  StoreSerialSettings(App(), {3, kSerialAnySerial, 19200});
  Restart();
  OpenSelect();
  Configure();
  HWND field = PortField();
  EXPECT_EQ(WindowText(field), L"COM3");
  // TypeInto replaces the field's text rather than appending: after eight digits, typing 12X
  // leaves 12, so the X was refused.
  TypeInto(field, L"123456789");
  EXPECT_EQ(WindowText(field), L"12345678") << "the ninth digit is refused";
  TypeInto(field, L"12X");
  EXPECT_EQ(WindowText(field), L"12");

  // ComChoice gives an index into the field's items, negative when none fits. The chosen item's
  // own text is used below, so the test does not depend on which COM port the system has.
  int com = ComChoice(field, L"COM7");
  ASSERT_GE(com, 0) << "the system offers no COM port";
  std::wstring chosen = ComboItems(field)[size_t(com)];
  // The digits after the three-letter COM prefix are the port number: COM7 gives 7.
  int number = std::stoi(chosen.substr(3));
  ChooseItem(field, com);
  session.Settle();
  EXPECT_EQ(WindowText(field), chosen);
  PluginOk();
  SelectOk();
  // The restart reads the stored settings back, so the checks below see what OK wrote and not the
  // view's state in memory.
  Restart();
  SerialPortSettings stored = StoredSerialSettings(App());
  EXPECT_EQ(stored.portNumber, number);
  EXPECT_EQ(stored.deviceSerial, kSerialAnySerial);
  EXPECT_EQ(stored.baudRate, 19200u) << "never written by the view";

  // The first available device after a COM port.
  OpenSelect();
  Configure();
  field = PortField();
  EXPECT_EQ(WindowText(field), chosen);
  // Item 0 is the first available device; OK stores it as port -1 and leaves the serial at the
  // any-serial value.
  ChooseItem(field, 0);
  session.Settle();
  EXPECT_EQ(WindowText(field), L"First available USB device") << "not cut to eight characters";
  PluginOk();
  SelectOk();
  Restart();
  stored = StoredSerialSettings(App());
  EXPECT_EQ(stored.portNumber, -1);
  EXPECT_EQ(stored.deviceSerial, kSerialAnySerial);
  EXPECT_EQ(stored.baudRate, 19200u);

  // Apply keeps the view open; Cancel in the list then drops what was applied.
  OpenSelect();
  Configure();
  field = PortField();
  TypeInto(field, L"00BC614E");
  HWND apply = DescendantWithText(SetupWindow(), Loc("PLT_LOC_VIEW_BUTTON_APPLY"));
  ASSERT_NE(apply, nullptr);
  SendMessageW(apply, BM_CLICK, 0, 0);
  // Apply must leave the setup view open, unlike OK.
  session.Settle(5);
  EXPECT_TRUE(SetupView().IsShown());
  SendMessageW(SetupWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return !SetupView().IsShown(); }));
  // Cancel in the list after Apply discards the applied value, so after the restart the stored
  // serial is still the any-serial value.
  Click(Select().myButtons[3]);
  ASSERT_TRUE(session.PumpUntil([&] { return !Select().IsShown(); }));
  Restart();
  stored = StoredSerialSettings(App());
  EXPECT_EQ(stored.deviceSerial, kSerialAnySerial) << "cancelled";
}

// With two test plug-ins: Cancel after configuring the second goes back to the
// first; the host resizes and hides the plug-in's view in step with its window.
TEST_F(Connection, TestPluginsCancelResizeAndHide) {
  Fake a("a"), b("b");
  ASSERT_TRUE(a.Loaded() && b.Loaded());
  // For this scope the program folder points at the fake plug-ins' folder, so Scan finds them;
  // fake-a is made the bound plug-in before the list opens.
  ProgramFolderScope programFolder(FakeFolder());
  ASSERT_TRUE(App().Connection().Scan());
  ASSERT_TRUE(App().Connection().Select("fake-a"));
  OpenSelect();
  EXPECT_EQ(Select().List()->Selection(), 0);
  // The row is chosen as a user would choose it, by index; the next line checks that index 2 is
  // the second fake.
  Select().List()->SelectByUser(2);
  EXPECT_EQ(Select().List()->ItemText(2), std::wstring(L"fake-b"));
  Configure();
  // Configure already binds the highlighted plug-in before any OK, which is why Cancel in the list
  // has something to undo.
  EXPECT_STREQ(App().Connection().SelectedId(), "fake-b");
  EXPECT_EQ(b->showCalls, 1);
  EXPECT_EQ(b->lastParent, static_cast<void*>(SetupWindow()));
  // The resize count is read before the move, so only calls caused by this SetWindowPos count.
  int resizes = b->resizeCalls;
  SetWindowPos(SetupWindow(), nullptr, 0, 0, 600, 420, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_GT(b->resizeCalls, resizes);
  SendMessageW(SetupWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return !SetupView().IsShown(); }));
  // Each close of the setup view hides the plug-in's view once, and each Configure shows it once,
  // so both counts rise by one per round.
  EXPECT_EQ(b->hideCalls, 1);
  Configure();
  EXPECT_EQ(b->showCalls, 2);
  SendMessageW(SetupWindow(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(session.PumpUntil([&] { return !SetupView().IsShown(); }));
  EXPECT_EQ(b->hideCalls, 2);
  Click(Select().myButtons[3]);
  ASSERT_TRUE(session.PumpUntil([&] { return !Select().IsShown(); }));
  // Cancel in the list restores the plug-in that was bound when the list was opened.
  EXPECT_STREQ(App().Connection().SelectedId(), "fake-a");
}

// The progress view around a job of the application, in both languages: the
// step, Cancel, and the longest end text (a download cancelled after its image
// was sent) on two lines.
TEST_F(Connection, TheProgressViewInBothLanguages) {
  // Each language runs its own job: 1033 gives the plain screenshot names and 1031 the -de- ones.
  for (uint32_t language : {1033u, 1031u}) {
    App().SelectLanguage(language);
    session.Settle();
    const std::string suffix = language == 1031 ? "-de-" : "-";
    CNX_ConnectionHost* host = &App().Connection();
    // go lives in the loop body. The iteration waits for the job to end before leaving, so the job
    // never reads it after the loop moves on.
    std::atomic<bool> go{false};
    ASSERT_TRUE(App().StartJob([host, &go] {
      // The job shows 40 % and then blocks until Cancel is requested and go is set, so the view
      // can be inspected while the job stands still.
      host->SetProgress(40, FND_LocText("LOC_PROGRESS_STATUS_DOWNLOADING"), false);
      while (!host->CancelRequested()) Sleep(1);
      while (!go) Sleep(1);
      // The message and the recorded user-abort error are set only after the cancel, which gives
      // the end text of a download cancelled after its image was sent.
      host->SetGatewayMessage(FND_LocText("LOC_PROGRESS_USERABORT_AFTER_SEND"));
      FND_RecordError(PLT_LOC_ERR_USER_ABORT);
      return false;
    }));
    ASSERT_TRUE(session.PumpUntil([&] { return Progress().Percent() == 40; }));
    HWND window = session.ViewWindow(Progress());
    EXPECT_EQ(session.Text(window), Loc("PLT_LOC_VIEW_PROGRESS"));
    EXPECT_EQ(GetWindow(window, GW_OWNER), session.MainWindow());
    EXPECT_FALSE(IsWindowEnabled(session.MainWindow())) << "no second job, no edits";
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME, 0) << "not resizable";
    EXPECT_EQ(Progress().Bar()->Value(), 40);
    EXPECT_TRUE(Progress().myButtons[3]->IsEnabled());
    // Button index 1 closes the view and stays disabled while the job runs; index 3 is Cancel.
    EXPECT_FALSE(Progress().myButtons[1]->IsEnabled());
    session.Settle();
    SaveWindowScreenshot(window, ("progress-running" + suffix + DpiOf(window)).c_str());

    // go is set 200 ms after the click, so the job ends only after the view has handled the cancel
    // request.
    std::thread release([&go] {
      Sleep(200);
      go = true;
    });
    Click(Progress().myButtons[3]);
    ASSERT_TRUE(session.PumpUntil([&] { return !Progress().Active(); }));
    release.join();
    EXPECT_EQ(Progress().StatusLabel()->Text(), Loc("LOC_PROGRESS_USERABORT_AFTER_SEND") + L"\n");
    // Once the job has ended the bar stands at 100, although the job itself set only 40.
    EXPECT_EQ(Progress().Bar()->Value(), 100);
    session.Settle();
    SaveWindowScreenshot(window, ("progress-after-send" + suffix + DpiOf(window)).c_str());
    Click(Progress().myButtons[1]);
    ASSERT_TRUE(session.PumpUntil([&] { return !Progress().IsShown(); }));
    EXPECT_TRUE(IsWindowEnabled(session.MainWindow()));
  }
}

// Through the menus: the port chosen in the plug-in's view, connect, upload,
// an edit, download; the bar moves through the steps of each job only.
TEST(Online, ChooseThePortConnectUploadEditDownload) {
  // Without the port variable the test is skipped rather than failed.
  if (GatewayCom() == nullptr) GTEST_SKIP() << "no simulated gateway (BROVEX_GUI_COM)";
  OnlineDriver t;
  ASSERT_TRUE(t.session.Start());
  t.OpenSelect();
  t.Configure();
  HWND field = t.PortField();
  // The port name is widened one character at a time, which holds for ASCII names such as COM5.
  std::wstring port = std::wstring(GatewayCom(), GatewayCom() + std::strlen(GatewayCom()));
  int index = t.ComChoice(field, port);
  ASSERT_GE(index, 0);
  ASSERT_EQ(ComboItems(field)[size_t(index)], port) << "the gateway's port is offered";
  ChooseItem(field, index);
  t.session.Settle();
  t.PluginOk();
  t.SelectOk();
  // The stored number is the port name's digits after COM: COM5 gives 5.
  EXPECT_EQ(StoredSerialSettings(t.App()).portNumber, std::atoi(GatewayCom() + 3));

  t.session.Command(4121);
  // Connecting may take up to 20 s with the gateway. The menu entry checked next must turn
  // disabled while connected.
  ASSERT_TRUE(t.session.PumpUntil([&] { return t.App().IsConnected(); }, 20000));
  EXPECT_FALSE(t.session.MenuItem(4125)->enabled) << "no other connection while connected";

  // RunJob returns the bar values seen while the job ran, and ExpectFinished checks them against
  // the job's steps.
  std::vector<int> shown = t.RunJob(4123);
  t.ExpectFinished(shown, {0, 20, 50, 80, 95, 100});
  // The upload's count is kept because shown is reused for the download.
  size_t uploadSteps = shown.size();
  HWND window = t.session.ViewWindow(t.Progress());
  EXPECT_FALSE(IsWindowEnabled(t.session.MainWindow())) << "modal while shown";
  SaveWindowScreenshot(window, ("progress-" + DpiOf(window)).c_str());
  t.CloseProgress();
  t.session.Settle();
  EXPECT_EQ(t.App().Project().myMod[kSideLower].myFieldbusType, 0x20u) << "the gateway's project";
  EXPECT_EQ(t.App().Project().myMod[kSideUpper].myFieldbusType, 0x83u);

  // The edited size and the snapshot mark the project changed, so the download has something to
  // send.
  t.App().Project().myMod[kSideUpper].myIoDataIn = 10;
  t.App().RecordSnapshot(kPLT_ProjectChangedAll);
  shown = t.RunJob(4124);
  t.ExpectFinished(shown, {0, 5, 10, 20, 30, 40, 50, 60, 75, 100});
  t.CloseProgress();
  std::vector<uint8_t> config = GatewayConfig();
  // The gateway's stored configuration is compared only when the environment names the gateway's
  // root.
  if (std::getenv("BROVEX_GUI_GATEWAY_ROOT") != nullptr) {
    EXPECT_EQ(config, ImageOf(t.App().Project()));
  }
  std::printf("bar values shown: upload %zu, download %zu\n", uploadSteps, shown.size());
}

// Cancel while the image goes over and while the gateway restarts: the abort
// text, no box, the gateway's configuration old or new but never half, and the
// main window answering throughout.
TEST(Online, CancelDuringTheDownloadAndTheRestart) {
  if (GatewayCom() == nullptr) GTEST_SKIP() << "no simulated gateway (BROVEX_GUI_COM)";
  OnlineDriver t;
  ASSERT_TRUE(t.session.Start());
  t.Connect();
  t.RunJob(4123);
  t.CloseProgress();
  std::vector<uint8_t> before = GatewayConfig();
  t.App().Project().myMod[kSideUpper].myIoDataIn = 12;
  // wanted is the image of the edited project. It is taken now for the check after the second,
  // completed run.
  std::vector<uint8_t> wanted = ImageOf(t.App().Project());

  // The pinger measures round trips to the main window across both jobs until it is stopped.
  Pinger pinger(t.session.MainWindow());
  bool cancelled = false;
  // The callback runs repeatedly while the job is pumped, so the flag makes the click happen once,
  // at the 30 or 40 % step while the image is sent.
  t.RunJob(4124, [&] {
    if (!cancelled && t.Progress().Percent() >= 30 && t.Progress().Percent() <= 40) {
      t.Click(t.Progress().myButtons[3]);
      cancelled = true;
    }
  });
  // If the bar never stood between 30 and 40 while the callback ran, no cancel was tried and the
  // test stops here.
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(t.Progress().StatusLabel()->Text(), Loc("LOC_PROGRESS_USERABORT") + L"\n");
  EXPECT_TRUE(t.Progress().myButtons[1]->IsEnabled());
  SaveWindowScreenshot(t.session.ViewWindow(t.Progress()), ("progress-cancelled-" + DpiOf(t.session.MainWindow())).c_str());
  t.CloseProgress();
  if (std::getenv("BROVEX_GUI_GATEWAY_ROOT") != nullptr) {
    // Cancelled while sending, the gateway keeps the configuration it held before the download.
    EXPECT_EQ(GatewayConfig(), before) << "unchanged";
  }

  cancelled = false;
  t.RunJob(4124, [&] {
    // The second run cancels at exactly 75 %, after the image was sent.
    if (!cancelled && t.Progress().Percent() == 75) {
      t.Click(t.Progress().myButtons[3]);
      cancelled = true;
    }
  });
  std::wstring end = t.Progress().StatusLabel()->Text();
  // 75 % also stands while the restarted gateway's configuration is read back.
  EXPECT_TRUE(end == Loc("LOC_PROGRESS_USERABORT_AFTER_SEND") + L"\n" ||
              end == Loc("LOC_PROGRESS_USERABORT_BEFORE_VERIFY") + L"\n" || end == Loc("LOC_PROGRESS_FINISHED") + L"\n")
      << "sent: the gateway has it";
  SaveWindowScreenshot(t.session.ViewWindow(t.Progress()), ("progress-after-send-" + DpiOf(t.session.MainWindow())).c_str());
  t.CloseProgress();
  // The pinger is stopped before its counts are read.
  pinger.Stop(t.session);
  if (std::getenv("BROVEX_GUI_GATEWAY_ROOT") != nullptr) {
    EXPECT_EQ(GatewayConfig(), wanted) << "complete";
  }
  EXPECT_EQ(pinger.Unanswered(), 0) << "the main window answered within 1 s throughout";
  std::printf("main window round trips during the jobs: %zu, 99th percentile %.1f ms, longest %.1f ms\n",
              pinger.Count(), pinger.Percentile(0.99), pinger.Percentile(1.0));
}

// --- A gateway with other modules fitted that reports its state while idle ---------

class OnlineOtherModules : public ::testing::Test, protected OnlineDriver {
 protected:
  void SetUp() override {
    // The test needs both the simulated gateway's port and the variable marking the gateway with
    // other modules; otherwise it is skipped.
    if (GatewayCom() == nullptr || std::getenv("BROVEX_GUI_OTHER_MODULES") == nullptr)
      GTEST_SKIP() << "not the gateway with other modules";
    ASSERT_TRUE(session.Start());
  }
};

// A refused download shows its box (of its own, no owner) and then the error
// status; Cancel pressed while the box stands waits for it, twenty times.
TEST_F(OnlineOtherModules, TheErrorBoxComesFirstAndCancelBesideItNeverHangs) {
  Connect();
  // The same order of box, Cancel and answer is repeated twenty times, since the timing between
  // them differs from run to run.
  for (int run = 0; run < 20; ++run) {
    session.Command(4124);
    ASSERT_TRUE(session.PumpUntil([&] { return Progress().IsShown(); })) << run;
    HWND box = nullptr;
    ASSERT_TRUE(session.PumpUntil(
        [&] {
          // #32770 is the Windows dialog class that message boxes use. The box is found by its
          // caption, with up to 60 s for the gateway to refuse.
          box = FindWindowW(L"#32770", Loc("LOC_ERROR").c_str());
          return box != nullptr && IsWindowVisible(box);
        },
        60000))
        << run;
    // Having no owner, the box stands on its own rather than above the progress view.
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr) << run;
    EXPECT_TRUE(Progress().Active()) << "the status waits for the box";
    // Cancel is clicked while the box still stands, and only then is the box answered with OK. The
    // job must end within 30 s of that.
    Click(Progress().myButtons[3]);
    session.AnswerNextBox(IDOK);
    ASSERT_TRUE(session.PumpUntil([&] { return !Progress().Active(); }, 30000)) << run;
    EXPECT_TRUE(session.PumpUntil([&] { return session.BoxAnswered(); })) << run;
    // The box text is read once the box was answered, and the progress view must show the error
    // status after it.
    EXPECT_EQ(session.BoxText(), Loc("LOC_ERR_INCOMPATIBLE_BROVEX")) << run;
    EXPECT_EQ(Progress().StatusLabel()->Text(), Loc("LOC_PROGRESS_ERROR") + L"\n") << run;
    EXPECT_TRUE(Progress().myButtons[1]->IsEnabled()) << run;
    // Only the first run is photographed.
    if (run == 0) SaveWindowScreenshot(session.ViewWindow(Progress()), ("progress-error-" + DpiOf(session.MainWindow())).c_str());
    CloseProgress();
  }
}

// Connected and idle for 10 s in the real main loop while the gateway talks:
// how long the main window takes to answer, and what the program costs. The
// next request still finds a clear line.
TEST_F(OnlineOtherModules, IdleWhileConnectedStaysResponsive) {
  Connect();
  CNX_GatewayInfo info{};
  ASSERT_TRUE(App().ReadGatewayInfo(&info));  // it idles at its menu now, reporting
  FILETIME created, exited, kernelBefore, userBefore, kernelAfter, userAfter;
  FILETIME threadKernelBefore, threadUserBefore, threadKernelAfter, threadUserAfter;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernelBefore, &userBefore);
  GetThreadTimes(GetCurrentThread(), &created, &exited, &threadKernelBefore, &threadUserBefore);
  auto start = std::chrono::steady_clock::now();
  DWORD mainThread = GetCurrentThreadId();
  // The main loop runs on this thread, and a second thread posts WM_QUIT to it after 10 s, which
  // ends PLT_RunMainLoop. The id is taken here because GetCurrentThreadId inside the lambda would
  // name the other thread.
  std::thread stopper([mainThread] {
    Sleep(10000);
    PostThreadMessageW(mainThread, WM_QUIT, 0, 0);
  });
  // A pinger of its own measures the main window during the idle loop.
  Pinger pinger(session.MainWindow(), 10);
  PLT_RunMainLoop();
  pinger.Stop(session);
  stopper.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernelAfter, &userAfter);
  GetThreadTimes(GetCurrentThread(), &created, &exited, &threadKernelAfter, &threadUserAfter);
  // FILETIME counts 100-ns units in two 32-bit halves. Joined to 64 bits and divided by 1e7, they
  // give seconds.
  auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  // This is the kernel plus user time of the whole process over the loop: 2,000,000 units are 0.2
  // s, which over 10 s is 2 % of a core.
  double cpu = double(ticks(kernelAfter) - ticks(kernelBefore) + ticks(userAfter) - ticks(userBefore)) / 1e7;
  // The same sum for this thread alone, the one running the user interface.
  double ui = double(ticks(threadKernelAfter) - ticks(threadKernelBefore) + ticks(threadUserAfter) -
                     ticks(threadUserBefore)) /
              1e7;
  std::printf("idle while connected for %.1f s: %zu round trips to the main window, 99th percentile %.1f ms, "
              "longest %.1f ms; processor %.2f %% of a core for the user-interface thread, %.2f %% for the process "
              "(the pinging thread included)\n",
              seconds, pinger.Count(), pinger.Percentile(0.99), pinger.Percentile(1.0), 100.0 * ui / seconds,
              100.0 * cpu / seconds);
  EXPECT_EQ(pinger.Unanswered(), 0);
  // info is cleared, so the serial number checked below comes from this read and not the first.
  info = {};
  EXPECT_TRUE(App().ReadGatewayInfo(&info)) << "what the gateway said meanwhile was drained";
  EXPECT_EQ(info.mySerialNumber, 0x0001E240u);
}

}  // namespace
