/*
 * Provides the Win32 widgets for two connection views: a selection list with a Configure button,
 * and a progress view with a status label and a bar. Each CreateWidgets builds its widgets in the
 * dialog's content area and then calls Display. Display pushes the base view's state into the
 * widgets: the highlighted row, whether a choice can be made, the status text, the percent and the
 * button enabling. OnClose defers to the base class, then nulls the widget pointers so later
 * Display calls skip them.
 */
#include "connection_views_win32.h"

#include <string>

#include "foundation/loc_table.h"
#include "view_window_win32.h"
#include "win32_text.h"

// --- Select connection ---------------------------------------------------------

CNX_Win32SelectConnectionView::CNX_Win32SelectConnectionView(CNX_Application* application)
    : CNX_SelectConnectionView(application) {
  // Registers a custom button. The dialog builder writes the created button into
  // myConfigureButton, which stays null if no button is made.
  AddCustomButton("PLT_LOC_VIEW_SELECTCON_CONFIG", &myConfigureButton);
}

bool CNX_Win32SelectConnectionView::CreateWidgets(PLT_Dialog* content) {
  WGT_Rect area = content->ContentArea();
  // Keeps 10-pixel margins at left, top and right. It is anchored on all four sides, so it grows
  // with the window.
  myList = content->Add<WGT_List>({10, area.y + 10, area.width - 20, area.height - 10},
                                  kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorRight | kWGT_AnchorBottom,
                                  kWGT_SunkenEdge);
  if (myList == nullptr) return false;
  for (const std::u16string& row : Rows()) myList->AddItem(W(row.c_str()));
  myList->SetSelection(Highlighted());
  myList->EnsureVisible(Highlighted());
  // A selection makes that row the highlighted one and refreshes the button enabling; other list
  // events are ignored.
  myList->SetCallback([this](WGT_Component&, uint32_t event, intptr_t value) {
    if (event != kWGT_EventSelected) return;
    SetHighlighted(int(value));
    Display();
  });
  if (myConfigureButton != nullptr) {
    myConfigureButton->SetCallback([this](WGT_Component&, uint32_t event, intptr_t) {
      if (event == kWGT_EventClicked) PressConfigure();
    });
  }
  content->SetFocusedComponent(myList);
  Display();
  return true;
}

void CNX_Win32SelectConnectionView::Display() {
  if (myConfigureButton != nullptr) myConfigureButton->Enable(CanChoose());
  // Standard button slot 4 follows the same rule as Configure: it is enabled only while a row can
  // be chosen.
  if (myButtons[4] != nullptr) myButtons[4]->Enable(CanChoose());
}

void CNX_Win32SelectConnectionView::OnClose() {
  CNX_SelectConnectionView::OnClose();
  myList = nullptr;
}

// --- Progress -------------------------------------------------------------------

CNX_Win32ProgressView::CNX_Win32ProgressView(CNX_Application* application) : CNX_ProgressView(application) {}

bool CNX_Win32ProgressView::CreateWidgets(PLT_Dialog* content) {
  WGT_Rect area = content->ContentArea();
  const uint32_t across = kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorRight;
  myStatus = content->Add<WGT_Label>({12, area.y + 6, area.width - 24, 46}, across);
  myBar = content->Add<WGT_ProgressBar>({12, area.y + 56, area.width - 24, 16}, across);
  if (myStatus == nullptr || myBar == nullptr) return false;
  // The range runs to 100, so Percent() is shown without scaling.
  myBar->SetRange(100);
  Display();
  return true;
}

void CNX_Win32ProgressView::Display() {
  // A label with a line break wraps its text: a long status takes two lines.
  if (myStatus != nullptr) myStatus->SetText((std::wstring(W(Text())) + L"\n").c_str());
  if (myBar != nullptr) myBar->SetValue(int(Percent()));
  // Standard button slots 3 and 1 follow the base view's cancel and close states.
  if (myButtons[3] != nullptr) myButtons[3]->Enable(CancelEnabled());
  if (myButtons[1] != nullptr) myButtons[1]->Enable(CloseEnabled());
}

void CNX_Win32ProgressView::OnClose() {
  CNX_ProgressView::OnClose();
  myStatus = nullptr;
  myBar = nullptr;
}
