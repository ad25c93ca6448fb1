/*
 * Base for components whose content is larger than their window. It keeps the content size and
 * scroll offset in logical pixels and keeps the window's scroll bars in step with them. Keys, the
 * wheel and the scroll bars all end in ScrollTo, which clamps the offset, moves the bar thumbs,
 * has each child component reapply its position and repaints. SetContentSize and resizes first
 * recompute the bar ranges, then call ScrollTo again so a stored offset that is now too large is
 * pulled back. Subclasses such as the parameter list set the content size and read myScrollX and
 * myScrollY when they paint or hit-test.
 */
#include <algorithm>

#include "wgt_component.h"
#include "wgt_internal.h"

namespace {

// In logical pixels, like every scroll offset in this class.
constexpr int kLineStep = 18;  // logical pixels per arrow press or scroll-bar line

}  // namespace

void WGT_ScrollableComponent::Show(bool show) {
  WGT_Component::Show(show);
  // The bar ranges are refreshed whenever the component is shown.
  if (show) UpdateScrollBars();
}

void WGT_ScrollableComponent::ApplyPosition() {
  WGT_Component::ApplyPosition();
  if (myWindow == nullptr) return;
  UpdateScrollBars();
  ScrollTo(myScrollX, myScrollY);  // a larger view may leave less to scroll
}

bool WGT_ScrollableComponent::OnKey(UINT message, WPARAM key, LPARAM) {
  if (message != WM_KEYDOWN) return false;
  // A page is the view height minus one line, so one line stays in view: a view of 200 pages by
  // 182, never less than 18.
  const int page = std::max(ViewHeight() - kLineStep, kLineStep);
  switch (key) {
    case VK_UP:
      ScrollTo(myScrollX, myScrollY - kLineStep);
      return true;
    case VK_DOWN:
      ScrollTo(myScrollX, myScrollY + kLineStep);
      return true;
    case VK_PRIOR:
      ScrollTo(myScrollX, myScrollY - page);
      return true;
    case VK_NEXT:
      ScrollTo(myScrollX, myScrollY + page);
      return true;
    case VK_HOME:
      ScrollTo(0, 0);
      return true;
    case VK_END:
      // ScrollTo clamps this to content height minus view height.
      ScrollTo(myScrollX, myContentHeight);
      return true;
    default:
      return false;
  }
}

void WGT_ScrollableComponent::Invalidate() {
  if (!myVisible || myWindow == nullptr) return;
  InvalidateRect(myWindow, nullptr, TRUE);
}

bool WGT_ScrollableComponent::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  // WS_CLIPCHILDREN keeps the background fill from painting over child editors.
  if (!CreateAndBind(parent, rect, flags, font, WGT_Core::Instance().ClassName(kWGT_ClassComponent),
                     WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | WS_CLIPCHILDREN)) {
    return false;
  }
  // Focusable, so the arrow and page keys reach OnKey.
  myFocusable = true;
  UpdateScrollBars();
  return true;
}

void WGT_ScrollableComponent::SetContentSize(int width, int height) {
  myContentWidth = std::max(width, 0);
  myContentHeight = std::max(height, 0);
  UpdateScrollBars();
  ScrollTo(myScrollX, myScrollY);
  Invalidate();
}

// Content 500 with a view of 200 allows y from 0 to 300; content shorter than the view gives a
// negative upper bound, which max turns into 0. An unchanged offset returns before any
// repositioning or repaint.
void WGT_ScrollableComponent::ScrollTo(int x, int y) {
  x = std::max(0, std::min(x, myContentWidth - ViewWidth()));
  y = std::max(0, std::min(y, myContentHeight - ViewHeight()));
  if (x == myScrollX && y == myScrollY) return;
  myScrollX = x;
  myScrollY = y;
  if (myWindow != nullptr) {
    SetScrollPos(myWindow, SB_HORZ, x, TRUE);
    SetScrollPos(myWindow, SB_VERT, y, TRUE);
  }
  RepositionChildren();
  Invalidate();
}

// Before the window exists, the stored rect stands in for the client width.
int WGT_ScrollableComponent::ViewWidth() const {
  if (myWindow == nullptr) return myRect.width;
  RECT client;
  GetClientRect(myWindow, &client);
  return WGT_Core::Unscale(client.right, Dpi());
}

int WGT_ScrollableComponent::ViewHeight() const {
  if (myWindow == nullptr) return myRect.height;
  RECT client;
  GetClientRect(myWindow, &client);
  return WGT_Core::Unscale(client.bottom, Dpi());
}

void WGT_ScrollableComponent::UpdateScrollBars() {
  if (myWindow == nullptr) return;
  // Twice: one bar appearing narrows the view for the other.
  for (int pass = 0; pass < 2; ++pass) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive, hence content - 1: content 500 with a view of 200 gives 0..499 with
    // page 200, so the thumb stops at 300, matching ScrollTo's clamp.
    info.nMax = std::max(myContentHeight - 1, 0);
    info.nPage = UINT(std::max(ViewHeight(), 0));
    info.nPos = myScrollY;
    // SIF_DISABLENOSCROLL keeps the vertical bar shown but disabled instead of hidden.
    if (myAlwaysVertical) info.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(myWindow, SB_VERT, &info, TRUE);
    // The horizontal bar never keeps this flag, so it disappears when the content fits.
    info.fMask &= ~UINT(SIF_DISABLENOSCROLL);
    info.nMax = std::max(myContentWidth - 1, 0);
    info.nPage = UINT(std::max(ViewWidth(), 0));
    info.nPos = myScrollX;
    SetScrollInfo(myWindow, SB_HORZ, &info, TRUE);
  }
}

// Only components whose parent is this one are moved; other child windows are left alone.
void WGT_ScrollableComponent::RepositionChildren() {
  if (myWindow == nullptr) return;
  for (HWND child = GetWindow(myWindow, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    WGT_Component* component = WGT_Component::FromWindow(child);
    if (component != nullptr && component->Parent() == this) component->ApplyPosition();
  }
}

// True when the message was consumed. One wheel notch (delta 120) moves 3 lines, 54 logical
// pixels; a positive delta scrolls up.
bool WGT_ScrollableComponent::HandleScrollMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_MOUSEWHEEL) {
    int notches = GET_WHEEL_DELTA_WPARAM(wParam);
    ScrollTo(myScrollX, myScrollY - notches * 3 * kLineStep / WHEEL_DELTA);
    return true;
  }
  if (message != WM_VSCROLL && message != WM_HSCROLL) return false;
  const bool vertical = message == WM_VSCROLL;
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  GetScrollInfo(myWindow, vertical ? SB_VERT : SB_HORZ, &info);
  int position = vertical ? myScrollY : myScrollX;
  // Paging uses the bar's page size minus one line, with a minimum of one line.
  const int page = std::max(int(info.nPage) - kLineStep, kLineStep);
  switch (LOWORD(wParam)) {
    case SB_LINEUP:
      position -= kLineStep;
      break;
    case SB_LINEDOWN:
      position += kLineStep;
      break;
    case SB_PAGEUP:
      position -= page;
      break;
    case SB_PAGEDOWN:
      position += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // nTrackPos follows the thumb while it is dragged.
      position = info.nTrackPos;
      break;
    case SB_TOP:
      position = 0;
      break;
    case SB_BOTTOM:
      position = info.nMax;
      break;
    default:
      // Other codes, such as SB_ENDSCROLL, are consumed without moving.
      return true;
  }
  if (vertical) {
    ScrollTo(myScrollX, position);
  } else {
    ScrollTo(position, myScrollY);
  }
  return true;
}
