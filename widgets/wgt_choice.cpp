// Combo box, list and splitter drawn by the toolkit.
#include <windows.h>

#include <vsstyle.h>

#include <algorithm>

#include "wgt_internal.h"
#include "wgt_widgets.h"

namespace {

// The pop-up shows at most this many rows; longer lists scroll.
constexpr int kVisibleDropItems = 8;

// Usable only when the component is enabled, the global switch is on, and any window it has is
// enabled.
bool Usable(const WGT_Component& component) {
  return component.IsEnabled() && WGT_Core::Instance().GlobalEnable() &&
         (component.Window() == nullptr || IsWindowEnabled(component.Window()));
}

}  // namespace

// The pop-up of a combo box: a panel holding a list in drop-down mode. Its
// window is kept while the combo box lives and only hidden between uses.
class WGT_DropDown : public WGT_Container {
 public:
  // The combo box owns this panel and deletes it in its destructor, so the owner reference
  // outlives the panel.
  explicit WGT_DropDown(WGT_ComboBox& owner) : myOwner(owner) {}
  // Sizes the pop-up from the item count and places it under the combo box in screen pixels. It
  // creates the window on first use, then refills the list from the owner on every open.
  bool Open() {
    WGT_Core& core = WGT_Core::Instance();
    HWND anchor = myOwner.Window();
    UINT dpi = myOwner.Dpi();
    // The row count is clamped to 1 through 8: 3 items give 3 rows, 20 give 8, and 0 would give 1.
    int rows = std::max(1, std::min(int(myOwner.myItems.size()), kVisibleDropItems));
    int width = WGT_Core::Scale(myOwner.Bounds().width, dpi);
    // The 2 extra pixels are the one-pixel WS_BORDER on the top and bottom edges.
    int height = WGT_Core::Scale(rows * WGT_List::kItemHeight, dpi) + 2;  // plus the border
    RECT box;
    GetWindowRect(anchor, &box);
    RECT screen = {box.left, box.bottom, box.left + width, box.bottom + height};
    MONITORINFO monitor = {sizeof monitor, {}, {}, 0};
    if (GetMonitorInfoW(MonitorFromWindow(anchor, MONITOR_DEFAULTTONEAREST), &monitor) &&
        screen.bottom > monitor.rcWork.bottom) {
      // Moves the top to box.top − height. A combo box spanning y 500 to 523 with a 130-pixel
      // pop-up opens it from 370 to 500.
      OffsetRect(&screen, 0, box.top - height - box.bottom);  // no room below: open upwards
    }
    if (myWindow == nullptr) {
      // WS_EX_NOACTIVATE keeps clicks from activating the pop-up and taking focus from the combo
      // box, whose hook closes the pop-up on WM_KILLFOCUS.
      DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE | (core.Composited() ? WS_EX_COMPOSITED : 0);
      HWND window = CreateWindowExW(exStyle, core.ClassName(kWGT_ClassPanel), L"", WS_POPUP | WS_BORDER | WS_CLIPCHILDREN,
                                    screen.left, screen.top, width, height, GetAncestor(anchor, GA_ROOT), nullptr,
                                    core.Instance_(), nullptr);
      if (!Bind(window, nullptr, WGT_Rect{0, 0, myOwner.Bounds().width, rows * WGT_List::kItemHeight}, 0, nullptr)) {
        return false;
      }
      // Set before Attach, because WGT_List::Attach reads it to drop focusability and WS_TABSTOP.
      myList.myDropDownMode = true;
      if (!myList.Attach(this, WGT_Rect{0, 0, myOwner.Bounds().width, rows * WGT_List::kItemHeight}, 0, nullptr)) {
        return false;
      }
    }
    // Repositioned on every open, since the combo box may have moved since the last one.
    SetWindowPos(myWindow, HWND_TOPMOST, screen.left, screen.top, width, height, SWP_NOACTIVATE);
    RECT client;
    GetClientRect(myWindow, &client);
    // The client area, inside the border, is converted back to logical units for the list.
    myList.SetBounds(0, 0, WGT_Core::Unscale(client.right, dpi), WGT_Core::Unscale(client.bottom, dpi));
    // Refilled on every open, so items added while the pop-up was hidden appear. The owner's
    // selection is copied and scrolled into view.
    myList.Clear();
    for (const WGT_ComboBox::Item& item : myOwner.myItems) myList.AddItem(item.text.c_str(), item.data);
    myList.SetSelection(myOwner.mySelection);
    myList.EnsureVisible(myOwner.mySelection);
    ShowWindow(myWindow, SW_SHOWNOACTIVATE);
    myVisible = true;
    return true;
  }

  void Close() {
    // Only hides the window; Open reuses it next time.
    if (myWindow != nullptr) ShowWindow(myWindow, SW_HIDE);
    myVisible = false;
  }

  bool IsOpen() const { return myWindow != nullptr && myVisible; }
  WGT_List& List() { return myList; }

  // Placed in screen pixels by Open, never by the logical layout.
  void ApplyPosition() override {}

  // The list raises Selected on button-up in drop-down mode. The pop-up closes first, then the
  // owner applies the choice, and SelectByUser ignores the choice if it is already selected.
  void OnEvent(WGT_Component& source, uint32_t event, intptr_t value) override {
    if (&source != &myList || event != kWGT_EventSelected) return;
    Close();
    myOwner.SelectByUser(int(value));
    myOwner.Invalidate();
  }

 private:
  WGT_ComboBox& myOwner;
  WGT_List myList;
};

// --- Combo box --------------------------------------------------------------

namespace {

bool ComboHook(WGT_Component& self, UINT message, WPARAM, LPARAM, LRESULT*) {
  auto& combo = static_cast<WGT_ComboBox&>(self);
  // Losing focus, or being enabled or disabled, closes an open pop-up. Returning false leaves the
  // message to normal handling.
  if (message == WM_KILLFOCUS || message == WM_ENABLE) combo.ShowDropDown(false);
  return false;
}

}  // namespace

WGT_ComboBox::~WGT_ComboBox() {
  delete myPanel;
  myPanel = nullptr;
}

bool WGT_ComboBox::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  if (!CreateAndBind(parent, rect, flags, font, WGT_Core::Instance().ClassName(kWGT_ClassComponent),
                     WS_VISIBLE | WS_TABSTOP)) {
    return false;
  }
  myFocusable = true;
  myMessageHook = ComboHook;
  return true;
}

void WGT_ComboBox::Clear() {
  // Closes the pop-up first so it never shows items that are gone.
  ShowDropDown(false);
  myItems.clear();
  mySelection = -1;
  Invalidate();
}

int WGT_ComboBox::AddItem(const wchar_t* text, intptr_t data) {
  // A null text becomes empty. The pop-up list is not touched here; Open refills it.
  myItems.push_back(Item{text != nullptr ? text : L"", data});
  return int(myItems.size()) - 1;
}

const wchar_t* WGT_ComboBox::ItemText(int index) const {
  return index >= 0 && index < Count() ? myItems[size_t(index)].text.c_str() : nullptr;
}

intptr_t WGT_ComboBox::ItemData(int index) const {
  return index >= 0 && index < Count() ? myItems[size_t(index)].data : 0;
}

void WGT_ComboBox::SetSelection(int index) {
  // Out-of-range indexes mean no selection. The window text mirrors the selected item, and no
  // event is raised.
  if (index < -1 || index >= Count()) index = -1;
  mySelection = index;
  if (myWindow != nullptr) SetWindowTextW(myWindow, index >= 0 ? myItems[size_t(index)].text.c_str() : L"");
  Invalidate();
}

void WGT_ComboBox::SelectByUser(int index) {
  // Invalid indexes and the current one are ignored. Otherwise Selected and then Changed are
  // raised, both carrying the index.
  if (index < 0 || index >= Count() || index == mySelection) return;
  SetSelection(index);
  Raise(kWGT_EventSelected, index);
  Raise(kWGT_EventChanged, index);
}

void WGT_ComboBox::ShowDropDown(bool show) {
  if (!show) {
    if (myPanel != nullptr && myPanel->IsOpen()) {
      myPanel->Close();
      Invalidate();
    }
    return;
  }
  // Opening needs a window, a usable control and at least one item.
  if (myWindow == nullptr || !Usable(*this) || myItems.empty()) return;
  if (myPanel == nullptr) myPanel = new WGT_DropDown(*this);
  // A panel that fails to open is deleted, so the next attempt builds a fresh one.
  if (!myPanel->Open()) {
    delete myPanel;
    myPanel = nullptr;
  }
  Invalidate();
}

bool WGT_ComboBox::IsDroppedDown() const { return myPanel != nullptr && myPanel->IsOpen(); }

void WGT_ComboBox::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  WGT_FillParentBackground(myWindow, dc, client);
  const bool usable = Usable(*this);
  const bool focused = GetFocus() == myWindow;
  const bool open = IsDroppedDown();
  // The arrow is 17 logical pixels wide but never more than half the control: a 24-pixel-wide box
  // gets 12.
  const int arrowWidth = std::min<int>(Scale(17), client.right / 2);
  RECT arrow = {client.right - arrowWidth, client.top, client.right, client.bottom};
  RECT text = client;
  bool drawn = false;
  // Visual styles with the read-only look: one button-like face with an arrow.
  int faceState = !usable ? 4 : open ? 3 : myHot ? 2 : 1;
  if (WGT_DrawThemed(myWindow, L"ComboBox", dc, CP_READONLY, faceState, client)) {
    RECT glyph = arrow;
    // The right-aligned drop-down part is tried first, then the generic drop-down button part.
    if (!WGT_DrawThemed(myWindow, L"ComboBox", dc, CP_DROPDOWNBUTTONRIGHT, !usable ? 4 : 1, glyph)) {
      WGT_DrawThemed(myWindow, L"ComboBox", dc, CP_DROPDOWNBUTTON, !usable ? 4 : 1, glyph);
    }
    drawn = true;
    InflateRect(&text, -Scale(3), -Scale(3));
    text.right = arrow.left;
  }
  if (!drawn) {
    // Edit-like field with a drop-down button.
    WGT_FillSolid(dc, client, GetSysColor(usable ? COLOR_WINDOW : COLOR_BTNFACE));
    // In the edit-like look, focus also shows the stronger border state.
    int borderState = !usable ? 4 : focused || open ? 3 : myHot ? 2 : 1;
    if (!WGT_DrawThemed(myWindow, L"ComboBox", dc, CP_BORDER, borderState, client)) {
      RECT edge = client;
      DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    }
    const int inset = Scale(2);
    RECT button = {arrow.left, client.top + inset, client.right - inset, client.bottom - inset};
    int buttonState = !usable ? 4 : open ? 3 : myHot ? 2 : 1;
    if (!WGT_DrawThemed(myWindow, L"ComboBox", dc, CP_DROPDOWNBUTTON, buttonState, button)) {
      DrawFrameControl(dc, &button, DFC_SCROLL,
                       DFCS_SCROLLCOMBOBOX | (open ? DFCS_PUSHED | DFCS_FLAT : 0) | (usable ? 0 : DFCS_INACTIVE));
    }
    text = RECT{client.left + inset + 1, client.top + inset + 1, button.left - 1, client.bottom - inset - 1};
  }
  COLORREF colour = GetSysColor(usable ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  // Focus is shown only while the pop-up is closed: a dotted ring on the themed face, or a
  // highlight fill with highlight text in the edit-like field.
  if (focused && !open && usable) {
    if (drawn) {
      RECT ring = text;
      DrawFocusRect(dc, &ring);
    } else {
      WGT_FillSolid(dc, text, GetSysColor(COLOR_HIGHLIGHT));
      colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
  }
  RECT label = text;
  InflateRect(&label, -Scale(2), 0);
  WGT_DrawText(dc, CurrentFont(), ItemText(mySelection), label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
               colour);
}

void WGT_ComboBox::OnMouse(UINT message, int x, int y, WPARAM) {
  const bool inside = x >= 0 && y >= 0 && x < myRect.width && y < myRect.height;
  switch (message) {
    case WM_LBUTTONDOWN:
      // Each press toggles the pop-up, so a second click on the box closes it.
      if (Usable(*this)) ShowDropDown(!IsDroppedDown());
      break;
    case WM_MOUSEMOVE:
      if (inside != myHot) {
        myHot = inside;
        Invalidate();
      }
      break;
    case WM_MOUSELEAVE:
      if (myHot) {
        myHot = false;
        Invalidate();
      }
      break;
    default:
      break;
  }
}

bool WGT_ComboBox::OnKey(UINT message, WPARAM key, LPARAM) {
  const bool open = IsDroppedDown();
  // Alt+Up and Alt+Down toggle the pop-up, like F4 below.
  if (message == WM_SYSKEYDOWN && (key == VK_DOWN || key == VK_UP)) {
    ShowDropDown(!open);
    return true;
  }
  // Esc and Enter characters are claimed only while the pop-up is open, after their key-down has
  // acted.
  if (message == WM_CHAR) return open && (key == VK_ESCAPE || key == L'\r');
  if (message != WM_KEYDOWN) return open && (key == VK_ESCAPE || key == VK_RETURN);
  if (key == VK_F4) {
    ShowDropDown(!open);
    return true;
  }
  if (open) {
    // While open, the arrow keys move only the list highlight, and Enter commits it. From no
    // highlight, Up gives max(−2, 0) = 0.
    WGT_List& list = myPanel->List();
    int index = list.Selection();
    switch (key) {
      case VK_UP:
        index = std::max(index - 1, 0);
        break;
      case VK_DOWN:
        index = std::min(index + 1, Count() - 1);
        break;
      case VK_RETURN: {
        ShowDropDown(false);
        // With no highlight, the index is −1 and SelectByUser ignores it, so Enter just closes the
        // pop-up.
        SelectByUser(index);
        return true;
      }
      case VK_ESCAPE:
        ShowDropDown(false);
        return true;
      default:
        return false;
    }
    list.SetSelection(index);
    list.EnsureVisible(index);
    return true;
  }
  // While closed, the arrow keys, Home and End change the selection at once and raise events. Down
  // from no selection gives 0.
  int index = mySelection;
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      index = std::max(index - 1, 0);
      break;
    case VK_DOWN:
    case VK_RIGHT:
      index = std::min(index + 1, Count() - 1);
      break;
    case VK_HOME:
      index = 0;
      break;
    case VK_END:
      index = Count() - 1;
      break;
    default:
      return false;
  }
  SelectByUser(index);
  return true;
}

// --- List -------------------------------------------------------------------

bool WGT_List::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  if (!WGT_ScrollableComponent::Attach(parent, rect, flags, font)) return false;
  // Drop-down lists stay out of focus and tab order, so focus remains with the combo box.
  myFocusable = !myDropDownMode;
  if (myDropDownMode) SetWindowLongW(myWindow, GWL_STYLE, GetWindowLongW(myWindow, GWL_STYLE) & ~WS_TABSTOP);
  return true;
}

void WGT_List::Clear() {
  myItems.clear();
  mySelection = -1;
  SetContentSize(0, 0);
  Invalidate();
}

int WGT_List::AddItem(const wchar_t* text, intptr_t data, bool enabled) {
  myItems.push_back(Item{text != nullptr ? text : L"", data, enabled});
  // The content height grows by kItemHeight logical units per item.
  SetContentSize(0, Count() * kItemHeight);
  return Count() - 1;
}

const wchar_t* WGT_List::ItemText(int index) const {
  return index >= 0 && index < Count() ? myItems[size_t(index)].text.c_str() : nullptr;
}

intptr_t WGT_List::ItemData(int index) const {
  return index >= 0 && index < Count() ? myItems[size_t(index)].data : 0;
}

bool WGT_List::ItemEnabled(int index) const {
  return index >= 0 && index < Count() && myItems[size_t(index)].enabled;
}

void WGT_List::SetSelection(int index) {
  // Out-of-range indexes mean no selection. An unchanged index does not repaint, and no event is
  // raised.
  if (index < -1 || index >= Count()) index = -1;
  if (index == mySelection) return;
  mySelection = index;
  Invalidate();
}

void WGT_List::SelectByUser(int index) {
  // Disabled items and the current selection are ignored; otherwise the item is scrolled into view
  // and Selected is raised.
  if (!ItemEnabled(index) || index == mySelection) return;
  SetSelection(index);
  EnsureVisible(index);
  Raise(kWGT_EventSelected, index);
}

// Scrolls as little as possible: an item above the view becomes the top row, and one below ends
// flush with the bottom edge.
void WGT_List::EnsureVisible(int index) {
  if (index < 0 || index >= Count()) return;
  int top = index * kItemHeight;
  if (top < myScrollY) {
    ScrollTo(myScrollX, top);
  } else if (top + kItemHeight > myScrollY + ViewHeight()) {
    ScrollTo(myScrollX, top + kItemHeight - ViewHeight());
  }
}

int WGT_List::ItemAt(int y) const {
  if (y < 0) return -1;
  // y is added to the scroll offset and divided by the row height, so ItemAt expects the same
  // logical units as myScrollY.
  int index = (y + myScrollY) / kItemHeight;
  return index < Count() ? index : -1;
}

void WGT_List::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  const bool usable = Usable(*this);
  WGT_FillSolid(dc, client, GetSysColor(usable ? COLOR_WINDOW : COLOR_BTNFACE));
  const UINT dpi = Dpi();
  const bool focused = GetFocus() == myWindow;
  const int first = myScrollY / kItemHeight;
  for (int i = first; i < Count(); ++i) {
    // Each row edge is scaled from its absolute logical position, so adjacent rows share edges
    // exactly instead of drifting through rounding.
    int top = WGT_Core::Scale(i * kItemHeight, dpi) - WGT_Core::Scale(myScrollY, dpi);
    if (top >= client.bottom) break;
    RECT row = {0, top, client.right, WGT_Core::Scale((i + 1) * kItemHeight, dpi) - WGT_Core::Scale(myScrollY, dpi)};
    const Item& item = myItems[size_t(i)];
    COLORREF colour = GetSysColor(usable && item.enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (i == mySelection) {
      // The selection is strong when focused or in drop-down mode, and grey otherwise. A disabled
      // selected item keeps grey text.
      bool strong = focused || myDropDownMode;
      WGT_FillSolid(dc, row, GetSysColor(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      if (strong && item.enabled) colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
      if (focused) DrawFocusRect(dc, &row);
    }
    RECT text = row;
    InflateRect(&text, -WGT_Core::Scale(4, dpi), 0);
    WGT_DrawText(dc, CurrentFont(), item.text.c_str(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
                 colour);
  }
}

void WGT_List::OnMouse(UINT message, int, int y, WPARAM) {
  if (!Usable(*this)) return;
  int index = ItemAt(y);
  if (myDropDownMode) {
    // Hovering moves the highlight without an event. Button-up raises Selected directly rather
    // than through SelectByUser, so picking the already selected item still closes the pop-up.
    if (message == WM_MOUSEMOVE && ItemEnabled(index)) SetSelection(index);
    if (message == WM_LBUTTONUP && ItemEnabled(index)) Raise(kWGT_EventSelected, index);
    return;
  }
  if (message == WM_LBUTTONDOWN) SelectByUser(index);
}

bool WGT_List::OnKey(UINT message, WPARAM key, LPARAM flags) {
  if (message != WM_KEYDOWN || Count() == 0) return WGT_ScrollableComponent::OnKey(message, key, flags);
  // A page is the number of visible rows minus one, and at least 1. A view of 5.5 rows gives 4.
  const int page = std::max(ViewHeight() / kItemHeight - 1, 1);
  int target = mySelection;
  int step = 0;
  switch (key) {
    case VK_UP:
      // Up from no selection starts at the first item.
      target = mySelection < 0 ? 0 : mySelection - 1, step = -1;
      break;
    case VK_DOWN:
      target = mySelection + 1, step = 1;
      break;
    case VK_PRIOR:
      target = std::max(mySelection - page, 0), step = -1;
      break;
    case VK_NEXT:
      target = std::min(mySelection + page, Count() - 1), step = 1;
      break;
    case VK_HOME:
      target = 0, step = 1;
      break;
    case VK_END:
      target = Count() - 1, step = -1;
      break;
    default:
      return WGT_ScrollableComponent::OnKey(message, key, flags);
  }
  // Disabled items are stepped over.
  while (target >= 0 && target < Count() && !ItemEnabled(target)) target += step;
  if (target >= 0 && target < Count()) SelectByUser(target);
  // The key is claimed even when the selection does not change.
  return true;
}

// --- Splitter ---------------------------------------------------------------

bool WGT_Splitter::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  // A bar wider than it is tall is horizontal and moves up and down.
  myHorizontal = rect.width > rect.height;
  WGT_ClassId cursor = myHorizontal ? kWGT_ClassHSize : kWGT_ClassVSize;
  return CreateAndBind(parent, rect, flags, font, WGT_Core::Instance().ClassName(cursor), WS_VISIBLE);
}

void WGT_Splitter::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  WGT_FillSolid(dc, client, GetSysColor(COLOR_BTNFACE));
  // A short grip in the middle shows where to take it.
  RECT grip;
  if (myHorizontal) {
    const int middle = client.bottom / 2;
    // The grip is 24 logical pixels long, capped at half the bar, and 2 pixels thick around the
    // middle.
    const int length = std::min<int>(Scale(24), client.right / 2);
    grip = {(client.right - length) / 2, middle - 1, (client.right + length) / 2, middle + 1};
  } else {
    const int middle = client.right / 2;
    const int length = std::min<int>(Scale(24), client.bottom / 2);
    grip = {middle - 1, (client.bottom - length) / 2, middle + 1, (client.bottom + length) / 2};
  }
  WGT_FillSolid(dc, grip, GetSysColor(COLOR_BTNSHADOW));
}

void WGT_Splitter::OnMouse(UINT message, int x, int y, WPARAM) {
  const int along = myHorizontal ? y : x;
  const int start = myHorizontal ? myRect.y : myRect.x;
  switch (message) {
    case WM_LBUTTONDOWN:
      myDragging = true;
      // Remembers where in the bar it was grabbed, so the bar does not jump to the pointer.
      myDragOffset = along;
      SetCapture(myWindow);
      break;
    case WM_MOUSEMOVE: {
      if (!myDragging) break;
      // The new position is the start plus the pointer's movement, clamped to the minimum and
      // maximum. A bar at y 200 grabbed at 3 and dragged to 10 moves to 207.
      int position = std::max(myMinimum, std::min(start + along - myDragOffset, myMaximum));
      // No move means no repaint and no event.
      if (position == start) break;
      if (myHorizontal)
        SetPosition(myRect.x, position);
      else
        SetPosition(position, myRect.y);
      // Repaints the parent at once so the layout follows the drag live.
      UpdateWindow(GetParent(myWindow));
      Raise(kWGT_EventSplitter, position);
      break;
    }
    case WM_LBUTTONUP:
      myDragging = false;
      if (GetCapture() == myWindow) ReleaseCapture();
      break;
    case WM_CAPTURECHANGED:
      myDragging = false;
      break;
    default:
      break;
  }
}
