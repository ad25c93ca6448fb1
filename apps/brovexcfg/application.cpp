/*
 * Runs the configuration tool's project work: it binds the DuxConfig project record to the
 * framework, supplies the error texts and the import command, and runs upload, download, restore
 * and import as background jobs. Each job works on its own DuxConfig held in myJobProject and is
 * started through StartJob. OnIdle sees the job's thread end, and FinishJob then hands the result
 * to the project or drops it. A non-null myJobProject marks a job as pending until FinishJob has
 * run, and RequireNoJob refuses new work while it is set. Gateway information requests instead run
 * on the calling thread under the wait cursor.
 */
#include "application.h"

#include <array>
#include <iterator>
#include <new>
#include <string>

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "foundation/os/os.h"
#include "framework/folders.h"
#include "gateway/comm/gateway_jobs.h"
#include "gateway/comm/terminal.h"
#include "gateway/model/config_image.h"
#include "gateway/model/dux_reflection.h"

// The framework sees the settings and the project record only through these pointers, so both
// point at members of this object and live as long as it does.
Application::Application() {
  mySettings = &myApplicationSettings;
  myProject.myRecord = &myProjectRecord;
  // The framework passes the record back as void*. The cast holds only because myRecord was set to
  // myProjectRecord just above; the restore flag reaches Reset as 1 or 0.
  myProject.myReset = [](void* record, bool restore, bool resetNames) {
    static_cast<DuxConfig*>(record)->Reset(restore ? 1 : 0, resetNames);
  };
}

// Hands out one static table for the program's lifetime and always returns true. The count comes
// from std::size, so an entry added to the list needs no separate count.
bool Application::GetErrorTable(const FND_ErrorTableEntry** entries, uint32_t* count) {
  // Built on first use, so the texts come from the language loaded by then.
  static FND_ErrorTableEntry table[] = {
      {1, FND_LiveText("LOC_ERR_WIN_INIT")},
      {3, FND_LiveText("LOC_ERR_INCOMPATIBLE_BROVEX")},
      {4, FND_LiveText("LOC_ERR_WRONG_FILESYTEM_VERSION_IN_BROVEX")},
      {5, FND_LiveText("LOC_ERR_STARTUP_PROBLEM")},
      {7, FND_LiveText("LOC_ERR_TERMINAL_PARSING")},
      {8, FND_LiveText("LOC_ERR_CANT_FIND_NETWORK_TYPE")},
      {9, FND_LiveText("LOC_ERR_NOT_POSSIBLE_TO_SET_OPERATION_MODE")},
      {10, FND_LiveText("LOC_ERR_DUX_PRODUCT_VERSION_NOT_SUPPORTED")},
      {kCNX_ErrYmodemNoStart, FND_LiveText("LOC_ERR_YMODEM_NO_START")},
      {kCNX_ErrYmodemSequence, FND_LiveText("LOC_ERR_YMODEM_SEQUENCE")},
      {kCNX_ErrYmodemCancelled, FND_LiveText("LOC_ERR_YMODEM_CANCELLED")},
      {kCNX_ErrYmodemRetries, FND_LiveText("LOC_ERR_YMODEM_RETRIES")},
      {kCNX_ErrYmodemState, FND_LiveText("LOC_ERR_YMODEM_STATE")},
      {17, FND_LiveText("LOC_ERR_CCLINK_ERROR_FAULTY_IO_SIZE")},
      {kCNX_ErrGatewayTypeText, FND_LiveText("LOC_ERR_GATEWAY_TYPE_TEXT")},
      {kCNX_ErrGatewayConfigSize, FND_LiveText("LOC_ERR_GATEWAY_CONFIG_SIZE")},
      {kCNX_ErrBackupFetch, FND_LiveText("LOC_ERR_BACKUP_FETCH")},
      {kCNX_ErrBackupStore, FND_LiveText("LOC_ERR_BACKUP_STORE")},
      {kCNX_ErrVerifyMismatch, FND_LiveText("LOC_ERR_VERIFY_MISMATCH")},
      {kCNX_ErrVerifyRead, FND_LiveText("LOC_ERR_VERIFY_READ")},
      {kCNX_ErrBackupDamaged, FND_LiveText("LOC_ERR_BACKUP_DAMAGED")},
      {kSpecErrUnusable, FND_LiveText("LOC_ERR_SPEC_FILE_UNUSABLE")},
      {kImageErrBlockSize, FND_LiveText("LOC_ERR_OPTION_BLOCK_SIZE")},
  };
  *entries = table;
  *count = uint32_t(std::size(table));
  return true;
}

// Only the project type gets members here; the settings type is left as the framework built it.
bool Application::RegisterProjectTypes(FND_ReflectionCompoundType* projectType, FND_ReflectionCompoundType*) {
  return RegisterDuxConfigTypes(projectType);
}

// With nothrow, an allocation failure yields null for the framework to handle instead of an
// exception.
PLT_Application* Application::Create() { return new (std::nothrow) Application; }

namespace {

// A job's steps go into the host's progress record.
CNX_ProgressSink JobProgress(CNX_ConnectionHost* host) {
  // The lambda keeps only the host pointer, which is this application's own connection, so it
  // stays valid for as long as a job of this object can run.
  return [host](uint32_t percent, const char16_t* text) { host->SetProgress(percent, text, false); };
}

}  // namespace

bool Application::AfterCreate() {
  PLT_ApplicationCommand import{};
  import.myMenuKey = "LOC_IMPORT_CONFIG";
  import.myTipKey = nullptr;
  import.myNumber = kImportCommandNumber;
  import.myIcon = -1;
  import.myPosition = 1;
  import.myHandler = [](PLT_Application& application) {
    // A cancelled dialog is a finished command, not a failure.
    return static_cast<Application&>(application).ImportConfiguration() ||
           FND_LastErrorCode() == PLT_LOC_ERR_USER_ABORT;
  };
  import.myEnableMask = kPLT_EnabledConnected | kPLT_EnabledDisconnected;
  // The mask names both states, so the command stays available whether or not a gateway is
  // connected.
  return RegisterCommand(import);
}

bool Application::SelectConnectionAtStart() {
  // The strict-timing choice must reach the terminal layer before the base class selects and binds
  // the connection.
  CNX_SetStrictTiming(myApplicationSettings.myStrictTiming);
  return PLT_Application::SelectConnectionAtStart();
}

bool Application::RequireNoJob() {
  // A job's record waits for the idle pass after its end as well.
  if (myConnection.JobRunning() || myJobProject != nullptr) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL_REENTRY);
    return false;
  }
  return true;
}

bool Application::RequireIdleConnection() {
  // The connection is checked before the job, so a disconnected tool reports NOT_CONNECTED even
  // while a finished job waits for its idle pass.
  if (!myConnection.IsConnected()) {
    FND_RecordError(PLT_LOC_ERR_NOT_CONNECTED);
    return false;
  }
  return RequireNoJob();
}

bool Application::Upload() {
  if (!RequireIdleConnection()) return false;
  // The record is created before the job and owned by myJobProject; the job only gets a raw
  // pointer to fill.
  myJobProject.reset(new (std::nothrow) DuxConfig);
  if (myJobProject == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  myJobKind = JobKind::kUpload;
  DuxConfig* result = myJobProject.get();
  CNX_ConnectionHost* host = &myConnection;
  // The raw pointers stay valid while the job runs: RequireNoJob keeps any other job from
  // replacing myJobProject, and FinishJob waits for the thread before it moves the record out.
  // When StartJob fails, the record is dropped at once, so no job appears pending.
  if (StartJob([host, result] { return CNX_Upload(*host, JobProgress(host), result); })) return true;
  myJobProject.reset();
  return false;
}

bool Application::Download() {
  if (!RequireIdleConnection()) return false;
  myJobProject.reset(new (std::nothrow) DuxConfig);
  // The job sends a copy, so edits to the project while it runs do not change what goes out. A
  // failed copy is reported as lack of memory, like a failed allocation.
  if (myJobProject == nullptr || !myJobProject->CopyFrom(myProjectRecord)) {
    myJobProject.reset();
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  myJobKind = JobKind::kDownload;
  const DuxConfig* project = myJobProject.get();
  CNX_ConnectionHost* host = &myConnection;
  // ConfirmDownload is virtual and runs on the job's thread, so the lambda captures this and the
  // override decides how to ask.
  CNX_DownloadConfirm confirm = [this](const uint8_t* held, size_t size) { return ConfirmDownload(held, size); };
  if (StartJob([host, project, confirm] { return CNX_Download(*host, JobProgress(host), *project, confirm); }))
    return true;
  myJobProject.reset();
  return false;
}

bool Application::Restore(const char16_t* backupPath) {
  if (!RequireIdleConnection()) return false;
  // The checks judge the backup as parsed; the gateway gets its bytes as stored.
  std::unique_ptr<DuxConfig> parsed(new (std::nothrow) DuxConfig);
  // The image sits in a shared_ptr that the job's lambda copies, so its bytes outlive this call
  // for as long as the job holds the lambda.
  auto image = std::make_shared<std::array<uint8_t, kConfigImageSize>>();
  if (parsed == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  // A backup that cannot be loaded or parsed returns here with myJobProject untouched, so no job
  // is marked pending.
  if (!CNX_LoadBackup(backupPath, image->data(), parsed.get())) return false;
  myJobProject = std::move(parsed);
  // Recorded as a download so that FinishJob drops the parsed record and the project stays as it
  // is.
  myJobKind = JobKind::kDownload;
  const DuxConfig* project = myJobProject.get();
  CNX_ConnectionHost* host = &myConnection;
  if (StartJob([host, project, image] {
        return CNX_DownloadImage(*host, JobProgress(host), *project, image->data(), image->size());
      }))
    return true;
  myJobProject.reset();
  return false;
}

bool Application::ListGatewayBackups(CNX_BackupList* list, uint32_t* serial) {
  CNX_GatewayInfo info{};
  // ReadGatewayInfo does the connection and job checks, so listing needs an idle connection too.
  // The list is keyed by the serial number read here.
  if (!ReadGatewayInfo(&info)) return false;
  if (serial != nullptr) *serial = info.mySerialNumber;
  return CNX_ListBackups(info.mySerialNumber, list);
}

void Application::OnIdle() {
  PLT_Application::OnIdle();
  // The base pass runs first. The job's result is taken over only once its thread is no longer
  // running.
  if (myJobProject != nullptr && !myConnection.JobRunning()) FinishJob();
}

void Application::FinishJob() {
  // Does nothing without a pending record, so it may be called after any job attempt, whether or
  // not one started.
  if (myJobProject == nullptr) return;
  // Joins the job's thread before its record is touched.
  myConnection.WaitForJob();
  // Moving the record out clears myJobProject on every path below, which ends the pending state
  // that RequireNoJob checks.
  std::unique_ptr<DuxConfig> record = std::move(myJobProject);
  // A download's or a restore's record was only what was sent, and it is dropped here.
  if (myJobKind == JobKind::kDownload) return;
  // The progress view reads the record too: only the error is looked at here.
  bool ok = myConnection.JobError() == 0 && myProjectRecord.CopyFrom(*record);
  if (!ok && myJobKind == JobKind::kImport) return;  // parsed aside: the project stays as it was
  if (!ok) {
    // A failed upload leaves the project reset rather than half-filled, with the failure written
    // into its status text.
    myProjectRecord.Reset(0, false);
    myProjectRecord.myStatusText.Assign(FND_LocText("LOC_TREE_UPLOAD_OF_CONFIG_FAILED"));
  }
  ProjectReplaced();
}

void Application::ProjectReplaced() {
  // Every part is reported as changed. AfterProjectChanged runs only when OnProjectChanged accepts
  // the change, while the snapshot and the command states are refreshed in any case.
  if (OnProjectChanged(kPLT_ProjectChangedAll)) AfterProjectChanged(kPLT_ProjectChangedAll);
  RecordSnapshot(kPLT_ProjectChangedAll);
  if (myHost != nullptr) myHost->RefreshCommandStates();
}

bool Application::ImportConfiguration() {
  if (!RequireNoJob()) return false;
  char16_t folder[kPLT_PathSize] = {};
  // The dialog starts in the folder of the last imported file, kept in myLastImportFolder.
  PLT_DialogStartFolder(myLastImportFolder.Text(), folder);
  char16_t path[kPLT_PathSize] = {};
  // Without a host there is no dialog to show, so this is recorded as a user abort, which the
  // command handler counts as finished.
  if (myHost == nullptr) {
    FND_RecordError(PLT_LOC_ERR_USER_ABORT);
    return false;
  }
  if (!myHost->AskOpenPath(folder, FND_LocText("LOC_IMPORTCONFIG_FILEEXT"), u"cfg", path)) return false;
  // The chosen path is cut to its folder and remembered before the job starts, so the next dialog
  // opens there even if the import fails.
  FND_TextCopy(folder, kPLT_PathSize, path);
  PLT_CutToFolder(folder);
  myLastImportFolder.Assign(folder);
  // Parsed aside, so a refused image leaves the project as it was.
  myJobProject.reset(new (std::nothrow) DuxConfig);
  if (myJobProject == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  myJobKind = JobKind::kImport;
  DuxConfig* result = myJobProject.get();
  CNX_ConnectionHost* host = &myConnection;
  // The path is copied into the lambda because the path array lives on this stack frame and the
  // job runs after the call returns.
  std::u16string file(path);
  bool started = StartJob([host, result, file] {
    host->SetProgress(0, FND_LocText("LOC_PROGRESS_STATUS_IMPORT"), false);
    return CNX_ImportImageFile(file.c_str(), result);
  });
  if (!started) myJobProject.reset();
  return started;
}

namespace {

// Information requests talk on this thread; the wait cursor shows it.
template <typename F>
bool WithWait(CNX_Application& application, F request) {
  // BeginWait and EndWait bracket the request on the calling thread, and the request's result is
  // passed through unchanged.
  application.BeginWait();
  bool ok = request();
  application.EndWait();
  return ok;
}

}  // namespace

bool Application::ReadGatewayInfo(CNX_GatewayInfo* info) {
  if (!RequireIdleConnection()) return false;
  // Capturing by reference is enough because WithWait runs the request before it returns.
  return WithWait(*this, [&] { return CNX_ReadGatewayInfo(myConnection, info); });
}

bool Application::ReadFieldbusInfo(CNX_ModuleInfo modules[2]) {
  if (!RequireIdleConnection()) return false;
  return WithWait(*this, [&] { return CNX_ReadFieldbusInfo(myConnection, modules); });
}

bool Application::ReadOperationModes(CNX_OperationModeList* modes, CNX_OperationMode* current) {
  if (!RequireIdleConnection()) return false;
  return WithWait(*this, [&] { return CNX_ReadOperationModes(myConnection, modes, current); });
}

bool Application::SetOperationMode(const char16_t* wanted) {
  if (!RequireIdleConnection()) return false;
  return WithWait(*this, [&] { return CNX_SetOperationMode(myConnection, wanted); });
}
