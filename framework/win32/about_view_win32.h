#pragma once
// About: the product title, the version, a notice and the support page's link.
#include "framework/view.h"

class WGT_LinkLabel;

class PLT_AboutView : public PLT_View {
 public:
  explicit PLT_AboutView(PLT_ApplicationDataManager* application);
  bool CreateContent(PLT_Dialog* content) override;
  void OnClose() override;
  void OnIdle() override;

 private:
  WGT_LinkLabel* myLink = nullptr;
};
