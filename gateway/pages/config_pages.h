#pragma once
// The configuration view's content as data: the tree's nodes, the parameter
// page of each node (ordered rows with labels, values, items, ranges and
// enabled state) and the change handlers that write an edit into the project.
// The Win32 view draws these rows and reports edits back; brovexcli prints
// them and applies `set` through the same handlers.
//
// An edit names a row of the page last built for its node: handlers read what
// that build remembered (the run/idle, data representation and CC-Link blocks).
// They write the project, set the flags and never rebuild anything themselves.
#include <cstddef>
#include <cstdint>

#include "foundation/growing_array.h"
#include "gateway/model/dux_config.h"

// Node data of the tree.
inline constexpr uint32_t kNodeGateway = 1;
inline constexpr uint32_t kNodeProject = 2;
inline constexpr uint32_t kNodeUpper = 3;
inline constexpr uint32_t kNodeLower = 4;
inline constexpr uint32_t kTreeNodeCount = 4;

// Row ids of the general rows; the network-specific ones are in network_options.h.
inline constexpr uint32_t kRowProjectName = 1101;
inline constexpr uint32_t kRowProjectCreator = 1102;
inline constexpr uint32_t kRowProjectVersion = 1103;
inline constexpr uint32_t kRowProjectInfo = 1104;
inline constexpr uint32_t kRowRebootAfterDisconnect = 1201;
inline constexpr uint32_t kRowNetworkType = 1301;
inline constexpr uint32_t kRowIoSizeIn = 1302;
inline constexpr uint32_t kRowIoSizeOut = 1303;
inline constexpr uint32_t kRowParamSizeIn = 1304;
inline constexpr uint32_t kRowParamSizeOut = 1305;
inline constexpr uint32_t kRowOffline = 1306;
inline constexpr uint32_t kRowControlStatus = 1307;
inline constexpr uint32_t kRowLiveList = 1308;

inline constexpr size_t kRowLabelSize = 128;
inline constexpr size_t kRowTextSize = 256;
inline constexpr size_t kItemTextSize = 64;
inline constexpr size_t kRowRangeSize = 256;
inline constexpr size_t kToolPathSize = 511;
inline constexpr uint32_t kExternalToolCount = 3;

enum class RowEditor : uint8_t { kText, kMultiLineText, kChoice, kNumber, kButton, kReadOnly };

enum class RowHandler : uint8_t {
  kNone,        // buttons and read-only rows take no edits
  kModified,    // writes the value; modified
  kRebuild,     // writes the value; modified and rebuild page
  kNetworkType,
  kIoSizeOut,   // stores the shown size plus the run/idle header
  kCcLink,
  kDataRepresentation,
  kRunIdle,
};

// Where a row's value lives: a project field, a spec block value or a view value.
enum class RowField : uint8_t {
  kNone,
  kProjectName,
  kProjectCreator,
  kProjectVersion,
  kProjectDescription,
  kRebootAfterDisconnect,
  kNetworkIndex,      // view: the selected catalogue index
  kIoDataIn,
  kDisplayedOut,      // view: the output size as shown
  kParamDataIn,
  kParamDataOut,
  kFreezeClear,
  kControlStatus,
  kMasterLiveList,
  kUcmmTimeout,
  kCcLinkSystemArea,
  kCcLinkDiagLocation,
  kAsiValidDataList,
  kSpecBlock,         // myFieldbusSpecific[myBlock]
  kOccupiedStations,  // view: CC-Link occupied stations
};

struct PageItem {
  char16_t myText[kItemTextSize];
  uint32_t myValue;
};

struct PageRow {
  uint32_t myId;            // 0 for a spec block that matches no known option
  const char* myGroup;      // key of the group's title
  char16_t myLabel[kRowLabelSize];
  RowEditor myEditor;
  RowHandler myHandler;
  RowField myField;
  int mySide;               // -1 on the project and gateway pages
  uint32_t myBlock;         // spec block index of a kSpecBlock row
  uint32_t myCapacity;      // text rows: characters including the terminator
  uint32_t myValue;         // choice and number rows
  char16_t myText[kRowTextSize];  // text rows' value, read-only text, button text
  uint32_t myFirstItem;     // into ConfigPage::myItems
  uint32_t myItemCount;
  char myRange[kRowRangeSize];    // number rows: the values the editor takes
  bool mySorted;            // items ordered by text, case ignored
  bool myRangeTooltip;      // the tooltip adds "[range]"
  bool myEnabled;
};

struct ConfigPage {
  uint32_t myNode = 0;
  FND_GrowingArray<PageRow, 16> myRows;
  FND_GrowingArray<PageItem, 16> myItems;

  void Clear();
  // The first row with that id, or null.
  const PageRow* FindRow(uint32_t id) const;
  // The row bound to spec block `block`, or null when it is not shown.
  const PageRow* FindBlockRow(uint32_t block) const;
  const PageItem* Items(const PageRow& row) const { return myItems.Items() + row.myFirstItem; }
  // The item a choice row shows: the one with its value, else the first.
  const PageItem* ShownItem(const PageRow& row) const;
};

struct TreeNode {
  uint32_t myData;    // kNode...
  uint32_t myParent;  // node data of the parent, 0 at the top level
  uint32_t myIcon;    // icon slot
  char16_t myText[kRowLabelSize];
};

// Finds the external tools; the default reads the registry and the file system
// through the platform layer (on Linux no registry value exists).
struct ExternalToolLocator {
  // The install location of a tool as text; false when there is none.
  bool (*myReadLocation)(const char16_t* key, const char16_t* valueName, char16_t* out, size_t capacity);
  bool (*myIsFile)(const char16_t* path);
};
const ExternalToolLocator& PlatformToolLocator();

class ConfigViewModel {
 public:
  // dataFolder: where a network type change loads from (null: "Dux" beside the
  // program); the text is not copied and must outlive the model.
  explicit ConfigViewModel(DuxConfig* config, const char* dataFolder = nullptr,
                           const ExternalToolLocator* tools = nullptr);

  // Project and gateway at the top level, then the upper and the lower
  // network below the gateway.
  bool BuildTree(TreeNode (&nodes)[kTreeNodeCount]) const;
  // Error 0x80000000 for a node data that names no page.
  bool BuildPage(uint32_t node, ConfigPage* page);

  // The edits of the engineer, on a row of `page` (the last page built).
  // Refused with PLT_LOC_ERR_ILLEGAL and nothing changed when the row takes no
  // such edit, is disabled, or the value is not one of its items / outside its
  // range; a text longer than the row's capacity is refused with
  // PLT_LOC_ERR_BUFFER_TOO_SMALL.
  bool EditValue(const ConfigPage& page, const PageRow& row, uint32_t value);
  bool EditText(const ConfigPage& page, const PageRow& row, const char16_t* text);

  // Flags the next update acts on; the caller clears them.
  bool myModified = false;
  bool myRebuildPage = false;
  bool myRebuildTree = false;

  // View state remembered by the last page build.
  uint32_t mySelectedNetworkIndex = 0;
  uint32_t myDisplayedOutputSize = 0;
  uint32_t myRunIdleBlock = 0;
  uint32_t myOccupiedStations = 1;
  uint32_t myOccupiedStationsBlock = 0;
  uint32_t myExtensionCyclesBlock = 0;
  uint32_t myDataRepresentationBlock = 0;
  // Address setup, PROFIBUS network tool, DeviceNet network tool.
  char16_t myToolPath[kExternalToolCount][kToolPathSize] = {};

  DuxConfig& Config() { return *myConfig; }

 private:
  bool AddProjectRows(ConfigPage* page);
  bool AddGatewayRows(ConfigPage* page);
  bool AddNetworkRows(int side, ConfigPage* page);
  // network_options.cpp
  bool AddNetworkSpecificRows(int side, ConfigPage* page);
  bool AddToolRows(int side, ConfigPage* page);
  bool RunHandler(const PageRow& row, uint32_t value);

  DuxConfig* myConfig;
  const char* myDataFolder;
  const ExternalToolLocator* myTools;
};

// Helpers shared by the page and summary code.
PageRow* AddRow(ConfigPage* page, uint32_t id, const char* group, RowEditor editor, RowField field, int side);
bool AddItem(ConfigPage* page, PageRow* row, const char16_t* text, uint32_t value);
// A localized label, or the text of key formatted with one parameter.
void SetLabel(char16_t* out, size_t capacity, const char* key, const char16_t* param = nullptr);
// The name of a side's network type, or the "no network type selected" text.
const char16_t* SideTypeName(const DuxConfig& config, int side);
