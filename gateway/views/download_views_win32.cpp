/*
 * Two modal questions built on PLT_View. DownloadChangesView shows the differences handed to Ask
 * as read-only rows, one group per page, each reading old → new; its Download button records the
 * answer and marks OK as pressed, and the caller reads Confirmed after the view closes.
 * RestoreView asks myRequests.myList for the connected gateway's backups and serial each time it
 * is shown, lists them by time and size, and on Restore lets the next idle pass hand the selected
 * backup's path to myRequests.myRestore. Both views forget their widget pointers in OnClose.
 */
#include "download_views_win32.h"

#include <utility>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "framework/application.h"
#include "framework/win32/view_window_win32.h"
#include "framework/win32/win32_text.h"

namespace {

// Height of the band kept above the content; the label fills 22 pixels of it, 6 below the band's
// top.
constexpr int kHeadingHeight = 30;

// Bold label across the content width with 10-pixel margins; returns null when Add fails, and
// callers check for it.
WGT_Label* AddHeading(PLT_Dialog* content, const char16_t* text) {
  WGT_Rect area = content->ContentArea();
  auto* heading = content->Add<WGT_Label>({10, area.y + 6, area.width - 20, kHeadingHeight - 8},
                                          kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorRight, 0);
  if (heading != nullptr) {
    heading->SetBold(true);
    heading->SetText(W(text));
  }
  return heading;
}

// The content area below the heading band, e.g. an area at y 20 and 400 high gives y 50 and 370
// high.
WGT_Rect BelowHeading(PLT_Dialog* content) {
  WGT_Rect area = content->ContentArea();
  return {0, area.y + kHeadingHeight, area.width, area.height - kHeadingHeight};
}

constexpr uint32_t kAnchorAll = kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorRight | kWGT_AnchorBottom;

}  // namespace

// --- The changes a download makes ----------------------------------------------------

DownloadChangesView::DownloadChangesView(PLT_ApplicationDataManager* application)
    : PLT_View("DownloadChangesView", "LOC_DOWNLOAD_CHANGES", "LOC_DOWNLOAD_CHANGES", application, 8, 0, -1) {
  myFlags |= kPLT_ViewModal | kPLT_ViewResizable;
  myDefaultWidth = 640;
  myDefaultHeight = 420;
  // Cancel is the only standard button; Download is a custom button whose handler sets the OK bit
  // itself.
  myButtonMask = kPLT_ButtonCancel;
  AddCustomButton("LOC_DOWNLOAD_CHANGES_DOWNLOAD", &myDownloadButton);
}

// Clears myConfirmed so an answer from an earlier showing cannot leak into this one.
void DownloadChangesView::Ask(std::vector<ProjectDifference> differences, bool compared) {
  myDifferences = std::move(differences);
  myCompared = compared;
  myConfirmed = false;
}

bool DownloadChangesView::CreateContent(PLT_Dialog* content) {
  // Reset again so every showing starts unconfirmed, even when Ask was not called in between.
  myConfirmed = false;
  // An unread gateway configuration takes the unknown heading even when the list is empty; only a
  // real comparison with no differences says none.
  const char* heading = !myCompared                ? "LOC_DOWNLOAD_CHANGES_UNKNOWN"
                        : myDifferences.empty() ? "LOC_DOWNLOAD_CHANGES_NONE"
                                                : "LOC_DOWNLOAD_CHANGES_HEADING";
  myHeading = AddHeading(content, FND_LocText(heading));
  myRows = content->Add<WGT_ParameterList>(BelowHeading(content), kAnchorAll, kWGT_SunkenEdge);
  if (myHeading == nullptr || myRows == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  // One group per page; a row per setting with its old and new value.
  for (const ProjectDifference& d : myDifferences) {
    int group = myRows->Group(W(d.myPage.c_str()));
    // A setting with a group reads, for example, "Serial > Baud"; without one, only its label.
    std::u16string label = d.myGroup.empty() ? d.myLabel : d.myGroup + u" > " + d.myLabel;
    auto* field = static_cast<WGT_TextField*>(
        myRows->AddRow(group, W(label.c_str()), WGT_ParameterList::kReadOnlyText, 0));
    if (field == nullptr) {
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      return false;
    }
    std::u16string change = d.myOld + u"  \u2192  " + d.myNew;
    field->SetText(W(change.c_str()));
  }
  myRows->SetLabelWidth(300);
  myRows->Relayout();
  if (myDownloadButton != nullptr) {
    // Download answers like OK: the idle pass closes the view.
    myDownloadButton->SetCallback([this](WGT_Component&, uint32_t event, intptr_t) {
      if (event != kWGT_EventClicked) return;
      myConfirmed = true;
      myPressedButtons |= kPLT_ButtonOk;
    });
    content->SetFocusedComponent(myDownloadButton);
  }
  return true;
}

// Nothing to do on idle; closing follows from the OK bit set by the Download handler.
void DownloadChangesView::OnIdle() {}

void DownloadChangesView::OnClose() {
  myHeading = nullptr;
  myRows = nullptr;
}

// --- Restoring a backup ---------------------------------------------------------------

RestoreView::RestoreView(PLT_ApplicationDataManager* application, RestoreRequests requests)
    : PLT_View("RestoreView", "LOC_RESTORE", "LOC_RESTORE", application, 8, 0, -1), myRequests(std::move(requests)) {
  myFlags |= kPLT_ViewModal | kPLT_ViewResizable;
  myDefaultWidth = 480;
  myDefaultHeight = 360;
  myButtonMask = kPLT_ButtonCancel;
  AddCustomButton("LOC_RESTORE_BUTTON", &myRestoreButton);
}

bool RestoreView::CreateContent(PLT_Dialog* content) {
  // Each showing starts with no press and an empty list for myList to fill.
  myRestorePressed = false;
  myBackups.Resize(0);
  uint32_t serial = 0;
  // A gateway that cannot tell its serial number shows its error and no window.
  if (!myRequests.myList || !myRequests.myList(&myBackups, &serial)) return false;
  char16_t heading[256];
  // The serial is formatted into the heading; which heading depends on whether any backup was
  // found.
  FND_Format(heading, 256, FND_LocText(myBackups.Count() > 0 ? "LOC_RESTORE_HEADING" : "LOC_RESTORE_NONE"), serial);
  myHeading = AddHeading(content, heading);
  WGT_Rect below = BelowHeading(content);
  myList = content->Add<WGT_List>({10, below.y, below.width - 20, below.height}, kAnchorAll, kWGT_SunkenEdge);
  if (myHeading == nullptr || myList == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  for (uint32_t i = 0; i < myBackups.Count(); ++i) {
    char16_t when[64];
    char16_t item[128];
    // A time that cannot be turned into text leaves an empty string, so the item still shows its
    // size.
    if (!CNX_BackupTimeText(myBackups[i].myTime, when, 64)) when[0] = 0;
    FND_Format(item, 128, u"%ls   (%u bytes)", when, unsigned(myBackups[i].mySize));
    // The item's data is the backup's index in myBackups.
    myList->AddItem(W(item), intptr_t(i));
  }
  if (myBackups.Count() > 0) myList->SetSelection(0);
  if (myRestoreButton != nullptr) {
    // Restore stays disabled when there is nothing to restore.
    myRestoreButton->Enable(myBackups.Count() > 0);
    myRestoreButton->SetCallback([this](WGT_Component&, uint32_t event, intptr_t) {
      // A click with nothing selected is ignored, so no press is recorded.
      if (event != kWGT_EventClicked || myList == nullptr || myList->Selection() < 0) return;
      myRestorePressed = true;
      myPressedButtons |= kPLT_ButtonOk;
    });
  }
  content->SetFocusedComponent(myList);
  return true;
}

void RestoreView::OnIdle() {
  // The view closes after this pass; the job's progress view follows it.
  if (!myRestorePressed || myList == nullptr) return;
  myRestorePressed = false;
  int chosen = myList->Selection();
  // The selection is checked against myBackups before indexing, and a missing restore request does
  // nothing.
  if (chosen < 0 || uint32_t(chosen) >= myBackups.Count() || !myRequests.myRestore) return;
  // A restore that fails to start is reported through the view's error report.
  if (!myRequests.myRestore(myBackups[uint32_t(chosen)].myPath)) ReportError(0);
}

void RestoreView::OnClose() {
  myHeading = nullptr;
  myList = nullptr;
  // A press not yet handled by OnIdle is dropped so it cannot act on a later showing.
  myRestorePressed = false;
}
