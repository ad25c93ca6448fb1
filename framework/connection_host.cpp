/*
 * Loads connection plug-ins, shared libraries in the program's "Connections" folder, and drives
 * the one that is selected. Scan loads each library only long enough to read its name and id;
 * Select loads the chosen one for good, binds its exports into the shared Bound table and moves
 * its stored data between plug-in and settings. The link runs through Open, Exchange and Close
 * under myExchangeLock, while jobs run on a worker thread and publish progress under
 * myProgressLock. gPluginErrorText ties the bound plug-in to the error tables until Unbind, and
 * Shutdown undoes all of it in reverse order.
 */
#include "connection_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "folders.h"
#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "foundation/text.h"
#include "localization.h"

// Plug-in text is UTF-16 on both systems (wchar_t on Windows), so the
// functions are called through char16_t signatures.
struct CNX_ConnectionHost::Bound {
  using Bool = uint8_t;
  // A pointer stays null when its export is missing; Select requires all but GetConnectionError,
  // GetConnectionErrorString and SelectLanguage, and needs only one of SendData and SendDataAddr.
  Bool (*InitConnection)();
  void (*ShutdownConnection)();
  void* (*OpenConnection)(const void*);
  Bool (*SendData)(void*, const void*, uint32_t);
  Bool (*SendDataAddr)(void*, uint32_t, const void*, uint32_t);
  Bool (*ReceiveData)(void*, void*, uint32_t*);
  void (*CloseConnection)(void*);
  uint32_t (*GetConnectionError)();
  const char16_t* (*GetConnectionErrorString)(uint32_t);
  Bool (*ShowConnectionConfig)(void*);
  void (*ResizeConnectionConfig)();
  void (*HideConnectionConfig)();
  Bool (*GetConnectionData)(void*, uint32_t*);
  Bool (*SetConnectionData)(const void*, uint32_t);
  void (*UpdateConnection)();
  void (*SelectLanguage)(int32_t);
};

namespace {

#if defined(_WIN32)
// Scan keeps only files with this ending, compared without regard to ASCII case.
constexpr const char16_t* kLibrarySuffix = u".dll";
#else
constexpr const char16_t* kLibrarySuffix = u".so";
#endif

// The bound plug-in's error texts, for the application's error-text fallback.
const char16_t* (*gPluginErrorText)(uint32_t) = nullptr;
// A plain global, because the error tables' fallback is a bare function pointer with no context;
// it returns null while no plug-in is bound.
const char16_t* PluginErrorText(uint32_t code) {
  return gPluginErrorText != nullptr ? gPluginErrorText(code) : nullptr;
}

// Only the text's ASCII capitals are folded, so suffix must already be lower case: "SERIAL.DLL"
// ends with ".dll", but nothing ends with ".DLL". An empty suffix always matches.
bool EndsWithNoCase(const char16_t* text, const char16_t* suffix) {
  size_t n = FND_TextLength(text), m = FND_TextLength(suffix);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    char16_t a = text[n - m + i], b = suffix[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
    if (a != b) return false;
  }
  return true;
}

// A missing export leaves f null, which Select's completeness check relies on.
template <typename F>
void Bind(void* library, F& f, const char* name) {
  f = reinterpret_cast<F>(FND_OsLibrarySymbol(library, name));
}

}  // namespace

// Bound is heap-allocated, and the destructor frees it only after Shutdown, which still calls
// through it.
CNX_ConnectionHost::CNX_ConnectionHost() : myFunctions(new Bound{}) {}

CNX_ConnectionHost::~CNX_ConnectionHost() {
  Shutdown();
  delete myFunctions;
}

// Example: "app.exe /COMLOGX" turns logging on, but "/comlog" does not; m leaves out the
// terminator, and the loop stops at the first match.
void CNX_ConnectionHost::SetCommandLine(const char16_t* commandLine) {
  // A plain, case-sensitive substring: also inside another argument.
  myComLog = false;
  if (commandLine == nullptr) return;
  static constexpr char16_t kSwitch[] = u"/COMLOG";
  size_t n = FND_TextLength(commandLine), m = std::size(kSwitch) - 1;
  for (size_t i = 0; i + m <= n && !myComLog; ++i)
    myComLog = std::memcmp(commandLine + i, kSwitch, m * sizeof(char16_t)) == 0;
}

// --- Scan and selection -------------------------------------------------------

bool CNX_ConnectionHost::Scan() {
  // Entries are calloc'd, so they are released with free before a rescan.
  for (CNX_ConnectionInfo* info : myConnections) std::free(info);
  myConnections.Resize(0);
  char16_t folder[kPLT_PathSize];
  if (!PLT_ProgramRelativePath(u"Connections", folder)) return false;
  std::vector<std::u16string> names;
  auto visit = [](const char16_t* name, bool isFolder, void* context) {
    if (!isFolder && EndsWithNoCase(name, kLibrarySuffix))
      static_cast<std::vector<std::u16string>*>(context)->emplace_back(name);
  };
  if (!FND_OsListFolder(folder, visit, &names)) {
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND, folder);
    return false;
  }
  // Windows lists alphabetically; other systems in no useful order.
  std::sort(names.begin(), names.end());
  for (const std::u16string& name : names) {
    char file[kCNX_ConnectionPathSize];
    // A name that will not convert or fit is skipped without an error.
    if (FND_Utf16ToUtf8(file, sizeof file, name.c_str()) < 0) continue;
    char relative[kCNX_ConnectionPathSize];
    if (FND_Format(relative, sizeof relative, "Connections/%hs", file) < 0) continue;
    void* library = nullptr;
    // A library that will not load, or has no CNX_GetConnectionInfo, is skipped; the others are
    // freed again at once and reloaded by Select.
    if (!LoadPlugin(relative, &library)) continue;
    auto getInfo = reinterpret_cast<void (*)(char16_t*, char*)>(FND_OsLibrarySymbol(library, "CNX_GetConnectionInfo"));
    if (getInfo == nullptr) {
      FND_OsFreeLibrary(library);
      continue;
    }
    // Zeroed memory leaves the text fields terminated even when getInfo writes nothing into them.
    auto* info = static_cast<CNX_ConnectionInfo*>(std::calloc(1, sizeof(CNX_ConnectionInfo)));
    if (info == nullptr) {
      FND_OsFreeLibrary(library);
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      return false;
    }
    FND_TextCopy(info->myPath, sizeof info->myPath, relative);
    getInfo(info->myName, info->myId);
    // The terminators are forced in case the plug-in filled the whole field.
    info->myName[kCNX_ConnectionNameSize - 1] = 0;
    info->myId[kCNX_ConnectionIdSize - 1] = 0;
    FND_OsFreeLibrary(library);
    // If the append fails, the scan stops; entries added before stay listed.
    if (!myConnections.Append(info)) {
      std::free(info);
      return false;
    }
  }
  return true;
}

// The UTF-8 relative path is converted to UTF-16 before it is resolved.
bool CNX_ConnectionHost::LoadPlugin(const char* relativePath, void** library) {
  // Resolved against the program folder, never the current directory.
  char16_t wide[kPLT_PathSize];
  char16_t path[kPLT_PathSize];
  if (FND_Utf8ToUtf16(wide, std::size(wide), relativePath) < 0 || !PLT_ProgramRelativePath(wide, path)) return false;
  *library = FND_OsLoadLibrary(path);
  return *library != nullptr;
}

const char* CNX_ConnectionHost::SelectedId() const {
  return mySettings != nullptr ? mySettings->mySelectedConnectionId.myText : "";
}

// With no stored id, the first scanned plug-in is chosen whatever was requested. Reselecting the
// plug-in that is already bound only saves its current data.
bool CNX_ConnectionHost::Select(const char* requested) {
  // Zero-filled and copied with truncation, so id always fits and ends in a terminator.
  char id[kCNX_ConnectionIdSize] = {};
  FND_TextCopy(id, sizeof id, requested != nullptr ? requested : "");
  const char* stored = SelectedId();
  if (stored[0] == 0) {
    if (myConnections.Count() == 0) {
      FND_RecordError(PLT_LOC_ERR_CONNECTION_NOT_VALID);
      return false;
    }
    FND_TextCopy(id, sizeof id, myConnections[0]->myId);
  }
  // The stored id comes from the settings file and may fill its field.
  if (myLibrary != nullptr && CNX_SameConnectionId(stored, id)) return StoreConnectionData();

  const CNX_ConnectionInfo* entry = nullptr;
  for (const CNX_ConnectionInfo* info : myConnections)
    if (std::strcmp(info->myId, id) == 0) {
      entry = info;
      break;
    }
  if (entry == nullptr) {
    FND_RecordError(PLT_LOC_ERR_CONNECTION_NOT_VALID);
    return false;
  }
  if (myLibrary != nullptr) {
    // The open handle belongs to the plug-in about to go away.
    if (myHandle != nullptr) Close();
    // This must come before the settings id changes below: StoreConnectionData files the data
    // under SelectedId, which still names the outgoing plug-in here.
    StoreConnectionData();
    Unbind();
  }
  if (mySettings != nullptr) {
    // id is shorter than the field, so after the zero fill the copy stays terminated and none of a
    // longer old id remains.
    std::memset(mySettings->mySelectedConnectionId.myText, 0, kCNX_ConnectionIdSize);
    std::memcpy(mySettings->mySelectedConnectionId.myText, id, std::min<size_t>(std::strlen(id), 63));
  }

  void* library = nullptr;
  // A load failure here leaves nothing bound, although the settings already name the new id.
  if (!LoadPlugin(entry->myPath, &library)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_OPEN_FILE);
    return false;
  }
  // Exports are bound into a local table, so myFunctions changes only once the plug-in is complete
  // and has initialized.
  Bound f{};
  Bind(library, f.InitConnection, "CNX_InitConnection");
  Bind(library, f.ShutdownConnection, "CNX_ShutdownConnection");
  Bind(library, f.OpenConnection, "CNX_OpenConnection");
  Bind(library, f.SendData, "CNX_SendData");
  Bind(library, f.SendDataAddr, "CNX_SendDataAddr");
  Bind(library, f.ReceiveData, "CNX_ReceiveData");
  Bind(library, f.CloseConnection, "CNX_CloseConnection");
  Bind(library, f.GetConnectionError, "CNX_GetConnectionError");
  Bind(library, f.GetConnectionErrorString, "CNX_GetConnectionErrorString");
  Bind(library, f.ShowConnectionConfig, "CNX_ShowConnectionConfig");
  Bind(library, f.ResizeConnectionConfig, "CNX_ResizeConnectionConfig");
  Bind(library, f.HideConnectionConfig, "CNX_HideConnectionConfig");
  Bind(library, f.GetConnectionData, "CNX_GetConnectionData");
  Bind(library, f.SetConnectionData, "CNX_SetConnectionData");
  Bind(library, f.UpdateConnection, "CNX_UpdateConnection");
  Bind(library, f.SelectLanguage, "CNX_SelectLanguage");
  void (*setDebugFlags)(uint32_t, const char*) = nullptr;
  Bind(library, setDebugFlags, "CNX_SetDebugFlags");
  bool complete = f.InitConnection && f.ShutdownConnection && f.OpenConnection && (f.SendData || f.SendDataAddr) &&
                  f.ReceiveData && f.CloseConnection && f.ShowConnectionConfig && f.ResizeConnectionConfig &&
                  f.HideConnectionConfig && f.GetConnectionData && f.SetConnectionData && f.UpdateConnection;
  // InitConnection runs only for a complete plug-in; on refusal the library is freed straight
  // away.
  if (!complete || !f.InitConnection()) {
    FND_OsFreeLibrary(library);
    FND_RecordError(PLT_LOC_ERR_CONNECTION_NOT_VALID);
    return false;
  }
  myLibrary = library;
  *myFunctions = f;
  gPluginErrorText = f.GetConnectionErrorString;
  if (myErrorTables != nullptr) myErrorTables->myFallback = PluginErrorText;
  // The settings now hold the new id, so the data saved for this plug-in is handed back; its
  // result does not change Select's return.
  RestoreConnectionData();
  if (f.SelectLanguage != nullptr) f.SelectLanguage(int32_t(PLT_LocCurrentLanguage()));
  // The log file goes to the documents folder, and only when the plug-in exports CNX_SetDebugFlags
  // and /COMLOG was given.
  if (setDebugFlags != nullptr && myComLog) {
    char16_t wide[kPLT_PathSize];
    char path[kPLT_PathSize];
    PLT_EnsureToolFolder(kPLT_FolderDocuments);
    if (PLT_ToolPath(kPLT_FolderDocuments, u"_comlog.txt", wide) && FND_Utf16ToUtf8(path, sizeof path, wide) >= 0)
      setDebugFlags(6, path);
  }
  return true;
}

// Steps run in this order: config windows hidden, plug-in shut down, pointers and fallback
// cleared, and only then the library freed, so no pointer refers to unloaded code.
void CNX_ConnectionHost::Unbind() {
  if (myLibrary == nullptr) return;
  // The view's windows belong to the library about to go.
  HideConfig();
  if (myFunctions->ShutdownConnection != nullptr) myFunctions->ShutdownConnection();
  *myFunctions = Bound{};
  gPluginErrorText = nullptr;
  if (myErrorTables != nullptr) myErrorTables->myFallback = nullptr;
  FND_OsFreeLibrary(myLibrary);
  myLibrary = nullptr;
}

// A plug-in that gives no code still produces a nonzero recorded error.
void CNX_ConnectionHost::RecordPluginError() {
  uint32_t code = myFunctions->GetConnectionError != nullptr ? myFunctions->GetConnectionError() : 0;
  FND_RecordError(code != 0 ? code : PLT_LOC_ERR_INTERNAL);  // a failure is never code 0
}

// --- Connection data ----------------------------------------------------------

bool CNX_ConnectionHost::StoreConnectionData() {
  // Finds the record for the selected id, or appends one, and replaces its data with what the
  // plug-in returns now.
  if (myFunctions->GetConnectionData == nullptr || mySettings == nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  CNX_ConnectionData* record = nullptr;
  for (CNX_ConnectionData* data : mySettings->myConnectionSettings)
    if (CNX_SameConnectionId(data->myId, SelectedId())) {
      record = data;
      break;
    }
  if (record != nullptr) {
    // The old data is dropped before the plug-in is asked, so if that call fails the record is
    // left empty.
    std::free(record->myData);
    record->myData = nullptr;
    record->mySize = 0;
  } else {
    record = new (std::nothrow) CNX_ConnectionData;
    if (record == nullptr || !mySettings->myConnectionSettings.Append(record)) {
      delete record;
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      return false;
    }
    std::memcpy(record->myId, SelectedId(), kCNX_ConnectionIdSize);
  }
  std::vector<uint8_t> buffer(kCNX_MaxConnectionDataSize);
  uint32_t size = kCNX_MaxConnectionDataSize;
  if (!myFunctions->GetConnectionData(buffer.data(), &size)) {
    RecordPluginError();
    return false;
  }
  // A size beyond the buffer the plug-in was given is refused.
  if (size > kCNX_MaxConnectionDataSize) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  // An empty answer leaves the record with no data and size 0.
  if (size == 0) return true;
  record->myData = static_cast<uint8_t*>(std::malloc(size));
  if (record->myData == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  std::memcpy(record->myData, buffer.data(), size);
  record->mySize = size;
  return true;
}

// Only the first record with the selected id counts; with no record, or empty data, nothing is
// passed and the result is true.
bool CNX_ConnectionHost::RestoreConnectionData() {
  if (myFunctions->SetConnectionData == nullptr || mySettings == nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  for (const CNX_ConnectionData* data : mySettings->myConnectionSettings) {
    if (!CNX_SameConnectionId(data->myId, SelectedId())) continue;
    if (data->mySize == 0) return true;
    if (!myFunctions->SetConnectionData(data->myData, data->mySize)) {
      RecordPluginError();
      return false;
    }
    return true;
  }
  return true;
}

void CNX_ConnectionHost::SelectLanguage(uint32_t lcid) {
  if (myLibrary != nullptr && myFunctions->SelectLanguage != nullptr) myFunctions->SelectLanguage(int32_t(lcid));
}

// --- The configuration view ---------------------------------------------------

bool CNX_ConnectionHost::HasConfigView() const {
  return myLibrary != nullptr && myFunctions->ShowConnectionConfig != nullptr;
}

// With no config export there is nothing to show, and that counts as success. Moving to another
// parent window first tears down the view in the old one.
bool CNX_ConnectionHost::ShowConfig(PLT_Window parent) {
  if (!HasConfigView()) return true;
  if (myConfigParent != nullptr && myConfigParent != parent) HideConfig();
  myConfigParent = parent;
  if (myFunctions->ShowConnectionConfig(parent)) return true;
  RecordPluginError();
  // The plug-in may have built part of its view before it gave up.
  FND_ErrorSilenceScope silence;
  HideConfig();
  return false;
}

void CNX_ConnectionHost::ResizeConfig() {
  if (myConfigParent != nullptr && myFunctions->ResizeConnectionConfig != nullptr)
    myFunctions->ResizeConnectionConfig();
}

// The parent is cleared before the plug-in call, so a re-entered HideConfig does nothing.
void CNX_ConnectionHost::HideConfig() {
  if (myConfigParent == nullptr) return;
  myConfigParent = nullptr;
  if (myFunctions->HideConnectionConfig != nullptr) myFunctions->HideConnectionConfig();
}

// --- The link -----------------------------------------------------------------

bool CNX_ConnectionHost::Open() {
  if (myFunctions->OpenConnection == nullptr) {
    FND_RecordError(PLT_LOC_ERR_CONNECTION_NOT_VALID);
    return false;
  }
  // The lock keeps the handle from changing while an Exchange is under way.
  FND_LockGuard guard(myExchangeLock);
  myHandle = myFunctions->OpenConnection(nullptr);
  if (myHandle == nullptr) {
    RecordPluginError();
    return false;
  }
  myConnected = true;
  return true;
}

void CNX_ConnectionHost::Close() {
  FND_LockGuard guard(myExchangeLock);
  myConnected = false;
  if (myHandle != nullptr && myFunctions->CloseConnection != nullptr) myFunctions->CloseConnection(myHandle);
  myHandle = nullptr;
}

// Takes no lock itself; Exchange holds myExchangeLock around it.
bool CNX_ConnectionHost::Send(const void* data, uint32_t length) {
  if (myFunctions->SendData == nullptr) {
    FND_RecordError(kCNX_SendDataMissing);
    return false;
  }
  if (myHandle == nullptr) {
    FND_RecordError(PLT_LOC_ERR_NOT_CONNECTED);
    return false;
  }
  if (!myFunctions->SendData(myHandle, data, length)) {
    RecordPluginError();
    return false;
  }
  return true;
}

// Returns the first non-empty chunk, which may be shorter than asked for: with want 100 and
// answers of 0, 0 and 40 bytes, *length becomes 40 after two yields.
bool CNX_ConnectionHost::Receive(void* buffer, uint32_t* length) {
  if (myHandle == nullptr) {
    FND_RecordError(PLT_LOC_ERR_NOT_CONNECTED);
    return false;
  }
  uint32_t want = *length;
  uint32_t total = 0;
  // A request frame's answer is complete in the first non-empty call; a
  // plug-in that keeps answering with nothing must not hold the tool forever.
  for (uint32_t empty = 0; total < want;) {
    uint32_t n = want - total;
    if (!myFunctions->ReceiveData(myHandle, static_cast<uint8_t*>(buffer) + total, &n)) {
      RecordPluginError();
      return false;
    }
    if (n > 0) {
      total += n;
      break;
    }
    if (++empty >= kCNX_MaxEmptyAnswers) {
      FND_RecordError(PLT_LOC_ERR_COMM_TIMEOUT);
      return false;
    }
    // Sleeping zero only gives up the time slice between empty answers.
    FND_OsSleep(0);
  }
  *length = total;
  return true;
}

// Holding the lock across send and receive keeps the job thread and Idle's drain from mixing
// frames and answers. An *answerLength of 0 means no answer is read.
bool CNX_ConnectionHost::Exchange(const uint8_t* frame, uint32_t frameLength, uint8_t* answer,
                                  uint32_t* answerLength) {
  FND_LockGuard guard(myExchangeLock);
  if (!Send(frame, frameLength)) return false;
  if (*answerLength == 0) return true;
  return Receive(answer, answerLength);
}

void CNX_ConnectionHost::SetGatewayMessage(const char16_t* text) { myGatewayMessage.Set(text); }

void CNX_ConnectionHost::Idle() {
  if (myConnected && myDrainAllowed) {
    // Unsolicited terminal output between operations is swallowed here,
    // without the user-interface thread waiting for more than a few
    // milliseconds: a full read means more is there.
    const uint8_t frame[9] = {1,
                              uint8_t(kCNX_DrainReadSize),
                              uint8_t(kCNX_DrainReadSize >> 8),
                              uint8_t(kCNX_DrainReadSize >> 16),
                              uint8_t(kCNX_DrainReadSize >> 24),
                              uint8_t(kCNX_DrainQuietMs),
                              0,
                              0,
                              0};
    // The buffer is one byte larger than the read size in the frame, and a round counts as full
    // only when all of it comes back. The drain stops at a short or failed read, after
    // kCNX_DrainReads rounds, or after kCNX_DrainPassMs.
    uint8_t answer[kCNX_DrainReadSize + 1];
    FND_ErrorSilenceScope silence;
    uint64_t start = FND_OsMilliseconds();
    for (uint32_t i = 0; i < kCNX_DrainReads; ++i) {
      uint32_t n = sizeof answer;
      if (!Exchange(frame, sizeof frame, answer, &n) || n < sizeof answer) break;
      if (FND_OsMilliseconds() - start >= kCNX_DrainPassMs) break;
    }
  }
  // The plug-in's update runs on every idle pass, whether or not anything was drained.
  if (myLibrary != nullptr && myFunctions->UpdateConnection != nullptr) myFunctions->UpdateConnection();
}

// --- Jobs ---------------------------------------------------------------------

bool CNX_ConnectionHost::StartJob(Operation operation) {
  if (myJobRunning) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL_REENTRY);
    return false;
  }
  // A finished earlier thread is joined first, since assigning to a joinable std::thread ends the
  // program.
  if (myWorker.joinable()) myWorker.join();
  {
    FND_LockGuard guard(myProgressLock);
    myProgress = CNX_JobProgress{};
    myProgress.myRunning = true;
  }
  myCancelRequested = false;
  myGatewayMessage.Set(nullptr);
  // Idle stops draining while the job owns the line, and FinishJob allows it again.
  myDrainAllowed = false;
  myJobRunning = true;
  try {
    myWorker = std::thread([this, operation] {
      FND_OsSetThreadName("Communication");
      RunJob(operation);
    });
  } catch (...) {
    // No thread: the job runs here, as it would have there.
    return RunJob(operation);
  }
  return true;
}

bool CNX_ConnectionHost::RunJob(const Operation& operation) {
  bool ok = operation();
  // On failure the code is read from the last recorded error on the thread that ran the job.
  FinishJob(ok, ok ? 0 : FND_LastErrorCode());
  return ok;
}

void CNX_ConnectionHost::FinishJob(bool ok, uint32_t code) {
  if (ok) {
    SetProgress(100, FND_LocText("LOC_PROGRESS_FINISHED"), true);
  } else {
    {
      FND_LockGuard guard(myProgressLock);
      myProgress.myError = code;
    }
    if (code == PLT_LOC_ERR_USER_ABORT || code == PLT_LOC_ERR_FDT_ABORT) {
      // A job cancelled after it changed the gateway says so instead.
      const char16_t* text = GatewayMessage()[0] != 0 ? GatewayMessage() : FND_LocText("LOC_PROGRESS_USERABORT");
      SetProgress(100, text, true);
    } else {
      // For code 6 the box shows the gateway message instead of the error table's text; an empty
      // text shows no box.
      const char16_t* message = code == 6 ? GatewayMessage() : PLT_ErrorText(code, nullptr);
      if (message != nullptr && message[0] != 0 && myUiHost != nullptr)
        myUiHost->ShowMessageBox(message, FND_LocText("LOC_ERROR"),
                                 kPLT_MbIconError | kPLT_MbTopmost | kPLT_MbSetForeground, nullptr);
      SetProgress(100, FND_LocText("LOC_PROGRESS_ERROR"), true);
    }
  }
  myDrainAllowed = true;
  {
    FND_LockGuard guard(myProgressLock);
    myProgress.myRunning = false;
    myProgress.myChanged = true;
  }
  // Cleared last, so WaitForJob returns only after the final progress is in place.
  myJobRunning = false;
}

// Raises the flag for the operation to see, then waits until the job has ended.
void CNX_ConnectionHost::Cancel() {
  myCancelRequested = true;
  WaitForJob();
}

void CNX_ConnectionHost::WaitForJob() {
  // The job may be showing its error box: the windows must stay alive meanwhile.
  while (myJobRunning) {
    // Pumping keeps the windows responsive while the job's error box may be open.
    if (myUiHost != nullptr) myUiHost->PumpWhileWaiting();
    FND_OsSleep(1);
  }
  if (myWorker.joinable()) myWorker.join();
}

void CNX_ConnectionHost::SetProgress(uint32_t percent, const char16_t* text, bool finished) {
  FND_LockGuard guard(myProgressLock);
  // A finished step always reads 100 percent. The observer is called while the lock is still held.
  myProgress.myPercent = finished ? 100 : percent;
  myProgress.myMaximum = 100;
  myProgress.myText.Assign(text);
  myProgress.myFinished = finished;
  myProgress.myChanged = true;
  if (myProgressObserver) myProgressObserver(myProgress.myPercent, myProgress.myText.Text(), finished);
}

// Returns a copy and clears myChanged, so each change is seen once.
CNX_JobProgress CNX_ConnectionHost::TakeProgress() {
  FND_LockGuard guard(myProgressLock);
  CNX_JobProgress copy = myProgress;
  myProgress.myChanged = false;
  return copy;
}

uint32_t CNX_ConnectionHost::JobError() {
  FND_LockGuard guard(myProgressLock);
  return myProgress.myError;
}

// A live thread is cancelled and joined first, then the link is closed, the plug-in unbound and
// the scan list freed.
void CNX_ConnectionHost::Shutdown() {
  if (myWorker.joinable()) Cancel();
  if (myHandle != nullptr) Close();
  Unbind();
  for (CNX_ConnectionInfo* info : myConnections) std::free(info);
  myConnections.Resize(0);
}
