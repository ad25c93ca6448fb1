#pragma once
// Two questions around a download: which of the gateway's settings the
// download will change (asked after the gateway's configuration was fetched
// and backed up, before anything is sent), and which stored backup to send
// back to the connected gateway.
#include <functional>
#include <vector>

#include "framework/view.h"
#include "gateway/comm/backups.h"
#include "gateway/pages/project_diff.h"

class WGT_Label;
class WGT_List;
class WGT_ParameterList;

class DownloadChangesView : public PLT_View {
 public:
  explicit DownloadChangesView(PLT_ApplicationDataManager* application);
  // The list the next showing presents (compared false: the gateway's
  // configuration could not be read for a comparison); the answer is read
  // after the view closed.
  void Ask(std::vector<ProjectDifference> differences, bool compared);
  bool CreateContent(PLT_Dialog* content) override;
  void OnIdle() override;
  void OnClose() override;
  // True once Download was pressed; Cancel, the close box and Esc leave it false.
  bool Confirmed() const { return myConfirmed; }
  const std::vector<ProjectDifference>& Differences() const { return myDifferences; }
  WGT_ParameterList* Rows() const { return myRows; }
  WGT_Label* Heading() const { return myHeading; }
  WGT_Component* DownloadButton() const { return myDownloadButton; }

 private:
  std::vector<ProjectDifference> myDifferences;
  bool myCompared = true;
  WGT_Label* myHeading = nullptr;
  WGT_ParameterList* myRows = nullptr;
  WGT_Component* myDownloadButton = nullptr;
  bool myConfirmed = false;
};

// What restoring needs from the application: the connected gateway's backups
// (newest first) and the job that sends one.
struct RestoreRequests {
  std::function<bool(CNX_BackupList* list, uint32_t* serial)> myList;
  std::function<bool(const char16_t* path)> myRestore;
};

class RestoreView : public PLT_View {
 public:
  RestoreView(PLT_ApplicationDataManager* application, RestoreRequests requests);
  bool CreateContent(PLT_Dialog* content) override;
  void OnIdle() override;
  void OnClose() override;
  WGT_List* List() const { return myList; }
  WGT_Label* Heading() const { return myHeading; }
  WGT_Component* RestoreButton() const { return myRestoreButton; }
  const CNX_BackupList& Backups() const { return myBackups; }

 private:
  RestoreRequests myRequests;
  CNX_BackupList myBackups;
  WGT_Label* myHeading = nullptr;
  WGT_List* myList = nullptr;
  WGT_Component* myRestoreButton = nullptr;
  bool myRestorePressed = false;
};
