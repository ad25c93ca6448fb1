#pragma once
// The layers of the application object. Virtual operations are declared in
// slot order: 0 destructor, 1 UpdateWindowStates, 2 ReportError, 3 BeginWait,
// 4 EndWait, 5 SelectLanguage, 6 RegisterProjectTypes, 7 RegisterSettingsTypes,
// 8 GetSerializeMask, 9-10 hooks, 11 OnProjectChanged, 12 AfterProjectChanged,
// 13 ShowErrorMessage, 14 GetErrorTable, 15 ValidateLoadedProject, then the
// connection layer's 16 SetConnected .. 20 Disconnect and the application's
// 21 Upload .. 24 OnIdle.
#include <cstdint>
#include <string>
#include <vector>

#include "commands.h"
#include "connection_host.h"
#include "error_text.h"
#include "foundation/growing_array.h"
#include "foundation/os/os.h"
#include "foundation/reflection.h"
#include "foundation/strings.h"
#include "settings.h"
#include "ui_host.h"
#include "undo_history.h"
#include "view.h"

class PLT_ViewContainer {
 public:
  virtual ~PLT_ViewContainer();
  virtual void UpdateWindowStates() = 0;

  // The views, ordered by position (a new one goes after those with the same
  // or a smaller position); the constructor and destructor of a view call these.
  void LinkView(PLT_ViewBase* view);
  void UnlinkView(PLT_ViewBase* view);
  PLT_ViewBase* FirstView() const { return myFirstView; }
  // Null with PLT_LOC_ERR_INTERNAL recorded when there is none.
  PLT_ViewBase* FindView(uint32_t id) const;
  // The first view of kind 0, else the first view.
  PLT_ViewBase* MainView() const;
  // Shown views in opening order.
  const std::vector<PLT_ViewBase*>& OpenViews() const { return myOpenViews; }

 protected:
  PLT_ViewBase* myFirstView = nullptr;
  uint32_t myLargestViewId = 0;
  std::vector<PLT_ViewBase*> myOpenViews;
};

// The project record as the framework sees it: an address, its reflection type
// (the registered "PLT_Config") and how to reset it.
struct PLT_ProjectBinding {
  void* myRecord = nullptr;
  void (*myReset)(void* record, bool restore, bool resetNames) = nullptr;
};

inline constexpr uint32_t kPLT_SnapshotMask = 0x10;
inline constexpr uint32_t kPLT_FileMask = 0x20;
inline constexpr uint32_t kPLT_FingerprintMask = 0x40;
inline constexpr uint32_t kPLT_ProjectChangedAll = 1;
inline constexpr const char16_t* kPLT_ProductTitle = u"Ombrix Configuration Manager - Brovex";
extern const char16_t* const kPLT_ProgramVersion;  // the build's one version (version.cpp)
// Where Help goes without a help file, and About's link.
inline constexpr const char16_t* kPLT_SupportAddress = u"https://support.zel.example/brovex";

class PLT_ApplicationDataManager : public PLT_ViewContainer {
 public:
  ~PLT_ApplicationDataManager() override;

  // Slots 1 to 15.
  void UpdateWindowStates() override = 0;
  // Shows the message of code (0: the last recorded error); a user abort and an
  // empty text show nothing. The box belongs to view's window (the main
  // window without one).
  virtual void ReportError(uint32_t code, const char16_t* detail = nullptr, PLT_ViewBase* view = nullptr);
  virtual void BeginWait() {}
  virtual void EndWait() {}
  // Selects the language of the texts and re-resolves the help file.
  virtual void SelectLanguage(uint32_t lcid);
  virtual bool RegisterProjectTypes(FND_ReflectionCompoundType* projectType,
                                    FND_ReflectionCompoundType* settingsType) = 0;
  virtual bool RegisterSettingsTypes(FND_ReflectionCompoundType* settingsType);
  // Extra selection bits of the application for the serializer and fingerprint.
  virtual uint32_t GetSerializeMask(bool forReading);
  virtual bool Hook9() { return true; }
  virtual bool Hook10() { return true; }
  virtual bool OnProjectChanged(uint32_t flags);
  virtual bool AfterProjectChanged(uint32_t flags) = 0;
  virtual void ShowErrorMessage(const char16_t* text, PLT_ViewBase* view = nullptr) = 0;
  virtual bool GetErrorTable(const FND_ErrorTableEntry** entries, uint32_t* count) = 0;
  virtual bool ValidateLoadedProject() { return true; }

  // Error tables (the application's and the foundation's), help file.
  bool BuildErrorTables();
  const PLT_ErrorTables* ErrorTables() const { return &myErrorTables; }
  bool ResolveHelpFile();
  const char16_t* HelpFile() const { return myHelpFile.Text() ? myHelpFile.Text() : u""; }

  // Reflection types: the framework's, then the application's.
  bool RegisterTypes();
  bool FindTypes();
  const FND_ReflectionCompoundType* SettingsType() const { return mySettingsType; }
  const FND_ReflectionCompoundType* ProjectType() const { return myProjectType; }

  // Settings ("settings.dat"; a missing or unreadable file leaves the defaults).
  bool LoadSettings();
  bool SaveSettings();
  // Gives the layers above a chance to put their state into the settings.
  virtual void BeforeSaveSettings() {}
  PLT_ApplicationSettingsBase* Settings() const { return mySettings; }

  // The UI host answers for a person; without one nothing is shown or asked.
  void SetUiHost(PLT_UiHost* host) { myHost = host; }
  PLT_UiHost* UiHost() const { return myHost; }

  // Documents.
  bool NewProject();
  bool OpenFile(const char16_t* path);
  bool SaveFile(const char16_t* path);
  bool IsModified() const;
  uint32_t ProjectFingerprint() const;
  const char16_t* DocumentPath() const { return myDocumentPath.Text(); }
  void SetDocumentPath(const char16_t* path);
  // Dropped files: the first project file among them is opened.
  void DropFiles(const char16_t* const* paths, uint32_t count);
  // The project named on the command line, else the first recent file, else a
  // new project.
  bool OpenStartupDocument();
  const FND_GrowingArray<FND_StaticString<512>, 4>* RecentFiles() const;
  void AddRecentFile(const char16_t* path);

  // Undo.
  bool RecordSnapshot(uint32_t flags);
  bool Undo();
  bool Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  const PLT_UndoHistory& UndoHistory() const { return myUndo; }

  // Commands.
  bool RegisterCommand(const PLT_ApplicationCommand& command);
  uint32_t CommandCount() const { return myCommands.Count(); }
  const PLT_ApplicationCommand* CommandAt(uint32_t i) const { return i < myCommands.Count() ? &myCommands[i] : nullptr; }
  // True when done (also when the user cancelled); false on failure, after
  // which the caller reports the last error.
  bool ExecuteCommand(uint32_t id);
  // Thread-safe: window procedures call it.
  bool QueueRequest(uint32_t kind, uint32_t value, bool deduplicate);
  // Runs the queued requests in arrival order, each failure reported.
  void ProcessQueuedRequests();
  void SetPressedToolbarCommand(int32_t id) { myPressedToolbarCommand = id; }
  int WaitDepth() const { return myWaitDepth; }

  // Views (the window side is the UI host's).
  // The window of a shown view, activated when it was shown already; null on
  // failure with the last error recorded and no window left behind.
  PLT_Window ShowView(PLT_ViewBase* view);
  // Closes a shown view (placement remembered, blocking undone); closing the
  // main view ends the main loop.
  bool CloseView(uint32_t id);
  // The main window was created by the host: the main view takes it over and
  // gets its content.
  bool AdoptMainWindow(PLT_Window window);
  // Each idle pass, for every shown or pending view: key presses, OnIdle, the
  // standard buttons.
  void ProcessViewButtons(PLT_ViewBase* view);
  void ProcessAllViewButtons();
  // Raises (or lowers) the block counter of every view but except.
  void BlockViews(PLT_ViewBase* except, int delta);
  // Writes the main view's summary as an HTML report and opens it.
  bool ProjectSummary();
  const std::vector<std::u16string>& OwnReports() const { return myOwnReports; }
  // The project summary command (number 28670, icon 918, position 99), run by
  // the dispatcher itself; registered once when the main window is set up.
  bool RegisterSummaryCommand();
  // Shows the first view of a class; PLT_LOC_ERR_NOT_IMPLEMENTED without one.
  bool ShowViewOfClass(const char* className);
  // The first view of a class, or null (nothing recorded).
  PLT_ViewBase* FindViewOfClass(const char* className) const;
  // Opens the help file, or the support page without one.
  bool OpenHelp(uint32_t context);
  // The placement blocks of the settings file, one per view in view order.
  std::vector<FND_PersistentBlock> ViewBlocks();
  // One compound type per view class with the four placement fields, then the
  // view's own (RegisterViewFields); types registered by an earlier
  // application are reused.
  bool RegisterViewTypes();
  // Menu, toolbar and every open view's title again (language change).
  void RefreshTitles();

 protected:
  // The wait counter as every layer above uses it.
  void RaiseWait();
  void LowerWait();
  enum class SavePrompt { kGoOn, kStopDone, kStopFailed };
  // The needs-save prompt before commands that drop the project.
  SavePrompt AskToSave();
  bool SaveToCurrentOrAsk();
  bool SaveAs();
  // Where the open and save dialogs start: the most recent file's folder.
  void DocumentDialogFolder(char16_t* out) const;
  bool ReadSnapshot(const PLT_Snapshot& snapshot);
  void SetTitle();
  virtual bool ExecuteConnectionCommand(uint32_t id, bool* handled);
  // False for a command that must wait (a job runs); the dispatcher then
  // refuses it with PLT_LOC_ERR_ILLEGAL_REENTRY.
  virtual bool CommandAllowed(uint32_t) { return true; }

  PLT_UiHost* myHost = nullptr;
  PLT_ErrorTables myErrorTables;
  FND_String myHelpFile;
  PLT_ApplicationSettingsBase* mySettings = nullptr;  // the application's own object
  FND_ReflectionCompoundType* myProjectType = nullptr;
  FND_ReflectionCompoundType* mySettingsType = nullptr;
  PLT_ProjectBinding myProject;

  FND_StaticString<512> myDocumentPath{};
  FND_StaticString<512> myPendingOpenPath{};
  FND_StaticString<512> myStartupPath{};  // named on the command line
  bool myStartupPathTooLong = false;
  uint32_t mySavedFingerprint = 0;
  PLT_UndoHistory myUndo;
  bool myInUndo = false;

  struct Request {
    uint32_t kind;
    uint32_t value;
  };
  FND_GrowingArray<PLT_ApplicationCommand, 8> myCommands;
  FND_GrowingArray<Request, 16> myQueue;
  FND_Lock myQueueLock;
  int32_t myPressedToolbarCommand = -1;
  std::vector<std::u16string> myOwnReports;  // summaries this process wrote
  int myWaitDepth = 0;
};

class CNX_Application : public PLT_ApplicationDataManager {
 public:
  CNX_Application();
  ~CNX_Application() override;

  // Slots 16 to 20.
  virtual void SetConnected(bool connected);
  virtual bool StopWorker() = 0;
  virtual bool HandleCommandLine(const char16_t* commandLine);
  // Opens the bound plug-in's connection; PLT_LOC_ERR_CONNECTION_NOT_VALID
  // without one.
  virtual bool Connect();
  virtual bool Disconnect();

  void UpdateWindowStates() override;
  void BeginWait() override;
  void EndWait() override;
  bool RegisterSettingsTypes(FND_ReflectionCompoundType* settingsType) override;
  bool AfterProjectChanged(uint32_t flags) override;
  void ShowErrorMessage(const char16_t* text, PLT_ViewBase* view = nullptr) override;

  void SelectLanguage(uint32_t lcid) override;
  void BeforeSaveSettings() override;

  bool IsConnected() const { return myConnection.IsConnected(); }
  // Upload (true) or download (false) while a job runs.
  bool DirectionIsUpload() const { return myDirectionUpload; }

  // Start-up: the plug-in scan, then (after the settings) the selection by the
  // stored id, falling back to the first plug-in found.
  virtual bool ScanConnections(const char16_t* commandLine);
  virtual bool SelectConnectionAtStart();
  CNX_ConnectionHost& Connection() { return myConnection; }
  CNX_ApplicationSettings* ConnectionSettings() const { return dynamic_cast<CNX_ApplicationSettings*>(mySettings); }
  // Runs operation as the job, with the message boxes going to the UI host and
  // the progress view (when the application has one) shown around it;
  // refused while a job runs.
  bool StartJob(CNX_ConnectionHost::Operation operation);

  // Opens the view of class "CNX_CommDtmView" and lets the bound plug-in put
  // its configuration view into its window; without that export nothing opens.
  // A refusal closes the view again and records the plug-in's error.
  bool ShowConnectionConfig();
  // A view window changed size: the plug-in's view inside it follows.
  void ViewWindowResized(PLT_ViewBase& view);

 protected:
  bool ExecuteConnectionCommand(uint32_t id, bool* handled) override;
  // While a job runs only what leaves the project and the line alone goes on.
  bool CommandAllowed(uint32_t id) override;

  CNX_ConnectionHost myConnection;
  bool myDirectionUpload = false;
};

class PLT_Application : public CNX_Application {
 public:
  // Slots 21 to 24.
  virtual bool Upload();
  virtual bool Download();
  virtual bool AfterCreate();
  virtual void OnIdle();

  bool StopWorker() override;
};
