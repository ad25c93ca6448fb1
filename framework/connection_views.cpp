/*
 * Drives three modal connection views from idle passes: the buttons the platform side records in
 * myPressedButtons are taken and cleared once per pass, and Display tells the widgets to follow.
 * The selection view copies every plug-in's stored connection data when it opens. Configure binds
 * the highlighted plug-in and shows its configuration, OK binds it for good, and closing without
 * OK after a Configure rebinds the opening plug-in and puts the copy back. The plug-in window only
 * has the host take the configuration view down on close, and the progress view copies the host's
 * job record each pass and turns Cancel into a blocking cancel of the job.
 */
#include "connection_views.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "application.h"
#include "foundation/error.h"
#include "foundation/text.h"

// --- Select connection ---------------------------------------------------------

CNX_SelectConnectionView::CNX_SelectConnectionView(CNX_Application* application)
    : PLT_View("CNX_SelectConnectionView", "PLT_LOC_VIEW_SELECTCON", "PLT_LOC_VIEW_SELECTCON", application,
               kPLT_ViewKindUnlisted, 99, -1),
      myConnectionApplication(application) {
  myFlags = uint8_t(myFlags | kPLT_ViewModal | kPLT_ViewOwnButtons);
  myDefaultWidth = 500;
  myDefaultHeight = 300;
  myButtonMask = kPLT_ButtonOk | kPLT_ButtonCancel;
}

bool CNX_SelectConnectionView::CreateWidgets(PLT_Dialog*) { return true; }

const char* CNX_SelectConnectionView::RowId(int row) const {
  return row >= 0 && row < int(myIds.size()) ? myIds[size_t(row)].c_str() : nullptr;
}

bool CNX_SelectConnectionView::CreateContent(PLT_Dialog* content) {
  myRows.clear();
  myIds.clear();
  // Every row index goes back to -1 (none), so a reopened view starts without the previous choice,
  // configure press or copy.
  myOpeningRow = myLastConfiguredRow = myHighlighted = -1;
  myConfigurePressed = myConfirmed = false;
  myStoredAtOpening.clear();
  if (myConnectionApplication == nullptr) return CreateWidgets(content);

  CNX_ConnectionHost& host = myConnectionApplication->Connection();
  for (uint32_t i = 0; i < host.ConnectionCount(); ++i) {
    const CNX_ConnectionInfo* info = host.ConnectionAt(i);
    // Rows and ids share one index in scan order; myOpeningRow stays -1 when nothing is bound or
    // the bound id is not among the scanned plug-ins.
    if (host.IsBound() && CNX_SameConnectionId(host.SelectedId(), info->myId)) myOpeningRow = int(i);
    myRows.emplace_back(info->myName);
    myIds.emplace_back(info->myId);
  }
  myHighlighted = myOpeningRow;

  // What is in force goes into the settings (as it would at exit), and all of
  // the stored data is remembered: Cancel puts it back.
  if (host.IsBound()) {
    // The store's result is not checked, so a failing store does not keep the view from opening.
    FND_ErrorSilenceScope silence;  // a plug-in without data keeps what was stored
    host.StoreConnectionData();
  }
  if (CNX_ApplicationSettings* settings = myConnectionApplication->ConnectionSettings()) {
    for (const CNX_ConnectionData* data : settings->myConnectionSettings) {
      StoredData stored;
      // The bytes are copied into the vector, so the copy outlives the settings entries that
      // Revert clears.
      std::memcpy(stored.myId, data->myId, kCNX_ConnectionIdSize);
      stored.myBytes.assign(data->myData, data->myData + data->mySize);
      myStoredAtOpening.push_back(std::move(stored));
    }
  }
  return CreateWidgets(content);
}

bool CNX_SelectConnectionView::Configure() {
  // RowId gives null for -1 or any out-of-range row, so with nothing highlighted Configure does
  // nothing and reports success.
  const char* id = RowId(myHighlighted);
  if (id == nullptr || myConnectionApplication == nullptr) return true;
  // Set before the bind, so even a failed bind counts as configured and a later close without OK
  // reverts.
  myLastConfiguredRow = myHighlighted;
  // The configuration view is shown only after a successful bind; false is reported by OnIdle.
  return myConnectionApplication->Connection().Select(id) && myConnectionApplication->ShowConnectionConfig();
}

bool CNX_SelectConnectionView::Confirm() {
  const char* id = RowId(myHighlighted);
  if (id == nullptr || myConnectionApplication == nullptr) return true;
  // The id already bound only has its (possibly edited) data stored.
  if (!myConnectionApplication->Connection().Select(id)) return false;
  // This flag makes OnClose skip Revert.
  myConfirmed = true;
  return true;
}

void CNX_SelectConnectionView::Revert() {
  CNX_ConnectionHost& host = myConnectionApplication->Connection();
  // Back to the plug-in of the opening; the one configured since stores its
  // edits on the way out, which the stored data of the opening then replaces.
  const char* opening = RowId(myOpeningRow);
  // Rebinds only when the opening plug-in is not the one bound now; a failed bind is reported, but
  // the stored data is still put back.
  if (opening != nullptr && !(host.IsBound() && CNX_SameConnectionId(host.SelectedId(), opening)) &&
      !host.Select(opening))
    ReportError(0);
  if (CNX_ApplicationSettings* settings = myConnectionApplication->ConnectionSettings()) {
    // The settings are rebuilt from the copy; an entry with no bytes gets a null myData and size
    // 0.
    settings->ClearConnectionSettings();
    for (const StoredData& stored : myStoredAtOpening) {
      auto* data = new (std::nothrow) CNX_ConnectionData;
      uint8_t* bytes = stored.myBytes.empty() ? nullptr : static_cast<uint8_t*>(std::malloc(stored.myBytes.size()));
      // On an allocation failure the half-built entry is freed, out of memory is recorded and
      // reported, and the loop stops, so the remaining entries of the copy are not put back.
      if (data == nullptr || (!stored.myBytes.empty() && bytes == nullptr)) {
        delete data;
        std::free(bytes);
        FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
        ReportError(0);
        break;
      }
      std::memcpy(data->myId, stored.myId, kCNX_ConnectionIdSize);
      if (bytes != nullptr) std::memcpy(bytes, stored.myBytes.data(), stored.myBytes.size());
      data->myData = bytes;
      data->mySize = uint32_t(stored.myBytes.size());
      // A refused append also ends the loop after deleting the entry.
      if (!settings->myConnectionSettings.Append(data)) {
        delete data;
        ReportError(0);
        break;
      }
    }
  }
  // The edited data may still be live in the plug-in bound now.
  if (host.IsBound() && !host.RestoreConnectionData()) ReportError(0);
}

void CNX_SelectConnectionView::OnIdle() {
  if (myWindow == nullptr) return;
  // Taken and cleared at once, so each click acts in one pass only.
  uint32_t pressed = myPressedButtons;
  myPressedButtons = 0;
  // Configure is handled before OK, so a pass with both configures first and then confirms.
  if (myConfigurePressed) {
    myConfigurePressed = false;
    if (!Configure()) ReportError(0);
    Display();
  }
  if ((pressed & kPLT_ButtonOk) != 0) {
    // A failed Confirm reports its error and leaves the view open for another choice.
    if (!Confirm()) {
      ReportError(0);
      return;
    }
    if (myApplication != nullptr) myApplication->CloseView(myId);
    return;
  }
  // Cancel and the window's close button only close; the revert happens in OnClose.
  if ((pressed & (kPLT_ButtonCancel | kPLT_ButtonClose)) != 0 && myApplication != nullptr)
    myApplication->CloseView(myId);
}

void CNX_SelectConnectionView::OnClose() {
  // Highlighting rows without Configure changes nothing, so cancelling then needs no revert; the
  // resets keep a later close from reverting again.
  if (!myConfirmed && myLastConfiguredRow >= 0 && myConnectionApplication != nullptr) Revert();
  myLastConfiguredRow = -1;
  myConfirmed = false;
  myStoredAtOpening.clear();
}

// --- The plug-in's window ------------------------------------------------------------

CNX_CommDtmView::CNX_CommDtmView(CNX_Application* application, PLT_ViewBase* parent)
    : PLT_View("CNX_CommDtmView", "PLT_LOC_VIEW_SETUPCON", "PLT_LOC_VIEW_SETUPCON", application,
               kPLT_ViewKindUnlisted, 99, -1),
      myConnectionApplication(application) {
  myFlags = uint8_t(myFlags | kPLT_ViewModal);
  myDefaultWidth = 480;
  myDefaultHeight = 350;
  myHasContent = false;
  myParent = parent;
}

void CNX_CommDtmView::OnClose() {
  // Without this, the plug-in's view would outlive the window lent to it.
  if (myConnectionApplication != nullptr) myConnectionApplication->Connection().HideConfig();
}

// --- Progress -----------------------------------------------------------------------

CNX_ProgressView::CNX_ProgressView(CNX_Application* application)
    : PLT_View("CNX_ProgressView", "PLT_LOC_VIEW_PROGRESS", "PLT_LOC_VIEW_PROGRESS", application,
               kPLT_ViewKindUnlisted, 99, -1),
      myConnectionApplication(application) {
  myFlags = uint8_t((myFlags | kPLT_ViewModal | kPLT_ViewOwnButtons) & ~kPLT_ViewResizable);
  // Three lines of status: the end of a download cancelled after its image was
  // sent takes them in German.
  myDefaultWidth = 380;
  myDefaultHeight = 140;
  myButtonMask = kPLT_ButtonCancel | kPLT_ButtonClose;
}

bool CNX_ProgressView::CreateWidgets(PLT_Dialog*) { return true; }

bool CNX_ProgressView::CreateContent(PLT_Dialog* content) {
  // Each opening starts active, with Cancel enabled and Close disabled.
  myPercent = 0;
  myText.Assign(u"");
  myCancelEnabled = true;
  myCloseEnabled = false;
  myActive = true;
  return CreateWidgets(content);
}

void CNX_ProgressView::Follow() {
  if (myConnectionApplication == nullptr) return;
  // Taken before the myActive check, so the record's changed flag is cleared on every pass, even
  // after the end was shown.
  CNX_JobProgress progress = myConnectionApplication->Connection().TakeProgress();
  if (!myActive) return;
  bool changed = false;
  if (progress.myPercent != myPercent) {
    myPercent = progress.myPercent;
    changed = true;
  }
  if (FND_TextCompare(progress.myText.Text(), myText.Text()) != 0) {
    myText.Assign(progress.myText.Text());
    changed = true;
  }
  // Once finished, Cancel goes off and Close on; myActive false makes later passes ignore the
  // record.
  if (progress.myFinished) {
    myCancelEnabled = false;
    myCloseEnabled = true;
    myActive = false;
    changed = true;
  }
  if (changed) Display();
}

void CNX_ProgressView::CancelJob() {
  // Cancel is greyed and shown before the blocking call, as Cancel waits for the job to end.
  myCancelEnabled = false;
  Display();
  // Returns once the job has ended; its last status is then in the record.
  myConnectionApplication->Connection().Cancel();
  // Picks up the job's final status right after it ended.
  Follow();
}

void CNX_ProgressView::OnIdle() {
  if (myWindow == nullptr) return;
  Follow();
  uint32_t pressed = myPressedButtons;
  myPressedButtons = 0;
  if ((pressed & (kPLT_ButtonCancel | kPLT_ButtonClose)) == 0) return;
  // While active, either button cancels the job and the view stays open; Close closes it only
  // after the end has been shown.
  if (myActive && myConnectionApplication != nullptr) {
    CancelJob();
  } else if ((pressed & kPLT_ButtonClose) != 0 && myApplication != nullptr) {
    myApplication->CloseView(myId);
  }
}

void CNX_ProgressView::OnClose() {
  // myActive is cleared first, so nothing of the job is shown after the cancel returns.
  if (myActive && myConnectionApplication != nullptr) {
    myActive = false;
    myConnectionApplication->Connection().Cancel();
  }
}
