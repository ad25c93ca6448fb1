#pragma once
// The network-specific options of a network page: the fixed options of the
// project record, one row per spec block (well-known blocks recognised by their
// message identity get localized labels, row ids and special handlers), the
// CC-Link occupied stations and the external configuration tools.
#include <cstdint>

#include "foundation/loc_table.h"
#include "gateway/model/spec_file.h"

inline constexpr uint32_t kRowPcpDataSize = 1401;
inline constexpr uint32_t kRowCopOfflineSource = 1411;
inline constexpr uint32_t kRowDeviceNetOfflineNode = 1421;
inline constexpr uint32_t kRowDeviceNetTool = 1422;
inline constexpr uint32_t kRowDeviceNetToolMissing = 1423;
inline constexpr uint32_t kRowModbusRtuOfflineTimeout = 1431;
inline constexpr uint32_t kRowRunIdleHeader = 1441;
inline constexpr uint32_t kRowExactIoMatch = 1451;
inline constexpr uint32_t kRowModbusAddressMode = 1452;
inline constexpr uint32_t kRowUcmmTimeout = 1453;
inline constexpr uint32_t kRowAddressSetupTool = 1454;
inline constexpr uint32_t kRowCcLinkVersion2 = 1461;
inline constexpr uint32_t kRowOccupiedStations = 1462;
inline constexpr uint32_t kRowExtensionCycles = 1463;
inline constexpr uint32_t kRowCcLinkSystemArea = 1464;
inline constexpr uint32_t kRowCcLinkDiagLocation = 1465;
inline constexpr uint32_t kRowAsiDataRepresentation = 1471;
inline constexpr uint32_t kRowAsiSynchronousIo = 1472;
inline constexpr uint32_t kRowAsiValidDataList = 1473;
inline constexpr uint32_t kRowProfibusTool = 1481;
inline constexpr uint32_t kRowProfibusToolMissing = 1482;

inline constexpr uint32_t kKnownOptionCount = 16;
inline constexpr uint32_t kAlternativeTextCount = 20;
inline constexpr uint32_t kOptionMessageInfo = 0x4002;

struct KnownOption {
  uint32_t myOptionId;
  uint32_t myFieldbusType;
  uint32_t myModuleType;
  uint32_t myCommand;
  uint32_t myPosition;
  uint32_t mySize;
  bool myMailbox;        // some alternative of the block names a mailbox
  FND_LiveText myLabel;
  uint32_t myRowId;
};

struct AlternativeText {
  uint32_t myOptionId;
  uint32_t myValue;
  FND_LiveText myText;
};

// Both tables are built on first use and live until the program ends; their
// texts follow language changes.
const KnownOption* KnownOptionTable();
const AlternativeText* AlternativeTextTable();

// The first known option that block matches on a side of that type, or null.
const KnownOption* MatchKnownOption(const Specblock& block, uint32_t fieldbusType, uint32_t moduleType);
// The alternative's text under option id, or null when the table has none.
const char16_t* AlternativeTextFor(uint32_t optionId, uint32_t value);

// Which spec blocks are shown: a block whose value is its "Disabled"
// alternative hides the following blocks of the same message command and info.
class SpecBlockVisibility {
 public:
  // Call for every block in order; true when the block is shown.
  bool Next(const Specblock& block, uint32_t value);

 private:
  bool myShown = true;
  uint32_t myCommand = 0;
  uint32_t myInfo = 0;
};
