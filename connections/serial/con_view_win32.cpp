// The plug-in's configuration view: the plug-in's own copy of the view content
// and widget toolkit in the window the host lends it. Its window classes are
// registered under names of their own ("ZELGUI_DIALOG_2" beside the tool's).
#include <windows.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "connections/serial/con_view.h"
#include "connections/serial/con_view_model.h"
#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "framework/view.h"
#include "framework/win32/view_window_win32.h"
#include "framework/win32/win32_text.h"
#include "widgets/wgt_core.h"
#include "widgets/wgt_widgets.h"

namespace {

bool AcceptTyped(const wchar_t* text) { return SerialAcceptsTypedText(U(text)); }

const char16_t* FirstAvailableText() { return FND_LocText("LOC_FIRSTAVAILABLEDEV"); }

class ConView : public PLT_View {
 public:
  ConView() : PLT_View("ConView", "LOC_MAINVIEWNAME", "LOC_MAINVIEWNAME", nullptr, kPLT_ViewKindUnlisted, 0, -1) {
    myFlags = uint8_t(myFlags | kPLT_ViewOwnButtons);
    myButtonMask = kPLT_ButtonOk | kPLT_ButtonApply;
  }
  bool CreateContent(PLT_Dialog* content) override;
  // The pending pass: chosen texts, the port list, OK and Apply.
  void OnIdle() override;
  // The table keeps its columns at 40 and 60 parts of the width.
  void Relayout();

 private:
  struct Row {
    WGT_Label* label = nullptr;
    WGT_EditComboBox* field = nullptr;
    int chosen = -1;  // a choice the field is to take the text of
  };
  void FillChoices(WGT_EditComboBox& field);
  void Apply();

  PLT_Dialog* myDialog = nullptr;
  WGT_Label* myHeading = nullptr;
  std::vector<Row> myRows;
  SerialChoiceList myChoices;
};

constexpr int kMargin = 10;
constexpr int kTableTop = 40;
constexpr int kRowHeight = 28;
constexpr int kFieldHeight = 22;

bool ConView::CreateContent(PLT_Dialog* content) {
  myDialog = content;
  WGT_Rect area = content->ContentArea();
  myHeading = content->Add<WGT_Label>({kMargin, area.y + kMargin, area.width - 2 * kMargin, 20});
  if (myHeading == nullptr) return false;
  myHeading->SetBold(true);
  myHeading->SetText(W(Title()));

  myChoices.Build(FirstAvailableText());
  // One connection target: the gateway behind the plug-in's connection data.
  const char16_t* targets[] = {FND_LocText("PLT_LOC_MODULE")};
  for (const char16_t* name : targets) {
    if (name == nullptr || name[0] == 0 || myRows.size() >= 256) continue;
    Row row;
    row.label = content->Add<WGT_Label>({0, 0, 10, kFieldHeight});
    row.field = content->Add<WGT_EditComboBox>({0, 0, 10, kFieldHeight});
    if (row.label == nullptr || row.field == nullptr) return false;
    row.label->SetText(W(name));
    row.field->SetAcceptRule(AcceptTyped);
    FillChoices(*row.field);
    char16_t text[kSerialChoiceTextSize];
    SerialFieldText(SerialCurrentSettings(), FirstAvailableText(), text, kSerialChoiceTextSize);
    row.field->SetText(W(text));
    size_t index = myRows.size();
    row.field->SetCallback([this, index](WGT_Component&, uint32_t event, intptr_t value) {
      if (event == kWGT_EventSelected) myRows[index].chosen = int(value);
    });
    myRows.push_back(row);
  }
  if (!myRows.empty()) content->SetFocusedComponent(myRows[0].field);
  Relayout();
  return true;
}

void ConView::Relayout() {
  if (myDialog == nullptr) return;
  int width = myDialog->Bounds().width - 2 * kMargin;
  if (width < 40) width = 40;
  int labelWidth = width * 40 / 100;
  if (myHeading != nullptr) myHeading->SetBounds(kMargin, kMargin, width, 20);
  int y = kTableTop;
  for (Row& row : myRows) {
    // The list of choices opens below the field within this height.
    row.field->SetBounds(kMargin + labelWidth, y, width - labelWidth, 200);
    // The field is as high as its font makes it; the label is centred beside it.
    int fieldHeight = kFieldHeight;
    RECT shown;
    if (row.field->Window() != nullptr && GetWindowRect(row.field->Window(), &shown))
      fieldHeight = WGT_Core::Unscale(shown.bottom - shown.top, row.field->Dpi());
    row.label->SetBounds(kMargin, y, labelWidth - 8, fieldHeight);
    y += std::max(kRowHeight, fieldHeight + 6);
  }
}

void ConView::FillChoices(WGT_EditComboBox& field) {
  std::wstring text = field.Text();
  field.Clear();
  for (const SerialPortChoice& choice : myChoices.Choices()) field.AddItem(W(choice.myText));
  field.SetText(text.c_str());
}

void ConView::Apply() {
  for (Row& row : myRows) {
    SerialPortSettings settings = SerialCurrentSettings();
    std::wstring text = row.field->Text();
    SerialSettingsFromText(U(text.c_str()), FirstAvailableText(), &settings);
    SerialSetPort(settings.portNumber, settings.deviceSerial);
  }
}

void ConView::OnIdle() {
  for (Row& row : myRows) {
    if (row.chosen < 0 || row.field->IsDroppedDown()) continue;
    std::wstring choice = row.field->ItemText(row.chosen);
    row.chosen = -1;
    char16_t text[kSerialChoiceTextSize];
    SerialChoiceFieldText(U(choice.c_str()), text, kSerialChoiceTextSize);
    row.field->SetText(W(text));
  }
  if (myChoices.Refresh(FirstAvailableText())) {
    for (Row& row : myRows)
      if (!row.field->IsDroppedDown()) FillChoices(*row.field);
  }
  uint32_t pressed = myPressedButtons;
  myPressedButtons = 0;
  if ((pressed & (kPLT_ButtonOk | kPLT_ButtonApply)) == 0) return;
  Apply();
  // OK also closes the host's window around the view; the host then hides it.
  if ((pressed & kPLT_ButtonOk) != 0 && myWindow != nullptr) {
    HWND top = GetAncestor(static_cast<HWND>(myWindow), GA_ROOT);
    if (top != nullptr) PostMessageW(top, WM_CLOSE, 0, 0);
  }
}

ConView* gView = nullptr;
bool gToolkitStarted = false;

HINSTANCE PluginInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&PluginInstance), &module);
  return module;
}

}  // namespace

bool SerialConViewShow(void* parentWindow) {
  if (gView != nullptr) return true;
  auto parent = static_cast<HWND>(parentWindow);
  if (parent == nullptr || !IsWindow(parent)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_SHOW_GUI);
    return false;
  }
  if (!gToolkitStarted) {
    if (!WGT_Core::Instance().Start(PluginInstance())) return false;
    gToolkitStarted = true;
  }
  gView = new (std::nothrow) ConView;
  if (gView == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  gView->myWindow = parent;
  if (!PLT_AttachViewContent(*gView, parent, false)) {
    FND_ErrorSilenceScope silence;
    SerialConViewHide();
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_SHOW_GUI);
    return false;
  }
  // The host's window was activated before the view was in it.
  if (GetActiveWindow() == GetAncestor(parent, GA_ROOT) && gView->myContent != nullptr)
    SetFocus(gView->myContent->Window());
  return true;
}

void SerialConViewResize() {
  if (gView == nullptr) return;
  PLT_LayoutViewContent(*gView);
  gView->Relayout();
}

void SerialConViewHide() {
  if (gView == nullptr) return;
  PLT_DestroyViewContent(*gView);
  gView->myWindow = nullptr;
  delete gView;
  gView = nullptr;
}

void SerialConViewUpdate() {
  if (gView != nullptr) gView->OnIdle();
}

void SerialConViewStop() {
  SerialConViewHide();
  if (gToolkitStarted) WGT_Core::Instance().Stop();
  gToolkitStarted = false;
}
