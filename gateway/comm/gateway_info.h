#pragma once
// The gateway's information screens and its operation mode. These run on the
// user-interface thread; each keeps the idle drain off the line while it talks.
#include <cstdint>

#include "foundation/growing_array.h"
#include "foundation/strings.h"
#include "framework/connection_link.h"

struct CNX_GatewayInfo {
  uint32_t myBootloaderVersion;   // major << 8 | minor
  uint32_t myApplicationVersion;  // major << 8 | minor
  uint32_t myProductVersion;      // major << 8 | minor
  uint32_t mySerialNumber;
};

// One fitted fieldbus module (index 0 lower, 1 upper). The type fields are
// filled by the module identification from the gateway's "type.txt".
struct CNX_ModuleInfo {
  FND_StaticString<1024> myName;
  uint32_t myBootloaderVersion;
  uint32_t myApplicationVersion;
  uint32_t mySerialNumber;
  FND_StaticString<256> myMac;  // empty when the module shows none
  uint32_t myFieldbusType;
  uint32_t myModuleType;
};

struct CNX_OperationMode {
  char16_t myText[16];  // at most 15 characters, zero-filled
};
using CNX_OperationModeList = FND_GrowingArray<CNX_OperationMode, 8>;
// Modes are read until the first comes back; more than this fails with 7.
inline constexpr uint32_t kCNX_MaxOperationModes = 32;

bool CNX_ReadGatewayInfo(CNX_Link& link, CNX_GatewayInfo* info);
bool CNX_ReadFieldbusInfo(CNX_Link& link, CNX_ModuleInfo modules[2]);
// The screen texts as read (fuzzable on their own); 7 when they do not parse.
bool CNX_ParseGatewayInfo(const char* text, uint32_t length, CNX_GatewayInfo* info);
bool CNX_ParseFieldbusInfo(const char* text, uint32_t length, CNX_ModuleInfo modules[2]);
// Every mode the gateway offers, the current one first; the gateway's mode is
// left as it was.
bool CNX_ReadOperationModes(CNX_Link& link, CNX_OperationModeList* list, CNX_OperationMode* current);
// Cycles to wanted and confirms it; 9 when the gateway keeps another mode.
bool CNX_SetOperationMode(CNX_Link& link, const char16_t* wanted);

// The gateway requests as an application offers them to its views: on the
// user-interface thread, with the wait cursor, refused while a job runs.
class CNX_GatewayRequests {
 public:
  virtual ~CNX_GatewayRequests() = default;
  virtual bool ReadGatewayInfo(CNX_GatewayInfo* info) = 0;
  virtual bool ReadFieldbusInfo(CNX_ModuleInfo modules[2]) = 0;
  virtual bool ReadOperationModes(CNX_OperationModeList* modes, CNX_OperationMode* current) = 0;
  virtual bool SetOperationMode(const char16_t* wanted) = 0;
};
