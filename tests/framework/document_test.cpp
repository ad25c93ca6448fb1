// The document life cycle, undo and commands of the application core, driven
// through the headless host as a person would through the windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "foundation/os/os.h"
#include "foundation/stream.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "framework/application.h"
#include "framework/folders.h"
#include "framework/headless_host.h"
#include "support/temp_folder.h"
#include "support/test_application.h"

namespace {

class DocumentApplication : public TestApplication {
 public:
  // Returning true accepts every change notice after it is recorded.
  bool OnProjectChanged(uint32_t flags) override {
    changes.push_back(flags);
    return true;
  }
  // An edit as a view makes it: change the record, then record a snapshot
  // (myInner takes part in snapshots and the fingerprint; mySize is file-only).
  void Edit(uint32_t size, bool record = true) {
    project.myInner.myFlags = uint16_t(size);
    // With record false the change stays out of the undo ring but still leaves the project
    // modified, which the unrecorded-edit test relies on.
    if (record) RecordSnapshot(1);
  }

  std::vector<uint32_t> changes;
};

class Document : public ::testing::Test {
 protected:
  void SetUp() override {
    PLT_Application* created = nullptr;
    // Every test starts with a fresh application attached to the headless host and a new project,
    // so the undo ring already holds one snapshot.
    ASSERT_EQ(PLT_Initialise(u"", [] { return static_cast<PLT_Application*>(new DocumentApplication); }, &created), 1);
    app = static_cast<DocumentApplication*>(created);
    app->SetUiHost(&host);
    ASSERT_TRUE(app->NewProject());
    FND_ClearLastError();
  }
  void TearDown() override { PLT_Shutdown(app); }
  std::u16string Path(const std::string& name) { return scratch.WidePath(name); }
  std::vector<std::u16string> Recent() {
    std::vector<std::u16string> out;
    // Copies the entry texts in list order, newest first.
    for (const auto& entry : *app->RecentFiles()) out.push_back(entry.myText);
    return out;
  }
  // Saves the current project under name and makes it the document.
  void SaveAs(const std::string& name) { ASSERT_TRUE(app->SaveFile(Path(name).c_str())); }

  TempFolder scratch;
  SpecialFoldersIn folders{scratch};
  PLT_HeadlessHost host;
  DocumentApplication* app = nullptr;
};

TEST_F(Document, UntitledTitleAndModifiedState) {
  // The untitled title comes from the localized text, so the test reads that text rather than
  // fixing it.
  std::u16string untitled = FND_LocText("PLT_LOC_UNTITLED");
  ASSERT_FALSE(untitled.empty());
  EXPECT_EQ(host.myTitle, untitled + u" - Ombrix Configuration Manager - Brovex");
  EXPECT_FALSE(app->IsModified());
  app->Edit(5);
  EXPECT_TRUE(app->IsModified());
  // Saving clears the modified state and puts the file name, without its folder, into the title.
  SaveAs("line4.gwp");
  EXPECT_FALSE(app->IsModified());
  EXPECT_EQ(host.myTitle, u"line4.gwp - Ombrix Configuration Manager - Brovex");
}

TEST_F(Document, RecentFilesKeepFourMostRecentFirst) {
  // Each save adds its file at the front; the list holds four entries.
  for (const char* name : {"a.gwp", "b.gwp", "c.gwp", "d.gwp", "e.gwp"}) SaveAs(name);
  EXPECT_EQ(Recent(), (std::vector<std::u16string>{Path("e.gwp"), Path("d.gwp"), Path("c.gwp"), Path("b.gwp")}))
      << "the fifth drops the oldest";

  // kPLT_CmdRecentFirst + 2 picks the third entry, c.gwp; opening it moves it to the front.
  ASSERT_TRUE(app->ExecuteCommand(kPLT_CmdRecentFirst + 2));  // c.gwp
  EXPECT_EQ(Recent(), (std::vector<std::u16string>{Path("c.gwp"), Path("e.gwp"), Path("d.gwp"), Path("b.gwp")}));

  std::u16string upper = Path("D.GWP");
  // Only the file name part differs in letter case: the folder part is copied back from the
  // original path, so matching rests on letter case alone.
  upper.replace(0, upper.size() - 5, Path("d.gwp").substr(0, upper.size() - 5));
  app->AddRecentFile(upper.c_str());
  // The upper-case name replaces d.gwp's entry instead of adding a second one, and the stored text
  // becomes the one last added.
  EXPECT_EQ(Recent(), (std::vector<std::u16string>{upper, Path("c.gwp"), Path("e.gwp"), Path("b.gwp")}))
      << "one entry, with the text of the last save";
  app->AddRecentFile(Path("d.gwp").c_str());
  EXPECT_EQ(Recent()[0], Path("d.gwp")) << "also when it is already first";
  // Index 4 lies past the four entries, so the command fails with an internal error.
  EXPECT_FALSE(app->ExecuteCommand(kPLT_CmdRecentFirst + 4)) << "beyond the list";
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);
}

TEST_F(Document, DroppedFilesOpenTheFirstProjectFile) {
  app->Edit(42);
  SaveAs("dropped.gwp");
  ASSERT_TRUE(app->NewProject());
  std::u16string upper = Path("dropped.gwp");
  upper.replace(upper.size() - 4, 4, u".GWP");
  std::u16string text = Path("notes.txt");

  const char16_t* onlyText[] = {text.c_str()};
  // A drop with no project file in it leaves the project unchanged.
  app->DropFiles(onlyText, 1);
  EXPECT_EQ(app->project.myInner.myFlags, 0u) << "a text file alone does nothing";

#ifdef _WIN32
  std::u16string project = upper;  // names ignore letter case here
#else
  std::u16string project = Path("dropped.gwp");
#endif
  const char16_t* both[] = {text.c_str(), project.c_str()};
  // The first project file in the drop opens, passing over the text file, and becomes the document
  // path.
  app->DropFiles(both, 2);
  EXPECT_EQ(app->project.myInner.myFlags, 42u);
  EXPECT_EQ(std::u16string(app->DocumentPath()), project);
}

TEST_F(Document, UndoRingKeepsTheLast100Snapshots) {
  // NewProject recorded snapshot 1 (size 0); 100 edits make 101 in all.
  for (uint32_t size = 1; size <= 100; ++size) app->Edit(size);
  EXPECT_EQ(app->UndoHistory().Count(), 100u);
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(app->Undo());
  EXPECT_EQ(app->project.myInner.myFlags, 1u) << "back at the second snapshot";
  EXPECT_FALSE(app->CanUndo());
  // Undo with nothing older still succeeds and leaves the project as it is.
  ASSERT_TRUE(app->Undo());
  EXPECT_EQ(app->project.myInner.myFlags, 1u) << "nothing older";
  ASSERT_TRUE(app->Redo());
  EXPECT_EQ(app->project.myInner.myFlags, 2u);
  app->Edit(500);
  EXPECT_FALSE(app->CanRedo()) << "a new edit drops what could be redone";
  // Three snapshots remain: flags 1, 2 and 500; the ones that could have been redone were dropped
  // by the new edit.
  EXPECT_EQ(app->UndoHistory().Count(), 3u);
}

TEST_F(Document, UndoAfterAnUnrecordedEditRestoresWithoutSteppingBack) {
  app->Edit(10);
  app->Edit(20);
  app->Edit(99, false);
  EXPECT_TRUE(app->CanUndo());
  // The first undo only restores the current snapshot (flags 20), so the position stays at 3: new
  // project, 10, 20. The second undo then steps back to 10.
  ASSERT_TRUE(app->Undo());
  EXPECT_EQ(app->project.myInner.myFlags, 20u);
  EXPECT_EQ(app->UndoHistory().Position(), 3u);
  ASSERT_TRUE(app->Undo());
  EXPECT_EQ(app->project.myInner.myFlags, 10u);
}

TEST_F(Document, NewOnAModifiedProjectAsks) {
  struct Case {
    std::vector<int> answers;
    std::vector<std::u16string> dialogPaths;
    uint32_t sizeAfter;
    bool fileWritten;
  } cases[] = {
      {{kPLT_IdCancel}, {}, 7, false},         // keeps everything
      {{kPLT_IdNo}, {}, 0, false},             // discards
      {{kPLT_IdYes}, {u""}, 7, false},         // save dialog cancelled: keeps the project
      {{kPLT_IdYes}, {u"SAVED"}, 0, true},     // saved, then new
  };
  // Each case leaves the project modified, so New asks first. The answers feed the message box and
  // the paths feed the save dialog; the text "SAVED" is turned into a path in the scratch folder.
  for (const Case& c : cases) {
    ASSERT_TRUE(app->NewProject());
    app->Edit(7);
    host.myMessages.clear();
    host.myMessageAnswers.assign(c.answers.begin(), c.answers.end());
    host.myDialogPaths.clear();
    for (const auto& p : c.dialogPaths) host.myDialogPaths.push_back(p == u"SAVED" ? Path("saved.gwp") : p);
    // New returns true in all four cases, including when it is cancelled.
    EXPECT_TRUE(app->ExecuteCommand(kPLT_CmdNew));
    ASSERT_EQ(host.myMessages.size(), 1u);
    EXPECT_EQ(host.myMessages[0].text, std::u16string(FND_LocText("PLT_LOC_CONFIG_NEEDS_SAVE")));
    EXPECT_EQ(host.myMessages[0].caption, std::u16string(FND_LocText("PLT_LOC_WARNING")));
    // The style is tested through a mask, so other style bits may also be set.
    EXPECT_EQ(host.myMessages[0].style & kPLT_MbYesNoCancel, uint32_t(kPLT_MbYesNoCancel));
    EXPECT_EQ(app->project.myInner.myFlags, c.sizeAfter);
    EXPECT_EQ(std::filesystem::exists(scratch / "saved.gwp"), c.fileWritten);
  }
}

TEST_F(Document, OpenAndSaveAsStartInTheFolderOfTheMostRecentFile) {
  char16_t documents[kPLT_PathSize] = {};
  // Reads the documents folder first, for the fallback check at the end.
  PLT_ToolPath(kPLT_FolderDocuments, u"", documents);
  std::filesystem::create_directories(scratch / "plant");
  SaveAs("plant/line4.gwp");
  const std::u16string plant = Path("plant");
  // Dialogs cancelled: only the folder they were opened in matters here.
  EXPECT_TRUE(app->ExecuteCommand(kPLT_CmdOpen));
  EXPECT_TRUE(app->ExecuteCommand(kPLT_CmdSaveAs));
  // The host records each dialog as its kind plus its start folder; both start in the folder of
  // the most recent file.
  EXPECT_EQ(host.myDialogs, (std::vector<std::u16string>{u"open:" + plant, u"save:" + plant}));

  // An untitled project saved for the first time starts there as well.
  ASSERT_TRUE(app->NewProject());
  app->Edit(9);
  host.myDialogs.clear();
  EXPECT_TRUE(app->ExecuteCommand(kPLT_CmdSave));
  EXPECT_EQ(host.myDialogs, (std::vector<std::u16string>{u"save:" + plant}));

  // A folder that has gone: both fall back to the documents folder.
  ASSERT_TRUE(app->NewProject());
  // With the folder removed, both dialogs must start in the documents folder read above.
  std::filesystem::remove_all(scratch / "plant");
  host.myDialogs.clear();
  EXPECT_TRUE(app->ExecuteCommand(kPLT_CmdOpen));
  EXPECT_TRUE(app->ExecuteCommand(kPLT_CmdSaveAs));
  const std::u16string fallback = documents;
  EXPECT_EQ(host.myDialogs, (std::vector<std::u16string>{u"open:" + fallback, u"save:" + fallback}));
}

TEST_F(Document, AFailedOpenEndsUntitledAndShowsTheReadError) {
  app->Edit(3);
  SaveAs("good.gwp");
  std::vector<uint8_t> otherTool = {0x5A, 0x43, 0x01, 0x02, 1, 2, 3};  // identifier 2
  FND_Scramble(otherTool.data(), otherTool.size());
  TempFolder::WriteBytes(scratch / "broken.gwp", otherTool);
  host.myDialogPaths.push_back(Path("broken.gwp"));
  // The open of this file must fail with the not-for-this-configurator error.
  EXPECT_FALSE(app->ExecuteCommand(kPLT_CmdOpen));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_CFG_NOT_FOR_THIS_CONFIGURATOR);
  // Code 0 reports the last recorded error, so the message shows the read error.
  app->ReportError(0);
  ASSERT_EQ(host.myMessages.size(), 1u);
  EXPECT_EQ(host.myMessages[0].text, std::u16string(FND_LocText("PLT_LOC_ERR_CFG_NOT_FOR_THIS_CONFIGURATOR")));
  EXPECT_EQ(host.myMessages[0].caption, std::u16string(FND_LocText("PLT_LOC_ERROR")));
  // The failed open ends untitled with new-project contents, even though good.gwp was the document
  // before.
  EXPECT_EQ(std::u16string(app->DocumentPath()), u"");
  EXPECT_EQ(app->project.myInner.myFlags, 0u);
  EXPECT_EQ(std::u16string(app->project.myName.Text()), u"New project");
}

TEST_F(Document, AFailedSaveLeavesTheFileAsItWas) {
  app->Edit(3);
  SaveAs("keep.gwp");
  std::vector<uint8_t> before = TempFolder::ReadBytes(scratch / "keep.gwp");
  app->Edit(4);
  // File writes are made to fail during the save, and the limit is reset with -1 right after it,
  // before any other file work.
  FND_OsFailWritesAfterForTesting(8);
  EXPECT_FALSE(app->ExecuteCommand(kPLT_CmdSave));
  FND_OsFailWritesAfterForTesting(-1);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_WRITE_FILE);
  // The file is unchanged byte for byte, and the project stays modified because nothing was saved.
  EXPECT_EQ(TempFolder::ReadBytes(scratch / "keep.gwp"), before);
  EXPECT_TRUE(app->IsModified());
}

TEST_F(Document, CommandsWithoutTheirPartsAndTheQueue) {
  struct Case {
    uint32_t id;
    bool ok;
    uint32_t error;
  } cases[] = {
      {kPLT_CmdUpload, false, PLT_LOC_ERR_NOT_CONNECTED},
      {kPLT_CmdDownload, false, PLT_LOC_ERR_NOT_CONNECTED},
      {kPLT_CmdShowViewFirst + 3, false, PLT_LOC_ERR_INTERNAL},  // no such view
      {kPLT_CmdAbout, false, PLT_LOC_ERR_NOT_IMPLEMENTED},       // no About view here
      {kPLT_CmdApplicationFirst + 77, false, PLT_LOC_ERR_INTERNAL},
      {4126, false, PLT_LOC_ERR_INTERNAL},
  };
  // Upload and download fail without a connection; a view index with no view, About with no About
  // view, an unregistered application command and an arbitrary id each fail with their own error.
  for (const Case& c : cases) {
    FND_ClearLastError();
    EXPECT_EQ(app->ExecuteCommand(c.id), c.ok) << c.id;
    EXPECT_EQ(FND_LastErrorCode(), c.error) << c.id;
  }

  // The staged serial plug-in finds no gateway; its own text is shown.
  host.myMessages.clear();
  // Connect returns true although the connection fails. The host shows the plug-in's own text, not
  // the unknown-error text. The wait depth reached 1 and came back to 0.
  EXPECT_TRUE(app->ExecuteCommand(kPLT_CmdConnect)) << "done, with the failure shown";
  ASSERT_EQ(host.myMessages.size(), 1u);
  EXPECT_FALSE(host.myMessages[0].text.empty());
  EXPECT_NE(host.myMessages[0].text, std::u16string(FND_LocText("PLT_LOC_ERR_UNKNOWN")));
  EXPECT_FALSE(app->IsConnected());
  EXPECT_EQ(host.myMaxWaitDepth, 1);
  EXPECT_EQ(app->WaitDepth(), 0);

  // Queued in order, identical close requests once, failures reported.
  host.myMessages.clear();
  app->QueueRequest(kPLT_RequestCommand, kPLT_CmdUpload, false);
  app->QueueRequest(kPLT_RequestCloseView, 2, true);
  app->QueueRequest(kPLT_RequestCloseView, 2, true);
  app->QueueRequest(kPLT_RequestExit, 0, false);
  // The queue runs in order: the upload fails and its error is shown once, the two identical
  // close-view requests act once, and exit closes the main view.
  app->ProcessQueuedRequests();
  ASSERT_EQ(host.myMessages.size(), 1u);
  EXPECT_EQ(host.myMessages[0].text, std::u16string(FND_LocText("PLT_LOC_ERR_NOT_CONNECTED")));
  EXPECT_TRUE(host.myClosed) << "exit closed the main view";

  host.myMessages.clear();
  // A recorded user abort produces no message.
  FND_RecordError(PLT_LOC_ERR_USER_ABORT);
  app->ReportError(0);
  EXPECT_TRUE(host.myMessages.empty()) << "a user abort is never shown";
}

}  // namespace
