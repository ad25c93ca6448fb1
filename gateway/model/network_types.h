#pragma once
// The network type catalogue: the 29 network types an Ombrix module can carry,
// their size limits, and the fixed sets of fieldbus types that the project model
// treats specially. The project keeps only the three identifying numbers of a
// side (fieldbus type, module type, software version); everything else comes
// from here.
#include <cstdint>

#include "foundation/loc_table.h"

inline constexpr uint32_t kNetworkTypeCount = 29;
inline constexpr uint32_t kModuleTypeSlave = 0x0101;
inline constexpr uint32_t kModuleTypeMaster = 0x0201;
inline constexpr uint32_t kFieldbusProfibus = 5;
inline constexpr uint32_t kFieldbusCcLink = 144;
inline constexpr uint32_t kFieldbusAsi = 145;
// Software version from which the version 2 catalogue entries and spec files apply.
inline constexpr uint32_t kSwVersion2 = 0x0200;

// Application error codes of the CC-Link sizing (no message text of their own).
inline constexpr uint32_t kDuxErrCcLinkSetting = 18;  // stations or cycles outside their sets
inline constexpr uint32_t kDuxErrNotCcLink = 19;      // the side is not CC-Link

struct NetworkType {
  uint32_t myFieldbusType;
  uint32_t myModuleType;
  uint32_t myMinSwVersion;  // the entry applies from this module software version on
  FND_LiveText myName;      // follows its key across language changes
  uint8_t myLegacy;         // offered only to a side that already has exactly this type
  uint32_t myMaxIn;
  uint32_t myMaxOut;
  uint32_t myMaxTotal;
  uint32_t myMaxWithParam;  // per direction: cyclic plus parameter data
};

// One inclusive range and its text "%I64d..%I64d".
struct NetworkTypeRange {
  int64_t myMin;
  int64_t myMax;
  char myText[48];
};

struct NetworkTypeLimits {
  NetworkTypeRange myIn;
  NetworkTypeRange myOut;
  NetworkTypeRange myTotal;
  NetworkTypeRange myWithParam;
};

// The process-wide table, built on the first call and never freed. Used from
// the user-interface thread (its names are live texts).
const NetworkType* NetworkTypeCatalogue();

// The last entry (walking down from index 28) of that fieldbus and module type
// whose minimum version is at most swVersion; -1 with PLT_LOC_ERR_NOT_FOUND.
int FindNetworkTypeEntry(uint32_t fieldbusType, uint32_t moduleType, uint32_t swVersion);
bool GetNetworkTypeLimits(uint32_t fieldbusType, uint32_t moduleType, uint32_t swVersion,
                          NetworkTypeLimits* limits);
// Fills a range and its text.
void SetNetworkTypeRange(NetworkTypeRange* range, int64_t minimum, int64_t maximum);

// A module type whose high byte is 2.
bool IsMasterModuleType(uint32_t moduleType);
// {37, 145, 5, 133}: masters of these types offer master options.
bool HasMasterOptions(uint32_t fieldbusType);
// {128, 129, 130, 131, 132, 133, 137, 148, 157}: Ethernet based, with a MAC address.
bool HasMacAddress(uint32_t fieldbusType);
// {101, 131, 148}: the real-time (run/idle) header belongs to the type.
bool KeepsRealtimeHeader(uint32_t fieldbusType);

// The CC-Link I/O size in bytes for a CC-Link mode (1 or 2), occupied stations
// (1..4) and, in mode 2, extended cyclic setting (1, 2, 4 or 8); false for any
// other combination.
bool CcLinkIoSize(uint32_t mode, uint32_t stations, uint32_t extendedCyclic, uint32_t* size);
