#pragma once
// The configuration view, the main view of the tool: the project tree beside
// the parameter rows of the selected node.
#include <memory>

#include "framework/view.h"
#include "gateway/pages/config_pages.h"

class WGT_Tree;
class WGT_ParameterList;
class WGT_Splitter;

class ConfigView : public PLT_View {
 public:
  ConfigView(PLT_ApplicationDataManager* application, DuxConfig* project);
  bool CreateContent(PLT_Dialog* content) override;
  void OnClose() override;
  void OnIdle() override;

 private:
  void FillTree();
  void FillPage(uint32_t node);
  void PlaceSplit(int treeWidth);

  ConfigViewModel myModel;
  ConfigPage myPage;
  PLT_Dialog* myContent_ = nullptr;
  WGT_Tree* myTree = nullptr;
  WGT_Splitter* mySplitter = nullptr;
  WGT_ParameterList* myRows = nullptr;
  uint32_t mySelectedNode = kNodeProject;
  int myTreeWidth = 240;
};
