// The window procedures of the toolkit's classes and the shared message filter.
#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include "wgt_internal.h"
#include "wgt_widgets.h"

namespace {

// Depth-first search through a container and its nested containers. It returns the first active
// button that has the cancel style (when cancel is true) or is the default button (when false).
// Check boxes are skipped even though they pass the button cast. It returns null when the
// container is null or nothing matches.
WGT_Button* FindButton(WGT_Container* container, bool cancel) {
  if (container == nullptr) return nullptr;
  for (int i = 0; i < container->ChildCount(); ++i) {
    WGT_Component* child = container->ChildAt(i);
    if (auto* button = dynamic_cast<WGT_Button*>(child)) {
      if (dynamic_cast<WGT_CheckBox*>(child) != nullptr || !button->IsActive()) continue;
      if (cancel ? button->IsCancelStyle() : button->IsDefault()) return button;
    } else if (auto* inner = dynamic_cast<WGT_Container*>(child)) {
      if (WGT_Button* found = FindButton(inner, cancel)) return found;
    }
  }
  return nullptr;
}

// Looks only one level up. A component's own container wins; a component without one is used as
// the root only if it is itself a container, otherwise the result is null.
WGT_Container* RootContainer(WGT_Component* component) {
  if (component->Container() != nullptr) return component->Container();
  return dynamic_cast<WGT_Container*>(component);
}

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_SYSKEYDOWN ||
         message == WM_SYSKEYUP || message == WM_SYSCHAR;
}

// The Enter that pressed a default button must not reach an edit as a character.
bool gSwallowReturnChar = false;

// A caller-supplied DC (the WM_PRINTCLIENT case) is painted directly. Without one, the window is
// painted through BeginPaint/EndPaint.
void PaintComponent(WGT_Component* component, HWND window, HDC given) {
  PAINTSTRUCT ps = {};
  HDC dc = given != nullptr ? given : BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  {
    WGT_BufferedPaint buffer(dc, client);
    HDC target = buffer.Dc();
    SetBkMode(target, TRANSPARENT);
    component->Paint(target);
    // Children without windows of their own are drawn into their parent.
    if (auto* container = dynamic_cast<WGT_Container*>(component)) {
      UINT dpi = component->Dpi();
      for (int i = 0; i < container->ChildCount(); ++i) {
        WGT_Component* child = container->ChildAt(i);
        // Children with their own windows paint themselves, so only visible parent-drawn children
        // are drawn here.
        if (!child->IsParentDrawn() || !child->IsVisible()) continue;
        const WGT_Rect& r = child->Bounds();
        POINT old;
        // Bounds are in unscaled units, so they are scaled by the parent's DPI. Moving the
        // viewport origin lets the child paint in its own coordinates; the old origin is restored
        // before the next child.
        SetViewportOrgEx(target, WGT_Core::Scale(r.x, dpi), WGT_Core::Scale(r.y, dpi), &old);
        child->Paint(target);
        SetViewportOrgEx(target, old.x, old.y, nullptr);
      }
    }
  }
  if (given == nullptr) EndPaint(window, &ps);
}

// Covers moves, left, right and middle button messages, and the leave notification. Wheel messages
// are left to WGT_FilterMessage.
bool IsMouseMessage(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK && message != WM_MOUSEWHEEL) ||
         message == WM_MOUSELEAVE;
}

// Leave tracking is re-armed on every move so the window keeps receiving WM_MOUSELEAVE. Positions
// are unscaled to logical units; a leave carries no position and always goes to the component
// itself.
void DeliverMouse(WGT_Component* component, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UINT dpi = component->Dpi();
  if (message == WM_MOUSEMOVE) {
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
  }
  int x = message == WM_MOUSELEAVE ? 0 : WGT_Core::Unscale(GET_X_LPARAM(lParam), dpi);
  int y = message == WM_MOUSELEAVE ? 0 : WGT_Core::Unscale(GET_Y_LPARAM(lParam), dpi);
  if (auto* container = dynamic_cast<WGT_Container*>(component); container != nullptr && message != WM_MOUSELEAVE) {
    // Children are tested from last to first, so a later child drawn over an earlier one gets the
    // event. The first hit receives child-relative coordinates: a child at x 20, y 10 hit at 25,
    // 14 sees 5, 4. A miss goes to the parent.
    for (int i = container->ChildCount() - 1; i >= 0; --i) {
      WGT_Component* child = container->ChildAt(i);
      const WGT_Rect& r = child->Bounds();
      if (child->IsParentDrawn() && child->IsActive() && x >= r.x && x < r.Right() && y >= r.y && y < r.Bottom()) {
        child->OnMouse(message, x - r.x, y - r.y, wParam);
        return;
      }
    }
  }
  component->OnMouse(message, x, y, wParam);
}

}  // namespace

// Shared first stage of both window procedures. A true return means the message is consumed and
// the caller must return *result; false lets the caller go on with its own handling.
bool WGT_FilterMessage(WGT_Component* component, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result) {
  WGT_Core& core = WGT_Core::Instance();
  *result = 0;
  // The component pointer is cleared only if it still refers to this window, and wheel focus is
  // dropped with it. False is returned so default destruction still runs.
  if (message == WM_NCDESTROY) {
    if (component != nullptr && component->myWindow == window) {
      component->myWindow = nullptr;
      if (core.WheelFocus() == window) core.SetWheelFocus(nullptr);
    }
    RemovePropW(window, L"WGT_Component");
    return false;
  }
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
    HWND target = core.WheelFocus();
    // Wheel input goes to the registered wheel-focus window whatever is under the cursor. The
    // target != window test stops a window from resending to itself in a loop.
    if (target != nullptr && target != window && IsWindow(target) && IsWindowVisible(target)) {
      *result = SendMessageW(target, message, wParam, lParam);
      return true;
    }
  }
  // Only the destruction and wheel steps above run for windows that have no component.
  if (component == nullptr) return false;
  // The per-component hook sees every message before any of the focus and key handling below.
  if (component->myMessageHook != nullptr && component->myMessageHook(*component, message, wParam, lParam, result)) {
    return true;
  }
  switch (message) {
    case WM_LBUTTONDBLCLK:
      component->myPendingClick = false;
      break;
    case WM_SETFOCUS:
      // Recording the focused child in its dialog lets the dialog's WM_SETFOCUS return focus there
      // later.
      if (auto* dialog = dynamic_cast<WGT_Dialog*>(component->Container())) dialog->SetFocusedComponent(component);
      break;
    default:
      break;
  }
  if (!IsKeyMessage(message)) return false;

  // Each key-down is queued with its modifier state and target window before the component sees
  // it. WM_SYSKEYDOWN always counts as Alt.
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    WGT_KeyPress press = {};
    press.myKey = uint32_t(wParam);
    press.myControl = GetKeyState(VK_CONTROL) < 0;
    press.myShift = GetKeyState(VK_SHIFT) < 0;
    press.myAlt = message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
    press.myTarget = window;
    core.PushKeyPress(press);
  }
  // Consumes exactly one carriage-return character, the one produced by the Enter that clicked the
  // default button.
  if (message == WM_CHAR && wParam == L'\r' && gSwallowReturnChar) {
    gSwallowReturnChar = false;
    return true;
  }
  // The component gets first refusal; only keys it declines reach the Tab, Escape and Enter
  // handling.
  if (component->OnKey(message, wParam, lParam)) return true;

  const bool isChar = message == WM_CHAR;
  const WPARAM key = wParam;
  // Tab down, up and character messages are all consumed so controls never insert a tab. Focus
  // moves only on key-down without Ctrl, backwards when Shift is held, within the root container's
  // window or else the top-level window.
  if (key == VK_TAB && (message == WM_KEYDOWN || message == WM_KEYUP || isChar)) {
    if (message == WM_KEYDOWN && GetKeyState(VK_CONTROL) >= 0) {
      WGT_Container* root = RootContainer(component);
      HWND scope = root != nullptr && root->Window() != nullptr ? root->Window() : GetAncestor(window, GA_ROOT);
      HWND next = GetNextDlgTabItem(scope, GetFocus(), GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE);
      if (next != nullptr) SetFocus(next);
    }
    return true;
  }
  // All three Escape messages are consumed even when no cancel button exists. The click happens on
  // key-down only.
  if (key == VK_ESCAPE && (message == WM_KEYDOWN || message == WM_KEYUP || isChar)) {
    if (message == WM_KEYDOWN) {
      if (WGT_Button* cancel = FindButton(RootContainer(component), true)) cancel->Click();
    }
    return true;
  }
  // Enter is consumed only when a default button exists; otherwise false is returned and the
  // component's default processing receives it.
  if (key == VK_RETURN && message == WM_KEYDOWN) {
    if (WGT_Button* button = FindButton(RootContainer(component), false)) {
      gSwallowReturnChar = true;
      button->Click();
      return true;
    }
  }
  return false;
}

LRESULT CALLBACK WGT_ComponentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WGT_Component* component = WGT_Component::FromWindow(window);
  // Messages arriving before a component is attached get default processing.
  if (component == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  if (WGT_FilterMessage(component, window, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_PAINT:
      PaintComponent(component, window, nullptr);
      return 0;
    case WM_PRINTCLIENT:
      PaintComponent(component, window, reinterpret_cast<HDC>(wParam));
      return 0;
    // Returning 0 ignores font changes sent by the dialog manager.
    case WM_SETFONT:
      return 0;
    case WM_GETDLGCODE:
      // Keeps arrows and characters flowing to OnKey instead of being taken for dialog navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      // Repaints so focus and enabled state are redrawn.
      component->Invalidate();
      return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      // Notifications and colour requests go to WGT_Core::ForwardToChild first. If it does not
      // report them handled, they fall through to default processing.
      if (WGT_Core::ForwardToChild(message, wParam, lParam, &result)) return result;
      break;
    default:
      break;
  }
  if (IsMouseMessage(message)) {
    // A left press focuses a focusable, enabled component before the press is delivered.
    if (message == WM_LBUTTONDOWN && component->myFocusable && IsWindowEnabled(window)) SetFocus(window);
    DeliverMouse(component, window, message, wParam, lParam);
    return 0;
  }
  // The myScrollable flag is the only check before the static_cast, so it must be set only on
  // WGT_ScrollableComponent objects.
  if (component->myScrollable) {
    auto* scroller = static_cast<WGT_ScrollableComponent*>(component);
    if (scroller->HandleScrollMessage(message, wParam, lParam)) return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK WGT_ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WGT_Component* component = WGT_Component::FromWindow(window);
  if (component == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  auto* dialog = dynamic_cast<WGT_Dialog*>(component);
  // Read before filtering because both the activation and the mouse-focus decisions below depend
  // on it.
  const bool noActivate = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
  LRESULT result = 0;
  if (WGT_FilterMessage(component, window, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_DESTROY:
      if (dialog != nullptr) dialog->OnDestroy();
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      PaintComponent(component, window, nullptr);
      return 0;
    case WM_PRINTCLIENT:
      PaintComponent(component, window, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SIZE:
      if (dialog != nullptr) {
        UINT dpi = component->Dpi();
        // WM_SIZE reports the client size in pixels; dialogs lay out in unscaled units. Other
        // containers ignore resizing.
        dialog->OnResize(WGT_Core::Unscale(LOWORD(lParam), dpi), WGT_Core::Unscale(HIWORD(lParam), dpi));
      }
      return 0;
    case WM_MOUSEACTIVATE:
      if (noActivate) return MA_NOACTIVATE;
      break;
    case WM_SETFOCUS:
      // Focus given to a dialog is passed to the last focused child if it is still visible and
      // enabled, otherwise to the first tab stop. The dialog never keeps focus itself.
      if (dialog != nullptr) {
        WGT_Component* last = dialog->FocusedComponent();
        HWND target = last != nullptr && last != dialog ? last->Window() : nullptr;
        if (target == nullptr || !IsWindowVisible(target) || !IsWindowEnabled(target)) {
          target = GetNextDlgTabItem(window, nullptr, FALSE);
        }
        if (target != nullptr && target != window) SetFocus(target);
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_COMMAND:
      // A WM_COMMAND with no control handle comes from a menu or accelerator, so the dialog is
      // offered it before child forwarding.
      if (lParam == 0 && dialog != nullptr && dialog->OnCommandKey(wParam)) return 0;
      if (WGT_Core::ForwardToChild(message, wParam, lParam, &result)) return result;
      break;
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      if (WGT_Core::ForwardToChild(message, wParam, lParam, &result)) return result;
      break;
    default:
      break;
  }
  if (IsMouseMessage(message)) {
    // A click on the background takes the focus from an open drop-down's owner.
    if (message == WM_LBUTTONDOWN && !noActivate) SetFocus(window);
    DeliverMouse(component, window, message, wParam, lParam);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------

WGT_BufferedPaint::WGT_BufferedPaint(HDC target, const RECT& area) : myTarget(target), myArea(area) {
  int width = area.right - area.left, height = area.bottom - area.top;
  // An empty area leaves myDc null, so the destructor does nothing.
  if (width <= 0 || height <= 0) return;
  myDc = CreateCompatibleDC(target);
  myBitmap = myDc != nullptr ? CreateCompatibleBitmap(target, width, height) : nullptr;
  // If the DC or bitmap cannot be made, the DC is released and no buffer exists; the destructor
  // then does nothing.
  if (myBitmap == nullptr) {
    if (myDc != nullptr) DeleteDC(myDc);
    myDc = nullptr;
    return;
  }
  myOldBitmap = SelectObject(myDc, myBitmap);
  // The negative origin lets callers draw in the target's coordinates while the bitmap starts at
  // 0, 0.
  SetViewportOrgEx(myDc, -area.left, -area.top, nullptr);
}

WGT_BufferedPaint::~WGT_BufferedPaint() {
  if (myDc == nullptr) return;
  // The origin is reset so the copy reads the bitmap from its true top-left corner. The old bitmap
  // is reselected before the objects are deleted.
  SetViewportOrgEx(myDc, 0, 0, nullptr);
  BitBlt(myTarget, myArea.left, myArea.top, myArea.right - myArea.left, myArea.bottom - myArea.top, myDc, 0, 0,
         SRCCOPY);
  SelectObject(myDc, myOldBitmap);
  DeleteObject(myBitmap);
  DeleteDC(myDc);
}

// The theme is opened and closed on every call. False means no theme was available or drawing
// failed, so the caller should draw a fallback.
bool WGT_DrawThemed(HWND window, const wchar_t* themeClass, HDC dc, int part, int state, const RECT& rect) {
  WGT_Core& core = WGT_Core::Instance();
  HTHEME theme = core.OpenTheme(window, themeClass);
  if (theme == nullptr) return false;
  bool drawn = SUCCEEDED(core.DrawThemeBackground(theme, dc, part, state, &rect));
  core.CloseTheme(theme);
  return drawn;
}

bool WGT_ThemeActive(HWND window, const wchar_t* themeClass) {
  WGT_Core& core = WGT_Core::Instance();
  HTHEME theme = core.OpenTheme(window, themeClass);
  if (theme == nullptr) return false;
  core.CloseTheme(theme);
  return true;
}

void WGT_FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  COLORREF old = SetBkColor(dc, colour);
  // An opaque ExtTextOutW call with no text fills the rectangle with the background colour without
  // creating a brush. The previous colour is restored afterwards.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

HBITMAP WGT_LoadScaledBitmap(HINSTANCE module, int resourceId, int size) {
  auto source = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (source == nullptr) return nullptr;
  BITMAP info = {};
  GetObjectW(source, sizeof info, &info);
  // A bitmap already at the requested square size is returned unchanged. Otherwise the source is
  // deleted and a new size-by-size bitmap is returned; either way the caller owns the result.
  if (info.bmWidth == size && info.bmHeight == size) return source;
  HDC screen = GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  HBITMAP scaled = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ oldFrom = SelectObject(from, source);
  HGDIOBJ oldTo = SelectObject(to, scaled);
  SetStretchBltMode(to, COLORONCOLOR);  // nearest pixel: the magenta key stays exact
  StretchBlt(to, 0, 0, size, size, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  DeleteObject(source);
  return scaled;
}

HIMAGELIST WGT_CreateImageList(int size, int initial) {
  // Images are 24-bit with a mask; the list grows four images at a time.
  return ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, initial, 4);
}

COLORREF WGT_ParentBackgroundColour(HWND window) {
  HWND parent = window != nullptr ? GetParent(window) : nullptr;
  if (parent == nullptr) return GetSysColor(COLOR_WINDOW);
  auto brush = static_cast<ULONG_PTR>(GetClassLongPtrW(parent, GCLP_HBRBACKGROUND));
  // A class background brush may be stored as a system colour index plus one. For example,
  // COLOR_WINDOW + 1 (6) gives GetSysColor(5). A real solid brush yields its colour, and anything
  // else falls back to the window colour.
  if (brush > 0 && brush <= COLOR_MENUBAR + 1) return GetSysColor(int(brush - 1));
  if (brush != 0) {
    LOGBRUSH info = {};
    if (GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof info, &info) != 0 && info.lbStyle == BS_SOLID) {
      return info.lbColor;
    }
  }
  return GetSysColor(COLOR_WINDOW);
}

void WGT_FillParentBackground(HWND window, HDC dc, const RECT& rect) {
  WGT_FillSolid(dc, rect, WGT_ParentBackgroundColour(window));
}

// The rectangle is taken by value so the offset below leaves the caller's copy unchanged. Null or
// empty text draws nothing.
void WGT_DrawText(HDC dc, HFONT font, const wchar_t* text, RECT rect, UINT format, COLORREF colour) {
  if (text == nullptr || text[0] == 0) return;
  WGT_FontScope scope(dc, font);
  SetBkMode(dc, TRANSPARENT);
  COLORREF old = SetTextColor(dc, colour);
  DrawTextW(dc, text, -1, &rect, format | DT_NOPREFIX);
  // For fonts the core marks as needing overstrike, the text is drawn a second time one pixel to
  // the right.
  if (WGT_Core::Instance().NeedsOverstrike(font)) {
    OffsetRect(&rect, 1, 0);
    DrawTextW(dc, text, -1, &rect, format | DT_NOPREFIX);
  }
  SetTextColor(dc, old);
}
