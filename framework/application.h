#pragma once
// The layers of the application object. Virtual operations are declared in
// slot order: 0 destructor, 1 UpdateWindowStates, 2 ReportError, 3 BeginWait,
// 4 EndWait, 5 SelectLanguage, 6 RegisterProjectTypes, 7 RegisterSettingsTypes,
// 8 GetSerializeMask, 9-10 hooks, 11 OnProjectChanged, 12 AfterProjectChanged,
// 13 ShowErrorMessage, 14 GetErrorTable, 15 ValidateLoadedProject, then the
// connection layer's 16 SetConnected .. 20 Disconnect and the application's
// 21 Upload .. 24 OnIdle.
#include <cstdint>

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

class PLT_ViewContainer {
 public:
  virtual ~PLT_ViewContainer() = default;
  virtual void UpdateWindowStates() = 0;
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

class PLT_ApplicationDataManager : public PLT_ViewContainer {
 public:
  ~PLT_ApplicationDataManager() override;

  // Slots 1 to 15.
  void UpdateWindowStates() override = 0;
  // Shows the message of code (0: the last recorded error); a user abort and an
  // empty text show nothing.
  virtual void ReportError(uint32_t code, const char16_t* detail = nullptr);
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
  virtual void ShowErrorMessage(const char16_t* text) = 0;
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
  // The first recent file, or a new project.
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

 protected:
  // The wait counter as every layer above uses it.
  void RaiseWait();
  void LowerWait();
  enum class SavePrompt { kGoOn, kStopDone, kStopFailed };
  // The needs-save prompt before commands that drop the project.
  SavePrompt AskToSave();
  bool SaveToCurrentOrAsk();
  bool SaveAs();
  bool ReadSnapshot(const PLT_Snapshot& snapshot);
  void SetTitle();
  virtual bool ExecuteConnectionCommand(uint32_t id, bool* handled);

  PLT_UiHost* myHost = nullptr;
  PLT_ErrorTables myErrorTables;
  FND_String myHelpFile;
  PLT_ApplicationSettingsBase* mySettings = nullptr;  // the application's own object
  FND_ReflectionCompoundType* myProjectType = nullptr;
  FND_ReflectionCompoundType* mySettingsType = nullptr;
  PLT_ProjectBinding myProject;

  FND_StaticString<512> myDocumentPath{};
  FND_StaticString<512> myPendingOpenPath{};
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
  void ShowErrorMessage(const char16_t* text) override;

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
  // Runs operation as the job, with the message boxes going to the UI host;
  // refused while a job runs.
  bool StartJob(CNX_ConnectionHost::Operation operation);

 protected:
  bool ExecuteConnectionCommand(uint32_t id, bool* handled) override;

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
