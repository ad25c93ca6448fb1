#pragma once
// Command identifiers: every menu, toolbar, key and view action becomes one of
// these and runs from the idle pass.
#include <cstdint>

enum PLT_CommandId : uint32_t {
  kPLT_CmdNew = 4096,
  kPLT_CmdOpen = 4097,
  kPLT_CmdOpenPending = 4098,
  kPLT_CmdRecentFirst = 4099,  // 4099 .. 4099 + k - 1
  kPLT_CmdRecentLast = 4115,
  kPLT_CmdSave = 4116,
  kPLT_CmdSaveAs = 4117,
  kPLT_CmdExit = 4118,
  kPLT_CmdUndo = 4119,
  kPLT_CmdRedo = 4120,
  kPLT_CmdConnect = 4121,
  kPLT_CmdDisconnect = 4122,
  kPLT_CmdUpload = 4123,
  kPLT_CmdDownload = 4124,
  kPLT_CmdSelectConnection = 4125,
  kPLT_CmdHelp = 4127,
  kPLT_CmdAbout = 4129,
  kPLT_CmdShowViewFirst = 4130,  // 4130 + view identifier
  kPLT_CmdApplicationFirst = 32802,  // 32802 + command number
  kPLT_CmdProjectSummary = 61472,
};

// Kinds of queued requests.
enum PLT_RequestKind : uint32_t { kPLT_RequestCommand = 0, kPLT_RequestCloseView = 1, kPLT_RequestExit = 2 };

// Enable mask bits of an application command.
inline constexpr uint32_t kPLT_EnabledConnected = 1;
inline constexpr uint32_t kPLT_EnabledDisconnected = 2;

class PLT_Application;
using PLT_CommandHandler = bool (*)(PLT_Application& application);

struct PLT_ApplicationCommand {
  const char* myMenuKey;
  const char* myTipKey;
  uint32_t myNumber;  // identifier = 32802 + number
  int32_t myIcon;     // -1: no toolbar button
  int32_t myPosition;
  PLT_CommandHandler myHandler;  // null: the dispatcher handles it itself
  uint32_t myEnableMask;
};
