/*
 * Supplies the network-specific part of a network page and of the summary. Two constant tables,
 * one describing known options by fieldbus type, module type and message fields and one holding
 * display texts by option id and value, are copied on first use into localized tables.
 * AddNetworkSpecificRows adds the master rows, the fixed CC-Link/AS-i choices, one row per visible
 * spec block and the CC-Link occupied stations. While walking the spec blocks it records in the
 * view model which blocks hold the run/idle, data representation and CC-Link values, and later
 * edits use those indices. AddNetworkSummaryRows walks the same blocks with the same visibility
 * rule, and AddToolRows adds the external tool rows.
 */
#include "gateway/pages/network_options.h"

#include <cstring>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/os/os.h"
#include "foundation/text.h"
#include "gateway/pages/config_pages.h"
#include "gateway/pages/config_summary.h"

namespace {

constexpr const char* kGroupSpecific = "LOC_MOD_GROUP_SPECIFIC";
constexpr uint32_t kFieldbusDeviceNet = 37;
constexpr uint32_t kFieldbusControlNet = 101;
constexpr uint32_t kFieldbusEtherNetIp = 131;
constexpr uint32_t kFieldbusEthernetMaster = 133;
constexpr uint32_t kFieldbusEtherNetIpTwoPorts = 148;
// The message command of the run/idle header blocks; the run/idle rows of kKnownOptions carry the
// same command.
constexpr uint32_t kRunIdleCommand = 148;
// The message command of the AS-i data representation block; options 113 and 114 in kKnownOptions
// use it.
constexpr uint32_t kAsiDataRepresentationCommand = 64;
// The UCMM timeout row and summary row appear only on an Ethernet master from this software
// version on.
constexpr uint32_t kUcmmFromVersion = 263;
// The known-option labels are cut to this many characters, as the spec block names are.
constexpr size_t kOptionLabelChars = 31;

// A spec block matches an entry when the fieldbus type, module type, command, position and size
// are equal and the block's mailbox presence equals mailbox; rowId becomes the page row id, and
// optionId selects entries in kAlternativeTexts.
struct KnownOptionRow {
  uint32_t optionId, fieldbusType, moduleType, command, position, size;
  bool mailbox;
  const char* key;
  uint32_t rowId;
};

// Several options share a row id, so the run/idle header row has the same id for ControlNet (65)
// and both EtherNet/IP types (82, 131).
constexpr KnownOptionRow kKnownOptions[kKnownOptionCount] = {
    {1, 16, 0x101, 1, 0, 1, false, "LOC_FB_SPECIFIC_INTERBUS_PCP_DATA_SIZE", kRowPcpDataSize},
    {2, 17, 0x101, 1, 0, 1, false, "LOC_FB_SPECIFIC_INTERBUS_PCP_DATA_SIZE", kRowPcpDataSize},
    {17, 32, 0x101, 7, 0, 2, true, "LOC_FB_SPECIFIC_COP_OFFLINE_SOURCE", kRowCopOfflineSource},
    {33, 37, 0x201, 18, 0, 1, true, "LOC_FB_SPECIFIC_DEVICENET_OFFLINE_NODE", kRowDeviceNetOfflineNode},
    {49, 69, 0x101, 4, 0, 2, false, "LOC_FB_SPECIFIC_MBRTU_OFFLINE_TIMEOUT", kRowModbusRtuOfflineTimeout},
    {65, 101, 0x101, 148, 0, 1, true, "LOC_FB_SPECIFIC_CONTROLNET_RUN_IDLE_HEADER", kRowRunIdleHeader},
    {81, 131, 0x101, 36, 0, 2, true, "LOC_FB_SPECIFIC_ETHERNET_MODBUS_ADDRESS_MODE", kRowModbusAddressMode},
    {82, 131, 0x101, 148, 0, 1, true, "LOC_FB_SPECIFIC_ETHERNET_RUN_IDLE_HEADER", kRowRunIdleHeader},
    {97, 144, 0x101, 2, 0, 1, true, "LOC_FB_SPECIFIC_CCLINK_VERSION2", kRowCcLinkVersion2},
    {98, 144, 0x101, 2, 0, 1, false, "LOC_FB_SPECIFIC_CCLINK_NO_OCCUPIED_STATIONS", kRowOccupiedStations},
    {99, 144, 0x101, 2, 1, 1, false, "LOC_FB_SPECIFIC_CCLINK_NO_EXTENSION_CYCLES", kRowExtensionCycles},
    {113, 145, 0x201, 64, 1, 1, false, "LOC_FB_SPECIFIC_ASI_DATA_REPRESENTATION", kRowAsiDataRepresentation},
    {114, 145, 0x201, 64, 2, 1, false, "LOC_FB_SPECIFIC_ASI_SYNCHRONOUS_IO_MODE", kRowAsiSynchronousIo},
    {129, 148, 0x101, 154, 0, 1, true, "LOC_FB_SPECIFIC_ETHERNET_EXACT_IO_MATCH", kRowExactIoMatch},
    {130, 148, 0x101, 36, 0, 2, true, "LOC_FB_SPECIFIC_ETHERNET_MODBUS_ADDRESS_MODE", kRowModbusAddressMode},
    {131, 148, 0x101, 148, 0, 1, true, "LOC_FB_SPECIFIC_ETHERNET_RUN_IDLE_HEADER", kRowRunIdleHeader},
};

// Replaces the name of one spec block alternative with a localized text, keyed by option id and
// alternative value.
struct AlternativeTextRow {
  uint32_t optionId, value;
  const char* key;
};

// Modbus address mode (81, 130) is "on" at value 0, the reverse of the other switches.
constexpr AlternativeTextRow kAlternativeTexts[kAlternativeTextCount] = {
    {17, 1, "LOC_FB_SPECIFIC_COP_OFFLINE_SOURCE_ALT_STANDARD"},
    {17, 2, "LOC_FB_SPECIFIC_COP_OFFLINE_SOURCE_ALT_ERROR_CTRL"},
    {33, 0, "LOC_FB_SPECIFIC_DEV_OFFLINE_NODE_ALT_FREEZE"},
    {33, 1, "LOC_FB_SPECIFIC_DEV_OFFLINE_NODE_ALT_CLEAR"},
    {65, 0, "LOC_DISABLED"},
    {65, 1, "LOC_ENABLED"},
    {81, 0, "LOC_ENABLED"},
    {81, 1, "LOC_DISABLED"},
    {82, 0, "LOC_DISABLED"},
    {82, 1, "LOC_ENABLED"},
    {97, 0, "LOC_DISABLED"},
    {97, 1, "LOC_ENABLED"},
    {113, 0, "LOC_FB_SPECIFIC_ASI_DATA_REPR_BYTE_MODE"},
    {113, 1, "LOC_FB_SPECIFIC_ASI_DATA_REPR_NIBBLE_MODE"},
    {129, 0, "LOC_DISABLED"},
    {129, 1, "LOC_ENABLED"},
    {130, 0, "LOC_ENABLED"},
    {130, 1, "LOC_DISABLED"},
    {131, 0, "LOC_DISABLED"},
    {131, 1, "LOC_ENABLED"},
};

// Copies the constant rows into KnownOption records; each label stores only its key, and the text
// is read later through myLabel.Text().
struct KnownOptions {
  KnownOption rows[kKnownOptionCount];
  KnownOptions() {
    for (uint32_t i = 0; i < kKnownOptionCount; ++i) {
      const KnownOptionRow& r = kKnownOptions[i];
      KnownOption& o = rows[i];
      o.myOptionId = r.optionId;
      o.myFieldbusType = r.fieldbusType;
      o.myModuleType = r.moduleType;
      o.myCommand = r.command;
      o.myPosition = r.position;
      o.mySize = r.size;
      o.myMailbox = r.mailbox;
      o.myRowId = r.rowId;
      o.myLabel.SetKey(r.key);
    }
  }
};

struct AlternativeTexts {
  AlternativeText rows[kAlternativeTextCount];
  AlternativeTexts() {
    for (uint32_t i = 0; i < kAlternativeTextCount; ++i) {
      rows[i].myOptionId = kAlternativeTexts[i].optionId;
      rows[i].myValue = kAlternativeTexts[i].value;
      rows[i].myText.SetKey(kAlternativeTexts[i].key);
    }
  }
};

// A block counts as having a mailbox when any alternative has non-empty mailbox text; a block with
// no alternatives has none.
bool HasMailbox(const Specblock& block) {
  for (const SpecblockAlternative* alt : block.myAlts)
    if (alt->myMailbox.myText[0] != 0) return true;
  return false;
}

bool IsNamed(const char16_t* text, const char16_t* name) { return FND_TextCompare(text, name) == 0; }

bool IsRunIdleType(uint32_t fieldbusType) {
  return fieldbusType == kFieldbusControlNet || fieldbusType == kFieldbusEtherNetIp ||
         fieldbusType == kFieldbusEtherNetIpTwoPorts;
}

// Blocks beyond kSpecificValueCount get no value and no row or summary line.
uint32_t BlockCount(const SpecFile& spec) { return spec.Count() < kSpecificValueCount ? spec.Count() : kSpecificValueCount; }

struct Tool {
  const char16_t* key;
  const char16_t* valueName;
  const char16_t* executable;
  const char* buttonKey;
  uint32_t rowId;
  // With missingRowId 0, a tool that is not installed adds no row.
  uint32_t missingRowId;  // 0: a missing tool adds no row
};

// The two network tools' uninstall keys are deployment configuration: the
// product codes of their installers.
constexpr Tool kTools[kExternalToolCount] = {
    {u"SOFTWARE\\Zel\\AddrSetup", u"InstallationPath", u"AddrSetup.exe", "LOC_MOD_ADDRSETUP", kRowAddressSetupTool, 0},
    {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{5C3E1A9D-2B47-4E61-9D0F-7A8B3C2E1F50}",
     u"InstallLocation", u"BusScan.exe", "LOC_MOD_BUSSCAN_PROFIBUS", kRowProfibusTool, kRowProfibusToolMissing},
    {u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{9E2D4B71-6C03-4A85-B1E2-3F5A7D9C0B64}",
     u"InstallLocation", u"OmbrixBusScan.exe", "LOC_MOD_BUSSCAN_DEVICENET", kRowDeviceNetTool, kRowDeviceNetToolMissing},
};

// Reserves one character for the terminator and passes the size in bytes; the read returns the
// bytes written, so size / 2 indexes the terminator. With capacity 511 the read may fill up to
// 1020 bytes. A missing value is expected, so the read is kept silent.
bool ReadRegistryLocation(const char16_t* key, const char16_t* valueName, char16_t* out, size_t capacity) {
  if (capacity == 0) return false;
  uint32_t size = uint32_t((capacity - 1) * sizeof(char16_t));
  FND_ErrorSilenceScope optional;
  if (!FND_OsReadMachineRegistryValue(key, valueName, out, &size)) return false;
  out[size / sizeof(char16_t)] = 0;
  return true;
}

// True only for an existing path that is not a folder; lookup failures are kept silent.
bool PathIsFile(const char16_t* path) {
  bool isFolder = false;
  FND_ErrorSilenceScope optional;
  return FND_OsPathExists(path, &isFolder) && !isFolder;
}

const ExternalToolLocator kPlatformLocator = {ReadRegistryLocation, PathIsFile};

}  // namespace

const ExternalToolLocator& PlatformToolLocator() { return kPlatformLocator; }

// The table is built on the first call, and each later call returns the same rows.
const KnownOption* KnownOptionTable() {
  static KnownOptions table;
  return table.rows;
}

const AlternativeText* AlternativeTextTable() {
  static AlternativeTexts table;
  return table.rows;
}

// Returns the first entry in table order that matches, or null; the block must also carry
// kOptionMessageInfo. A CC-Link block (144, module 0x101) with command 2, position 0 and size 1
// matches option 97 when it has a mailbox and option 98 when it has none.
const KnownOption* MatchKnownOption(const Specblock& block, uint32_t fieldbusType, uint32_t moduleType) {
  const KnownOption* table = KnownOptionTable();
  const bool mailbox = HasMailbox(block);
  for (uint32_t i = 0; i < kKnownOptionCount; ++i) {
    const KnownOption& o = table[i];
    if (o.myFieldbusType == fieldbusType && o.myModuleType == moduleType && o.myCommand == block.myMessageCommand &&
        block.myMessageInfo == kOptionMessageInfo && o.myPosition == block.myMessagePosition &&
        o.mySize == block.myMessageSize && o.myMailbox == mailbox)
      return &o;
  }
  return nullptr;
}

// Null when the option has no text for that value, so the caller shows the alternative's own name.
const char16_t* AlternativeTextFor(uint32_t optionId, uint32_t value) {
  const AlternativeText* table = AlternativeTextTable();
  for (uint32_t i = 0; i < kAlternativeTextCount; ++i)
    if (table[i].myOptionId == optionId && table[i].myValue == value) return table[i].myText.Text();
  return nullptr;
}

// Once a block has its "Disabled" alternative selected, the following blocks with the same message
// command and info are hidden. The first block with a different command or info is shown again and
// ends the hiding. The result is decided before the alternatives are checked, so the block that
// selects "Disabled" keeps its own visibility.
bool SpecBlockVisibility::Next(const Specblock& block, uint32_t value) {
  bool shown = myShown;
  if (!shown && (block.myMessageCommand != myCommand || block.myMessageInfo != myInfo)) {
    shown = true;
    myShown = true;
  }
  for (const SpecblockAlternative* alt : block.myAlts) {
    if (alt->myValue == value && IsNamed(alt->myName.Text(), u"Disabled")) {
      myShown = false;
      myCommand = block.myMessageCommand;
      myInfo = block.myMessageInfo;
      break;
    }
  }
  return shown;
}

bool ConfigViewModel::AddNetworkSpecificRows(int side, ConfigPage* page) {
  DuxConfig& c = *myConfig;
  const ModConfig& m = c.myMod[side];
  PageRow* row;

  // A master gets a live list choice, labelled as a statistics list on an Ethernet master.
  if (m.myMasterEnabled) {
    row = AddRow(page, kRowLiveList, kGroupSpecific, RowEditor::kChoice, RowField::kMasterLiveList, side);
    if (row == nullptr) return false;
    SetLabel(row->myLabel, kRowLabelSize,
             m.myFieldbusType == kFieldbusEthernetMaster ? "LOC_MOD_STATISTICS_LIST" : "LOC_MOD_LIVE_LIST");
    row->myValue = m.myMasterLiveList;
    if (!AddItem(page, row, FND_LocText("LOC_MOD_LIVE_LIST_DISABLE"), 0) ||
        !AddItem(page, row, FND_LocText("LOC_MOD_LIVE_LIST_ENABLE"), 1))
      return false;
    if (m.myFieldbusType == kFieldbusEthernetMaster && m.mySwVersion >= kUcmmFromVersion) {
      row = AddRow(page, kRowUcmmTimeout, kGroupSpecific, RowEditor::kNumber, RowField::kUcmmTimeout, side);
      if (row == nullptr) return false;
      SetLabel(row->myLabel, kRowLabelSize, "LOC_MOD_UCMM_REQ_TIMEOUT");
      row->myValue = m.myMasterUcmmTimeout;
      // The editor accepts only values in this range.
      FND_TextCopy(row->myRange, kRowRangeSize, "1000..30000");
    }
  }
  // A choice stored directly in a ModConfig field, with the off item at value 0 and the on item at
  // value 1; offered decides whether its row is added.
  struct FixedChoice {
    bool offered;
    uint32_t id;
    RowField field;
    const char* label;
    uint32_t value;
    const char* off;
    const char* on;
  };
  const FixedChoice fixed[] = {
      {m.myFieldbusType == kFieldbusCcLink, kRowCcLinkSystemArea, RowField::kCcLinkSystemArea,
       "LOC_MOD_CCLINK_SYSTEM_AREA_MODE", m.myCcLinkSystemAreaMode, "LOC_MOD_CCLINK_SYSTEM_AREA_OPTION_STANDARD",
       "LOC_MOD_CCLINK_SYSTEM_AREA_OPTION_PLC_PROFILE"},
      {m.myFieldbusType == kFieldbusCcLink, kRowCcLinkDiagLocation, RowField::kCcLinkDiagLocation,
       "LOC_MOD_CCLINK_DIAG_LOCATION", m.myCcLinkDiagLocation, "LOC_MOD_CCLINK_DIAG_LOCATION_OPTION_BIT_AREA",
       "LOC_MOD_CCLINK_DIAG_LOCATION_OPTION_WORD_AREA"},
      {m.myFieldbusType == kFieldbusAsi && m.mySwVersion >= kSwVersion2, kRowAsiValidDataList,
       RowField::kAsiValidDataList, "LOC_MOD_ASI_VALID_DATA_LIST", m.myAsiValidDataList,
       "LOC_MOD_ASI_VALID_DATA_LIST_OPTION_DISABLED", "LOC_MOD_ASI_VALID_DATA_LIST_OPTION_ENABLED"},
  };
  for (const FixedChoice& f : fixed) {
    if (!f.offered) continue;
    row = AddRow(page, f.id, kGroupSpecific, RowEditor::kChoice, f.field, side);
    if (row == nullptr) return false;
    SetLabel(row->myLabel, kRowLabelSize, f.label);
    row->myValue = f.value;
    if (!AddItem(page, row, FND_LocText(f.off), 0) || !AddItem(page, row, FND_LocText(f.on), 1)) return false;
  }

  const SpecFile& spec = c.mySpecFile[side];
  SpecBlockVisibility visibility;
  // The handler is chosen and the block index remembered before the shown check, so the occupied
  // stations, data representation and run/idle edits can still find their block when its row is
  // hidden.
  for (uint32_t n = 0; n < BlockCount(spec); ++n) {
    const Specblock& block = *spec.Block(n);
    const uint32_t value = m.myFieldbusSpecific[n];
    const bool shown = visibility.Next(block, value);

    // The default rebuilds the page, because a choice can hide or show later blocks, and only a
    // new build applies the visibility rule again.
    RowHandler handler = RowHandler::kRebuild;
    // CC-Link blocks are recognized by option name, the AS-i data representation by its message
    // fields, and the run/idle header by its command alone.
    if (m.myFieldbusType == kFieldbusCcLink) {
      if (IsNamed(block.myOptionName.Text(), u"Version 2")) {
        handler = RowHandler::kCcLink;
      } else if (IsNamed(block.myOptionName.Text(), u"Number of occupied stations")) {
        handler = RowHandler::kCcLink;
        myOccupiedStationsBlock = n;
      } else if (IsNamed(block.myOptionName.Text(), u"Number of extension cycles")) {
        handler = RowHandler::kCcLink;
        myExtensionCyclesBlock = n;
      }
    } else if (m.myFieldbusType == kFieldbusAsi) {
      if (block.myMessageInfo == kOptionMessageInfo && block.myMessageCommand == kAsiDataRepresentationCommand &&
          block.myMessagePosition == 1 && block.myMessageSize == 1) {
        handler = RowHandler::kDataRepresentation;
        myDataRepresentationBlock = n;
      }
    } else if (IsRunIdleType(m.myFieldbusType)) {
      if (block.myMessageInfo == kOptionMessageInfo && block.myMessageCommand == kRunIdleCommand) {
        handler = RowHandler::kRunIdle;
        myRunIdleBlock = n;
      }
    }
    if (!shown) continue;

    const KnownOption* known = MatchKnownOption(block, m.myFieldbusType, m.myModuleType);
    const bool choice = block.myAlts.Count() > 0;
    // A block that matches no known option gets row id 0; a block with alternatives becomes a
    // choice, and any other block becomes a number.
    row = AddRow(page, known != nullptr ? known->myRowId : 0, kGroupSpecific,
                 choice ? RowEditor::kChoice : RowEditor::kNumber, RowField::kSpecBlock, side);
    if (row == nullptr) return false;
    row->myBlock = n;
    row->myValue = value;
    // A known choice option uses its localized label, cut to 31 characters plus the terminator;
    // other blocks use the block's own name.
    if (choice && known != nullptr)
      FND_TextCopy(row->myLabel, kOptionLabelChars + 1, known->myLabel.Text());
    else
      FND_TextCopy(row->myLabel, kRowLabelSize, block.myOptionName.Text());
    // Number blocks only write their value, take the block's range text and get no items.
    if (!choice) {
      row->myHandler = RowHandler::kModified;
      FND_TextCopy(row->myRange, kRowRangeSize, block.myRange.Text());
      continue;
    }
    row->myHandler = handler;
    for (const SpecblockAlternative* alt : block.myAlts) {
      // Each item shows the option's text for that value when one exists, and otherwise the
      // alternative's name.
      const char16_t* text = known != nullptr ? AlternativeTextFor(known->myOptionId, alt->myValue) : nullptr;
      if (!AddItem(page, row, text != nullptr ? text : alt->myName.Text(), alt->myValue)) return false;
    }
    // The enabled state is checked only while the header is off, because switching it on adds 4
    // output bytes.
    if (handler == RowHandler::kRunIdle && value == 0) {
      // The header can only be switched on while 4 more output bytes fit.
      NetworkTypeLimits limits;
      FND_ErrorSilenceScope unknownTypeKeepsTheRow;
      if (c.GetLimits(side, &limits)) {
        // The limit is the smallest of the output maximum, the total maximum minus the input size
        // and the with-parameter maximum minus the parameter output, computed in 64 bits. With out
        // 496, total 512, in 100 and a with-parameter room of 1000, the limit is 412, so an output
        // of 408 keeps the row enabled and 409 disables it. If GetLimits fails, the row keeps the
        // state AddRow gave it.
        int64_t upper = limits.myOut.myMax;
        if (limits.myTotal.myMax - int64_t(m.myIoDataIn) < upper) upper = limits.myTotal.myMax - int64_t(m.myIoDataIn);
        if (limits.myWithParam.myMax - int64_t(m.myParamDataOut) < upper)
          upper = limits.myWithParam.myMax - int64_t(m.myParamDataOut);
        row->myEnabled = upper >= int64_t(m.myIoDataOut) + 4;
      }
    }
  }

  // The occupied stations are taken from the input size at 12 bytes per station, so an input of 48
  // shows 4, and the items are 1 to 4.
  if (m.myFieldbusType == kFieldbusCcLink && (m.mySwVersion < kSwVersion2 || c.CcLinkMode(side) == 1)) {
    myOccupiedStations = m.myIoDataIn / 12;
    row = AddRow(page, kRowOccupiedStations, kGroupSpecific, RowEditor::kChoice, RowField::kOccupiedStations, side);
    if (row == nullptr) return false;
    SetLabel(row->myLabel, kRowLabelSize, "LOC_MOD_CCLINK_OCCUPIED_STATIONS");
    row->myValue = myOccupiedStations;
    row->myHandler = RowHandler::kCcLink;
    for (uint32_t s = 1; s <= 4; ++s) {
      // Each item text is a single digit followed by the terminator.
      char16_t text[2] = {char16_t(u'0' + s), 0};
      if (!AddItem(page, row, text, s)) return false;
    }
  }
  return true;
}

bool ConfigViewModel::AddToolRows(int side, ConfigPage* page) {
  const ModConfig& m = myConfig->myMod[side];
  const bool master = IsMasterModuleType(m.myModuleType);
  // The address setup is offered on modules with a MAC id; the PROFIBUS and DeviceNet tools only
  // on a master module of that fieldbus.
  const bool offered[kExternalToolCount] = {m.myHasMacId, master && m.myFieldbusType == kFieldbusProfibus,
                                            master && m.myFieldbusType == kFieldbusDeviceNet};
  for (uint32_t i = 0; i < kExternalToolCount; ++i) {
    if (!offered[i]) continue;
    const Tool& tool = kTools[i];
    char16_t* path = myToolPath[i];
    path[0] = 0;
    // The path is built in myToolPath[i] as the location, a separator and the executable; it stays
    // empty when no location exists.
    bool present = myTools->myReadLocation(tool.key, tool.valueName, path, kToolPathSize);
    if (present) {
      // Forces a terminator in case the locator filled the whole buffer.
      path[kToolPathSize - 1] = 0;
      size_t length = FND_TextLength(path);
      // Adds a backslash only when the location is not empty and does not already end in a
      // separator.
      if (length > 0 && path[length - 1] != u'\\' && path[length - 1] != u'/') {
        FND_TextCopy(path + length, kToolPathSize - length, u"\\");
        ++length;
      }
      const size_t executable = FND_TextLength(tool.executable);
      // The executable and the terminator must fit: with length 500, an 11-character name needs
      // 511 < 511, which fails.
      present = length + executable < kToolPathSize;
      if (present) FND_TextCopy(path + length, kToolPathSize - length, tool.executable);
      present = present && myTools->myIsFile(path);
      // Only the address setup tool records not found, and only when a location was found but the
      // file does not exist.
      if (!present && tool.missingRowId == 0) FND_RecordError(PLT_LOC_ERR_NOT_FOUND, path);
    }
    if (!present && tool.missingRowId == 0) continue;
    // An installed tool gets a button showing its name; a missing network tool gets a read-only
    // row asking to install it.
    PageRow* row = AddRow(page, present ? tool.rowId : tool.missingRowId, kGroupSpecific,
                          present ? RowEditor::kButton : RowEditor::kReadOnly, RowField::kNone, side);
    if (row == nullptr) return false;
    row->myHandler = RowHandler::kNone;
    SetLabel(row->myLabel, kRowLabelSize, "LOC_MOD_NETWORK_CONFIGURATOR");
    if (present)
      SetLabel(row->myText, kRowTextSize, tool.buttonKey);
    else
      SetLabel(row->myText, kRowTextSize, "LOC_MOD_PLEASE_INSTALL", FND_LocText(tool.buttonKey));
  }
  return true;
}

// Mirrors the page's rows as label/value text, with the same order and conditions. Spec blocks
// show their own option names and alternative names, not the known option texts.
bool AddNetworkSummaryRows(const DuxConfig& config, int side, uint32_t section, SummaryData* summary) {
  const ModConfig& m = config.myMod[side];
  char16_t number[16];
  if (m.myMasterEnabled) {
    if (!AddSummaryRow(summary, section,
                       FND_LocText(m.myFieldbusType == kFieldbusEthernetMaster ? "LOC_MOD_STATISTICS_LIST"
                                                                                : "LOC_MOD_LIVE_LIST"),
                       FND_LocText(m.myMasterLiveList != 0 ? "LOC_MOD_LIVE_LIST_ENABLE" : "LOC_MOD_LIVE_LIST_DISABLE")))
      return false;
    if (m.myFieldbusType == kFieldbusEthernetMaster && m.mySwVersion >= kUcmmFromVersion) {
      FND_Format(number, 16, u"%d", int(m.myMasterUcmmTimeout));
      if (!AddSummaryRow(summary, section, FND_LocText("LOC_MOD_UCMM_REQ_TIMEOUT"), number)) return false;
    }
  }
  if (m.myFieldbusType == kFieldbusCcLink &&
      (!AddSummaryRow(summary, section, FND_LocText("LOC_MOD_CCLINK_SYSTEM_AREA_MODE"),
                      FND_LocText(m.myCcLinkSystemAreaMode != 0 ? "LOC_MOD_CCLINK_SYSTEM_AREA_OPTION_PLC_PROFILE"
                                                                : "LOC_MOD_CCLINK_SYSTEM_AREA_OPTION_STANDARD")) ||
       !AddSummaryRow(summary, section, FND_LocText("LOC_MOD_CCLINK_DIAG_LOCATION"),
                      FND_LocText(m.myCcLinkDiagLocation != 0 ? "LOC_MOD_CCLINK_DIAG_LOCATION_OPTION_WORD_AREA"
                                                              : "LOC_MOD_CCLINK_DIAG_LOCATION_OPTION_BIT_AREA"))))
    return false;
  if (m.myFieldbusType == kFieldbusAsi && m.mySwVersion >= kSwVersion2 &&
      !AddSummaryRow(summary, section, FND_LocText("LOC_MOD_ASI_VALID_DATA_LIST"),
                     FND_LocText(m.myAsiValidDataList != 0 ? "LOC_MOD_ASI_VALID_DATA_LIST_OPTION_ENABLED"
                                                           : "LOC_MOD_ASI_VALID_DATA_LIST_OPTION_DISABLED")))
    return false;

  const SpecFile& spec = config.mySpecFile[side];
  SpecBlockVisibility visibility;
  for (uint32_t n = 0; n < BlockCount(spec); ++n) {
    const Specblock& block = *spec.Block(n);
    const uint32_t value = m.myFieldbusSpecific[n];
    if (!visibility.Next(block, value)) continue;
    const char16_t* shown = u"";
    // A block without alternatives shows its value in decimal; a choice whose value matches no
    // alternative shows empty text.
    if (block.myAlts.Count() == 0) {
      FND_Format(number, 16, u"%d", int(value));
      shown = number;
    }
    for (const SpecblockAlternative* alt : block.myAlts)
      if (alt->myValue == value) {
        shown = alt->myName.Text();
        break;
      }
    if (!AddSummaryRow(summary, section, block.myOptionName.Text(), shown)) return false;
  }

  // The same condition as on the page, so the occupied stations row shows the input size divided
  // by 12.
  if (m.myFieldbusType == kFieldbusCcLink && (m.mySwVersion < kSwVersion2 || config.CcLinkMode(side) == 1)) {
    FND_Format(number, 16, u"%d", int(m.myIoDataIn / 12));
    if (!AddSummaryRow(summary, section, FND_LocText("LOC_MOD_CCLINK_OCCUPIED_STATIONS"), number)) return false;
  }
  return true;
}
