/*
 * Drives the application registry through a recording application whose overrides append to a
 * shared event list, so each test compares the order of framework calls against an expected
 * sequence. In SetUp the fixture points gEvents at its own vector, redirects the per-user folder
 * source into a scratch folder and clears the last error. In TearDown it stops the framework and
 * removes both hooks, so each test begins with no framework running. The tests cover the results
 * 1, -1 and 0 of PLT_Initialise, the idle pass and its reentry guard, error tables, settings kept
 * across restarts, and how the program folder is cut from a path.
 */
#include "framework/app_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "foundation/text.h"
#include "framework/application.h"
#include "framework/folders.h"
#include "framework/localization.h"
#include "support/temp_folder.h"

namespace {

// Set only between SetUp and TearDown; the overrides dereference it unchecked, so a
// RecordingApplication must only run while a Registry fixture is active.
std::vector<std::string>* gEvents = nullptr;

// An application that records what the framework asks of it.
class RecordingApplication : public PLT_Application {
 public:
  bool GetErrorTable(const FND_ErrorTableEntry** entries, uint32_t* count) override {
    // The table is static, so the pointer handed back stays valid after the call returns; its one
    // entry maps code 5 to a live text, which the error-table test looks up later.
    static FND_ErrorTableEntry table[] = {{5, FND_LiveText("LOC_ERR_STARTUP_PROBLEM")}};
    *entries = table;
    *count = 1;
    return true;
  }
  bool RegisterProjectTypes(FND_ReflectionCompoundType*, FND_ReflectionCompoundType*) override { return true; }
  bool AfterCreate() override {
    gEvents->push_back("after-create");
    // The command is registered during AfterCreate; the idle test reaches its lambda by queuing
    // kPLT_CmdApplicationFirst + 5 and expects "command" in the events.
    RegisterCommand({"LOC_X", "LOC_X", 5, -1, 1, [](PLT_Application&) {
                       gEvents->push_back("command");
                       return true;
                     },
                     3});
    // Returning false makes PLT_Initialise give 0 and destroy the application, as the
    // failed-creation test shows.
    return acceptAfterCreate;
  }
  bool HandleCommandLine(const char16_t* line) override {
    // Each char16_t is narrowed into a char, which is enough for the ASCII command lines these
    // tests pass.
    gEvents->push_back("command-line " + std::string(line, line + std::char_traits<char16_t>::length(line)));
    return acceptCommandLine;
  }
  void OnIdle() override {
    // Records whether the framework made this application current for the length of its idle call.
    gEvents->push_back(PLT_CurrentApplication() == this ? "idle(current)" : "idle");
    if (reenterIdle) PLT_RegistryIdlePass();
  }
  ~RecordingApplication() override { gEvents->push_back("destroyed"); }

  // These are static inline because the factory Make takes no arguments, so a test steers creation
  // through them; SetUp resets both to true before every test.
  static inline bool acceptAfterCreate = true;
  static inline bool acceptCommandLine = true;
  bool reenterIdle = false;
};

std::string gSpecialFolder;

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Per-user folders go to a scratch folder, never to the real home.
    gSpecialFolder = scratch.Path().string();
    // The lambda has no captures, so it reads the folder through the global; it returns true only
    // when the whole path fits, because a cut copy returns a smaller count than the path's size.
    PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
      return FND_TextCopy(out, capacity, gSpecialFolder.c_str()) == gSpecialFolder.size();
    });
    gEvents = &events;
    RecordingApplication::acceptAfterCreate = true;
    RecordingApplication::acceptCommandLine = true;
    // Clears any error left by an earlier test, so checks of FND_LastErrorCode see only this
    // test's errors.
    FND_ClearLastError();
  }
  void TearDown() override {
    // Stops the framework even when a test failed before its own shutdown, so the next test can
    // initialise again.
    PLT_FrameworkStop();
    PLT_SetSpecialFolderSourceForTesting(nullptr);
    gEvents = nullptr;
  }
  static PLT_Application* Make() { return new RecordingApplication; }
  TempFolder scratch;
  std::vector<std::string> events;
};

TEST_F(Registry, InitialiseRunsTheStepsInOrderAndShutdownUndoesThem) {
  PLT_Application* app = nullptr;
  // Result 1 means the application was created and both AfterCreate and the command line were
  // accepted.
  ASSERT_EQ(PLT_Initialise(u"/COMLOG", Make, &app), 1);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(PLT_ApplicationCount(), 1u);
  EXPECT_EQ(PLT_StartingApplication(), nullptr) << "cleared once the command line is accepted";
  EXPECT_NE(std::string(PLT_ProgramFolder()), "");
  // While running, the registry installs its own pass as the idle callback; shutdown removes it
  // again.
  EXPECT_EQ(PLT_GetIdleCallback(), &PLT_RegistryIdlePass);

  PLT_Shutdown(app);
  EXPECT_EQ(PLT_ApplicationCount(), 0u);
  EXPECT_EQ(PLT_GetIdleCallback(), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"after-create", "command-line /COMLOG", "destroyed"}));

  ASSERT_EQ(PLT_Initialise(u"", Make, &app), 1) << "the framework can start again";
  PLT_Shutdown(app);
}

TEST_F(Registry, DecliningTheCommandLineGivesMinusOneAndKeepsTheStartingPointer) {
  RecordingApplication::acceptCommandLine = false;
  PLT_Application* app = nullptr;
  EXPECT_EQ(PLT_Initialise(u"", Make, &app), -1);
  EXPECT_EQ(PLT_StartingApplication(), app);
  PLT_Shutdown(app);
}

TEST_F(Registry, FailedCreationGivesZeroAndRegistersNothing) {
  // app is preset to a non-null marker, so the test proves that a failed start writes nullptr
  // back.
  PLT_Application* app = reinterpret_cast<PLT_Application*>(1);
  // A factory that returns null is reported as out of memory.
  EXPECT_EQ(PLT_Initialise(u"", [] { return static_cast<PLT_Application*>(nullptr); }, &app), 0);
  EXPECT_EQ(app, nullptr);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_OUT_OF_MEMORY);
  PLT_Shutdown(app);

  RecordingApplication::acceptAfterCreate = false;
  EXPECT_EQ(PLT_Initialise(u"", Make, &app), 0);
  EXPECT_EQ(app, nullptr);
  // After AfterCreate refuses, the application is destroyed at once, and the command line is never
  // offered to it.
  EXPECT_EQ(events, (std::vector<std::string>{"after-create", "destroyed"}));
  EXPECT_EQ(PLT_ApplicationCount(), 0u);
  PLT_Shutdown(app);
}

TEST_F(Registry, CreatingWithoutARegistryIsAnInternalError) {
  // With no framework running, creation fails with an internal error instead of making an
  // unregistered application.
  EXPECT_EQ(PLT_CreateApplication(Make), nullptr);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);
}

TEST_F(Registry, IdlePassGivesEachApplicationItsTurnAndRefusesReentry) {
  PLT_Application* app = nullptr;
  ASSERT_EQ(PLT_Initialise(u"", Make, &app), 1);
  events.clear();
  // Queues the command registered in AfterCreate; the expected order shows the idle call runs
  // before the queued requests.
  app->QueueRequest(kPLT_RequestCommand, kPLT_CmdApplicationFirst + 5, false);
  PLT_RegistryIdlePass();
  EXPECT_EQ(events, (std::vector<std::string>{"idle(current)", "command"})) << "the queue runs after the idle call";
  EXPECT_EQ(PLT_CurrentApplication(), nullptr);

  events.clear();
  static_cast<RecordingApplication*>(app)->reenterIdle = true;
  PLT_RegistryIdlePass();
  // The nested pass records an illegal reentry and returns without work, so only the outer idle
  // event appears.
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL_REENTRY);
  EXPECT_EQ(events, (std::vector<std::string>{"idle(current)"})) << "the nested pass did no work";

  static_cast<RecordingApplication*>(app)->reenterIdle = false;
  events.clear();
  PLT_RegistryIdlePass();
  // A third pass runs normally, which shows the guard is released when the outer pass ends.
  EXPECT_EQ(events.size(), 1u) << "the guard is released after the pass";
  PLT_Shutdown(app);
}

TEST_F(Registry, ErrorTablesOfTheApplicationAreUsedForMessages) {
  PLT_Application* app = nullptr;
  ASSERT_EQ(PLT_Initialise(u"", Make, &app), 1);
  EXPECT_NE(std::u16string(PLT_ErrorText(5, nullptr)), u"") << "from the English language file";
  FND_LocAddEntry("LOC_ERR_STARTUP_PROBLEM", u"Start-up problem.");
  // The new entry reaches PLT_ErrorText only after the live texts are refreshed.
  FND_LocRefreshLiveTexts();
  EXPECT_EQ(std::u16string(PLT_ErrorText(5, nullptr)), u"Start-up problem.");
  PLT_Shutdown(app);
  // Removes the added entry, so later tests see the default table.
  FND_LocClear();
}

// An application with real settings, as the tool has.
class SettingsApplication : public RecordingApplication {
 public:
  // Points the base settings pointer at this member, so the framework loads into and saves from
  // this object.
  SettingsApplication() { mySettings = &settings; }
  bool RegisterSettingsTypes(FND_ReflectionCompoundType* type) override {
    return CNX_RegisterSettingsTypes(type);
  }
  CNX_ApplicationSettings settings;
};

TEST_F(Registry, SettingsAreLoadedAtStartAndSavedByTheApplication) {
  auto make = []() -> PLT_Application* { return new SettingsApplication; };
  PLT_Application* app = nullptr;
  ASSERT_EQ(PLT_Initialise(u"", make, &app), 1);
  EXPECT_EQ(PLT_LocCurrentLanguage(), 1033u) << "first start: no settings file";
  auto* first = static_cast<SettingsApplication*>(app);
  first->settings.myLanguageId = 1031;
  // The connection list is filled at start from the plug-ins that are found; a missing plug-in
  // would make the later checks meaningless.
  ASSERT_GT(first->Connection().ConnectionCount(), 0u) << "the serial plug-in is staged beside the tests";
  std::string pluginId = first->Connection().ConnectionAt(0)->myId;
  EXPECT_EQ(std::string(first->settings.mySelectedConnectionId.Text()), pluginId) << "no stored id: the first plug-in";
  ASSERT_TRUE(app->SaveSettings());
  PLT_Shutdown(app);
  // The file lies under the scratch per-user folder, which shows the special-folder hook decides
  // where settings are written.
  EXPECT_TRUE(std::filesystem::exists(scratch / "Zel" / "brovexcfg" / "settings.dat"));

  ASSERT_EQ(PLT_Initialise(u"", make, &app), 1);
  auto* second = static_cast<SettingsApplication*>(app);
  EXPECT_EQ(second->settings.myLanguageId, 1031u);
  EXPECT_EQ(std::string(second->settings.mySelectedConnectionId.Text()), pluginId);
  EXPECT_TRUE(second->Connection().IsBound());
  EXPECT_EQ(PLT_LocCurrentLanguage(), 1031u) << "the stored language is selected";
  // The second start reads back the language, the selected id and one stored block of plug-in
  // data.
  ASSERT_EQ(second->settings.myConnectionSettings.Count(), 1u) << "the plug-in's data was kept at the last save";
  EXPECT_EQ(std::string(second->settings.myConnectionSettings[0]->myId), pluginId);
  EXPECT_EQ(second->settings.myConnectionSettings[0]->mySize, 12u);

  // A plug-in that is no longer there: the first one found is taken instead.
  second->settings.mySelectedConnectionId.Assign("{gone}");
  ASSERT_TRUE(app->SaveSettings());
  PLT_Shutdown(app);
  ASSERT_EQ(PLT_Initialise(u"", make, &app), 1);
  EXPECT_EQ(std::string(static_cast<SettingsApplication*>(app)->settings.mySelectedConnectionId.Text()), pluginId);
  PLT_Shutdown(app);
}

TEST(ProgramFolder, IsCutAfterTheLastSeparatorAndLimitedTo509Characters) {
  struct Case {
    std::string path;
    bool ok;
    std::string folder;
  } cases[] = {
      {"C:\\Program Files\\Brovex\\brovexcfg.exe", true, "C:\\Program Files\\Brovex\\"},
      {"/opt/brovex/bin/brovexcli", true, "/opt/brovex/bin/"},
      {"Z:\\mixed/dir\\tool.exe", true, "Z:\\mixed/dir\\"},
      {std::string(508, 'a') + "\\x.exe", true, std::string(508, 'a') + "\\"},
      {std::string(509, 'a') + "\\x.exe", false, ""},
  };
  // Everything up to and including the last separator is kept, whether that is '\\' or '/'. A
  // folder of 508 characters plus its separator is 509 characters and fits. One more character
  // makes the call fail with PLT_LOC_ERR_PATH_TOO_COMPLEX and leaves the folder empty.
  for (const Case& c : cases) {
    FND_ClearLastError();
    EXPECT_EQ(PLT_SetProgramFolderFromPath(c.path.c_str()), c.ok) << c.path.size();
    EXPECT_EQ(std::string(PLT_ProgramFolder()), c.folder);
    EXPECT_EQ(FND_LastErrorCode(), c.ok ? 0u : PLT_LOC_ERR_PATH_TOO_COMPLEX);
  }
}

}  // namespace
