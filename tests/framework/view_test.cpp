// The view framework without windows: identity, kinds and flags, order,
// placement, blocking, the button row, button and key processing, the
// settings blocks, and the menu and toolbar rows built from views and commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "framework/application.h"
#include "framework/folders.h"
#include "framework/headless_host.h"
#include "framework/menu_table.h"
#include "support/temp_folder.h"
#include "support/test_application.h"

namespace {

// Counts the calls the framework makes on a view. With failContent set, CreateContent records an
// out-of-memory error and returns false, so the failure paths of showing a view can be driven.
class TestView : public PLT_View {
 public:
  TestView(const char* className, PLT_ApplicationDataManager* app, int32_t kind, int32_t position,
           int32_t icon = -1)
      : PLT_View(className, "PLT_LOC_VIEW_ABOUT", "PLT_LOC_VIEW_ABOUT", app, kind, position, icon) {}
  bool CreateContent(PLT_Dialog*) override {
    ++created;
    if (failContent) FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return !failContent;
  }
  void OnIdle() override { ++idled; }
  void OnClose() override { ++closed; }
  int created = 0, idled = 0, closed = 0;
  bool failContent = false;
};

class ViewApplication : public TestApplication {
 public:
  ViewApplication() {
    // Identifiers follow construction order: main 1, about 2, modal 3, tool 4. The fourth argument
    // is the position that sets list order.
    main = std::make_unique<TestView>("MainTestView", this, kPLT_ViewKindMain, 0);
    about = std::make_unique<TestView>("AboutTestView", this, kPLT_ViewKindUnlisted, 99);
    modal = std::make_unique<TestView>("ModalTestView", this, 5, 2, 914);
    tool = std::make_unique<TestView>("ToolTestView", this, 4, 1, 915);
    // The cast back to uint8_t is needed because ~ promotes to int. The about view becomes modal,
    // fixed in size, 425 x 270 by default, with only a Close button.
    about->myFlags = uint8_t((about->myFlags | kPLT_ViewModal) & ~kPLT_ViewResizable);
    about->myDefaultWidth = 425;
    about->myDefaultHeight = 270;
    about->myButtonMask = kPLT_ButtonClose;
    modal->myFlags |= kPLT_ViewModal;
  }
  std::unique_ptr<TestView> main, about, modal, tool;
};

class Views : public ::testing::Test {
 protected:
  void SetUp() override {
    PLT_Application* created = nullptr;
    // The factory lambda lets PLT_Initialise create the test application. Success is reported as 1
    // and the instance comes back through created.
    ASSERT_EQ(PLT_Initialise(u"", [] { return static_cast<PLT_Application*>(new ViewApplication); }, &created), 1);
    app = static_cast<ViewApplication*>(created);
    // The host is set before any window is created, so every window below is one of the headless
    // host's records.
    app->SetUiHost(&host);
    // The main window as the Win32 side creates it: centred 800 x 600.
    PLT_Rect rect = PLT_MainWindowOpenRect(*app->main, host.myWorkArea);
    host.myMainWindowHandle = host.CreateViewWindow(*app->main, rect, nullptr);
    ASSERT_TRUE(app->AdoptMainWindow(host.myMainWindowHandle));
    // Errors left by setup are cleared so each test sees only the codes its own calls record.
    FND_ClearLastError();
  }
  void TearDown() override { PLT_Shutdown(app); }
  // The host's lookup is dereferenced, so this is called only for views that have a window.
  PLT_HeadlessHost::Window& WindowOf(const TestView& view) { return *host.WindowOf(view.Window()); }

  TempFolder scratch;
  // Members are initialised in declaration order, and folders takes scratch, so scratch must stay
  // declared first.
  SpecialFoldersIn folders{scratch};
  PLT_HeadlessHost host;
  ViewApplication* app = nullptr;
};

TEST_F(Views, IdentifiersKindsFlagsAndOrder) {
  EXPECT_EQ(app->main->Id(), 1u);
  EXPECT_EQ(app->about->Id(), 2u);
  EXPECT_EQ(app->modal->Id(), 3u);
  EXPECT_EQ(app->tool->Id(), 4u);
  std::vector<uint32_t> order;
  for (PLT_ViewBase* v = app->FirstView(); v != nullptr; v = v->Next()) order.push_back(v->Id());
  // Positions are main 0, tool 1, modal 2 and about 99, which gives 1, 4, 3, 2.
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 3, 2})) << "by position";
  EXPECT_EQ(app->MainView(), app->main.get());

  struct Case {
    int32_t kind;
    bool connected, disconnected;
  } cases[] = {{0, true, true}, {1, true, true}, {2, false, true}, {3, false, true}, {4, true, false},
               {5, false, true}, {6, true, false}, {7, true, true}, {8, true, true}};
  for (const Case& c : cases) {
    FND_ClearLastError();
    TestView v("KindView", nullptr, c.kind, 0);
    EXPECT_EQ(v.EnabledFor(true), c.connected) << "kind " << c.kind;
    EXPECT_EQ(v.EnabledFor(false), c.disconnected) << "kind " << c.kind;
    EXPECT_TRUE(v.IsResizable());
  }

  FND_ClearLastError();
  // A second view of kind 4 records an internal error yet is still added.
  TestView second("SecondTool", app, 4, 1);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL) << "kinds below 5 are unique";
  EXPECT_EQ(second.Id(), 5u) << "still added, with the next identifier";
  FND_ClearLastError();
  TestView hidden("SecondHidden", app, 8, 1);
  EXPECT_EQ(FND_LastErrorCode(), 0u);
  order.clear();
  for (PLT_ViewBase* v = app->FirstView(); v != nullptr; v = v->Next()) order.push_back(v->Id());
  // Views with an existing position go after those already there, so 5 and 6 follow 4.
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 5, 6, 3, 2})) << "after the views of the same position";
}

TEST_F(Views, PlacementArithmetic) {
  const PLT_Rect work{0, 0, 1024, 768};
  // Centring in 1024 x 768: (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84. With an origin of
  // 100, 50 this becomes 100 + 240 = 340 and 50 + 200 = 250.
  EXPECT_EQ(PLT_MainWindowOpenRect(*app->main, work), (PLT_Rect{112, 84, 800, 600})) << "centred";
  const PLT_Rect offset{100, 50, 1280, 1000};
  EXPECT_EQ(PLT_MainWindowOpenRect(*app->main, offset), (PLT_Rect{340, 250, 800, 600}));

  struct Case {
    const char* what;
    PLT_Rect stored;
    PLT_Rect expected;
  } cases[] = {
      {"off every monitor, right", {5000, 100, 400, 300}, {624, 100, 400, 300}},
      {"off every monitor, left and up", {-3000, -200, 400, 300}, {0, 0, 400, 300}},
      {"larger than the work area", {10, 10, 2000, 1000}, {0, 0, 1024, 768}},
      {"inside stays", {30, 40, 400, 300}, {30, 40, 400, 300}},
  };
  for (const Case& c : cases) EXPECT_EQ(PLT_ClampIntoWorkArea(c.stored, work), c.expected) << c.what;

  TestView v("PlacementView", nullptr, 7, 0);
  const PLT_Rect reference{112, 84, 800, 600};
  // The reference rectangle is the main window at 112, 84, 800 x 600. The first open gives 112 +
  // 20 = 132, 84 + 30 = 114, 800 - 40 = 760 and 600 - 50 = 550.
  EXPECT_EQ(PLT_ViewOpenRect(v, reference, work), (PLT_Rect{132, 114, 760, 550})) << "first open: 20/30 in, 40/50 less";
  v.myDefaultWidth = 425;
  v.myDefaultHeight = 270;
  EXPECT_EQ(PLT_ViewOpenRect(v, reference, work), (PLT_Rect{132, 114, 425, 270}));
  v.myViewX = 900;
  v.myViewY = 700;
  // A stored 900, 700 does not fit, so it becomes 1024 - 425 = 599 and 768 - 270 = 498.
  EXPECT_EQ(PLT_ViewOpenRect(v, reference, work), (PLT_Rect{599, 498, 425, 270})) << "stored, clamped";
  v.myViewX = v.myViewY = 9999999;
  // 9999999 is the value a never-opened view keeps, so the default place is used again. At 144 the
  // design numbers scale by 1.5: 20 becomes 30 (x 142), 30 becomes 45 (y 129), 425 becomes 638 and
  // 270 becomes 405. The main window becomes 1200 x 900, centred at 360, 90.
  EXPECT_EQ(PLT_ViewOpenRect(v, reference, work, 144), (PLT_Rect{142, 129, 638, 405})) << "design sizes scale";
  EXPECT_EQ(PLT_MainWindowOpenRect(*app->main, {0, 0, 1920, 1080}, 144), (PLT_Rect{360, 90, 1200, 900}));
}

TEST_F(Views, ButtonRowGeometry) {
  // Content 400 x 300: buttons 100 x 25, 3 above the bottom, 10 apart.
  auto places = PLT_LayoutButtons(kPLT_ButtonOk | kPLT_ButtonCancel, 0, 400, 300);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].myButton, 3) << "Cancel is placed first, at the right";
  // x = 400 - 10 - 100 = 290 and y = 300 - 3 - 25 = 272.
  EXPECT_EQ(places[0].myRect, (PLT_Rect{290, 272, 100, 25}));
  EXPECT_EQ(places[1].myButton, 4);
  EXPECT_EQ(places[1].myRect, (PLT_Rect{180, 272, 100, 25})) << "OK left of Cancel";

  // Mask 0x1F with two extra buttons: the five standard ones go to the right with a 110 step, so
  // OK, the leftmost, sits at 800 - 550 = 250. The extras, numbered -1 and -2, go from the left at
  // 10 and 120.
  places = PLT_LayoutButtons(0x1F, 2, 800, 300);
  std::vector<int> order;
  for (const auto& p : places) order.push_back(p.myButton);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, -1, -2}));
  EXPECT_EQ(places[4].myRect.x, 800 - 5 * 110) << "left to right: OK, Cancel, Apply, Close, Help";
  EXPECT_EQ(places[5].myRect.x, 10);
  EXPECT_EQ(places[6].myRect.x, 120);
  EXPECT_EQ(PLT_ButtonRowHeight(kPLT_ButtonClose, 0), 31);
  // Any button gives a 31-pixel row, and no button gives none.
  EXPECT_EQ(PLT_ButtonRowHeight(0, 0), 0);
  EXPECT_STREQ(PLT_StandardButtonKey(4), "PLT_LOC_VIEW_BUTTON_OK");
}

TEST_F(Views, ModalViewBlocksEveryOtherWindowUntilClosed) {
  ASSERT_NE(app->ShowView(app->tool.get()), nullptr);
  // The tool view is shown first so the modal view can be seen to disable an already open window.
  PLT_Window aboutWindow = app->ShowView(app->about.get());
  ASSERT_NE(aboutWindow, nullptr);
  EXPECT_EQ(WindowOf(*app->about).owner, host.myMainWindowHandle) << "owned by the main window";
  EXPECT_FALSE(WindowOf(*app->main).enabled);
  EXPECT_FALSE(WindowOf(*app->tool).enabled);
  EXPECT_TRUE(WindowOf(*app->about).enabled);
  EXPECT_EQ(app->about->created, 1);
  // The about view opens at its default size, 20 and 30 in from the main window at 112, 84.
  EXPECT_EQ(WindowOf(*app->about).rect, (PLT_Rect{132, 114, 425, 270}));

  EXPECT_EQ(app->ShowView(app->about.get()), aboutWindow) << "a second show only activates";
  EXPECT_EQ(host.myActivated.back(), aboutWindow);
  EXPECT_EQ(app->about->created, 1);

  WindowOf(*app->about).rect = {300, 200, 425, 270};  // the user moved it
  // Pressing Close and processing buttons closes the view. The position is taken from where the
  // window was moved, while the size stays unstored because the view is not resizable.
  app->about->myPressedButtons = kPLT_ButtonClose;
  app->ProcessAllViewButtons();
  EXPECT_FALSE(app->about->IsShown());
  EXPECT_TRUE(host.WindowOf(aboutWindow)->destroyed);
  EXPECT_EQ(app->about->closed, 1);
  EXPECT_TRUE(WindowOf(*app->main).enabled);
  EXPECT_TRUE(WindowOf(*app->tool).enabled);
  EXPECT_EQ(host.myActivated.back(), host.myMainWindowHandle) << "the main window comes to the front";
  EXPECT_EQ(app->about->myViewX, 300);
  EXPECT_EQ(app->about->myViewY, 200);
  EXPECT_EQ(app->about->myViewWidth, 9999999) << "not resizable";
  EXPECT_EQ(app->about->myViewHeight, 9999999);

  ASSERT_NE(app->ShowView(app->about.get()), nullptr);
  EXPECT_EQ(WindowOf(*app->about).rect, (PLT_Rect{300, 200, 425, 270})) << "reopens where it was";
  // Reopening the modal view blocks every other view exactly once again.
  for (PLT_ViewBase* v = app->FirstView(); v != nullptr; v = v->Next())
    EXPECT_EQ(v->myBlockCount, v == app->about.get() ? 0 : 1);
}

TEST_F(Views, NonModalViewBlocksItsParentChainOnly) {
  // Tool becomes a child of a non-modal modal view. Showing it then blocks only its parent chain
  // and leaves the window unowned.
  app->tool->myParent = app->modal.get();
  app->modal->myFlags &= uint8_t(~kPLT_ViewModal);
  ASSERT_NE(app->ShowView(app->modal.get()), nullptr);
  ASSERT_NE(app->ShowView(app->tool.get()), nullptr);
  EXPECT_EQ(WindowOf(*app->tool).owner, nullptr);
  EXPECT_FALSE(WindowOf(*app->modal).enabled);
  EXPECT_TRUE(WindowOf(*app->main).enabled);
  EXPECT_EQ(WindowOf(*app->tool).rect.width, 760) << "resizable without defaults: the main window's size less 40";
  ASSERT_TRUE(app->CloseView(app->tool->Id()));
  EXPECT_TRUE(WindowOf(*app->modal).enabled);
  EXPECT_EQ(host.myActivated.back(), app->modal->Window()) << "the parent comes to the front";
  // Closing a resizable view stores its size.
  EXPECT_EQ(app->tool->myViewWidth, 760) << "a resizable view keeps its size";
}

TEST_F(Views, FailedContentLeavesNoWindowAndNoBlock) {
  app->about->failContent = true;
  // The window is destroyed and any block is undone. The recorded error stays the one content
  // creation gave.
  EXPECT_EQ(app->ShowView(app->about.get()), nullptr);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_OUT_OF_MEMORY) << "the cause, not the clean-up";
  EXPECT_FALSE(app->about->IsShown());
  EXPECT_TRUE(host.myWindows.back().destroyed);
  EXPECT_TRUE(WindowOf(*app->main).enabled);
  EXPECT_EQ(app->main->myBlockCount, 0);
  EXPECT_EQ(app->OpenViews().size(), 1u);

  // With content creation fixed, only the host's refusal to create a window fails the show.
  host.myFailCreateWindow = true;
  app->about->failContent = false;
  EXPECT_EQ(app->ShowView(app->tool.get()), nullptr);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_WINDOWS_INIT);
}

TEST_F(Views, ButtonsAndCommandsThatShowAndCloseViews) {
  // The show-view command number is kPLT_CmdShowViewFirst plus the view's identifier.
  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdShowViewFirst + app->tool->Id()));
  EXPECT_TRUE(app->tool->IsShown());
  // With kPLT_ViewOwnButtons, OK is left to the view. Button processing still calls OnIdle on the
  // shown view.
  app->tool->myFlags |= kPLT_ViewOwnButtons;
  app->tool->myPressedButtons = kPLT_ButtonOk;
  app->ProcessAllViewButtons();
  EXPECT_TRUE(app->tool->IsShown()) << "a view that handles OK itself stays";
  EXPECT_GE(app->tool->idled, 1);

  ASSERT_TRUE(app->QueueRequest(kPLT_RequestCloseView, app->tool->Id(), true));
  // A second close request for the same view has no further effect, so OnClose runs once.
  ASSERT_TRUE(app->QueueRequest(kPLT_RequestCloseView, app->tool->Id(), true));
  app->ProcessQueuedRequests();
  EXPECT_FALSE(app->tool->IsShown());
  EXPECT_EQ(app->tool->closed, 1);

  FND_ClearLastError();
  // No view has identifier 77, so the command fails with an internal error.
  EXPECT_FALSE(app->ExecuteCommand(kPLT_CmdShowViewFirst + 77));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);

  // Help without a help file goes to the support page.
  app->main->myPressedButtons = kPLT_ButtonHelp;
  app->ProcessAllViewButtons();
  ASSERT_EQ(host.myShellOpened.size(), 1u);
  EXPECT_EQ(host.myShellOpened[0], kPLT_SupportAddress);
  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdHelp));
  EXPECT_EQ(host.myShellOpened.size(), 2u);

  // Closing the main view ends the loop with 0.
  ASSERT_TRUE(app->CloseView(app->main->Id()));
  EXPECT_EQ(host.myQuitCode, 0);
  EXPECT_FALSE(host.WindowOf(host.myMainWindowHandle)->destroyed) << "the main window goes with the program";
}

// myUser[0] carries the address of the counter to increment.
bool CountKey(PLT_ViewBase&, const PLT_KeyHandler& handler) {
  ++*reinterpret_cast<int*>(handler.myUser[0]);
  return true;
}

TEST_F(Views, KeyHandlersNeedTheirModifiersAndTheirView) {
  int ctrlN = 0, plainF = 0;
  PLT_KeyHandler n;
  n.myKey = 'N';
  n.myModifiers = kPLT_KeyControl;
  n.myCallback = CountKey;
  n.myUser[0] = reinterpret_cast<uintptr_t>(&ctrlN);
  ASSERT_TRUE(app->main->AddKeyHandler(n));
  PLT_KeyHandler f = n;
  f.myKey = 'F';
  f.myModifiers = 0;
  f.myUser[0] = reinterpret_cast<uintptr_t>(&plainF);
  ASSERT_TRUE(app->main->AddKeyHandler(f));

  // The unmodified N and the Ctrl+N sent to the tool view must not reach the main view's Ctrl+N
  // handler. Key presses are handled during button processing.
  host.myKeyPresses.push_back({'N', 0, app->main.get(), nullptr});               // typed into a field
  host.myKeyPresses.push_back({'N', kPLT_KeyControl, app->tool.get(), nullptr});  // another view
  host.myKeyPresses.push_back({'N', kPLT_KeyControl, app->main.get(), nullptr});
  host.myKeyPresses.push_back({'F', kPLT_KeyControl, app->main.get(), nullptr});
  app->ProcessAllViewButtons();
  EXPECT_EQ(ctrlN, 1);
  // Ctrl+F still reaches the F handler, whose modifier mask is 0.
  EXPECT_EQ(plainF, 1) << "a handler without modifiers takes the key either way";
}

TEST_F(Views, ProjectChangesMarkTheShownViewsThatShowTheProject) {
  app->main->myShowsProject = true;
  app->tool->myShowsProject = true;  // not shown
  ASSERT_NE(app->ShowView(app->modal.get()), nullptr);  // shown, shows no project
  // A new project marks for refresh only views that are shown and have myShowsProject set.
  ASSERT_TRUE(app->NewProject());
  EXPECT_TRUE(app->main->myRefreshPending);
  EXPECT_FALSE(app->tool->myRefreshPending);
  EXPECT_FALSE(app->modal->myRefreshPending);
  app->main->myRefreshPending = false;
  // A flag change is recorded as a snapshot so that Undo has something to restore.
  app->project.myInner.myFlags = 7;
  ASSERT_TRUE(app->RecordSnapshot(kPLT_ProjectChangedAll));
  ASSERT_TRUE(app->Undo());
  EXPECT_TRUE(app->main->myRefreshPending) << "undo shows at once";
}

TEST_F(Views, ErrorBoxesBelongToTheirViewAndBlockMeanwhile) {
  ASSERT_NE(app->ShowView(app->tool.get()), nullptr);
  host.myMessages.clear();
  app->tool->ReportError(PLT_LOC_ERR_INTERNAL);
  ASSERT_EQ(host.myMessages.size(), 1u);
  // A view's error box is owned by its window, while the application's own is owned by the main
  // window. No block count remains afterwards.
  EXPECT_EQ(host.myMessages[0].owner, app->tool->Window());
  app->ReportError(PLT_LOC_ERR_INTERNAL);
  EXPECT_EQ(host.myMessages[1].owner, host.myMainWindowHandle);
  for (PLT_ViewBase* v = app->FirstView(); v != nullptr; v = v->Next()) EXPECT_EQ(v->myBlockCount, 0);
  EXPECT_TRUE(WindowOf(*app->main).enabled);
}

TEST_F(Views, PlacementsGoToTheSettingsFileAsBlocksNamedAfterTheClass) {
  ASSERT_NE(app->ShowView(app->about.get()), nullptr);
  WindowOf(*app->about).rect = {210, 120, 425, 270};
  // Closing stores the moved position, and saving writes it to the settings file.
  ASSERT_TRUE(app->CloseView(app->about->Id()));
  ASSERT_TRUE(app->SaveSettings());

  char16_t path[kPLT_PathSize];
  ASSERT_TRUE(PLT_ToolPath(kPLT_FolderLocalData, u"settings.dat", path));
  app->about->myViewX = app->about->myViewY = 0;
  app->settings.ClearConnectionSettings();  // read afresh, as at a start
  ASSERT_TRUE(app->LoadSettings());
  EXPECT_EQ(app->about->myViewX, 210);
  EXPECT_EQ(app->about->myViewY, 120);
  EXPECT_EQ(app->about->myViewWidth, 9999999);
  EXPECT_EQ(app->tool->myViewX, 9999999) << "never opened";
  // The settings block is found in the reflection registry by the view's class name.
  EXPECT_NE(FND_ReflectionRegistry::Find("AboutTestView", true), nullptr);
}

TEST_F(Views, MenuRowsFollowTheStateAndTheToolsTable) {
  ASSERT_TRUE(app->RegisterSummaryCommand());
  PLT_ApplicationCommand import{};
  import.myMenuKey = "PLT_LOC_MENU_NEW";
  import.myNumber = 1;
  import.myIcon = -1;
  import.myPosition = 1;
  import.myEnableMask = kPLT_EnabledDisconnected;
  // An extra command at position 1, enabled only while disconnected, sorts into the tools list
  // ahead of the tool view.
  ASSERT_TRUE(app->RegisterCommand(import));

  // Tools: position 1 (command 1 before the tool view), 2 (the modal view),
  // 99 (the summary); the main view and kind 8 are not listed.
  auto tools = PLT_ToolEntries(*app, false);
  std::vector<uint32_t> ids;
  for (const auto& t : tools) ids.push_back(t.myId);
  // Command 1 gives 32803, views give 4130 plus their identifier, and the summary gives 61472.
  EXPECT_EQ(ids, (std::vector<uint32_t>{32803, 4130 + app->tool->Id(), 4130 + app->modal->Id(), 61472}));

  auto rows = PLT_BuildMenuRows(*app, false);
  std::vector<std::string> shape;
  for (const auto& r : rows) {
    std::string s = std::to_string(r.myLevel) + ":" + (r.IsSeparator() ? "-" : std::to_string(r.myId));
    if (r.myDisabled) s += "x";
    shape.push_back(s);
  }
  std::vector<std::string> expected = {
      "0:0", "1:4096", "1:4097", "1:4116", "1:4117", "1:-", "1:0x", "1:-", "1:4118",
      "0:0", "1:4119x", "1:4120x",
      "0:0", "1:4125", "1:-", "1:4121", "1:-", "1:4123x", "1:4124x",
      "0:0", "1:32803", "1:" + std::to_string(4130 + app->tool->Id()) + "x", "1:-",
      "1:" + std::to_string(4130 + app->modal->Id()), "1:-", "1:61472",
      "0:0", "1:4127", "1:-", "1:4129"};
  // Level 0 rows are the menus and "-" marks separators. An x means disabled, as with the tool
  // view (kind 4) while disconnected and the empty 1:0 entry.
  EXPECT_EQ(shape, expected);
  EXPECT_EQ(rows[0].myText, FND_LocText("PLT_LOC_MENU_FILE"));
  EXPECT_EQ(rows[1].myBitmap, 903);

  rows = PLT_BuildMenuRows(*app, true);
  auto find = [&](uint32_t id) -> const PLT_MenuRow* {
    for (const auto& r : rows)
      if (r.myId == id) return &r;
    return nullptr;
  };
  // While connected, Disconnect replaces Connect, 4125 is disabled, 4123 is enabled, and command 1
  // is disabled by its mask.
  ASSERT_NE(find(4122), nullptr) << "Disconnect while connected";
  EXPECT_EQ(find(4121), nullptr);
  EXPECT_TRUE(find(4125)->myDisabled);
  EXPECT_FALSE(find(4123)->myDisabled);
  EXPECT_TRUE(find(32803)->myDisabled) << "command 1 only while not connected";

  auto* settings = &app->settings;
  // Four files are added oldest first. The menu lists them newest first at level 2, numbered from
  // kPLT_CmdRecentFirst.
  for (const char16_t* p : {u"C:\\d.gwp", u"C:\\c.gwp", u"C:\\b.gwp", u"C:\\a.gwp"}) app->AddRecentFile(p);
  (void)settings;
  rows = PLT_BuildMenuRows(*app, false);
  std::vector<std::u16string> recent;
  for (const auto& r : rows)
    if (r.myLevel == 2) {
      recent.push_back(r.myText);
      EXPECT_EQ(r.myId, kPLT_CmdRecentFirst + recent.size() - 1);
    }
  EXPECT_EQ(recent, (std::vector<std::u16string>{u"C:\\a.gwp", u"C:\\b.gwp", u"C:\\c.gwp", u"C:\\d.gwp"}));
}

TEST_F(Views, ToolbarRowsFollowTheStateAndTheToolsTable) {
  ASSERT_TRUE(app->RegisterSummaryCommand());
  // Registering the summary command twice still succeeds but lists it once.
  ASSERT_TRUE(app->RegisterSummaryCommand()) << "once";
  auto rows = PLT_BuildToolbarRows(*app, false);
  std::vector<std::string> shape;
  for (const auto& r : rows) shape.push_back(r.IsSeparator() ? "-" : std::to_string(r.myId) + (r.myEnabled ? "" : "x"));
  // The toolbar carries both 4121 and 4122, and only the one matching the state is enabled.
  std::vector<std::string> expected = {"4096", "4097", "4116", "4117", "-", "4121", "4122x", "-", "4123x", "4124x",
                                       "-", std::to_string(4130 + app->tool->Id()) + "x",
                                       std::to_string(4130 + app->modal->Id()), "61472"};
  EXPECT_EQ(shape, expected);
  EXPECT_EQ(rows.back().myBitmap, 918);
  EXPECT_EQ(rows[5].myTip, FND_LocText("PLT_LOC_TOOLBAR_CONNECT"));
  rows = PLT_BuildToolbarRows(*app, true);
  EXPECT_FALSE(rows[5].myEnabled);
  // While connected, 4121 is disabled, and 4122 and 4123 are enabled.
  EXPECT_TRUE(rows[6].myEnabled);
  EXPECT_TRUE(rows[8].myEnabled);
}

}  // namespace
