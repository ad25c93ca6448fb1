/*
 * A Win32 configuration view: a node tree on the left, a draggable splitter, and a parameter list
 * on the right showing the selected node's page, all filled from a ConfigViewModel over the
 * project record. Editor callbacks only queue edits or tool presses. OnIdle applies the queued
 * edits, rebuilds the page or tree when the model or an outside change asks, reports project
 * changes so a snapshot is recorded, and polls started tool processes. Rebuilds keep the
 * engineer's place: tree expansion, group expansion by title, the focused row and the scroll
 * position. myFilling mutes widget callbacks while widgets are filled, and myRowIds maps each list
 * row to its page row id.
 */
#include "config_view_win32.h"

#include <algorithm>
#include <map>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "framework/application.h"
#include "framework/win32/program_entry_win32.h"
#include "framework/win32/view_window_win32.h"
#include "framework/win32/win32_text.h"
#include "widgets/wgt_core.h"
#include "gateway/pages/config_summary.h"
#include "gateway/pages/network_options.h"

namespace {

constexpr int kSplitterWidth = 5;
// Icon slots 1, 2 and 3 of the tree nodes.
const int kTreeImages[] = {114, 115, 113};
// The external tools' buttons by row: address setup, PROFIBUS, DeviceNet.
const uint32_t kToolRows[kExternalToolCount] = {kRowAddressSetupTool, kRowProfibusTool, kRowDeviceNetTool};

// Maps a page row's editor to the list's widget kind; any other editor becomes read-only text.
WGT_ParameterList::EditorKind KindOf(const PageRow& row) {
  switch (row.myEditor) {
    case RowEditor::kText:
    case RowEditor::kMultiLineText:
      return WGT_ParameterList::kText;
    case RowEditor::kChoice:
      return WGT_ParameterList::kSelection;
    case RowEditor::kNumber:
      return WGT_ParameterList::kNumber;
    case RowEditor::kButton:
      return WGT_ParameterList::kButton;
    default:
      return WGT_ParameterList::kReadOnlyText;
  }
}

}  // namespace

ConfigView::ConfigView(PLT_ApplicationDataManager* application, DuxConfig* project)
    : PLT_View("ConfigView", "LOC_CONFIGURATION", "LOC_CONFIGURATION", application, kPLT_ViewKindMain, 0, -1),
      myModel(project) {
  myShowsProject = true;
}

// Releases each tool process handle the view holds and clears its slot.
ConfigView::~ConfigView() {
  for (FND_OsProcess*& process : myToolProcess) {
    FND_OsCloseProcess(process);
    process = nullptr;
  }
}

bool ConfigView::CreateContent(PLT_Dialog* content) {
  myDialog = content;
  WGT_Rect area = content->ContentArea();
  myTree = content->Add<WGT_Tree>({0, area.y, myTreeWidth, area.height},
                                  kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorBottom, kWGT_SunkenEdge);
  mySplitter = content->Add<WGT_Splitter>({myTreeWidth, area.y, kSplitterWidth, area.height},
                                          kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorBottom);
  int rowsX = myTreeWidth + kSplitterWidth;
  myRows = content->Add<WGT_ParameterList>({rowsX, area.y, area.width - rowsX, area.height},
                                           kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorRight | kWGT_AnchorBottom,
                                           kWGT_SunkenEdge);
  // Fails when any widget could not be created or the three tree icons cannot be set.
  if (myTree == nullptr || mySplitter == nullptr || myRows == nullptr) return false;
  if (!myTree->SetImages(PLT_ProgramInstance(), kTreeImages, 3)) return false;
  myTree->SetCallback([this](WGT_Component&, uint32_t event, intptr_t value) {
    // Selection events raised while the tree is being filled are ignored, so they cannot move
    // mySelectedNode; the page follows a real selection in the next idle pass.
    if (event == kWGT_EventSelected && !myFilling) mySelectedNode = uint32_t(value);
  });
  mySplitter->SetLimits(80, 10000);
  mySplitter->SetCallback([this](WGT_Component&, uint32_t event, intptr_t value) {
    if (event == kWGT_EventSplitter) PlaceSplit(int(value));
  });
  // A fresh view shows the whole tree.
  myModel.Config().myRestore = 0;
  // Node 0 is out of range, so BuildTree selects the first node; the refresh flag is cleared
  // because the view was just built.
  mySelectedNode = 0;
  BuildTree();
  BuildPage();
  myRefreshPending = false;
  return true;
}

// Keeps the tree's top and height, moves the splitter to treeWidth, and gives the list the rest of
// the dialog's width.
void ConfigView::PlaceSplit(int treeWidth) {
  if (myDialog == nullptr) return;
  WGT_Rect whole = myDialog->Bounds();
  int y = myTree->Bounds().y, height = myTree->Bounds().height;
  myTreeWidth = treeWidth;
  myTree->SetBounds(0, y, treeWidth, height);
  mySplitter->SetBounds(treeWidth, y, kSplitterWidth, height);
  int rowsX = treeWidth + kSplitterWidth;
  myRows->SetBounds(rowsX, y, whole.width - rowsX, height);
}

void ConfigView::BuildTree() {
  TreeNode nodes[kTreeNodeCount];
  if (!myModel.BuildTree(nodes)) {
    ReportError(0);
    return;
  }
  // After edits, undo and redo the engineer's expansion stays; a fresh project
  // (its reset clears the flag) shows the whole tree.
  bool restore = myModel.Config().myRestore != 0;
  std::vector<bool> expansion;
  if (restore) expansion = myTree->SaveExpansion();
  myFilling = true;
  myTree->Clear();
  WGT_Tree::Node handles[kTreeNodeCount + 1] = {};
  // Handles are indexed by node data from 1 to kTreeNodeCount, so a parent must come before its
  // children in nodes; a parent outside that range makes a root. Icons are 1-based in the model
  // and 0-based in the tree.
  for (const TreeNode& n : nodes) {
    WGT_Tree::Node parent = n.myParent >= 1 && n.myParent <= kTreeNodeCount ? handles[n.myParent] : nullptr;
    if (n.myData >= 1 && n.myData <= kTreeNodeCount)
      handles[n.myData] = myTree->AddNode(parent, W(n.myText), intptr_t(n.myData), int(n.myIcon) - 1);
  }
  if (restore)
    myTree->RestoreExpansion(expansion);
  else
    myTree->ExpandAll();
  // An unset or out-of-range selection falls back to the first node; resetting myShownNode makes
  // OnIdle build that node's page.
  if (mySelectedNode == 0 || mySelectedNode > kTreeNodeCount) {
    mySelectedNode = nodes[0].myData;
    myShownNode = 0;  // the page follows
  }
  myTree->Select(handles[mySelectedNode]);
  myFilling = false;
  // Later rebuilds keep the expansion until a project reset clears this flag.
  myModel.Config().myRestore = 1;
}

// Also bounded by the list's row count, because AddRow may have stopped before every page row was
// added.
WGT_Component* ConfigView::Editor(uint32_t rowId) const {
  if (myRows == nullptr) return nullptr;
  for (size_t i = 0; i < myRowIds.size() && int(i) < myRows->RowCount(); ++i)
    if (myRowIds[i] == rowId) return myRows->RowAt(int(i)).editor;
  return nullptr;
}

void ConfigView::BuildPage() {
  // The engineer's place: collapsed groups by title, the focused row, the
  // scroll position.
  std::map<std::u16string, bool> expanded;
  // Each group's expanded state is remembered under its localized title before the list is
  // cleared. Titles already recorded are skipped, and a group is found through the list row of any
  // page row in it.
  for (uint32_t i = 0; i < myPage.myRows.Count(); ++i) {
    const PageRow& row = myPage.myRows[i];
    std::u16string title = FND_LocText(row.myGroup);
    if (expanded.count(title) != 0) continue;
    int group = -1;
    for (size_t r = 0; r < myRowIds.size() && int(r) < myRows->RowCount(); ++r)
      if (myRowIds[r] == row.myId) group = myRows->RowAt(int(r)).group;
    if (group >= 0) expanded[title] = myRows->IsGroupExpanded(group);
  }
  // Stays 0 when the focus is not on one of the list's editors.
  uint32_t focusedRow = 0;
  WGT_Component* focused = WGT_Component::FromWindow(GetFocus());
  for (size_t r = 0; r < myRowIds.size() && int(r) < myRows->RowCount(); ++r)
    if (focused != nullptr && myRows->RowAt(int(r)).editor == focused) focusedRow = myRowIds[r];
  // Scrolling is restored only when the same node's page is rebuilt; a newly selected page starts
  // at the top.
  bool samePage = myShownNode == mySelectedNode;
  int scrollY = samePage ? myRows->ScrollY() : 0;

  // The button pointers would dangle once the list is cleared.
  for (WGT_Component*& button : myToolButton) button = nullptr;
  myRows->Clear();
  myRowIds.clear();
  myShownNode = mySelectedNode;
  // A failed build is reported only after whatever rows it produced are shown.
  bool built = myModel.BuildPage(mySelectedNode, &myPage);
  myFilling = true;
  for (const PageRow& row : myPage.myRows) {
    std::u16string title = FND_LocText(row.myGroup);
    int group = myRows->Group(W(title.c_str()));
    WGT_Component* editor = myRows->AddRow(group, W(row.myLabel), KindOf(row), intptr_t(row.myId));
    // Stopping at a failed row keeps myRowIds aligned with the list's rows.
    if (editor == nullptr) break;
    myRowIds.push_back(row.myId);
    int index = myRows->RowCount() - 1;
    if (auto* combo = dynamic_cast<WGT_ComboBox*>(editor)) {
      const PageItem* items = myPage.Items(row);
      for (uint32_t i = 0; i < row.myItemCount; ++i) combo->AddItem(W(items[i].myText), intptr_t(items[i].myValue));
      const PageItem* shown = myPage.ShownItem(row);
      // ShownItem points into the same items array, so the pointer difference is the combo index.
      if (shown != nullptr) combo->SetSelection(int(shown - items));
    } else if (auto* number = dynamic_cast<WGT_NumberField*>(editor)) {
      number->SetValue(row.myValue);
      if (row.myRangeTooltip) {
        // Room for the label, the range, the newline, the brackets and the terminator.
        char16_t tip[kRowLabelSize + kRowRangeSize + 8];
        FND_FormatBounded(tip, std::size(tip), u"%ls\n[%hs]", row.myLabel, row.myRange);
        myDialog->SetTooltip(*editor, W(tip));
      }
    } else if (auto* text = dynamic_cast<WGT_TextField*>(editor)) {
      text->SetText(W(row.myText));
      if (row.myEditor == RowEditor::kText || row.myEditor == RowEditor::kMultiLineText) {
        // The field takes no more than the project can hold: nothing is cut behind the engineer's back.
        if (row.myCapacity > 1) text->SetLimit(int(row.myCapacity - 1));
      } else {
        text->SetReadOnly(true);
      }
    }
    if (row.myEditor == RowEditor::kButton) {
      // A tool's row: the editor shows the tool's name; a click starts it.
      for (uint32_t t = 0; t < kExternalToolCount; ++t) {
        if (row.myId != kToolRows[t]) continue;
        myToolButton[t] = editor;
        if (auto* button = dynamic_cast<WGT_Button*>(editor)) button->SetText(W(row.myText));
        // A tool's button stays disabled while the process it started runs.
        editor->Enable(myToolProcess[t] == nullptr);
      }
    }
    if (!row.myEnabled) myRows->EnableRow(index, false);
    editor->SetCallback([this](WGT_Component& source, uint32_t event, intptr_t) { OnEditor(source, event); });
  }
  myFilling = false;
  FitLabelColumn();
  // Each group is matched against every remembered title through its first list row only; the
  // break stops at that row.
  for (int g = 0; g < myRows->GroupCount(); ++g) {
    for (const auto& entry : expanded) {
      // Groups are matched by their title.
      for (size_t r = 0; r < myRowIds.size(); ++r) {
        if (myRows->RowAt(int(r)).group != g) continue;
        const PageRow* row = myPage.FindRow(myRowIds[r]);
        if (row != nullptr && FND_LocText(row->myGroup) == entry.first) myRows->SetGroupExpanded(g, entry.second);
        break;
      }
    }
  }
  myRows->Relayout();
  if (scrollY > 0) myRows->ScrollTo(0, scrollY);
  // Focus returns only when the same row id is on the new page with a visible window.
  if (focusedRow != 0) {
    WGT_Component* again = Editor(focusedRow);
    if (again != nullptr && again->Window() != nullptr && again->IsVisible()) SetFocus(again->Window());
  }
  if (!built) ReportError(0);
}

void ConfigView::FitLabelColumn() {
  // Wide enough for the longest label, but the editors keep at least 45%.
  HDC dc = GetDC(myRows->Window());
  HGDIOBJ old = SelectObject(dc, WGT_Core::Instance().Font(96));
  int widest = 0;
  for (int r = 0; r < myRows->RowCount(); ++r) {
    const std::wstring& label = myRows->RowAt(r).label;
    SIZE size = {};
    if (GetTextExtentPoint32W(dc, label.c_str(), int(label.size()), &size)) widest = std::max(widest, int(size.cx));
  }
  SelectObject(dc, old);
  ReleaseDC(myRows->Window(), dc);
  // For example, a list 400 wide gives a limit of 220, so a 300-pixel label is clamped to 220, and
  // any label under 114 pixels gets the minimum of 150.
  int limit = std::max(150, myRows->Bounds().width * 55 / 100);
  myRows->SetLabelWidth(std::clamp(widest + 36, 150, limit));
}

void ConfigView::OnEditor(WGT_Component& source, uint32_t event) {
  if (myFilling) return;
  // rowId stays 0 when the source is not a listed editor, and FindRow then finds no row.
  uint32_t rowId = 0;
  for (size_t r = 0; r < myRowIds.size() && int(r) < myRows->RowCount(); ++r)
    if (myRows->RowAt(int(r)).editor == &source) rowId = myRowIds[r];
  const PageRow* row = myPage.FindRow(rowId);
  if (row == nullptr) return;
  if (row->myEditor == RowEditor::kButton) {
    // A click only sets a flag; PollTools starts the process in the idle pass.
    if (event != kWGT_EventClicked) return;
    for (uint32_t t = 0; t < kExternalToolCount; ++t)
      if (kToolRows[t] == rowId) myToolPressed[t] = true;
    return;
  }
  if (event != kWGT_EventChanged && event != kWGT_EventSelected) return;
  // Applied in the next idle pass: the row that called belongs to the page
  // that the edit may rebuild.
  Edit edit{rowId, false, 0, {}};
  if (auto* combo = dynamic_cast<WGT_ComboBox*>(&source)) {
    if (event != kWGT_EventSelected && event != kWGT_EventChanged) return;
    int selection = combo->Selection();
    if (selection < 0) return;
    edit.value = uint32_t(combo->ItemData(selection));
    // A choice already queued for this row with the same value is not queued again.
    for (const Edit& e : myEdits)
      if (e.rowId == rowId && !e.isText && e.value == edit.value) return;
  } else if (auto* number = dynamic_cast<WGT_NumberField*>(&source)) {
    uint64_t value = 0;
    // Unreadable or out-of-range numbers become UINT32_MAX and still reach EditValue rather than
    // being dropped.
    if (!number->Value(&value) || value > UINT32_MAX) value = UINT32_MAX;
    edit.value = uint32_t(value);
  } else if (auto* text = dynamic_cast<WGT_TextField*>(&source)) {
    edit.isText = true;
    std::wstring typed = text->Text();
    // Copies each UTF-16 unit from wchar_t to char16_t.
    edit.text.assign(typed.begin(), typed.end());
    if (edit.text == row->myText) return;
  } else {
    return;
  }
  myEdits.push_back(edit);
}

void ConfigView::ApplyEdits() {
  // The queue is swapped out first, so the loop never iterates a vector that OnEditor appends to.
  std::vector<Edit> edits;
  edits.swap(myEdits);
  for (const Edit& edit : edits) {
    const PageRow* row = myPage.FindRow(edit.rowId);
    if (row == nullptr) continue;
    // A value equal to the one the row already holds is no change and is not applied.
    if (!edit.isText && row->myEditor == RowEditor::kChoice && edit.value == row->myValue) continue;
    if (!edit.isText && row->myEditor == RowEditor::kNumber && edit.value == row->myValue) continue;
    bool ok = edit.isText ? myModel.EditText(myPage, *row, edit.text.c_str())
                          : myModel.EditValue(myPage, *row, edit.value);
    if (!ok) {
      uint32_t code = FND_LastErrorCode();
      char16_t range[kRowRangeSize];
      // The range text is passed into the error only for number rows.
      FND_FormatBounded(range, kRowRangeSize, u"%hs", row->myRange);
      // The row shows the value it holds again.
      myModel.myRebuildPage = true;
      ReportError(code, row->myEditor == RowEditor::kNumber ? range : nullptr);
    }
  }
}

void ConfigView::OnIdle() {
  if (myTree == nullptr) return;
  // Edits are applied first, so the rebuilds below show their outcome.
  ApplyEdits();
  // A change from outside (New, Open, Undo, Redo, Upload, Import): the whole
  // view again, in the engineer's place.
  if (myRefreshPending) {
    myRefreshPending = false;
    myModel.myRebuildTree = true;
    myModel.myRebuildPage = true;
  }
  // The page is built before the tree; if the tree rebuild changes the selection, the new node's
  // page is built again.
  if (myShownNode != mySelectedNode || myModel.myRebuildPage) {
    myModel.myRebuildPage = false;
    BuildPage();
  }
  if (myModel.myRebuildTree) {
    myModel.myRebuildTree = false;
    BuildTree();
    if (myShownNode != mySelectedNode) BuildPage();
  }
  if (myModel.myModified) {
    myModel.myModified = false;
    // A snapshot is recorded only when both change notifications succeed.
    if (myApplication->OnProjectChanged(kPLT_ProjectChangedAll) &&
        myApplication->AfterProjectChanged(kPLT_ProjectChangedAll))
      myApplication->RecordSnapshot(kPLT_ProjectChangedAll);
    // This view is up to date; what the edit needs rebuilt was asked by the model.
    myRefreshPending = false;
  }
  PollTools();
}

void ConfigView::PollTools() {
  for (uint32_t t = 0; t < kExternalToolCount; ++t) {
    if (myToolPressed[t]) {
      myToolPressed[t] = false;
      // A press with the tool already running, or with no tool path found, only refreshes the
      // button.
      if (myToolProcess[t] == nullptr && myModel.myToolPath[t][0] != 0) {
        myToolProcess[t] = FND_OsStartProcess(myModel.myToolPath[t]);
        if (myToolProcess[t] == nullptr) {
          FND_RecordError(PLT_LOC_ERR_FAILED_TO_RUN_FUNCTION, myModel.myToolPath[t]);
          ReportError(0);
        }
      }
      if (myToolButton[t] != nullptr) myToolButton[t]->Enable(myToolProcess[t] == nullptr);
    }
    // An ended process is released and its button re-enabled, whether or not it was pressed this
    // pass.
    if (myToolProcess[t] != nullptr && FND_OsProcessEnded(myToolProcess[t])) {
      FND_OsCloseProcess(myToolProcess[t]);
      myToolProcess[t] = nullptr;
      if (myToolButton[t] != nullptr) myToolButton[t]->Enable(true);
    }
  }
}

void ConfigView::OnLanguageChanged() {
  if (myTree == nullptr) return;
  BuildTree();
  BuildPage();
}

// The widgets belong to the dialog, so only the pointers are dropped; tool process handles are
// kept.
void ConfigView::OnClose() {
  myDialog = nullptr;
  myTree = nullptr;
  mySplitter = nullptr;
  myRows = nullptr;
  for (WGT_Component*& button : myToolButton) button = nullptr;
  myRowIds.clear();
  myEdits.clear();
}

bool ConfigView::GetSummaryData(PLT_SummaryData* summary) {
  FND_TextCopy(summary->myTitle, kPLT_SummaryTextSize, u"brovexcfg");
  return FillConfigSummary(myModel.Config(), summary);
}
