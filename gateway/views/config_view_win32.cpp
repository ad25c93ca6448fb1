#include "config_view_win32.h"

#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "framework/application.h"
#include "framework/win32/program_entry_win32.h"
#include "framework/win32/view_window_win32.h"
#include "framework/win32/win32_text.h"

namespace {

constexpr int kSplitterWidth = 5;
// Icon slots 1, 2 and 3 of the tree nodes.
const int kTreeImages[] = {114, 115, 113};

}  // namespace

ConfigView::ConfigView(PLT_ApplicationDataManager* application, DuxConfig* project)
    : PLT_View("ConfigView", "LOC_CONFIGURATION", "LOC_CONFIGURATION", application, kPLT_ViewKindMain, 0, -1),
      myModel(project) {
  myShowsProject = true;
}

bool ConfigView::CreateContent(PLT_Dialog* content) {
  myContent_ = content;
  WGT_Rect area = content->ContentArea();
  myTree = content->Add<WGT_Tree>({0, area.y, myTreeWidth, area.height},
                                  kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorBottom, kWGT_SunkenEdge);
  mySplitter = content->Add<WGT_Splitter>({myTreeWidth, area.y, kSplitterWidth, area.height},
                                          kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorBottom);
  int rowsX = myTreeWidth + kSplitterWidth;
  myRows = content->Add<WGT_ParameterList>({rowsX, area.y, area.width - rowsX, area.height},
                                           kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorRight | kWGT_AnchorBottom,
                                           kWGT_SunkenEdge);
  if (myTree == nullptr || mySplitter == nullptr || myRows == nullptr) return false;
  myTree->SetImages(PLT_ProgramInstance(), kTreeImages, 3);
  myTree->SetCallback([this](WGT_Component&, uint32_t event, intptr_t value) {
    if (event == kWGT_EventSelected && uint32_t(value) != mySelectedNode) FillPage(uint32_t(value));
  });
  mySplitter->SetCallback([this](WGT_Component&, uint32_t event, intptr_t value) {
    if (event == kWGT_EventSplitter) PlaceSplit(int(value));
  });
  FillTree();
  FillPage(mySelectedNode);
  myRefreshPending = false;
  return true;
}

void ConfigView::PlaceSplit(int treeWidth) {
  if (myContent_ == nullptr) return;
  WGT_Rect area = myContent_->ContentArea();
  WGT_Rect whole = myContent_->Bounds();
  int height = myTree->Bounds().height;
  myTreeWidth = treeWidth;
  myTree->SetBounds(0, myTree->Bounds().y, treeWidth, height);
  mySplitter->SetBounds(treeWidth, mySplitter->Bounds().y, kSplitterWidth, height);
  int rowsX = treeWidth + kSplitterWidth;
  myRows->SetBounds(rowsX, myRows->Bounds().y, whole.width - rowsX, height);
  (void)area;
}

void ConfigView::FillTree() {
  TreeNode nodes[kTreeNodeCount];
  if (!myModel.BuildTree(nodes)) return;
  myTree->Clear();
  WGT_Tree::Node handles[kTreeNodeCount + 1] = {};
  for (const TreeNode& n : nodes) {
    WGT_Tree::Node parent = n.myParent != 0 && n.myParent <= kTreeNodeCount ? handles[n.myParent] : nullptr;
    handles[n.myData] = myTree->AddNode(parent, W(n.myText), intptr_t(n.myData), int(n.myIcon) - 1);
  }
  myTree->ExpandAll();
  if (handles[mySelectedNode] != nullptr) myTree->Select(handles[mySelectedNode]);
}

void ConfigView::FillPage(uint32_t node) {
  mySelectedNode = node;
  myRows->Clear();
  if (!myModel.BuildPage(node, &myPage)) return;
  for (const PageRow& row : myPage.myRows) {
    int group = myRows->Group(W(FND_LocText(row.myGroup)));
    WGT_ParameterList::EditorKind kind = WGT_ParameterList::kReadOnlyText;
    if (row.myEditor == RowEditor::kChoice) kind = WGT_ParameterList::kSelection;
    WGT_Component* editor = myRows->AddRow(group, W(row.myLabel), kind, intptr_t(row.myId));
    if (auto* combo = dynamic_cast<WGT_ComboBox*>(editor)) {
      const PageItem* items = myPage.Items(row);
      for (uint32_t i = 0; i < row.myItemCount; ++i) combo->AddItem(W(items[i].myText), items[i].myValue);
      const PageItem* shown = myPage.ShownItem(row);
      if (shown != nullptr) combo->SetSelection(int(shown - items));
      combo->Enable(false);
    } else if (auto* text = dynamic_cast<WGT_TextField*>(editor)) {
      char16_t value[32];
      if (row.myEditor == RowEditor::kNumber) {
        FND_FormatBounded(value, 32, u"%u", row.myValue);
        text->SetText(W(value));
      } else {
        text->SetText(W(row.myText));
      }
      text->SetReadOnly(true);
    }
    if (!row.myEnabled) myRows->EnableRow(myRows->RowCount() - 1, false);
  }
  myRows->Relayout();
}

void ConfigView::OnClose() {
  myContent_ = nullptr;
  myTree = nullptr;
  mySplitter = nullptr;
  myRows = nullptr;
}

void ConfigView::OnIdle() {
  if (myTree == nullptr || !myRefreshPending) return;
  myRefreshPending = false;
  FillTree();
  FillPage(mySelectedNode);
}
