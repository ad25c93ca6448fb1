/*
 * Three small views, each one parameter list that fills the dialog's content area. InfoView reads
 * the gateway and fieldbus information once at creation and refuses to open if either read fails;
 * after that it only shows read-only rows. OperationModeView shows the modes in a combo box whose
 * callback only records the pick; OnIdle sends it to the gateway and rebuilds the list from a
 * fresh read when the gateway refuses. OptionsView keeps the language and timing picks in members,
 * and writes them to the settings only in the idle pass after OK. Cancel or closing therefore
 * leaves the settings as they were.
 */
#include "online_views_win32.h"

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "framework/application.h"
#include "framework/settings.h"
#include "gateway/comm/terminal.h"
#include "framework/win32/view_window_win32.h"
#include "framework/win32/win32_text.h"

namespace {

// The whole content area, resizing with the window.
WGT_ParameterList* AddList(PLT_Dialog* content, int bottomSpace = 0) {
  // The list starts at x 0 rather than area.x, and bottomSpace leaves a strip free at the bottom.
  // The shown callers pass none, so their list takes the full height.
  WGT_Rect area = content->ContentArea();
  return content->Add<WGT_ParameterList>({0, area.y, area.width, area.height - bottomSpace},
                                         kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorRight | kWGT_AnchorBottom,
                                         kWGT_SunkenEdge);
}

}  // namespace

// --- Information ------------------------------------------------------------------

InfoView::InfoView(PLT_ApplicationDataManager* application, CNX_GatewayRequests* requests)
    : PLT_View("InfoView", "LOC_INFO", "LOC_INFO", application, 6, 0, -1), myRequests(requests) {}

bool InfoView::CreateContent(PLT_Dialog* content) {
  // Read first: a gateway that does not answer shows its error and no window.
  CNX_GatewayInfo gateway{};
  CNX_ModuleInfo modules[2] = {};
  if (myRequests == nullptr || !myRequests->ReadGatewayInfo(&gateway) || !myRequests->ReadFieldbusInfo(modules))
    return false;
  // Creation goes on only after both reads have succeeded, so a failed read leaves the dialog
  // without a list.
  myRows = AddList(content);
  if (myRows == nullptr) return false;
  // Rows come in the order BuildInfoRows returns them, each under the group its own myGroup names.
  for (const OnlineRow& row : BuildInfoRows(gateway, modules)) {
    int group = myRows->Group(W(row.myGroup.c_str()));
    auto* field = static_cast<WGT_TextField*>(
        myRows->AddRow(group, W(row.myLabel.c_str()), WGT_ParameterList::kReadOnlyText, 0));
    // A null row means the list could not make it; this is recorded as out of memory and the view
    // does not open.
    if (field == nullptr) {
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      return false;
    }
    field->SetText(W(row.myValue.c_str()));
  }
  // Relayout runs once, after every row is in place.
  myRows->Relayout();
  return true;
}

// --- Operation mode ----------------------------------------------------------------

OperationModeView::OperationModeView(PLT_ApplicationDataManager* application, CNX_GatewayRequests* requests)
    : PLT_View("OperationModeView", "LOC_OPERATION_MODE", "LOC_OPERATION_MODE", application, 6, 0, -1),
      myRequests(requests) {
  myFlags |= kPLT_ViewModal;
  myDefaultWidth = 530;
  myDefaultHeight = 200;
}

bool OperationModeView::CreateContent(PLT_Dialog* content) {
  myRows = AddList(content);
  return myRows != nullptr && ReadAndShow();
}

// Used at creation and again after a refused mode change, so it always rebuilds from a fresh read:
// myChoice is replaced first, then the old rows are cleared.
bool OperationModeView::ReadAndShow() {
  CNX_OperationModeList modes;
  CNX_OperationMode current{};
  if (myRequests == nullptr || !myRequests->ReadOperationModes(&modes, &current)) return false;
  myChoice = BuildModeChoice(modes, current);
  myRows->Clear();
  std::u16string title = FND_LocText("LOC_OPERATION_MODE_OPERATION_MODE");
  // The group heading and the row label share the same localized text.
  int group = myRows->Group(W(title.c_str()));
  auto* combo = static_cast<WGT_ComboBox*>(myRows->AddRow(group, W(title.c_str()), WGT_ParameterList::kSelection, 0));
  if (combo == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  // Each entry carries its own index as item data; the callback reads the combo's selection index
  // rather than this data.
  for (size_t i = 0; i < myChoice.myItems.size(); ++i) combo->AddItem(W(myChoice.myItems[i].c_str()), intptr_t(i));
  combo->SetSelection(int(myChoice.mySelected));
  // After Clear the combo is the list's only row, so row 0 is the combo.
  if (!myChoice.myEnabled) myRows->EnableRow(0, false);
  // The callback talks to no gateway. It only stores the index for OnIdle, and re-picking the
  // current mode stores nothing.
  combo->SetCallback([this](WGT_Component& source, uint32_t event, intptr_t) {
    if (event != kWGT_EventSelected) return;
    int picked = static_cast<WGT_ComboBox&>(source).Selection();
    if (picked >= 0 && uint32_t(picked) != myChoice.mySelected) myWanted = picked;
  });
  myRows->Relayout();
  return true;
}

void OperationModeView::OnIdle() {
  if (myRows == nullptr) return;
  // The bounds check also guards against a rebuild that shrank the item list after the pick.
  if (myWanted >= 0 && size_t(myWanted) < myChoice.myItems.size()) {
    // The text is copied and myWanted reset before the request, so a refused request is sent once
    // rather than on every idle pass.
    std::u16string wanted = myChoice.myItems[size_t(myWanted)];
    myWanted = -1;
    if (myRequests->SetOperationMode(wanted.c_str())) {
      // The selection is found again by text, and stays 0 if no entry matches. For example, items
      // A, B, C with C set give mySelected 2.
      myChoice.mySelected = 0;
      for (size_t i = 0; i < myChoice.myItems.size(); ++i)
        if (myChoice.myItems[i] == wanted) myChoice.mySelected = uint32_t(i);
    } else {
      // The gateway keeps its mode: say so, then show the mode it really has.
      PLT_UiHost* host = myApplication != nullptr ? myApplication->UiHost() : nullptr;
      if (host != nullptr)
        host->ShowMessageBox(FND_LocText("LOC_ERR_NOT_POSSIBLE_TO_SET_OPERATION_MODE"), u"Error",
                             kPLT_MbIconError | kPLT_MbTopmost | kPLT_MbSetForeground, nullptr);
      // This makes the block below re-read the gateway and rebuild the list, so the combo goes
      // back to the mode the gateway reports.
      myRefresh = true;
    }
  }
  if (myRefresh) {
    myRefresh = false;
    if (!ReadAndShow()) ReportError(0);
  }
}

// With myRows null, later idle passes return at once and nothing pending is sent.
void OperationModeView::OnClose() {
  myRows = nullptr;
  myWanted = -1;
  myRefresh = false;
}

// --- Options -----------------------------------------------------------------------

OptionsView::OptionsView(PLT_ApplicationDataManager* application)
    : PLT_View("OptionsView", "LOC_OPTIONS", "LOC_OPTIONS", application, 7, 100, 146) {
  myFlags |= kPLT_ViewModal;
  myDefaultWidth = 530;
  myDefaultHeight = 330;
  myButtonMask = kPLT_ButtonCancel | kPLT_ButtonOk;
}

bool OptionsView::CreateContent(PLT_Dialog* content) {
  myRows = AddList(content);
  if (myRows == nullptr) return false;
  // 1033 is used only when there is no application or no settings object.
  mySelected = myApplication != nullptr && myApplication->Settings() != nullptr
                   ? myApplication->Settings()->myLanguageId
                   : 1033;
  myItems = BuildLanguageItems();
  int group = myRows->Group(W(FND_LocText("LOC_OPTIONS_CATEGORY_GENERAL")));
  auto* combo = static_cast<WGT_ComboBox*>(
      myRows->AddRow(group, W(FND_LocText("LOC_OPTIONS_LANGUAGE")), WGT_ParameterList::kSelection, 0));
  if (combo == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  // The item data is the language id. The entry whose id equals the current setting is selected;
  // if none matches, the combo is left without a selection.
  for (size_t i = 0; i < myItems.size(); ++i) {
    combo->AddItem(W(myItems[i].myName.c_str()), intptr_t(myItems[i].myLcid));
    if (myItems[i].myLcid == mySelected) combo->SetSelection(int(i));
  }
  combo->SetCallback([this](WGT_Component& source, uint32_t event, intptr_t) {
    auto& choice = static_cast<WGT_ComboBox&>(source);
    if (event == kWGT_EventSelected && choice.Selection() >= 0) mySelected = uint32_t(choice.ItemData(choice.Selection()));
  });
  // The terminal timing: fast, or the full quiet times a slow gateway needs.
  auto* settings = myApplication != nullptr ? dynamic_cast<CNX_ApplicationSettings*>(myApplication->Settings()) : nullptr;
  myStrict = settings != nullptr && settings->myStrictTiming;
  // In the timing combo, item data 0 is fast and 1 is strict; the callback treats any nonzero data
  // as strict.
  auto* timing = static_cast<WGT_ComboBox*>(
      myRows->AddRow(group, W(FND_LocText("LOC_OPTIONS_TIMING")), WGT_ParameterList::kSelection, 1));
  if (timing == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  timing->AddItem(W(FND_LocText("LOC_OPTIONS_TIMING_FAST")), 0);
  timing->AddItem(W(FND_LocText("LOC_OPTIONS_TIMING_STRICT")), 1);
  timing->SetSelection(myStrict ? 1 : 0);
  timing->SetCallback([this](WGT_Component& source, uint32_t event, intptr_t) {
    auto& choice = static_cast<WGT_ComboBox&>(source);
    if (event == kWGT_EventSelected && choice.Selection() >= 0) myStrict = choice.ItemData(choice.Selection()) != 0;
  });
  myRows->Relayout();
  return true;
}

void OptionsView::OnIdle() {
  // OK closes the view after this pass; the language is applied first.
  if ((myPressedButtons & kPLT_ButtonOk) == 0 || myApplication == nullptr) return;
  if (myApplication->Settings() != nullptr) myApplication->Settings()->myLanguageId = mySelected;
  // The timing is stored only when the settings object is a CNX_ApplicationSettings;
  // CNX_SetStrictTiming also passes it to the terminal at once.
  if (auto* settings = dynamic_cast<CNX_ApplicationSettings*>(myApplication->Settings())) {
    settings->myStrictTiming = myStrict;
    CNX_SetStrictTiming(myStrict);
  }
  myApplication->SelectLanguage(mySelected);
  // AfterProjectChanged follows only when OnProjectChanged returns true.
  if (myApplication->OnProjectChanged(kPLT_ProjectChangedAll))
    myApplication->AfterProjectChanged(kPLT_ProjectChangedAll);
}

// Dropping myRows keeps later idle passes and callbacks from reaching a list that closed with the
// dialog.
void OptionsView::OnClose() {
  myRows = nullptr;
  myItems.clear();
}
