#pragma once
// The connection views: the choice of the connection plug-in, the window lent
// to the plug-in's own configuration view, and the progress of a job with its
// cancel. What they show and decide is here; the Win32 side
// (win32/connection_views_win32.*) only draws it and reports the user's clicks.
//
// All three are modal views of kind 8 (not in the Tools menu): choosing or
// configuring the connection and following a job are steps the engineer
// finishes before going on, and while a job runs the disabled main window keeps
// a second job and edits of the project out.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/strings.h"
#include "settings.h"
#include "view.h"

class CNX_Application;

class CNX_SelectConnectionView : public PLT_View {
 public:
  explicit CNX_SelectConnectionView(CNX_Application* application);

  // Rows of the scanned plug-ins in scan order; the bound one highlighted. The
  // connection data in force is put into the settings and remembered with all
  // the other plug-ins' stored data, so that Cancel can go back to it.
  bool CreateContent(PLT_Dialog* content) override;
  // Configure, OK and Cancel as the user pressed them.
  void OnIdle() override;
  // Closing without OK cancels.
  void OnClose() override;

  const std::vector<std::u16string>& Rows() const { return myRows; }
  int OpeningRow() const { return myOpeningRow; }
  int LastConfiguredRow() const { return myLastConfiguredRow; }
  int Highlighted() const { return myHighlighted; }
  // The list reports the user's choice here.
  void SetHighlighted(int row) { myHighlighted = row >= 0 && row < int(myRows.size()) ? row : -1; }
  // The configuration button (acted on in the next idle pass).
  void PressConfigure() { myConfigurePressed = true; }
  // Configure and OK need a highlighted row.
  bool CanChoose() const { return myHighlighted >= 0; }

 protected:
  // The Win32 side builds its widgets here (headless: nothing).
  virtual bool CreateWidgets(PLT_Dialog* content);
  // Configure, OK and Cancel could change; the widgets follow.
  virtual void Display() {}

 private:
  const char* RowId(int row) const;
  bool Configure();
  bool Confirm();
  void Revert();

  CNX_Application* myConnectionApplication;
  std::vector<std::u16string> myRows;
  std::vector<std::string> myIds;
  int myOpeningRow = -1;
  int myLastConfiguredRow = -1;
  int myHighlighted = -1;
  bool myConfigurePressed = false;
  bool myConfirmed = false;
  struct StoredData {
    char myId[kCNX_ConnectionIdSize];
    std::vector<uint8_t> myBytes;
  };
  std::vector<StoredData> myStoredAtOpening;
};

// An empty window that the selected plug-in fills with its configuration view;
// the plug-in's own OK and Apply buttons are the only ones.
class CNX_CommDtmView : public PLT_View {
 public:
  CNX_CommDtmView(CNX_Application* application, PLT_ViewBase* parent);
  bool CreateContent(PLT_Dialog*) override { return true; }
  void OnIdle() override {}
  // The plug-in takes its view down before the window goes.
  void OnClose() override;

 private:
  CNX_Application* myConnectionApplication;
};

class CNX_ProgressView : public PLT_View {
 public:
  explicit CNX_ProgressView(CNX_Application* application);

  // Empty text, bar at 0, Cancel enabled and Close disabled, active.
  bool CreateContent(PLT_Dialog* content) override;
  // Follows the job's progress record; Cancel stops the job, Close the view.
  void OnIdle() override;
  // Closing while the job runs cancels it first.
  void OnClose() override;

  uint32_t Percent() const { return myPercent; }
  const char16_t* Text() const { return myText.Text(); }
  bool CancelEnabled() const { return myCancelEnabled; }
  bool CloseEnabled() const { return myCloseEnabled; }
  // Until the job's end has been shown.
  bool Active() const { return myActive; }

 protected:
  virtual bool CreateWidgets(PLT_Dialog* content);
  // Percent, text or the buttons' enabling changed.
  virtual void Display() {}

 private:
  // Takes the progress record (under its lock) and shows what changed.
  void Follow();
  void CancelJob();

  CNX_Application* myConnectionApplication;
  uint32_t myPercent = 0;
  FND_StaticString<256> myText{};
  bool myCancelEnabled = false;
  bool myCloseEnabled = false;
  bool myActive = false;
};
