// The CNX_ exports: the plug-in lock, its application state, the request frames
// and the debug flags. Everything here is portable.
#include <cstring>
#include <iterator>
#include <new>

#include "connections/serial/comlog.h"
#include "connections/serial/con_view.h"
#include "connections/serial/serialconn.h"
#include "connections/serial/transport.h"
#include "foundation/error.h"
#include "foundation/error_table.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "framework/error_text.h"
#include "framework/folders.h"
#include "framework/localization.h"

namespace {

// One open connection. myReceive is owned and only grows; myPending counts bytes read by a read
// request and not yet taken by Receive.
struct SerialSession {
  const SerialPortSettings* mySettings;
  SerialPort* myPort;
  uint8_t myLastRequest = 0;
  uint8_t* myReceive = nullptr;
  uint32_t myCapacity = 0;
  uint32_t myPending = 0;
};

// The connection operations the CNX_ exports call, always under gLock.
class PLT_Communication {
 public:
  virtual ~PLT_Communication() = default;
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  virtual void* Open(const void* connectionData) = 0;
  virtual void Close(void* handle) = 0;
  virtual bool Send(void* handle, uint32_t address, const uint8_t* frame, uint32_t length) = 0;
  virtual bool Receive(void* handle, uint8_t* buffer, uint32_t* length) = 0;
};

// gLock guards the settings, the communication object, the debug flags and the log across the
// exports.
FND_Lock gLock;
PLT_Communication* gCommunication = nullptr;
SerialPortSettings gSettings = kSerialDefaultSettings;
uint32_t gDebugFlags = 0;
SerialComLog* gLog = nullptr;

struct OwnErrorTable {
  // Two entries, matching the count set when the tables are registered.
  FND_ErrorTableEntry entries[2] = {{LOC_ERROR_INVALID_SIZE, FND_LiveText("LOC_ERROR_INVALID_SIZE")},
                                    {LOC_ERROR_INVALID_COMMAND, FND_LiveText("LOC_ERROR_INVALID_COMMAND")}};
};
OwnErrorTable* gOwnErrors = nullptr;
PLT_ErrorTables gErrorTables;

// Records the code and returns false, so callers can return it straight away.
bool Fail(uint32_t code) {
  FND_RecordError(code);
  return false;
}

class Communication : public PLT_Communication {
 public:
  bool Start() override { return true; }
  void Stop() override {}

  void* Open(const void* connectionData) override {
    // mySettings points at the shared settings; the port is opened below.
    SerialSession* session = new (std::nothrow) SerialSession{&gSettings, nullptr};
    if (session == nullptr) {
      Fail(PLT_LOC_ERR_OUT_OF_MEMORY);
      return nullptr;
    }
    SerialPortSettings settings = gSettings;
    // Connection data, when given, replaces a copy of the stored settings byte for byte; gSettings
    // itself is left unchanged.
    if (connectionData != nullptr) std::memcpy(&settings, connectionData, sizeof settings);
    session->myPort = SerialOpenPort(settings);
    if (session->myPort == nullptr) {
      // The session is freed on failure; nothing is returned to the host.
      delete session;
      return nullptr;
    }
    return session;
  }

  void Close(void* handle) override {
    SerialSession* session = static_cast<SerialSession*>(handle);
    SerialClosePort(session->myPort);
    delete[] session->myReceive;
    delete session;
  }

  bool Send(void* handle, uint32_t address, const uint8_t* frame, uint32_t length) override {
    SerialSession* session = static_cast<SerialSession*>(handle);
    if (address != 0) return Fail(kSerialErrAddressRefused);
    if (length == 0) return Fail(LOC_ERROR_INVALID_SIZE);
    // Kept for Receive, which echoes it as the reply's first byte.
    session->myLastRequest = frame[0];
    if (frame[0] == CNX_REQUEST_WRITE) {
      // A write request sends everything after the request byte, logged first.
      SerialLogTraffic(gDebugFlags, true, frame + 1, length - 1);
      return SerialWritePort(session->myPort, frame + 1, length - 1);
    }
    if (frame[0] != CNX_REQUEST_READ) return Fail(LOC_ERROR_INVALID_COMMAND);
    // A read request is the request byte plus two little-endian 32-bit values: byte count, then
    // timeout in milliseconds; bytes 00 01 00 00 ask for 256.
    if (length != 9) return Fail(LOC_ERROR_INVALID_SIZE);
    uint32_t wanted = uint32_t(frame[1]) | uint32_t(frame[2]) << 8 | uint32_t(frame[3]) << 16 |
                      uint32_t(frame[4]) << 24;
    uint32_t timeoutMs = uint32_t(frame[5]) | uint32_t(frame[6]) << 8 | uint32_t(frame[7]) << 16 |
                         uint32_t(frame[8]) << 24;
    // Cleared before reading, so a failed or empty read leaves nothing for Receive.
    session->myPending = 0;
    if (wanted == 0) return true;  // nothing asked: the port is not touched
    if (session->myCapacity < wanted) {
      // The buffer is replaced only when too small; a new one is allocated before the old one is
      // freed.
      uint8_t* buffer = new (std::nothrow) uint8_t[wanted];
      if (buffer == nullptr) return Fail(PLT_LOC_ERR_OUT_OF_MEMORY);
      delete[] session->myReceive;
      session->myReceive = buffer;
      session->myCapacity = wanted;
    }
    uint32_t got = wanted;
    if (!SerialReadPort(session->myPort, session->myReceive, &got, timeoutMs)) return false;
    session->myPending = got;
    SerialLogTraffic(gDebugFlags, false, session->myReceive, got);
    return true;
  }

  bool Receive(void* handle, uint8_t* buffer, uint32_t* length) override {
    SerialSession* session = static_cast<SerialSession*>(handle);
    uint32_t capacity = *length;
    if (capacity == 0) return true;  // no room even for the status byte
    buffer[0] = session->myLastRequest;
    // The reply holds the request byte plus up to capacity-1 pending bytes: 10 pending and
    // capacity 4 give length 4 and leave 7.
    uint32_t k = capacity - 1 < session->myPending ? capacity - 1 : session->myPending;
    if (k > 0) std::memcpy(buffer + 1, session->myReceive, k);
    if (k < session->myPending)
      std::memmove(session->myReceive, session->myReceive + k, session->myPending - k);
    session->myPending -= k;
    *length = k + 1;
    return true;
  }
};

// The plug-in's program folder is its own library's folder.
void StartLocalization() {
  char path[kPLT_PathSize];
  // Localization keys are then looked up next to this library rather than the host.
  if (SerialLibraryPath(path, sizeof path)) PLT_SetProgramFolderFromPath(path);
  char16_t languages[kPLT_PathSize];
  FND_ErrorSilenceScope silence;  // a missing language folder leaves the keys empty, not fatal
  if (PLT_ProgramRelativePath(u"serialconn Languages", languages)) PLT_LocBuildLanguageList(languages);
}

void CloseLog() {
  if (gLog == nullptr) return;
  // Removed from the hub before deletion so the hub holds no pointer to the freed sink.
  if (FND_TraceHub* hub = FND_TraceHub::Get()) hub->RemoveSink(gLog);
  delete gLog;
  gLog = nullptr;
}

// Records the error and returns 0 so callers can return it directly.
CNX_Bool NotInitialised() {
  FND_RecordError(PLT_LOC_ERR_CONNECTION_NOT_INITIALIZED);
  return 0;
}

}  // namespace

CNX_API void CNX_GetConnectionInfo(CNX_Char* name, char* id) {
  // Both are copied with a limit of 64 units.
  if (name != nullptr) FND_TextCopy(reinterpret_cast<char16_t*>(name), 64, u"Ombrix Serial Connection");
  if (id != nullptr) FND_TextCopy(id, 64, kSerialConnectionId);
}

CNX_API CNX_Bool CNX_InitConnection() {
  // Calling again after a successful start changes nothing.
  if (gCommunication != nullptr) return 1;
  if (FND_TraceHub::Get() == nullptr) FND_TraceHub::Create();
  StartLocalization();
  gOwnErrors = new (std::nothrow) OwnErrorTable;
  Communication* communication = new (std::nothrow) Communication;
  // Both allocations are undone together; no error tables are registered then.
  if (gOwnErrors == nullptr || communication == nullptr) {
    delete communication;
    delete gOwnErrors;
    gOwnErrors = nullptr;
    return Fail(PLT_LOC_ERR_OUT_OF_MEMORY);
  }
  gErrorTables.myApplicationTable = gOwnErrors->entries;
  gErrorTables.myApplicationCount = 2;
  gErrorTables.myFoundationTable = FND_FoundationErrorTable(&gErrorTables.myFoundationCount);
  PLT_SetErrorTables(&gErrorTables);
  gSettings = kSerialDefaultSettings;
  // The communication object is published under the lock, after everything it relies on is ready.
  FND_LockGuard guard(gLock);
  gCommunication = communication;
  return gCommunication->Start();
}

CNX_API void CNX_ShutdownConnection() {
  // The view's windows and classes go before the library does.
  SerialConViewStop();
  FND_LockGuard guard(gLock);
  CloseLog();
  // The log and flags are cleared even when the connection was never initialised.
  gDebugFlags = 0;
  if (gCommunication == nullptr) return;
  gCommunication->Stop();
  delete gCommunication;
  gCommunication = nullptr;
  // Error tables are unregistered before the application table they point to is freed.
  PLT_SetErrorTables(nullptr);
  delete gOwnErrors;
  gOwnErrors = nullptr;
  PLT_LocFree();
  FND_TraceHub::Destroy();
}

CNX_API uint32_t CNX_GetConnectionError() { return FND_LastErrorCode(); }

CNX_API const CNX_Char* CNX_GetConnectionErrorString(uint32_t code) {
  // One static buffer is shared by every call; each call overwrites the previous text. It stays
  // empty before initialisation.
  static char16_t text[1024];
  text[0] = 0;
  if (gCommunication != nullptr)
    FND_TextCopy(text, std::size(text), PLT_ErrorText(code, nullptr));
  return reinterpret_cast<const CNX_Char*>(text);
}

CNX_API void CNX_SetDebugFlags(uint32_t flags, const char* logPath) {
  FND_LockGuard guard(gLock);
  // The log is closed or opened only when the open bit changes; other flag changes just update
  // gDebugFlags.
  if ((flags ^ gDebugFlags) & CNX_DEBUG_LOG_OPEN) {
    CloseLog();
    if (flags & CNX_DEBUG_LOG_OPEN) {
      gLog = SerialComLog::Open(logPath);
      if (gLog != nullptr) {
        if (FND_TraceHub::Get() == nullptr) FND_TraceHub::Create();
        FND_TraceHub::Get()->AddSink(gLog);
        unsigned v[4] = {};
        // The first line of a new log is the library's version.
        SerialLibraryVersion(v);
        char16_t line[128];
        FND_Format(line, std::size(line), u"Version: %d.%d.%d.%d\n", int(v[0]), int(v[1]), int(v[2]), int(v[3]));
        gLog->TraceWide(kSerialTrafficLevel, line);
      }
    }
  }
  gDebugFlags = flags;
}

CNX_API CNX_Bool CNX_SetConnectionData(const void* data, uint32_t size) {
  FND_LockGuard guard(gLock);
  // The size must match the settings structure exactly.
  if (size != sizeof(SerialPortSettings) || data == nullptr) return Fail(PLT_LOC_ERR_ILLEGAL);
  std::memcpy(&gSettings, data, sizeof gSettings);
  return 1;
}

CNX_API CNX_Bool CNX_GetConnectionData(void* buffer, uint32_t* size) {
  FND_LockGuard guard(gLock);
  std::memcpy(buffer, &gSettings, sizeof gSettings);
  *size = sizeof gSettings;
  return 1;
}

CNX_API CNX_Handle CNX_OpenConnection(const void* data) {
  FND_LockGuard guard(gLock);
  // The comma expression records the error and returns null.
  if (gCommunication == nullptr) return NotInitialised(), nullptr;
  return gCommunication->Open(data);
}

CNX_API void CNX_CloseConnection(CNX_Handle handle) {
  FND_LockGuard guard(gLock);
  if (gCommunication == nullptr) {
    NotInitialised();
    return;
  }
  if (handle != nullptr) gCommunication->Close(handle);
}

CNX_API CNX_Bool CNX_SendDataAddr(CNX_Handle handle, uint32_t address, const void* data, uint32_t length) {
  FND_LockGuard guard(gLock);
  if (gCommunication == nullptr) return NotInitialised();
  // Null data with length 0 passes here and is refused by Send with an invalid-size error.
  if (handle == nullptr || (data == nullptr && length != 0)) return Fail(PLT_LOC_ERR_NOT_CONNECTED);
  return gCommunication->Send(handle, address, static_cast<const uint8_t*>(data), length);
}

CNX_API CNX_Bool CNX_SendData(CNX_Handle handle, const void* data, uint32_t length) {
  // Address 0 is the only one Send accepts.
  return CNX_SendDataAddr(handle, 0, data, length);
}

CNX_API CNX_Bool CNX_ReceiveData(CNX_Handle handle, void* buffer, uint32_t* length) {
  FND_LockGuard guard(gLock);
  if (gCommunication == nullptr) return NotInitialised();
  if (handle == nullptr || buffer == nullptr || length == nullptr) return Fail(PLT_LOC_ERR_NOT_CONNECTED);
  return gCommunication->Receive(handle, static_cast<uint8_t*>(buffer), length);
}

// The configuration view: the host's user-interface thread only, no lock (the
// view takes it where it touches the connection data).
CNX_API CNX_Bool CNX_ShowConnectionConfig(void* parentWindow) {
  // The view is shown only after initialisation; the other view exports need no such check.
  if (gCommunication == nullptr) return NotInitialised();
  return SerialConViewShow(parentWindow) ? 1 : 0;
}
CNX_API void CNX_ResizeConnectionConfig() { SerialConViewResize(); }
CNX_API void CNX_HideConnectionConfig() { SerialConViewHide(); }
CNX_API void CNX_UpdateConnection() { SerialConViewUpdate(); }

// Returns a copy taken under the lock, so the view never reads the settings while another export
// writes them.
SerialPortSettings SerialCurrentSettings() {
  FND_LockGuard guard(gLock);
  return gSettings;
}

void SerialSetPort(int32_t portNumber, uint32_t deviceSerial) {
  // Only the port part is written; the baud rate keeps its stored value.
  FND_LockGuard guard(gLock);
  gSettings.portNumber = portNumber;
  gSettings.deviceSerial = deviceSerial;
}

CNX_API void CNX_SelectLanguage(int32_t languageId) {
  // Ignored before initialisation.
  if (gCommunication != nullptr) PLT_LocSelectLanguage(uint32_t(languageId));
}
