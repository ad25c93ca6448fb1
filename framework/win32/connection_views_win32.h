#pragma once
// The Win32 side of the connection views: a list with the configuration
// button, and a status line with a progress bar. The window lent to the
// plug-in needs no widgets (CNX_CommDtmView as it is).
#include "framework/connection_views.h"

class WGT_Component;
class WGT_Label;
class WGT_List;
class WGT_ProgressBar;

class CNX_Win32SelectConnectionView : public CNX_SelectConnectionView {
 public:
  explicit CNX_Win32SelectConnectionView(CNX_Application* application);
  void OnClose() override;
  WGT_List* List() const { return myList; }
  WGT_Component* ConfigureButton() const { return myConfigureButton; }

 protected:
  bool CreateWidgets(PLT_Dialog* content) override;
  void Display() override;

 private:
  WGT_List* myList = nullptr;
  WGT_Component* myConfigureButton = nullptr;
};

class CNX_Win32ProgressView : public CNX_ProgressView {
 public:
  explicit CNX_Win32ProgressView(CNX_Application* application);
  void OnClose() override;
  WGT_Label* StatusLabel() const { return myStatus; }
  WGT_ProgressBar* Bar() const { return myBar; }

 protected:
  bool CreateWidgets(PLT_Dialog* content) override;
  void Display() override;

 private:
  WGT_Label* myStatus = nullptr;
  WGT_ProgressBar* myBar = nullptr;
};
