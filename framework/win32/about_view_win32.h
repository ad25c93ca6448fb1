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

// "Version 1.2.2.1" in the current language (the report uses it too).
void PLT_VersionText(char16_t* out, size_t capacity);
