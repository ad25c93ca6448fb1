// A choice that can also be typed: the system's "ComboBox" with an edit field.
#include <windows.h>

#include <vector>

#include "wgt_internal.h"
#include "wgt_widgets.h"

namespace {

// Properties on the inner edit window that EditProc reads back on every message: the owning combo
// object and the edit's original procedure.
const wchar_t kEditOwnerProperty[] = L"WGT_EditComboOwner";
const wchar_t kEditPreviousProperty[] = L"WGT_EditComboPrevious";

std::wstring WindowText(HWND window) {
  if (window == nullptr) return std::wstring();
  int length = GetWindowTextLengthW(window);
  // Room for the terminator; GetWindowTextW is given length + 1 so the last character is not cut
  // off.
  std::vector<wchar_t> buffer(size_t(length) + 1, 0);
  GetWindowTextW(window, buffer.data(), length + 1);
  return std::wstring(buffer.data());
}

// The edit inside the combo box: Tab, Enter and Escape reach the toolkit's
// dialog keys while the list is closed, as in every other field.
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* owner = static_cast<WGT_EditComboBox*>(GetPropW(window, kEditOwnerProperty));
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(window, kEditPreviousProperty));
  if (previous == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropW(window, kEditOwnerProperty);
    RemovePropW(window, kEditPreviousProperty);
    return CallWindowProcW(previous, window, message, wParam, lParam);
  }
  // The same test also serves WM_CHAR, because the character codes of Tab, Enter and Escape (9, 13
  // and 27) equal these virtual-key codes.
  bool dialogKey = wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE;
  bool keyMessage = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR;
  // While the list is open, these keys go to the edit's own procedure unchanged.
  if (owner != nullptr && keyMessage && dialogKey && !owner->IsDroppedDown()) {
    LRESULT result = 0;
    if (WGT_FilterMessage(owner, window, message, wParam, lParam, &result)) return result;
  }
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace

bool WGT_EditComboBox::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  if (!CreateAndBind(parent, rect, flags, font, L"ComboBox",
                     WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL)) {
    return false;
  }
  myFocusable = true;
  myMessageHook = Hook;
  COMBOBOXINFO info = {};
  info.cbSize = sizeof info;
  // GetComboBoxInfo yields the edit window inside the combo. If it does not, myEdit stays null,
  // Text reports the last accepted text and TypeText does nothing.
  if (GetComboBoxInfo(myWindow, &info) && info.hwndItem != nullptr) {
    myEdit = info.hwndItem;
    SetPropW(myEdit, kEditOwnerProperty, this);
    // SetWindowLongPtrW returns the procedure it replaced, and that procedure is stored as the
    // previous-procedure property.
    SetPropW(myEdit, kEditPreviousProperty,
             reinterpret_cast<HANDLE>(SetWindowLongPtrW(myEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc))));
  }
  SendMessageW(myWindow, WM_SETFONT, reinterpret_cast<WPARAM>(CurrentFont()), FALSE);
  return true;
}

void WGT_EditComboBox::Clear() {
  if (myWindow != nullptr) SendMessageW(myWindow, CB_RESETCONTENT, 0, 0);
}

int WGT_EditComboBox::AddItem(const wchar_t* text) {
  if (myWindow == nullptr) return -1;
  // Null text is added as an empty item. The result is the new item's index, or a negative error
  // value from the combo box.
  return int(SendMessageW(myWindow, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : L"")));
}

int WGT_EditComboBox::Count() const {
  return myWindow != nullptr ? int(SendMessageW(myWindow, CB_GETCOUNT, 0, 0)) : 0;
}

std::wstring WGT_EditComboBox::ItemText(int index) const {
  if (myWindow == nullptr || index < 0 || index >= Count()) return std::wstring();
  LRESULT length = SendMessageW(myWindow, CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length == CB_ERR) return std::wstring();
  std::vector<wchar_t> buffer(size_t(length) + 1, 0);
  SendMessageW(myWindow, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer.data()));
  return std::wstring(buffer.data());
}

void WGT_EditComboBox::SetText(const wchar_t* text) {
  myAccepted = text != nullptr ? text : L"";
  if (myWindow == nullptr) return;
  // myQuiet makes Hook ignore edit-update notifications while the text is set. Text set by the
  // program is therefore neither checked against the rule nor reported as a change.
  myQuiet = true;
  SetWindowTextW(myWindow, myAccepted.c_str());
  myQuiet = false;
}

std::wstring WGT_EditComboBox::Text() const { return myEdit != nullptr ? WindowText(myEdit) : myAccepted; }

int WGT_EditComboBox::Selection() const {
  return myWindow != nullptr ? int(SendMessageW(myWindow, CB_GETCURSEL, 0, 0)) : -1;
}

void WGT_EditComboBox::SelectByUser(int index) {
  if (myWindow == nullptr || index < 0 || index >= Count()) return;
  // CB_SETCURSEL does not send CBN_SELCHANGE, so the accepted text and the Selected event are
  // produced here, as Hook does for a click.
  SendMessageW(myWindow, CB_SETCURSEL, WPARAM(index), 0);
  myAccepted = ItemText(index);
  Raise(kWGT_EventSelected, index);
}

void WGT_EditComboBox::TypeText(const wchar_t* text) {
  if (myEdit == nullptr) return;
  // As a person types it: through the edit, its notifications and the rule.
  SendMessageW(myEdit, EM_SETSEL, 0, -1);
  SendMessageW(myEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text != nullptr ? text : L""));
}

void WGT_EditComboBox::ShowDropDown(bool show) {
  if (myWindow != nullptr) SendMessageW(myWindow, CB_SHOWDROPDOWN, show ? TRUE : FALSE, 0);
}

bool WGT_EditComboBox::IsDroppedDown() const {
  return myWindow != nullptr && SendMessageW(myWindow, CB_GETDROPPEDSTATE, 0, 0) != FALSE;
}

void WGT_EditComboBox::ApplyPosition() {
  WGT_Component::ApplyPosition();
  // The list below the field shows this many items (the field keeps its height).
  if (myWindow != nullptr) SendMessageW(myWindow, CB_SETMINVISIBLE, 8, 0);
}

bool WGT_EditComboBox::Hook(WGT_Component& self, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  auto& combo = static_cast<WGT_EditComboBox&>(self);
  // Only reflected WM_COMMAND notifications are handled; every other message returns false
  // untouched.
  if (message != kWGT_Reflect + WM_COMMAND) return false;
  *result = 0;
  switch (HIWORD(wParam)) {
    case CBN_SELCHANGE: {
      int index = combo.Selection();
      // A negative index (no selection) is answered without an event.
      if (index >= 0) {
        combo.myAccepted = combo.ItemText(index);
        combo.Raise(kWGT_EventSelected, index);
      }
      return true;
    }
    case CBN_EDITUPDATE: {
      // Set while SetText or a rejection rewrites the field, so those writes are not checked or
      // reported again.
      if (combo.myQuiet) return true;
      // The edit shows the typed text already: refused text goes back.
      std::wstring text = WindowText(combo.myEdit);
      // A null rule accepts any text.
      if (combo.myRule != nullptr && !combo.myRule(text.c_str())) {
        DWORD start = 0, end = 0;
        SendMessageW(combo.myEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        combo.myQuiet = true;
        SetWindowTextW(combo.myEdit, combo.myAccepted.c_str());
        combo.myQuiet = false;
        // The caret goes back one place from where the refused character landed, capped at the
        // accepted length. With accepted text 12 and an x typed at the end, start is 3 and the
        // caret lands at 2, right after 12.
        DWORD keep = start > 0 ? start - 1 : 0;
        if (keep > combo.myAccepted.size()) keep = DWORD(combo.myAccepted.size());
        SendMessageW(combo.myEdit, EM_SETSEL, keep, keep);
        MessageBeep(MB_OK);
        return true;
      }
      // The accepted text is what a later refusal restores and what Text falls back to.
      combo.myAccepted = text;
      combo.Raise(kWGT_EventChanged, 0);
      return true;
    }
    default:
      return false;
  }
}
