/*
 * Builds the toolkit's child dialog window and its tooltip popup. Create scales the logical
 * rectangle to the parent's DPI, creates a window of the dialog class, binds it to this object and
 * adds a tooltip owned by that window. It then runs OnCreate and undoes the window and tooltip if
 * OnCreate fails. SetTooltip registers a component with the tooltip: by window handle when the
 * component has a window, otherwise by a rectangle in its parent. The destructor destroys the
 * tooltip if it still exists.
 */
#include <windows.h>

#include <commctrl.h>

#include "foundation/error.h"
#include "wgt_internal.h"
#include "wgt_widgets.h"

WGT_Dialog::~WGT_Dialog() {
  if (myTooltip != nullptr && IsWindow(myTooltip)) DestroyWindow(myTooltip);
  myTooltip = nullptr;
}

bool WGT_Dialog::Create(HWND parentWindow, const WGT_Rect& rect) {
  WGT_Core& core = WGT_Core::Instance();
  if (myWindow != nullptr || parentWindow == nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL, "dialog created twice or without a window");
    return false;
  }
  UINT dpi = WGT_Core::WindowDpi(parentWindow);
  DWORD exStyle = WS_EX_CONTROLPARENT | (core.Composited() ? WS_EX_COMPOSITED : 0);
  HWND window = CreateWindowExW(exStyle, core.ClassName(kWGT_ClassDialog), L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WGT_Core::Scale(rect.x, dpi),
                                WGT_Core::Scale(rect.y, dpi), WGT_Core::Scale(rect.width, dpi),
                                WGT_Core::Scale(rect.height, dpi), parentWindow, nullptr, core.Instance_(), nullptr);
  if (!Bind(window, nullptr, rect, 0, nullptr)) return false;

  myTooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                              core.Instance_(), nullptr);
  if (myTooltip != nullptr) {
    // TTM_SETMAXTIPWIDTH makes long tips wrap at 400 logical pixels, which is 600 device pixels at
    // 144 DPI.
    SendMessageW(myTooltip, TTM_SETMAXTIPWIDTH, 0, WGT_Core::Scale(400, dpi));
  }
  if (!OnCreate()) {
    // The window is detached before it is destroyed: myWindow is cleared and the WGT_Component
    // property is removed. This leaves the object unbound, so Create can be called on it again.
    HWND own = myWindow;
    myWindow = nullptr;
    RemovePropW(own, L"WGT_Component");
    DestroyWindow(own);
    if (myTooltip != nullptr) DestroyWindow(myTooltip);
    myTooltip = nullptr;
    return false;
  }
  return true;
}

bool WGT_Dialog::SetTooltip(WGT_Component& component, const wchar_t* text) {
  if (myTooltip == nullptr) return false;
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof tool;
  if (component.Window() != nullptr) {
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(component.Window());
    tool.uId = reinterpret_cast<UINT_PTR>(component.Window());
  } else {
    if (component.Parent() == nullptr || component.Parent()->Window() == nullptr) return false;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = component.Parent()->Window();
    tool.uId = reinterpret_cast<UINT_PTR>(&component);
    // The tool rectangle is the component's bounds converted with the component's own Scale, in
    // the coordinates of the parent window.
    const WGT_Rect& r = component.Bounds();
    tool.rect = RECT{component.Scale(r.x), component.Scale(r.y), component.Scale(r.Right()),
                     component.Scale(r.Bottom())};
  }
  // Any earlier tool for the component is removed first. A repeated call therefore replaces the
  // tip, and a null or empty text only removes it.
  SendMessageW(myTooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (text == nullptr || text[0] == 0) return true;
  tool.lpszText = const_cast<wchar_t*>(text);
  return SendMessageW(myTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}
