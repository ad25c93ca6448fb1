#pragma once
// The tool's side of the connection plug-in contract: finding plug-ins in the
// program's "Connections" folder, binding the selected one, carrying its
// connection data to and from the settings, moving request frames, and running
// long gateway operations as a job on a worker thread with a progress record
// and a cancel request.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "connection_link.h"
#include "error_text.h"
#include "foundation/growing_array.h"
#include "foundation/os/os.h"
#include "foundation/strings.h"
#include "settings.h"
#include "ui_host.h"

inline constexpr uint32_t kCNX_ConnectionNameSize = 64;
inline constexpr uint32_t kCNX_ConnectionPathSize = 512;
inline constexpr uint32_t kCNX_SendDataMissing = 0x10000021;
// A receive gives up after this many empty answers in a row (each plug-in call
// waits on the line, so this is far beyond any real pause).
inline constexpr uint32_t kCNX_MaxEmptyAnswers = 10000;
// The idle drain runs on the user-interface thread. A read returns at once with
// what is waiting when that fills it, else after kCNX_DrainQuietMs without a
// byte, or when it is full: small reads keep a gateway that talks without a
// pause from holding the thread (32 bytes take 6 ms at 57600 baud). A full
// read is followed by another while the pass is younger than kCNX_DrainPassMs.
inline constexpr uint32_t kCNX_DrainQuietMs = 2;
inline constexpr uint32_t kCNX_DrainReadSize = 32;
inline constexpr uint32_t kCNX_DrainPassMs = 8;
inline constexpr uint32_t kCNX_DrainReads = 128;

struct CNX_ConnectionInfo {
  char16_t myName[kCNX_ConnectionNameSize];
  char myId[kCNX_ConnectionIdSize];
  char myPath[kCNX_ConnectionPathSize];  // "Connections/<file>", relative to the program folder
};

// The job's state as the progress view reads it (a copy taken under the lock).
struct CNX_JobProgress {
  uint32_t myPercent;
  uint32_t myMaximum;
  uint32_t myError;
  FND_StaticString<256> myText;
  bool myRunning;
  bool myFinished;
  bool myChanged;
};

class CNX_ConnectionHost : public CNX_Link {
 public:
  using Operation = std::function<bool()>;

  CNX_ConnectionHost();
  ~CNX_ConnectionHost() override;
  CNX_ConnectionHost(const CNX_ConnectionHost&) = delete;
  CNX_ConnectionHost& operator=(const CNX_ConnectionHost&) = delete;

  // What the host works with; all optional.
  void SetSettings(CNX_ApplicationSettings* settings) { mySettings = settings; }
  void SetUiHost(PLT_UiHost* host) { myUiHost = host; }
  // The application's error tables: the bound plug-in becomes their fallback.
  void SetErrorTables(PLT_ErrorTables* tables) { myErrorTables = tables; }
  // The process command line; "/COMLOG" in it switches the plug-in's log on.
  void SetCommandLine(const char16_t* commandLine);

  // Lists the usable plug-ins of <program folder>Connections, in place of an
  // earlier list (a bound plug-in stays bound). False only when the folder
  // cannot be listed or memory runs out.
  bool Scan();
  uint32_t ConnectionCount() const { return myConnections.Count(); }
  const CNX_ConnectionInfo* ConnectionAt(uint32_t i) const {
    return i < myConnections.Count() ? myConnections[i] : nullptr;
  }
  // Binds the plug-in with this id (with no stored id: the first one found).
  bool Select(const char* id);
  bool IsBound() const { return myLibrary != nullptr; }
  const char* SelectedId() const;
  bool StoreConnectionData();
  bool RestoreConnectionData();
  void SelectLanguage(uint32_t lcid);

  // The plug-in's configuration view as a child of a host window (the
  // user-interface thread only). Show: true without the export; false with the
  // plug-in's error when it refuses (the window is then not kept). Resize and
  // Hide act only while a view is shown.
  bool HasConfigView() const;
  bool ShowConfig(PLT_Window parent);
  void ResizeConfig();
  void HideConfig();
  PLT_Window ConfigParent() const { return myConfigParent; }

  bool Open();
  void Close();
  bool IsConnected() const { return myConnected; }
  bool Send(const void* data, uint32_t length);
  bool Receive(void* buffer, uint32_t* length);

  // CNX_Link: the plug-in lock serializes single calls; this lock keeps a
  // frame and its answer together against the idle drain.
  bool Exchange(const uint8_t* frame, uint32_t frameLength, uint8_t* answer, uint32_t* answerLength) override;
  bool CancelRequested() override { return myCancelRequested.load(); }
  void SetGatewayMessage(const char16_t* text) override;
  bool SetDrainAllowed(bool allowed) override { return myDrainAllowed.exchange(allowed); }
  bool DrainAllowed() const { return myDrainAllowed.load(); }
  const char16_t* GatewayMessage() const { return myGatewayMessage.Text() ? myGatewayMessage.Text() : u""; }

  // The plug-in's tick and the drain of unsolicited terminal output.
  void Idle();

  // Runs operation on the "Communication" worker thread. Refused while a job
  // runs. The drain flag is cleared here, on the calling thread, before the
  // worker exists; it is allowed again when the job ends.
  bool StartJob(Operation operation);
  // Asks the job to stop and waits until it has.
  void Cancel();
  // Waits for the job to end (no cancel request).
  void WaitForJob();
  bool JobRunning() const { return myJobRunning.load(); }
  void SetProgress(uint32_t percent, const char16_t* text, bool finished);
  // A copy of the progress record; clears its changed flag.
  CNX_JobProgress TakeProgress();
  // The last job's error code (0: it succeeded), without touching the record.
  uint32_t JobError();
  // Called on the job's thread with every progress step (a terminal's progress
  // line, tests); set it while no job runs.
  using ProgressObserver = std::function<void(uint32_t percent, const char16_t* text, bool finished)>;
  void SetProgressObserver(ProgressObserver observer) { myProgressObserver = std::move(observer); }

  // Closes the link, unbinds the plug-in and frees the list.
  void Shutdown();

 private:
  struct Bound;
  void Unbind();
  void RecordPluginError();
  bool LoadPlugin(const char* relativePath, void** library);
  bool RunJob(const Operation& operation);
  void FinishJob(bool ok, uint32_t code);

  CNX_ApplicationSettings* mySettings = nullptr;
  PLT_UiHost* myUiHost = nullptr;
  PLT_ErrorTables* myErrorTables = nullptr;
  bool myComLog = false;

  FND_GrowingArray<CNX_ConnectionInfo*, 4> myConnections;
  void* myLibrary = nullptr;
  Bound* myFunctions;
  void* myHandle = nullptr;
  PLT_Window myConfigParent = nullptr;
  std::atomic<bool> myConnected{false};
  FND_Lock myExchangeLock;

  std::atomic<bool> myDrainAllowed{true};
  std::atomic<bool> myCancelRequested{false};
  std::atomic<bool> myJobRunning{false};
  std::thread myWorker;
  FND_Lock myProgressLock;
  CNX_JobProgress myProgress{};
  ProgressObserver myProgressObserver;
  FND_String myGatewayMessage;
};
