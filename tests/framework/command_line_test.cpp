// The project named on the command line (the file association's "open" verb):
// which argument names it, and that start-up opens it before the recent list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "framework/application.h"
#include "framework/command_line.h"
#include "framework/error_text.h"
#include "framework/folders.h"
#include "framework/headless_host.h"
#include "support/temp_folder.h"
#include "support/test_records.h"

namespace {

std::u16string Absolute(const std::filesystem::path& p) { return std::filesystem::absolute(p).u16string(); }

TEST(CommandLine, TheFirstArgumentThatIsNoSwitchNamesTheProject) {
  const std::u16string hall = Absolute(std::filesystem::temp_directory_path() / "north hall.gwp");
  const std::u16string plain = Absolute(std::filesystem::temp_directory_path() / "plant.gwp");
  const std::u16string relative = Absolute(std::filesystem::current_path() / "line 4.gwp");
  struct Case {
    std::u16string line;
    bool named;
    std::u16string project;
  } cases[] = {
      {u"", false, u""},
      {u"brovexcfg.exe", false, u""},
      {u"\"C:\\Program Files\\Zel\\brovexcfg\\brovexcfg.exe\" /COMLOG", false, u""},
      {u"brovexcfg.exe \"\"  ", false, u""},
      {u"\"C:\\Program Files\\Zel\\brovexcfg\\brovexcfg.exe\" \"" + hall + u"\"", true, hall},
      {u"brovexcfg.exe /COMLOG \"" + hall + u"\"", true, hall},
      {u"brovexcfg.exe \"" + hall + u"\" /COMLOG", true, hall},
      {u"brovexcfg.exe\t" + plain + u" \"" + hall + u"\"", true, plain},
      {u"brovexcfg.exe \"line 4.gwp\"", true, relative},
  };
  // The program name is skipped whether or not it is quoted, and so are switches starting with
  // '/'. An empty quoted argument names nothing. A tab separates like a space. Only the first
  // remaining argument counts, so plant.gwp wins over the hall.
  for (const Case& c : cases) {
    FND_StaticString<512> project{};
    // tooLong starts true, so EXPECT_FALSE proves the call clears it when the name fits.
    bool tooLong = true;
    EXPECT_EQ(PLT_CommandLineDocument(c.line.c_str(), &project, &tooLong), c.named)
        << std::string(c.line.begin(), c.line.end());
    EXPECT_EQ(std::u16string(project.myText), c.project) << std::string(c.line.begin(), c.line.end());
    EXPECT_FALSE(tooLong);
  }

  // A name that does not fit a path is told apart from no name at all.
  std::u16string longName = Absolute(std::filesystem::temp_directory_path() / std::string(520, 'a'));
  // The name is longer than the 512-unit string, so the call still reports that a name was given,
  // sets tooLong and leaves the text empty.
  FND_StaticString<512> project{};
  bool tooLong = false;
  EXPECT_TRUE(PLT_CommandLineDocument((u"brovexcfg.exe \"" + longName + u"\"").c_str(), &project, &tooLong));
  EXPECT_TRUE(tooLong);
  EXPECT_EQ(project.myText[0], 0);
}

class StartupApplication : public PLT_Application {
 public:
  // Points the settings and the project record at these members, so the framework reads and writes
  // them here.
  StartupApplication() {
    mySettings = &settings;
    myProject.myRecord = &project;
    // The reset clears myInner and ignores both flags, so a new project always starts with flags
    // 0, which the failure test relies on.
    myProject.myReset = [](void* record, bool, bool) {
      auto* p = static_cast<TestProject*>(record);
      p->myInner = {};
    };
  }
  bool GetErrorTable(const FND_ErrorTableEntry** entries, uint32_t* count) override {
    *entries = nullptr;
    *count = 0;
    return true;
  }
  bool RegisterProjectTypes(FND_ReflectionCompoundType* type, FND_ReflectionCompoundType*) override {
    return RegisterTestProjectMembers(type);
  }

  CNX_ApplicationSettings settings;
  TestProject project;
};

std::string gScratch;

// Each start is a whole program run: start-up with a command line, the start-up
// document, and the settings saved at the end.
class StartupDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    gScratch = scratch.Path().string();
    // The same capture-free hook as in the registry tests, sending settings and the recent list
    // into the scratch folder.
    PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
      return FND_TextCopy(out, capacity, gScratch.c_str()) == gScratch.size();
    });
    // Two projects told apart by their content; "recent.gwp" is saved last.
    Start(u"brovexcfg.exe");
    ASSERT_TRUE(app->NewProject());
    // Flags 7 and 3 tell the two files apart once opened; saving "recent.gwp" second puts it at
    // the head of the recent list.
    for (auto [name, flags] : {std::pair{"named file.gwp", 7}, std::pair{"recent.gwp", 3}}) {
      app->project.myInner.myFlags = uint16_t(flags);
      ASSERT_TRUE(app->SaveFile(scratch.WidePath(name).c_str()));
    }
    // This stop saves the settings, so each later Start begins with both files in the recent list.
    Stop();
  }
  void TearDown() override {
    // Stops only a run that a test left open; Stop sets app to null.
    if (app != nullptr) Stop();
    PLT_SetSpecialFolderSourceForTesting(nullptr);
  }
  void Start(const std::u16string& commandLine) {
    PLT_Application* created = nullptr;
    ASSERT_EQ(PLT_Initialise(commandLine.c_str(), [] { return static_cast<PLT_Application*>(new StartupApplication); },
                             &created),
              1);
    app = static_cast<StartupApplication*>(created);
    app->SetUiHost(&host);
    // Messages from start-up are dropped, so each test counts only what its own steps show.
    host.myMessages.clear();
  }
  void Stop() {
    // Settings are saved before shutdown, so the next Start sees this run's recent list.
    app->SaveSettings();
    PLT_Shutdown(app);
    app = nullptr;
  }
  std::u16string Quoted(const std::string& name) { return u" \"" + scratch.WidePath(name) + u"\""; }
  // Gives empty text when the list is empty, so a comparison still works.
  std::u16string FirstRecent() { return app->RecentFiles()->Count() > 0 ? (*app->RecentFiles())[0].myText : u""; }

  TempFolder scratch;
  PLT_HeadlessHost host;
  StartupApplication* app = nullptr;
};

TEST_F(StartupDocument, ANamedProjectComesBeforeTheRecentList) {
  // The switch before the quoted name is skipped, and the named file is opened instead of the head
  // of the recent list.
  Start(u"\"C:\\Zel\\brovexcfg.exe\" /COMLOG" + Quoted("named file.gwp"));
  ASSERT_TRUE(app->OpenStartupDocument());
  EXPECT_EQ(std::u16string(app->DocumentPath()), scratch.WidePath("named file.gwp"));
  EXPECT_EQ(app->project.myInner.myFlags, 7u);
  EXPECT_EQ(host.myTitle, u"named file.gwp - Ombrix Configuration Manager - Brovex");
  EXPECT_EQ(FirstRecent(), scratch.WidePath("named file.gwp")) << "an opened project heads the list";
  Stop();

  // Without a name the next start takes the recent list again.
  Start(u"brovexcfg.exe");
  ASSERT_TRUE(app->OpenStartupDocument());
  EXPECT_EQ(std::u16string(app->DocumentPath()), scratch.WidePath("named file.gwp"));
  // Opening recent.gwp moves it back to the head, so the next start opens it (flags 3) even with a
  // switch on the line.
  ASSERT_TRUE(app->OpenFile(scratch.WidePath("recent.gwp").c_str()));
  Stop();
  Start(u"brovexcfg.exe /COMLOG");
  ASSERT_TRUE(app->OpenStartupDocument());
  EXPECT_EQ(app->project.myInner.myFlags, 3u);
}

TEST_F(StartupDocument, AMissingOrOverlongNameGivesTheErrorAndANewProject) {
  struct Case {
    std::u16string argument;
    uint32_t code;
  } cases[] = {
      {Quoted("gone.gwp"), 0},
      {u" \"" + scratch.WidePath(std::string(520, 'a') + ".gwp") + u"\"", PLT_LOC_ERR_PATH_TOO_COMPLEX},
  };
  // A missing file must give some nonzero error without pinning which one; an overlong name must
  // give PLT_LOC_ERR_PATH_TOO_COMPLEX.
  for (const Case& c : cases) {
    Start(u"brovexcfg.exe" + c.argument);
    FND_ClearLastError();
    EXPECT_FALSE(app->OpenStartupDocument());
    uint32_t code = FND_LastErrorCode();
    EXPECT_NE(code, 0u);
    if (c.code != 0) {
      EXPECT_EQ(code, c.code);
    }
    // The error is reported through the usual path, so the host receives exactly one message with
    // the error caption.
    app->ReportError(code);
    ASSERT_EQ(host.myMessages.size(), 1u) << "the usual error message";
    EXPECT_EQ(host.myMessages[0].caption, std::u16string(FND_LocText("PLT_LOC_ERROR")));
    EXPECT_EQ(std::u16string(app->DocumentPath()), u"") << "a new project instead";
    EXPECT_EQ(app->project.myInner.myFlags, 0u);
    // A failed open adds nothing to the recent list, so recent.gwp is still first.
    EXPECT_EQ(FirstRecent(), scratch.WidePath("recent.gwp")) << "the list keeps what it had";
    Stop();
  }
}

}  // namespace
