#pragma once
// The configuration view, the main view of the tool: the project tree beside
// the parameter rows of the selected node. What the rows are and what an edit
// does is the page model's (gateway/pages); this draws it and reports edits.
#include <string>
#include <vector>

#include "foundation/os/os.h"
#include "framework/view.h"
#include "gateway/pages/config_pages.h"

class WGT_Tree;
class WGT_ParameterList;
class WGT_Splitter;
class WGT_Component;

class ConfigView : public PLT_View {
 public:
  ConfigView(PLT_ApplicationDataManager* application, DuxConfig* project);
  ~ConfigView() override;
  bool CreateContent(PLT_Dialog* content) override;
  void OnClose() override;
  void OnIdle() override;
  void OnLanguageChanged() override;
  bool GetSummaryData(PLT_SummaryData* summary) override;

  // For tests: the page shown and the editor of a row (null when absent).
  const ConfigPage& Page() const { return myPage; }
  uint32_t SelectedNode() const { return mySelectedNode; }
  WGT_Component* Editor(uint32_t rowId) const;
  WGT_Tree* Tree() const { return myTree; }
  WGT_ParameterList* Rows() const { return myRows; }
  bool ToolRunning(uint32_t tool) const { return myToolProcess[tool] != nullptr; }

 private:
  struct Edit {
    uint32_t rowId;
    bool isText;
    uint32_t value;
    std::u16string text;
  };
  void BuildTree();
  void BuildPage();
  void ApplyEdits();
  void PlaceSplit(int treeWidth);
  void FitLabelColumn();
  void OnEditor(WGT_Component& editor, uint32_t event);
  void PollTools();

  ConfigViewModel myModel;
  ConfigPage myPage;
  PLT_Dialog* myDialog = nullptr;
  WGT_Tree* myTree = nullptr;
  WGT_Splitter* mySplitter = nullptr;
  WGT_ParameterList* myRows = nullptr;
  uint32_t mySelectedNode = 0;
  uint32_t myShownNode = 0;
  int myTreeWidth = 240;
  bool myFilling = false;
  std::vector<Edit> myEdits;
  std::vector<uint32_t> myRowIds;  // row ids of the list's rows, in order
  WGT_Component* myToolButton[kExternalToolCount] = {};
  bool myToolPressed[kExternalToolCount] = {};
  FND_OsProcess* myToolProcess[kExternalToolCount] = {};
};
