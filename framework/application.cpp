/*
 * Implements the application object in three layers. PLT_ApplicationDataManager owns the project
 * record, settings, views, undo history, recent files, command table and request queue.
 * CNX_Application adds a connection with jobs, its configuration view, and the connect, upload and
 * download commands. PLT_Application supplies the worker stop, the idle hook and the default
 * transfer handlers. Whether the project is modified is found by comparing a reflection
 * fingerprint of the record with the one taken at the last new, open or save. Undo keeps
 * serialized snapshots of the record. Commands arrive through ExecuteCommand, either directly or
 * from the queue drained in the registry's idle pass, and those that would drop the project ask to
 * save first.
 */
#include "application.h"

#include <cstdlib>
#include <iterator>

#include "command_line.h"
#include "folders.h"
#include "foundation/config_file.h"
#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "foundation/stream.h"
#include "foundation/text.h"
#include "localization.h"
#include "summary.h"

PLT_ApplicationDataManager::~PLT_ApplicationDataManager() = default;

bool PLT_ApplicationDataManager::BuildErrorTables() {
  // The application table from the virtual GetErrorTable must succeed; only then is the foundation
  // table fetched, with its count.
  if (!GetErrorTable(&myErrorTables.myApplicationTable, &myErrorTables.myApplicationCount)) return false;
  myErrorTables.myFoundationTable = FND_FoundationErrorTable(&myErrorTables.myFoundationCount);
  return true;
}

bool PLT_ApplicationDataManager::ResolveHelpFile() {
  const char16_t* name;
  const FND_LocEntry* entry;
  {
    // Silenced so that a missing HELPFILE entry records no error. A missing entry or empty text
    // clears the help file.
    FND_ErrorSilenceScope silence;
    name = FND_LocTextOptional("HELPFILE");
    entry = FND_LocFind("HELPFILE");
  }
  if (entry == nullptr || name[0] == 0) return myHelpFile.Set(nullptr);
  const char16_t* file = FND_LocFileAt(entry->myFile);
  // folderLength is the index of the last separator in the path of the localization file holding
  // the entry. For example, "lang\app.loc" gives 4, and the help file becomes "lang\" followed by
  // the name. With no separator, or one only at index 0, the bare name is used.
  size_t folderLength = 0;
  for (size_t i = 0; file != nullptr && file[i] != 0; ++i)
    if (file[i] == u'\\' || file[i] == u'/') folderLength = i;
  if (folderLength == 0) return myHelpFile.Set(name);
  return myHelpFile.Format(u"%.*ls\\%ls", int(folderLength), file, name);
}

// The help file is resolved again because both the HELPFILE text and its file follow the language.
// View titles always refresh; host titles and command states refresh only when a host exists.
void PLT_ApplicationDataManager::SelectLanguage(uint32_t lcid) {
  PLT_LocSelectLanguage(lcid);
  ResolveHelpFile();
  for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext) v->myTitle.Refresh();
  if (myHost != nullptr) {
    RefreshTitles();
    myHost->RefreshCommandStates();
  }
}

// The base layer adds no settings types and no extra serialize bits; derived layers extend these.
bool PLT_ApplicationDataManager::RegisterSettingsTypes(FND_ReflectionCompoundType*) { return true; }
uint32_t PLT_ApplicationDataManager::GetSerializeMask(bool) { return 0; }
// Only marks views that show the project and have a window, when flags shares any bit with
// kPLT_ProjectChangedAll.
bool PLT_ApplicationDataManager::OnProjectChanged(uint32_t flags) {
  // Views that show the project build again in their next idle pass.
  if ((flags & kPLT_ProjectChangedAll) != 0) {
    for (PLT_ViewBase* v = myFirstView; v != nullptr; v = v->myNext)
      if (v->myShowsProject && v->myWindow != nullptr) v->myRefreshPending = true;
  }
  return true;
}

// Used by the first application. It creates the framework types, then lets the settings, project
// and view layers add to them, and stops at the first failure.
bool PLT_ApplicationDataManager::RegisterTypes() {
  return PLT_RegisterFrameworkTypes(&myProjectType, &mySettingsType) && RegisterSettingsTypes(mySettingsType) &&
         RegisterProjectTypes(myProjectType, mySettingsType) && RegisterViewTypes();
}

bool PLT_ApplicationDataManager::FindTypes() {
  // Later applications look up, by name, the types the first one registered; a missing type fails
  // the creation.
  myProjectType = static_cast<FND_ReflectionCompoundType*>(FND_ReflectionRegistry::Find("PLT_Config"));
  mySettingsType =
      static_cast<FND_ReflectionCompoundType*>(FND_ReflectionRegistry::Find("PLT_ApplicationSettingsBase"));
  return myProjectType != nullptr && mySettingsType != nullptr && RegisterViewTypes();
}

bool PLT_ApplicationDataManager::LoadSettings() {
  char16_t settingsPath[kPLT_PathSize], languagePath[kPLT_PathSize];
  // Nothing is read unless settings exist and both the settings and the language paths resolve.
  if (mySettings == nullptr || !PLT_ToolPath(kPLT_FolderLocalData, u"settings.dat", settingsPath) ||
      !PLT_ToolPath(kPLT_FolderCommonData, u"default.lng", languagePath))
    return false;
  std::vector<FND_PersistentBlock> blocks = ViewBlocks();
  uint32_t language = 0;
  bool ok = PLT_LoadSettings(settingsPath, languagePath, mySettingsType, mySettings, blocks.data(),
                             uint32_t(blocks.size()), &language);
  // A language that comes back nonzero is applied even when loading reported a failure.
  if (language != 0) SelectLanguage(language);
  return ok;
}

bool PLT_ApplicationDataManager::SaveSettings() {
  char16_t settingsPath[kPLT_PathSize];
  if (mySettings == nullptr || !PLT_ToolPath(kPLT_FolderLocalData, u"settings.dat", settingsPath)) return false;
  // The folder is created again in case it is missing. BeforeSaveSettings lets the connection
  // layer store its data into the settings before they are written.
  PLT_EnsureToolFolder(kPLT_FolderLocalData);
  BeforeSaveSettings();
  std::vector<FND_PersistentBlock> blocks = ViewBlocks();
  return PLT_SaveSettings(settingsPath, mySettingsType, mySettings, blocks.data(), uint32_t(blocks.size()));
}

// --- Errors and waiting -----------------------------------------------------

void PLT_ApplicationDataManager::ReportError(uint32_t code, const char16_t* detail, PLT_ViewBase* view) {
  // Code 0 means the last recorded error. Nothing is shown when there is no error or the user
  // aborted, nor when the text is empty.
  uint32_t shown = code != 0 ? code : FND_LastErrorCode();
  if (shown == 0 || shown == PLT_LOC_ERR_USER_ABORT) return;
  const char16_t* text = PLT_ErrorText(code, detail);
  if (text[0] != 0) ShowErrorMessage(text, view);
}

void PLT_ApplicationDataManager::RaiseWait() {
  ++myWaitDepth;
  if (myWaitDepth == 1 || myWaitDepth == 0) {
    if (myHost != nullptr) myHost->SetWaitCursor(true);
  }
}

// Nested waits share one cursor: only the outermost LowerWait, at depth 1, turns it off.
void PLT_ApplicationDataManager::LowerWait() {
  if (myWaitDepth == 1 && myHost != nullptr) myHost->SetWaitCursor(false);
  --myWaitDepth;
}

// --- Documents --------------------------------------------------------------

namespace {

// Returns the part after the last separator, or the whole path when there is none; for example
// "C:\p\a.gwp" gives "a.gwp".
const char16_t* FileNamePart(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p != 0; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  return name;
}

bool EndsWithProjectExtension(const char16_t* path) {
  size_t length = FND_TextLength(path);
  // Requires at least one character before a case-insensitive ".gwp" and refuses paths longer than
  // 511 characters.
  return length >= 5 && length <= 511 && FND_TextCompareNoCase(path + length - 4, u".gwp") == 0;
}

}  // namespace

uint32_t PLT_ApplicationDataManager::ProjectFingerprint() const {
  // A missing record yields the fixed value 1.
  if (myProject.myRecord == nullptr) return 1;
  // Covers the fingerprint mask plus the save-mode serialize bits. The const_cast is there because
  // GetSerializeMask is not const.
  return FND_ReflectionRegistry::Fingerprint(myProjectType, myProject.myRecord,
                                             kPLT_FingerprintMask | const_cast<PLT_ApplicationDataManager*>(this)->GetSerializeMask(false));
}

// Compares against mySavedFingerprint, which NewProject, a validated OpenFile and SaveFile set.
bool PLT_ApplicationDataManager::IsModified() const { return ProjectFingerprint() != mySavedFingerprint; }

void PLT_ApplicationDataManager::SetTitle() {
  if (myHost == nullptr || !myHost->HasMainWindow()) return;
  // A project without a path shows the localized untitled name.
  const char16_t* name = myDocumentPath.myText[0] != 0 ? FileNamePart(myDocumentPath.myText)
                                                       : FND_LocText("PLT_LOC_UNTITLED");
  char16_t title[1024];
  FND_FormatBounded(title, std::size(title), u"%ls - %ls", name, kPLT_ProductTitle);
  myHost->SetTitle(title);
}

void PLT_ApplicationDataManager::SetDocumentPath(const char16_t* path) {
  myDocumentPath.Assign(path);
  SetTitle();
}

const FND_GrowingArray<FND_StaticString<512>, 4>* PLT_ApplicationDataManager::RecentFiles() const {
  // Recent files exist only when the settings object is a CNX_ApplicationSettings. Otherwise this
  // returns null, and AddRecentFile does nothing.
  auto* settings = dynamic_cast<CNX_ApplicationSettings*>(mySettings);
  return settings != nullptr ? &settings->myRecentFiles : nullptr;
}

void PLT_ApplicationDataManager::AddRecentFile(const char16_t* path) {
  auto* settings = dynamic_cast<CNX_ApplicationSettings*>(mySettings);
  if (settings == nullptr) return;
  auto& list = settings->myRecentFiles;
  FND_StaticString<512> entry{};
  entry.Assign(path);
  // A case-insensitive match moves to the front, taking the new text, and earlier entries shift
  // down one; for example [A,B,C] with a path matching C becomes [C',A,B].
  for (uint32_t i = 0; i < list.Count(); ++i) {
    if (FND_TextCompareNoCase(list[i].myText, entry.myText) != 0) continue;
    // The entry takes the text of this save, also when it is already first.
    for (uint32_t j = i; j > 0; --j) list[j] = list[j - 1];
    list[0] = entry;
    return;
  }
  // A new path goes first; a full list drops its last entry to make room.
  if (list.Count() == kPLT_MaxRecentFiles) list.RemoveAt(kPLT_MaxRecentFiles - 1);
  list.InsertAt(entry, 0);
}

bool PLT_ApplicationDataManager::NewProject() {
  myUndo.Clear();
  if (myProject.myReset != nullptr) myProject.myReset(myProject.myRecord, false, true);
  // The fingerprint right after the reset becomes the unmodified baseline.
  mySavedFingerprint = ProjectFingerprint();
  SetDocumentPath(u"");
  if (myHost != nullptr) myHost->RefreshCommandStates();
  // The first snapshot is recorded only when both change hooks succeed.
  if (OnProjectChanged(kPLT_ProjectChangedAll) && AfterProjectChanged(kPLT_ProjectChangedAll))
    RecordSnapshot(kPLT_ProjectChangedAll);
  return true;
}

bool PLT_ApplicationDataManager::OpenFile(const char16_t* path) {
  // The argument may point into the recent list, which this changes.
  FND_StaticString<512> file{};
  file.Assign(path);
  myUndo.Clear();
  if (myProject.myReset != nullptr) myProject.myReset(myProject.myRecord, false, false);
  bool ok = myProject.myRecord != nullptr &&
            FND_ReadProjectFile(file.myText, kPLT_ConfiguratorId, myProjectType, myProject.myRecord,
                                kPLT_FileMask | GetSerializeMask(true));
  // The baseline and first snapshot are taken only when validation also passes.
  if (ok && ValidateLoadedProject()) {
    mySavedFingerprint = ProjectFingerprint();
    RecordSnapshot(kPLT_ProjectChangedAll);
  }
  if (!ok) {
    // The user is to see the read error, not what the clean-up records.
    FND_ErrorSilenceScope silence;
    // On a read failure the record is reset and replaced by a new empty project, while the read
    // error stays the last one recorded.
    if (myProject.myReset != nullptr) myProject.myReset(myProject.myRecord, false, false);
    NewProject();
    return false;
  }
  SetDocumentPath(file.myText);
  AddRecentFile(file.myText);
  if (myHost != nullptr) myHost->RefreshCommandStates();
  if (OnProjectChanged(kPLT_ProjectChangedAll)) AfterProjectChanged(kPLT_ProjectChangedAll);
  // Pushes nothing if the snapshot taken above already matches the project.
  RecordSnapshot(kPLT_ProjectChangedAll);
  return true;
}

bool PLT_ApplicationDataManager::SaveFile(const char16_t* path) {
  FND_StaticString<512> file{};
  file.Assign(path);
  // A failed write leaves the path, the recent list and the baseline unchanged.
  if (myProject.myRecord == nullptr ||
      !FND_WriteProjectFile(file.myText, kPLT_ConfiguratorId, myProjectType, myProject.myRecord,
                            kPLT_FileMask | GetSerializeMask(false)))
    return false;
  AddRecentFile(file.myText);
  SetDocumentPath(file.myText);
  if (myHost != nullptr) myHost->RefreshCommandStates();
  mySavedFingerprint = ProjectFingerprint();
  return true;
}

void PLT_ApplicationDataManager::DropFiles(const char16_t* const* paths, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // Only the first project file among those dropped is opened. Going through the pending-open
    // command makes the save prompt run. Other files are ignored.
    if (!EndsWithProjectExtension(paths[i])) continue;
    myPendingOpenPath.Assign(paths[i]);
    if (!ExecuteCommand(kPLT_CmdOpenPending)) ReportError(0);
    return;
  }
}

bool PLT_ApplicationDataManager::OpenStartupDocument() {
  // A too-long command-line path still yields a new project. The error is recorded after the
  // silenced reset, so it is the one reported.
  if (myStartupPathTooLong) {
    myStartupPathTooLong = false;
    {
      FND_ErrorSilenceScope silence;
      NewProject();
    }
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX);
    return false;
  }
  if (myStartupPath.myText[0] != 0) {
    // Copied and cleared so that the named project is opened only once.
    FND_StaticString<512> named = myStartupPath;
    myStartupPath.Assign(u"");
    return OpenFile(named.myText);
  }
  auto* recent = RecentFiles();
  if (recent != nullptr && recent->Count() > 0) {
    // Copied because OpenFile reorders the recent list.
    FND_StaticString<512> first = (*recent)[0];
    return OpenFile(first.myText);
  }
  return NewProject();
}

// --- Undo -------------------------------------------------------------------

bool PLT_ApplicationDataManager::RecordSnapshot(uint32_t flags) {
  // Refused while Undo or Redo restores a snapshot, so a restore cannot push history.
  if (myInUndo) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  if (myProject.myRecord == nullptr) return false;
  uint32_t fingerprint = ProjectFingerprint();
  const PLT_Snapshot* current = myUndo.Current();
  // A project whose fingerprint equals the current snapshot pushes nothing, so repeated
  // notifications do not fill the history.
  if (current != nullptr && current->myFingerprint == fingerprint) return true;
  FND_Stream stream;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  stream.OpenMemory(kFND_StreamWrite, 0, nullptr);
  // The stream writes into a buffer whose pointer and size land in data and size, which are handed
  // to Push after Close; a failed write abandons the stream instead.
  stream.SetMemoryTarget(&data, &size);
  if (!FND_ReflectionRegistry::WriteObject(stream, myProjectType, myProject.myRecord,
                                           kPLT_SnapshotMask | GetSerializeMask(false))) {
    stream.Abandon();
    return false;
  }
  stream.Close();
  myUndo.Push(fingerprint, data, size, flags);
  return true;
}

bool PLT_ApplicationDataManager::ReadSnapshot(const PLT_Snapshot& snapshot) {
  // The record is reset before the snapshot is read into it.
  if (myProject.myReset != nullptr) myProject.myReset(myProject.myRecord, true, false);
  FND_Stream stream;
  stream.OpenMemory(kFND_StreamRead, snapshot.mySize, snapshot.myData);
  return FND_ReflectionRegistry::ReadObject(stream, myProjectType, myProject.myRecord,
                                            kPLT_SnapshotMask | GetSerializeMask(true));
}

bool PLT_ApplicationDataManager::Undo() {
  if (myInUndo) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  // An empty history counts as success with nothing done.
  if (myUndo.Empty()) return true;
  myInUndo = true;
  const PLT_Snapshot* target = myUndo.Current();
  uint32_t flags = kPLT_ProjectChangedAll;
  // If the project still equals the current snapshot, undo steps back one and restores that
  // snapshot with its flags. For example, with S1 and S2 at position 2, it restores S1 at position
  // 1. Position 1 has nothing older. Otherwise unrecorded changes exist, and the current snapshot
  // itself is restored.
  if (ProjectFingerprint() == target->myFingerprint) {
    if (myUndo.Position() == 1) {
      myInUndo = false;
      return true;
    }
    myUndo.SetPosition(myUndo.Position() - 1);
    target = myUndo.Current();
    flags = target->myFlags;
  }
  bool ok = ReadSnapshot(*target);
  if (ok && OnProjectChanged(flags)) AfterProjectChanged(flags);
  myInUndo = false;
  return ok;
}

bool PLT_ApplicationDataManager::Redo() {
  if (myInUndo) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  // Position counts snapshots up to and including the current one. Redo reads the next, at index
  // Position, and advances only on success.
  if (myUndo.Position() >= myUndo.Count()) return true;
  myInUndo = true;
  const PLT_Snapshot* target = myUndo.At(myUndo.Position());
  bool ok = ReadSnapshot(*target);
  if (ok) {
    myUndo.SetPosition(myUndo.Position() + 1);
    if (OnProjectChanged(target->myFlags)) AfterProjectChanged(target->myFlags);
  }
  myInUndo = false;
  return ok;
}

bool PLT_ApplicationDataManager::CanUndo() const {
  // Mirrors Undo: there is something to undo if unrecorded changes exist or an older snapshot
  // exists.
  return !myUndo.Empty() && (ProjectFingerprint() != myUndo.Current()->myFingerprint || myUndo.Position() > 1);
}

bool PLT_ApplicationDataManager::CanRedo() const { return myUndo.Count() > 0 && myUndo.Position() < myUndo.Count(); }

// --- Commands ---------------------------------------------------------------

bool PLT_ApplicationDataManager::RegisterCommand(const PLT_ApplicationCommand& command) {
  return myCommands.Append(command);
}

bool PLT_ApplicationDataManager::QueueRequest(uint32_t kind, uint32_t value, bool deduplicate) {
  // Uses the same lock ProcessQueuedRequests takes to pop entries.
  FND_LockGuard guard(myQueueLock);
  if (deduplicate) {
    // With deduplicate, a matching kind and value already waiting counts as queued.
    for (const Request& r : myQueue)
      if (r.kind == kind && r.value == value) return true;
  }
  return myQueue.Append(Request{kind, value});
}

void PLT_ApplicationDataManager::ProcessQueuedRequests() {
  for (;;) {
    Request request;
    {
      FND_LockGuard guard(myQueueLock);
      if (myQueue.Count() == 0) break;
      request = myQueue[0];
      myQueue.RemoveAt(0);
    }
    bool ok = true;
    if (request.kind == kPLT_RequestCommand)
      ok = ExecuteCommand(request.value);
    else if (request.kind == kPLT_RequestExit)
      ok = ExecuteCommand(kPLT_CmdExit);
    else if (request.kind == kPLT_RequestCloseView)
      ok = CloseView(request.value);
    // Each failure is reported on its own, and the loop continues.
    if (!ok) ReportError(0);
  }
  // A pressed toolbar command runs once, after the queue; it is reset to -1 before running.
  if (myPressedToolbarCommand >= 0) {
    uint32_t id = uint32_t(myPressedToolbarCommand);
    myPressedToolbarCommand = -1;
    if (!ExecuteCommand(id)) ReportError(0);
  }
  // The bound plug-in's update call joins here with the plug-in host.
}

PLT_ApplicationDataManager::SavePrompt PLT_ApplicationDataManager::AskToSave() {
  // An unmodified project goes on without asking. With no host, the answer counts as No.
  if (!IsModified()) return SavePrompt::kGoOn;
  int answer = myHost != nullptr ? myHost->ShowMessageBox(FND_LocText("PLT_LOC_CONFIG_NEEDS_SAVE"),
                                                          FND_LocText("PLT_LOC_WARNING"),
                                                          kPLT_MbYesNoCancel | kPLT_MbIconQuestion |
                                                              kPLT_MbSystemModal | kPLT_MbSetForeground,
                                                          myHost->MainWindow())
                                 : kPLT_IdNo;
  if (answer == kPLT_IdNo) return SavePrompt::kGoOn;
  // Any answer other than Yes or No stops the command, which then counts as done.
  if (answer != kPLT_IdYes) return SavePrompt::kStopDone;
  // Cleared so that the code read after a failed save comes from this save.
  FND_ClearLastError();
  if (SaveToCurrentOrAsk()) return SavePrompt::kGoOn;
  // A cancelled save dialog keeps the project; a failed save is reported once,
  // by whoever runs the command.
  return FND_LastErrorCode() == PLT_LOC_ERR_USER_ABORT ? SavePrompt::kStopDone : SavePrompt::kStopFailed;
}

bool PLT_ApplicationDataManager::SaveToCurrentOrAsk() {
  // A project without a path goes through the Save As dialog.
  return myDocumentPath.myText[0] != 0 ? SaveFile(myDocumentPath.myText) : SaveAs();
}

void PLT_ApplicationDataManager::DocumentDialogFolder(char16_t* out) const {
  // The dialog starts in the folder of the most recent file; recentFolder stays empty when there
  // is none.
  auto* recent = RecentFiles();
  char16_t recentFolder[kPLT_PathSize] = {};
  if (recent != nullptr && recent->Count() > 0) {
    FND_TextCopy(recentFolder, kPLT_PathSize, (*recent)[0].myText);
    PLT_CutToFolder(recentFolder);
  }
  PLT_DialogStartFolder(recentFolder, out);
}

bool PLT_ApplicationDataManager::SaveAs() {
  char16_t path[kPLT_PathSize] = {};
  char16_t folder[kPLT_PathSize] = {};
  DocumentDialogFolder(folder);
  // With no host, Save As acts like a cancelled dialog.
  if (myHost == nullptr) {
    FND_RecordError(PLT_LOC_ERR_USER_ABORT);
    return false;
  }
  if (!myHost->AskSavePath(folder, FND_LocText("PLT_LOC_FILEEXTENSIONS"), u"gwp", path)) return false;
  return SaveFile(path);
}

bool PLT_ApplicationDataManager::ExecuteConnectionCommand(uint32_t, bool* handled) {
  *handled = false;
  return false;
}

bool PLT_ApplicationDataManager::ExecuteCommand(uint32_t id) {
  // CNX_Application refuses most commands while a job runs.
  if (!CommandAllowed(id)) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL_REENTRY);
    return false;
  }
  // Commands that would drop the project ask first; cancelling counts as done.
  bool asksToSave = id == kPLT_CmdNew || id == kPLT_CmdOpen || id == kPLT_CmdOpenPending || id == kPLT_CmdExit ||
                    id == kPLT_CmdUpload;
  auto* recent = RecentFiles();
  uint32_t recentCount = recent != nullptr ? recent->Count() : 0;
  // Recent-file commands take one id per list entry from kPLT_CmdRecentFirst; with three entries,
  // these are kPLT_CmdRecentFirst to kPLT_CmdRecentFirst+2.
  bool isRecent = id >= kPLT_CmdRecentFirst && id < kPLT_CmdRecentFirst + recentCount;
  if (asksToSave || isRecent) {
    SavePrompt prompt = AskToSave();
    // A cancelled prompt returns true, so the caller reports nothing.
    if (prompt == SavePrompt::kStopDone) return true;
    if (prompt == SavePrompt::kStopFailed) return false;
  }

  if (isRecent) {
    // Copied because OpenFile reorders the list.
    FND_StaticString<512> path = (*recent)[id - kPLT_CmdRecentFirst];
    return OpenFile(path.myText);
  }
  switch (id) {
    case kPLT_CmdNew:
      return NewProject();
    case kPLT_CmdOpen: {
      char16_t path[kPLT_PathSize] = {};
      char16_t folder[kPLT_PathSize] = {};
      DocumentDialogFolder(folder);
      if (myHost == nullptr) {
        FND_RecordError(PLT_LOC_ERR_USER_ABORT);
        return true;
      }
      if (!myHost->AskOpenPath(folder, FND_LocText("PLT_LOC_FILEEXTENSIONS"), u"gwp", path))
        return FND_LastErrorCode() == PLT_LOC_ERR_USER_ABORT;
      return OpenFile(path);
    }
    case kPLT_CmdOpenPending: {
      FND_StaticString<512> path = myPendingOpenPath;
      return OpenFile(path.myText);
    }
    case kPLT_CmdSave:
      // A cancelled save counts as success; so does a cancelled Save As below.
      return SaveToCurrentOrAsk() || FND_LastErrorCode() == PLT_LOC_ERR_USER_ABORT;
    case kPLT_CmdSaveAs:
      return SaveAs() || FND_LastErrorCode() == PLT_LOC_ERR_USER_ABORT;
    case kPLT_CmdExit: {
      // This run's reports go with the program; another instance's stay.
      char16_t folder[kPLT_PathSize];
      {
        FND_ErrorSilenceScope silence;
        if (PLT_SummaryFolder(folder, kPLT_PathSize)) PLT_CleanSummaryFolder(folder, myOwnReports);
      }
      // Exit closes the main view when it has a window, and otherwise asks the host to close it.
      PLT_ViewBase* main = MainView();
      if (main != nullptr && main->myWindow != nullptr) return CloseView(main->myId);
      if (myHost != nullptr) myHost->CloseMainView();
      return true;
    }
    case kPLT_CmdUndo:
      return Undo();
    case kPLT_CmdRedo:
      return Redo();
    case kPLT_CmdHelp: {
      PLT_ViewBase* main = MainView();
      return OpenHelp(main != nullptr ? main->myHelpContext : 0);
    }
    case kPLT_CmdAbout:
      return ShowViewOfClass("PLT_AboutView");
    case kPLT_CmdSelectConnection:
      return ShowViewOfClass("CNX_SelectConnectionView");
    case kPLT_CmdProjectSummary:
      return ProjectSummary();
    default:
      break;
  }
  bool handled = false;
  // The connection layer gets the first chance at ids not handled above.
  bool result = ExecuteConnectionCommand(id, &handled);
  if (handled) return result;
  // Application commands are numbered from kPLT_CmdApplicationFirst. The first registered entry
  // with that number runs; a matching entry without a handler ends in the internal error below.
  if (id >= kPLT_CmdApplicationFirst) {
    uint32_t number = id - kPLT_CmdApplicationFirst;
    for (const PLT_ApplicationCommand& c : myCommands) {
      if (c.myNumber != number) continue;
      if (c.myHandler == nullptr) break;
      return c.myHandler(*static_cast<PLT_Application*>(this));
    }
  }
  // Ids between kPLT_CmdShowViewFirst and kPLT_CmdApplicationFirst show the view found by their
  // offset.
  if (id >= kPLT_CmdShowViewFirst && id < kPLT_CmdApplicationFirst) {
    PLT_ViewBase* view = FindView(id - kPLT_CmdShowViewFirst);
    return view != nullptr && ShowView(view) != nullptr;
  }
  FND_RecordError(PLT_LOC_ERR_INTERNAL);
  return false;
}

// --- Connection layer ---------------------------------------------------------

CNX_Application::CNX_Application() = default;

// The connection is shut down when the application is destroyed.
CNX_Application::~CNX_Application() { myConnection.Shutdown(); }

void CNX_Application::SetConnected(bool) {}
bool CNX_Application::HandleCommandLine(const char16_t* commandLine) {
  // "/COMLOG" went to the plug-in scan; a named project opens with the main window.
  PLT_CommandLineDocument(commandLine, &myStartupPath, &myStartupPathTooLong);
  return true;
}

bool CNX_Application::ScanConnections(const char16_t* commandLine) {
  // The connection receives the settings (null unless they are CNX_ApplicationSettings), the error
  // tables and the command line before it scans.
  myConnection.SetSettings(dynamic_cast<CNX_ApplicationSettings*>(mySettings));
  myConnection.SetErrorTables(&myErrorTables);
  myConnection.SetCommandLine(commandLine);
  return myConnection.Scan();
}

bool CNX_Application::SelectConnectionAtStart() {
  myConnection.SetSettings(dynamic_cast<CNX_ApplicationSettings*>(mySettings));
  // Select copies the id before it changes the stored one.
  if (myConnection.Select(myConnection.SelectedId())) return true;
  // If the stored connection cannot be selected, the first one found is used; with none, the start
  // fails.
  if (myConnection.ConnectionCount() == 0) return false;
  return myConnection.Select(myConnection.ConnectionAt(0)->myId);
}

void CNX_Application::SelectLanguage(uint32_t lcid) {
  PLT_ApplicationDataManager::SelectLanguage(lcid);
  myConnection.SelectLanguage(lcid);
}

void CNX_Application::BeforeSaveSettings() {
  FND_ErrorSilenceScope silence;  // a plug-in without data keeps what was stored
  // Data is stored only when a connection is bound.
  if (myConnection.IsBound()) myConnection.StoreConnectionData();
}

bool CNX_Application::StartJob(CNX_ConnectionHost::Operation operation) {
  myConnection.SetUiHost(myHost);
  // Only one job may run at a time.
  if (myConnection.JobRunning()) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL_REENTRY);
    return false;
  }
  // A fresh progress view for every job (the last one's may still be open).
  PLT_ViewBase* progress = FindViewOfClass("CNX_ProgressView");
  if (progress != nullptr) {
    // A progress view that is already shown is closed and shown again, so each job gets a new
    // window.
    if (progress->IsShown()) CloseView(progress->Id());
    if (ShowView(progress) == nullptr) return false;
  }
  if (myConnection.StartJob(std::move(operation))) return true;
  // When the job does not start, the progress view is closed silently so the start error stays the
  // last one.
  if (progress != nullptr) {
    FND_ErrorSilenceScope silence;
    CloseView(progress->Id());
  }
  return false;
}

bool CNX_Application::ShowConnectionConfig() {
  // A connection without a configuration view needs nothing, and this counts as success.
  if (!myConnection.HasConfigView()) return true;
  PLT_ViewBase* view = FindViewOfClass("CNX_CommDtmView");
  if (view == nullptr) {
    FND_RecordError(PLT_LOC_ERR_NOT_IMPLEMENTED);
    return false;
  }
  PLT_Window window = ShowView(view);
  if (window == nullptr) return false;
  if (myConnection.ConfigParent() == window) return true;  // shown already: only activated
  if (myConnection.ShowConfig(window)) return true;
  // The error code is saved before closing the view and recorded again afterwards, so errors from
  // closing do not replace it.
  uint32_t code = FND_LastErrorCode();
  {
    FND_ErrorSilenceScope silence;
    CloseView(view->Id());
  }
  FND_RecordError(code);
  return false;
}

void CNX_Application::ViewWindowResized(PLT_ViewBase& view) {
  // Only the window that hosts the connection configuration passes resizes on.
  if (view.myWindow != nullptr && view.myWindow == myConnection.ConfigParent()) myConnection.ResizeConfig();
}

bool CNX_Application::CommandAllowed(uint32_t id) {
  // While a job runs, only save, help, about, summary and show-view commands are allowed.
  if (!myConnection.JobRunning()) return true;
  switch (id) {
    case kPLT_CmdSave:
    case kPLT_CmdSaveAs:
    case kPLT_CmdHelp:
    case kPLT_CmdAbout:
    case kPLT_CmdProjectSummary:
      return true;
    default:
      return id >= kPLT_CmdShowViewFirst && id < kPLT_CmdApplicationFirst;
  }
}

bool CNX_Application::Connect() {
  if (!myConnection.IsBound()) {
    FND_RecordError(PLT_LOC_ERR_CONNECTION_NOT_VALID);
    return false;
  }
  // The application is marked connected only after Open succeeds.
  if (!myConnection.Open()) return false;
  SetConnected(true);
  return true;
}

bool CNX_Application::Disconnect() {
  myConnection.Close();
  SetConnected(false);
  return true;
}

void CNX_Application::UpdateWindowStates() {
  if (myHost == nullptr) return;
  // A view's window is enabled only while its block count is zero.
  for (PLT_ViewBase* view : myOpenViews) myHost->EnableWindow(view->myWindow, view->myBlockCount == 0);
}

void CNX_Application::BeginWait() { RaiseWait(); }
void CNX_Application::EndWait() { LowerWait(); }

bool CNX_Application::RegisterSettingsTypes(FND_ReflectionCompoundType* settingsType) {
  return PLT_ApplicationDataManager::RegisterSettingsTypes(settingsType) && CNX_RegisterSettingsTypes(settingsType);
}

bool CNX_Application::AfterProjectChanged(uint32_t) { return true; }

void CNX_Application::ShowErrorMessage(const char16_t* text, PLT_ViewBase* view) {
  if (myHost == nullptr) return;
  // All views are blocked while the message box is up and released afterwards, with window states
  // refreshed each time.
  BlockViews(nullptr, +1);
  UpdateWindowStates();
  // The box belongs to the given view's window when it has one, else to the main window.
  PLT_Window owner = view != nullptr && view->myWindow != nullptr ? view->myWindow : myHost->MainWindow();
  myHost->ShowMessageBox(text, FND_LocText("PLT_LOC_ERROR"), kPLT_MbIconError | kPLT_MbSetForeground | kPLT_MbTopmost,
                         owner);
  BlockViews(nullptr, -1);
  UpdateWindowStates();
  if (owner != nullptr) myHost->ActivateWindow(owner);
}

bool CNX_Application::ExecuteConnectionCommand(uint32_t id, bool* handled) {
  *handled = true;
  switch (id) {
    case kPLT_CmdConnect: {
      BeginWait();
      bool ok = Connect();
      // A failed connect is reported here and followed by a disconnect. The command then returns
      // true, so the error is not reported twice.
      if (!ok) {
        ReportError(0);
        Disconnect();
      }
      if (myHost != nullptr) myHost->RefreshCommandStates();
      EndWait();
      return true;
    }
    case kPLT_CmdDisconnect:
      BeginWait();
      Disconnect();
      if (myHost != nullptr) myHost->RefreshCommandStates();
      EndWait();
      return true;
    case kPLT_CmdUpload:
    case kPLT_CmdDownload: {
      if (!myConnection.IsConnected()) {
        FND_RecordError(PLT_LOC_ERR_NOT_CONNECTED);
        return false;
      }
      if (myConnection.JobRunning()) {
        FND_RecordError(PLT_LOC_ERR_ILLEGAL_REENTRY);
        return false;
      }
      // The direction is stored before the transfer is started through the PLT_Application layer.
      myDirectionUpload = id == kPLT_CmdUpload;
      auto* application = static_cast<PLT_Application*>(static_cast<PLT_ApplicationDataManager*>(this));
      return myDirectionUpload ? application->Upload() : application->Download();
    }
    default:
      *handled = false;
      return false;
  }
}

bool PLT_Application::StopWorker() {
  // Waits for any running job before the application is deleted.
  myConnection.WaitForJob();
  return true;
}

// The default transfers refuse with a not-implemented error.
bool PLT_Application::Upload() {
  FND_RecordError(PLT_LOC_ERR_NOT_IMPLEMENTED);
  return false;
}

bool PLT_Application::Download() {
  FND_RecordError(PLT_LOC_ERR_NOT_IMPLEMENTED);
  return false;
}

bool PLT_Application::AfterCreate() { return true; }
void PLT_Application::OnIdle() { myConnection.Idle(); }

bool PLT_ApplicationDataManager::ProjectSummary() {
  BeginWait();
  PLT_SummaryData data;
  auto* main = dynamic_cast<PLT_View*>(MainView());
  char16_t folder[kPLT_PathSize];
  std::u16string report;
  FND_OsLocalTime now;
  FND_OsGetLocalTime(&now);
  // A missing main view, or one that is not a PLT_View, fails with a not-implemented error.
  bool ok = main != nullptr ? main->GetSummaryData(&data) : (FND_RecordError(PLT_LOC_ERR_NOT_IMPLEMENTED), false);
  ok = ok && PLT_SummaryFolder(folder, kPLT_PathSize) && PLT_WriteSummaryReport(data, folder, now, &report);
  if (ok) {
    bool known = false;
    // Each report path is kept once in myOwnReports; the Exit command cleans the summary folder
    // using this list.
    for (const std::u16string& r : myOwnReports) known = known || r == report;
    if (!known) myOwnReports.push_back(report);
    // A report that cannot be shown is still written; nothing to report.
    FND_ErrorSilenceScope silence;
    if (myHost != nullptr) myHost->ShellOpen(report.c_str());
  }
  EndWait();
  return ok;
}
