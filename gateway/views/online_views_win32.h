#pragma once
// The gateway's identity, its operation mode and the tool's language: small
// views of one parameter list each, filled from gateway/pages/online_pages.
#include <string>
#include <vector>

#include "framework/view.h"
#include "gateway/comm/gateway_info.h"
#include "gateway/pages/online_pages.h"

class WGT_ParameterList;

class InfoView : public PLT_View {
 public:
  InfoView(PLT_ApplicationDataManager* application, CNX_GatewayRequests* requests);
  bool CreateContent(PLT_Dialog* content) override;
  void OnIdle() override {}
  WGT_ParameterList* Rows() const { return myRows; }

 private:
  CNX_GatewayRequests* myRequests;
  WGT_ParameterList* myRows = nullptr;
};

class OperationModeView : public PLT_View {
 public:
  OperationModeView(PLT_ApplicationDataManager* application, CNX_GatewayRequests* requests);
  bool CreateContent(PLT_Dialog* content) override;
  void OnClose() override;
  void OnIdle() override;
  const ModeChoice& Choice() const { return myChoice; }
  WGT_ParameterList* Rows() const { return myRows; }

 private:
  bool ReadAndShow();
  CNX_GatewayRequests* myRequests;
  WGT_ParameterList* myRows = nullptr;
  ModeChoice myChoice;
  bool myRefresh = false;
  int myWanted = -1;  // the item the engineer picked, applied in the next idle pass
};

class OptionsView : public PLT_View {
 public:
  explicit OptionsView(PLT_ApplicationDataManager* application);
  bool CreateContent(PLT_Dialog* content) override;
  void OnClose() override;
  void OnIdle() override;
  WGT_ParameterList* Rows() const { return myRows; }
  const std::vector<LanguageItem>& Items() const { return myItems; }

 private:
  WGT_ParameterList* myRows = nullptr;
  std::vector<LanguageItem> myItems;
  uint32_t mySelected = 0;
  bool myStrict = false;  // the terminal's strict timing, applied with OK
};
