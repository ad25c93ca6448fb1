/*
 * Builds the property pages of the configuration view from a DuxConfig and writes edits back into
 * it. BuildPage clears a ConfigPage and adds the rows of one tree node. A PageRow owns the
 * consecutive items that start at myFirstItem in myItems, so a row's items must be appended before
 * the next row. EditValue and EditText check the editor, value and side, then store the value in
 * the config or in view-model fields such as myDisplayedOutputSize. RunHandler then applies
 * follow-up effects and sets the myModified, myRebuildPage and myRebuildTree flags.
 */
#include "gateway/pages/config_pages.h"

#include <cstring>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/range_list.h"
#include "foundation/text.h"

namespace {

constexpr uint32_t kHeaderBytes = 4;
constexpr const char* kGroupGeneral = "LOC_DUX_GROUP_GENERAL";

// Guards myMod indexing: only the two sides are valid.
bool IsSide(int side) { return side == kSideLower || side == kSideUpper; }

// Insertion sort by case-insensitive text over the row's own items; each value moves with its
// text, so selection by value is unaffected.
void SortItems(ConfigPage* page, const PageRow& row) {
  PageItem* items = page->myItems.Items() + row.myFirstItem;
  for (uint32_t i = 1; i < row.myItemCount; ++i) {
    PageItem item = items[i];
    uint32_t j = i;
    for (; j > 0 && FND_TextCompareNoCase(items[j - 1].myText, item.myText) > 0; --j) items[j] = items[j - 1];
    items[j] = item;
  }
}

// Off gets value 0 and on gets value 1; false if the row or either item could not be appended.
bool AddChoice(ConfigPage* page, uint32_t id, const char* group, RowField field, int side, const char* labelKey,
               uint32_t value, RowHandler handler, const char* offKey, const char* onKey) {
  PageRow* row = AddRow(page, id, group, RowEditor::kChoice, field, side);
  if (row == nullptr) return false;
  SetLabel(row->myLabel, kRowLabelSize, labelKey);
  row->myValue = value;
  row->myHandler = handler;
  return AddItem(page, row, FND_LocText(offKey), 0) && AddItem(page, row, FND_LocText(onKey), 1);
}

}  // namespace

void ConfigPage::Clear() {
  myNode = 0;
  myRows.Resize(0);
  myItems.Resize(0);
}

const PageRow* ConfigPage::FindRow(uint32_t id) const {
  for (const PageRow& row : myRows)
    if (row.myId == id) return &row;
  return nullptr;
}

const PageRow* ConfigPage::FindBlockRow(uint32_t block) const {
  for (const PageRow& row : myRows)
    if (row.myField == RowField::kSpecBlock && row.myBlock == block) return &row;
  return nullptr;
}

// Falls back to the first item when no item matches the row's value, and returns null for a row
// without items.
const PageItem* ConfigPage::ShownItem(const PageRow& row) const {
  if (row.myItemCount == 0) return nullptr;
  const PageItem* items = Items(row);
  for (uint32_t i = 0; i < row.myItemCount; ++i)
    if (items[i].myValue == row.myValue) return &items[i];
  return &items[0];
}

PageRow* AddRow(ConfigPage* page, uint32_t id, const char* group, RowEditor editor, RowField field, int side) {
  PageRow row;
  std::memset(&row, 0, sizeof row);
  row.myId = id;
  row.myGroup = group;
  row.myEditor = editor;
  row.myField = field;
  row.mySide = side;
  row.myHandler = RowHandler::kModified;
  // Items appended from now on belong to this row.
  row.myFirstItem = page->myItems.Count();
  row.myEnabled = true;
  if (!page->myRows.Append(row)) return nullptr;
  return &page->myRows[page->myRows.Count() - 1];
}

bool AddItem(ConfigPage* page, PageRow* row, const char16_t* text, uint32_t value) {
  PageItem item;
  std::memset(&item, 0, sizeof item);
  FND_TextCopy(item.myText, kItemTextSize, text != nullptr ? text : u"");
  item.myValue = value;
  if (!page->myItems.Append(item)) return false;
  // The count rises only after a successful append.
  ++row->myItemCount;
  return true;
}

void SetLabel(char16_t* out, size_t capacity, const char* key, const char16_t* param) {
  if (param != nullptr)
    FND_LocTextWithParam(key, param, out, capacity);
  else
    FND_TextCopy(out, capacity, FND_LocText(key));
}

const char16_t* SideTypeName(const DuxConfig& config, int side) {
  const char16_t* name = nullptr;
  FND_ErrorSilenceScope optional;
  // A missing type is expected, so the lookup failure is silenced and the localized "no type" text
  // is used.
  if (config.GetNetworkTypeName(side, &name)) return name;
  return FND_LocText("LOC_TREE_NO_NETWORK_TYPE_SELECTED");
}

ConfigViewModel::ConfigViewModel(DuxConfig* config, const char* dataFolder, const ExternalToolLocator* tools)
    : myConfig(config), myDataFolder(dataFolder), myTools(tools != nullptr ? tools : &PlatformToolLocator()) {}

bool ConfigViewModel::BuildTree(TreeNode (&nodes)[kTreeNodeCount]) const {
  std::memset(nodes, 0, sizeof nodes);
  // The four nodes are fixed: project and gateway at the top, then upper and lower under the
  // gateway.
  nodes[0] = TreeNode{kNodeProject, 0, 1, {}};
  SetLabel(nodes[0].myText, kRowLabelSize, "LOC_TREE_PROJECT");
  nodes[1] = TreeNode{kNodeGateway, 0, 3, {}};
  SetLabel(nodes[1].myText, kRowLabelSize, "LOC_TREE_BROVEX_CLASSIC");
  nodes[2] = TreeNode{kNodeUpper, kNodeGateway, 2, {}};
  SetLabel(nodes[2].myText, kRowLabelSize, "LOC_TREE_UPPER_NETWORK", SideTypeName(*myConfig, kSideUpper));
  nodes[3] = TreeNode{kNodeLower, kNodeGateway, 2, {}};
  SetLabel(nodes[3].myText, kRowLabelSize, "LOC_TREE_LOWER_NETWORK", SideTypeName(*myConfig, kSideLower));
  return true;
}

bool ConfigViewModel::BuildPage(uint32_t node, ConfigPage* page) {
  page->Clear();
  page->myNode = node;
  switch (node) {
    case kNodeProject:
      return AddProjectRows(page);
    case kNodeGateway:
      return AddGatewayRows(page);
    case kNodeUpper:
      return AddNetworkRows(kSideUpper, page);
    case kNodeLower:
      return AddNetworkRows(kSideLower, page);
    default:
      // Any other node id is rejected with an empty page.
      FND_RecordError(PLT_LOC_ERR_NOT_IMPLEMENTED);
      return false;
  }
}

bool ConfigViewModel::AddProjectRows(ConfigPage* page) {
  DuxConfig& c = *myConfig;
  struct TextRow {
    uint32_t id;
    const char* key;
    RowEditor editor;
    RowField field;
    const char16_t* text;
    uint32_t capacity;
  };
  // Each row's capacity comes from its text object, which lets EditText refuse text that would not
  // fit.
  const TextRow rows[] = {
      {kRowProjectName, "LOC_OPTIONS_PROJECTNAME", RowEditor::kText, RowField::kProjectName,
       c.myProjectName.Text(), uint32_t(c.myProjectName.Capacity())},
      {kRowProjectCreator, "LOC_OPTIONS_PROJECTCREATOR", RowEditor::kText, RowField::kProjectCreator,
       c.myProjectCreator.Text(), uint32_t(c.myProjectCreator.Capacity())},
      {kRowProjectVersion, "LOC_OPTIONS_PROJECTVERSION", RowEditor::kText, RowField::kProjectVersion,
       c.myProjectVersion.Text(), uint32_t(c.myProjectVersion.Capacity())},
      {kRowProjectInfo, "LOC_OPTIONS_PROJECTINFO", RowEditor::kMultiLineText, RowField::kProjectDescription,
       c.myProjectDescription.Text(), uint32_t(c.myProjectDescription.Capacity())},
  };
  for (const TextRow& r : rows) {
    // Side -1 ties the row to no network.
    PageRow* row = AddRow(page, r.id, "LOC_OPTIONS_CATEGORY_PROJECT", r.editor, r.field, -1);
    if (row == nullptr) return false;
    SetLabel(row->myLabel, kRowLabelSize, r.key);
    FND_TextCopy(row->myText, kRowTextSize, r.text);
    row->myCapacity = r.capacity;
  }
  return true;
}

bool ConfigViewModel::AddGatewayRows(ConfigPage* page) {
  return AddChoice(page, kRowRebootAfterDisconnect, kGroupGeneral, RowField::kRebootAfterDisconnect, -1,
                   "LOC_DUX_REBOOT_AFTER_DISCONNECTION", myConfig->myRebootAfterDisconnect, RowHandler::kModified,
                   "LOC_MOD_CONTROL_STATUS_DISABLE", "LOC_MOD_CONTROL_STATUS_ENABLE");
}

bool ConfigViewModel::AddNetworkRows(int side, ConfigPage* page) {
  DuxConfig& c = *myConfig;
  const ModConfig& m = c.myMod[side];
  const NetworkTypeConfig& t = c.myNwTypeCfg[side];

  PageRow* row = AddRow(page, kRowNetworkType, "LOC_DUX_GROUP_NETWORK_TYPE", RowEditor::kChoice,
                        RowField::kNetworkIndex, side);
  if (row == nullptr) return false;
  SetLabel(row->myLabel, kRowLabelSize, "LOC_MOD_NEWORK_NAME");
  row->myHandler = RowHandler::kNetworkType;
  row->mySorted = true;
  NetworkTypeChoice choices[kMaxNetworkTypeChoices];
  uint32_t current = 0;
  uint32_t count;
  {
    // An unknown type is an expected case here, so its error is silenced.
    FND_ErrorSilenceScope unknownTypeIsExpected;
    count = c.SelectionList(side, choices, &current);
  }
  // The row holds the type index, not the list position, so sorting the items afterwards does not
  // change the selection.
  mySelectedNetworkIndex = choices[current].myIndex;
  row->myValue = mySelectedNetworkIndex;
  for (uint32_t i = 0; i < count; ++i)
    if (!AddItem(page, row, choices[i].myName, choices[i].myIndex)) return false;
  SortItems(page, *row);
  // With no valid type selected, the page holds only the type row.
  if (mySelectedNetworkIndex >= kNetworkTypeCount) return true;

  const bool profibusMaster = m.myFieldbusType == kFieldbusProfibus && m.myMasterEnabled;
  // Size rows appear only for types with free sizes: not CC-Link, not fixed size and not a
  // Profibus master.
  if (m.myFieldbusType != kFieldbusCcLink && !t.myFixedSize && !profibusMaster) {
    NetworkTypeLimits limits;
    NetworkTypeRange in, out;
    if (!c.GetLimits(side, &limits) || !c.AllowedInputRange(limits, side, &in) ||
        !c.AllowedOutputRange(limits, side, &out))
      return false;
    struct SizeRow {
      uint32_t id;
      const char* key;
      const char16_t* name;
      RowField field;
      RowHandler handler;
      uint32_t value;
      const char* range;
    };
    // The header's 4 bytes are hidden from the user: an output size of 20 with a header shows as
    // 16.
    myDisplayedOutputSize = m.myRealtimeHeader != 0 ? m.myIoDataOut - kHeaderBytes : m.myIoDataOut;
    char paramIn[32], paramOut[32];
    // Parameter room is what the maximum leaves beside the I/O size: maximum 244 and input 100
    // give "0..144".
    FND_Format(paramIn, sizeof paramIn, "0..%d", int(limits.myWithParam.myMax) - int(m.myIoDataIn));
    FND_Format(paramOut, sizeof paramOut, "0..%d", int(limits.myWithParam.myMax) - int(m.myIoDataOut));
    // Parameter rows are added only when the type gives parameter data a name of its own.
    const bool withParam = FND_TextCompare(t.myParamDataName.Text(), t.myIoDataName.Text()) != 0;
    const SizeRow rows[] = {
        {kRowIoSizeIn, "LOC_MOD_IO_SIZE_IN", t.myIoDataName.Text(), RowField::kIoDataIn, RowHandler::kRebuild,
         m.myIoDataIn, in.myText},
        {kRowIoSizeOut, "LOC_MOD_IO_SIZE_OUT", t.myIoDataName.Text(), RowField::kDisplayedOut,
         RowHandler::kIoSizeOut, myDisplayedOutputSize, out.myText},
        {kRowParamSizeIn, "LOC_MOD_PARAM_SIZE_IN", t.myParamDataName.Text(), RowField::kParamDataIn,
         RowHandler::kRebuild, m.myParamDataIn, paramIn},
        {kRowParamSizeOut, "LOC_MOD_PARAM_SIZE_OUT", t.myParamDataName.Text(), RowField::kParamDataOut,
         RowHandler::kRebuild, m.myParamDataOut, paramOut},
    };
    for (const SizeRow& r : rows) {
      if ((r.id == kRowParamSizeIn || r.id == kRowParamSizeOut) && !withParam) continue;
      row = AddRow(page, r.id, kGroupGeneral, RowEditor::kNumber, r.field, side);
      if (row == nullptr) return false;
      SetLabel(row->myLabel, kRowLabelSize, r.key, r.name);
      row->myHandler = r.handler;
      row->myValue = r.value;
      // The range text is also what EditValue checks numbers against.
      row->myRangeTooltip = true;
      FND_TextCopy(row->myRange, kRowRangeSize, r.range);
    }
  }

  if (!AddChoice(page, kRowOffline, kGroupGeneral, RowField::kFreezeClear, side, "LOC_MOD_OFFLINE_OPTION",
                 m.myFreezeClear, RowHandler::kModified, "LOC_MOD_OFFLINEOPTION_CLEAR", "LOC_MOD_OFFLINEOPTION_FREEZE"))
    return false;
  if (t.myUseControlStatus) {
    if (!AddChoice(page, kRowControlStatus, kGroupGeneral, RowField::kControlStatus, side,
                   "LOC_MOD_CONTROL_STATUS_WORD", m.myControlStatus, RowHandler::kModified,
                   "LOC_MOD_CONTROL_STATUS_DISABLE", "LOC_MOD_CONTROL_STATUS_ENABLE"))
      return false;
    // The word needs 2 bytes each way, so the choice is enabled only when both I/O sizes are at
    // least 2.
    page->myRows[page->myRows.Count() - 1].myEnabled = m.myIoDataOut >= 2 && m.myIoDataIn >= 2;
  }
  return AddNetworkSpecificRows(side, page) && AddToolRows(side, page);
}

bool ConfigViewModel::EditValue(const ConfigPage& page, const PageRow& row, uint32_t value) {
  if ((row.myEditor != RowEditor::kChoice && row.myEditor != RowEditor::kNumber) || !row.myEnabled) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  bool allowed = false;
  if (row.myEditor == RowEditor::kChoice) {
    const PageItem* items = page.Items(row);
    // A choice value must equal one of the row's item values.
    for (uint32_t i = 0; i < row.myItemCount; ++i) allowed = allowed || items[i].myValue == value;
  } else {
    allowed = FND_RangeListContains(row.myRange, value);
  }
  // Rows with side -1 skip the check; any other side must be upper or lower before myMod is
  // indexed.
  if (!allowed || (row.mySide >= 0 && !IsSide(row.mySide))) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  DuxConfig& c = *myConfig;
  ModConfig* m = row.mySide >= 0 ? &c.myMod[row.mySide] : nullptr;
  switch (row.myField) {
    case RowField::kRebootAfterDisconnect: c.myRebootAfterDisconnect = value; break;
    case RowField::kNetworkIndex: break;  // the handler selects the type
    case RowField::kIoDataIn: m->myIoDataIn = value; break;
    // Only the shown size is stored; the kIoSizeOut handler adds the header back into myIoDataOut.
    case RowField::kDisplayedOut: myDisplayedOutputSize = value; break;
    case RowField::kParamDataIn: m->myParamDataIn = value; break;
    case RowField::kParamDataOut: m->myParamDataOut = value; break;
    case RowField::kFreezeClear: m->myFreezeClear = value; break;
    case RowField::kControlStatus: m->myControlStatus = value; break;
    case RowField::kMasterLiveList: m->myMasterLiveList = value; break;
    case RowField::kUcmmTimeout: m->myMasterUcmmTimeout = value; break;
    case RowField::kCcLinkSystemArea: m->myCcLinkSystemAreaMode = value; break;
    case RowField::kCcLinkDiagLocation: m->myCcLinkDiagLocation = value; break;
    case RowField::kAsiValidDataList: m->myAsiValidDataList = value; break;
    case RowField::kSpecBlock:
      // Rejects a block index outside myFieldbusSpecific.
      if (row.myBlock >= kSpecificValueCount) {
        FND_RecordError(PLT_LOC_ERR_ILLEGAL);
        return false;
      }
      m->myFieldbusSpecific[row.myBlock] = value;
      break;
    case RowField::kOccupiedStations: myOccupiedStations = value; break;
    default:
      FND_RecordError(PLT_LOC_ERR_ILLEGAL);
      return false;
  }
  // Follow-up effects run only after the value has been stored.
  return RunHandler(row, value);
}

bool ConfigViewModel::EditText(const ConfigPage&, const PageRow& row, const char16_t* text) {
  if (row.myEditor != RowEditor::kText && row.myEditor != RowEditor::kMultiLineText) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  if (text == nullptr) text = u"";
  // Room is kept for the terminator: a capacity of 32 accepts at most 31 characters.
  if (FND_TextLength(text) >= row.myCapacity) {
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  DuxConfig& c = *myConfig;
  switch (row.myField) {
    case RowField::kProjectName: c.myProjectName.Assign(text); break;
    case RowField::kProjectCreator: c.myProjectCreator.Assign(text); break;
    case RowField::kProjectVersion: c.myProjectVersion.Assign(text); break;
    case RowField::kProjectDescription: c.myProjectDescription.Assign(text); break;
    default:
      FND_RecordError(PLT_LOC_ERR_ILLEGAL);
      return false;
  }
  // Text edits have no handler; they only mark the project modified.
  myModified = true;
  return true;
}

bool ConfigViewModel::RunHandler(const PageRow& row, uint32_t value) {
  DuxConfig& c = *myConfig;
  const int side = row.mySide;
  switch (row.myHandler) {
    case RowHandler::kNone:
      FND_RecordError(PLT_LOC_ERR_ILLEGAL);
      return false;
    case RowHandler::kModified:
      myModified = true;
      return true;
    case RowHandler::kRebuild:
      break;
    case RowHandler::kNetworkType:
      // Returns before the flags at the end, so the project is not marked modified.
      if (value == kNotSelectedIndex) return true;  // choosing it changes nothing
      if (!c.SelectNetworkType(side, value, myDataFolder)) return false;
      myRebuildTree = true;
      break;
    case RowHandler::kIoSizeOut:
      // A shown 16 with a header stores 20.
      c.myMod[side].myIoDataOut = myDisplayedOutputSize + (c.myMod[side].myRealtimeHeader != 0 ? kHeaderBytes : 0);
      break;
    case RowHandler::kCcLink: {
      // A sizing outside the allowed sets leaves the sizes and keeps its error
      // in the trace; the option itself was taken.
      const uint32_t mode = c.CcLinkMode(side);
      // Mode 1 takes the station count kept in the view model and mode 2 reads both counts from
      // the blocks; any other mode leaves the sizes. A failed block read leaves its 0.
      if (mode == 1) {
        c.SetCcLinkSizes(side, myOccupiedStations, 0);
      } else if (mode == 2) {
        uint32_t stations = 0, cycles = 0;
        c.BlockValue(side, myOccupiedStationsBlock, &stations);
        c.BlockValue(side, myExtensionCyclesBlock, &cycles);
        c.SetCcLinkSizes(side, stations, cycles);
      }
      break;
    }
    case RowHandler::kDataRepresentation: {
      uint32_t nibble = 0;
      c.BlockValue(side, myDataRepresentationBlock, &nibble);
      // A nonzero nibble sets both sizes to 280, otherwise to 312.
      c.myMod[side].myIoDataIn = c.myMod[side].myIoDataOut = nibble != 0 ? 280 : 312;
      break;
    }
    case RowHandler::kRunIdle: {
      ModConfig& m = c.myMod[side];
      uint32_t header = 0;
      c.BlockValue(side, myRunIdleBlock, &header);
      const bool was = m.myRealtimeHeader != 0;
      m.myRealtimeHeader = header;
      // Only a real change moves the size: setting the same value twice must not.
      if (header != 0 && !was) m.myIoDataOut += kHeaderBytes;
      if (header == 0 && was) m.myIoDataOut = m.myIoDataOut >= kHeaderBytes ? m.myIoDataOut - kHeaderBytes : 0;
      break;
    }
  }
  // Every handler that reaches here marks the project modified and asks for the page to be
  // rebuilt.
  myModified = true;
  myRebuildPage = true;
  return true;
}
