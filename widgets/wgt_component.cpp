/*
 * Implements the base widget. It binds a Win32 child window to a component object, keeps the
 * component's rectangle in logical units and converts it with WGT_Core::Scale at the window's DPI
 * whenever the real window is moved. Creation runs Attach, then CreateAndBind, then Bind, which
 * ends by registering the component with a container parent through AddChild. A move runs
 * SetBounds: it updates the container's anchor record, then calls ApplyPosition. A container's
 * SetBounds also calls Layout, which resizes each child from its recorded rectangle while
 * myLayingOut is set. Events go to the component's callback first and then to its container's
 * OnEvent.
 */
#include "wgt_component.h"

#include <cstring>

#include "foundation/error.h"
#include "wgt_internal.h"

namespace {

// Window property that maps an HWND back to its component. Bind sets it, FromWindow reads it and
// the destructor removes it.
const wchar_t kComponentProperty[] = L"WGT_Component";

bool SameRect(const WGT_Rect& a, int x, int y, int width, int height) {
  return a.x == x && a.y == y && a.width == width && a.height == height;
}

// True when the keyboard focus is this window or inside it.
bool HoldsFocus(HWND window) {
  HWND focus = GetFocus();
  // IsChild is true for any descendant, so focus inside a nested control also counts.
  return focus != nullptr && (focus == window || IsChild(window, focus));
}

}  // namespace

WGT_Component::WGT_Component() = default;

// The handle is cleared and the property and user data are removed before DestroyWindow. Messages
// sent during destruction then find no component to call back into. IsWindow skips a window that
// was already destroyed along with its parent.
WGT_Component::~WGT_Component() {
  if (myWindow != nullptr) {
    HWND window = myWindow;
    myWindow = nullptr;
    if (WGT_Core::Instance().WheelFocus() == window) WGT_Core::Instance().SetWheelFocus(nullptr);
    RemovePropW(window, kComponentProperty);
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (IsWindow(window)) DestroyWindow(window);
  }
  // A container's destructor nulls myParent on its children, so a child that outlives its
  // container skips this step.
  if (myParent != nullptr) {
    if (auto* container = dynamic_cast<WGT_Container*>(myParent)) container->RemoveChild(this);
  }
}

// Returns child when this component lies on child's parent chain, and this when child is null.
// Otherwise it asks the parent, climbing until some ancestor contains child, or returns null at
// the root. For siblings A and B under P, A->FindChild(B) fails locally, and P finds itself on B's
// chain and returns B.
WGT_Component* WGT_Component::FindChild(WGT_Component* child) {
  if (child == nullptr) return this;
  for (WGT_Component* up = child; up != nullptr; up = up->myParent) {
    if (up == this) return child;
  }
  return myParent != nullptr ? myParent->FindChild(child) : nullptr;
}

// Goes through the virtual SetBounds so that a container also lays out again.
void WGT_Component::SetPosition(int x, int y) { SetBounds(x, y, myRect.width, myRect.height); }

void WGT_Component::SetSize(int width, int height) { SetBounds(myRect.x, myRect.y, width, height); }

void WGT_Component::SetBounds(int x, int y, int width, int height) {
  // The same rectangle is still applied when the window's DPI differs from the DPI of the last
  // ApplyPosition, so scaling and font get refreshed.
  if (SameRect(myRect, x, y, width, height) && (myWindow == nullptr || Dpi() == myDpi)) return;
  myRect = WGT_Rect{x, y, width, height};
  // A move from outside the layout becomes the child's new anchor reference.
  if (auto* container = dynamic_cast<WGT_Container*>(myParent); container != nullptr && !container->myLayingOut) {
    // The container's size is stored with the new rectangle, so later anchor offsets count from
    // now. A right-anchored child at x=10 in a 200-wide container moves to x=110 when the
    // container becomes 300 wide.
    for (int i = 0; i < container->myChildCount; ++i) {
      WGT_Container::Child& child = container->myChildren[i];
      if (child.component != this) continue;
      child.original = myRect;
      child.parentWidth = container->myRect.width;
      child.parentHeight = container->myRect.height;
    }
  }
  ApplyPosition();
}

// Default drawing only fills the client area with the system window colour.
void WGT_Component::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
}

void WGT_Component::Show(bool show) {
  myVisible = show;
  if (myWindow == nullptr) {
    // A parent-drawn component has no window, so the parent's whole client area is repainted.
    if (IsParentDrawn() && myParent != nullptr && myParent->myWindow != nullptr) {
      InvalidateRect(myParent->myWindow, nullptr, TRUE);
    }
    return;
  }
  // Focus is handed to the container's or parent's window before hiding, so it does not stay on a
  // hidden window.
  if (!show && HoldsFocus(myWindow)) {
    HWND target = myContainer != nullptr ? myContainer->Window() : ParentWindow();
    if (target != nullptr) SetFocus(target);
  }
  // SW_SHOWNA shows the window without activating it.
  ShowWindow(myWindow, show ? SW_SHOWNA : SW_HIDE);
  if (show) {
    // Positions applied while hidden were not drawn.
    InvalidateRect(myWindow, nullptr, TRUE);
    if ((myStyleFlags & kWGT_FocusOnShow) != 0) SetFocus(myWindow);
  }
}

void WGT_Component::Enable(bool enable) {
  myEnabled = enable;
  // myEnabled keeps the requested state, while the window gets the state combined with the
  // toolkit-wide enable.
  bool effective = enable && WGT_Core::Instance().GlobalEnable();
  if (myWindow == nullptr) {
    Invalidate();
    return;
  }
  if (!effective && HoldsFocus(myWindow)) {
    HWND target = myContainer != nullptr ? myContainer->Window() : ParentWindow();
    if (target != nullptr) SetFocus(target);
  }
  EnableWindow(myWindow, effective ? TRUE : FALSE);
  Invalidate();
}

// Each edge is scaled on its own, and the size is taken as the difference. Two components sharing
// a logical edge therefore keep sharing it in device pixels, whatever the rounding.
void WGT_Component::ApplyPosition() {
  if (myWindow == nullptr) {
    if (IsParentDrawn()) Invalidate();
    return;
  }
  UINT dpi = Dpi();
  int offsetX = 0, offsetY = 0;
  if (myParent != nullptr && myParent->myScrollable) {
    // myScrollable is set only by the WGT_ScrollableComponent constructor, which makes this cast
    // valid.
    auto* scroller = static_cast<WGT_ScrollableComponent*>(myParent);
    offsetX = WGT_Core::Scale(scroller->ScrollX(), dpi);
    offsetY = WGT_Core::Scale(scroller->ScrollY(), dpi);
  }
  int left = WGT_Core::Scale(myRect.x, dpi) - offsetX;
  int top = WGT_Core::Scale(myRect.y, dpi) - offsetY;
  int right = WGT_Core::Scale(myRect.Right(), dpi) - offsetX;
  int bottom = WGT_Core::Scale(myRect.Bottom(), dpi) - offsetY;
  // A hidden component is moved without a redraw; Show invalidates it later.
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (myVisible ? 0 : SWP_NOREDRAW);
  if ((GetWindowLongW(myWindow, GWL_STYLE) & WS_CHILD) == 0) {
    // A top-level window (a pop-up panel) is placed in screen pixels by its owner.
    flags |= SWP_NOMOVE;
  }
  SetWindowPos(myWindow, nullptr, left, top, right - left, bottom - top, flags);
  // After a DPI change the font is sent again, because shared fonts are looked up per DPI.
  if (dpi != myDpi) {
    myDpi = dpi;
    SendMessageW(myWindow, WM_SETFONT, reinterpret_cast<WPARAM>(CurrentFont()), FALSE);
    Invalidate();
  }
}

void WGT_Component::OnMouse(UINT, int, int, WPARAM) {}

bool WGT_Component::OnKey(UINT, WPARAM, LPARAM) { return false; }

void WGT_Component::Invalidate() {
  if (!myVisible) return;
  // A parent-drawn component invalidates just its own rectangle in the parent's client area,
  // scaled at the parent's DPI.
  if (IsParentDrawn()) {
    if (myParent == nullptr || myParent->myWindow == nullptr) return;
    UINT dpi = myParent->Dpi();
    RECT rect = {WGT_Core::Scale(myRect.x, dpi), WGT_Core::Scale(myRect.y, dpi), WGT_Core::Scale(myRect.Right(), dpi),
                 WGT_Core::Scale(myRect.Bottom(), dpi)};
    InvalidateRect(myParent->myWindow, &rect, TRUE);
    return;
  }
  if (myWindow != nullptr) InvalidateRect(myWindow, nullptr, TRUE);
}

bool WGT_Component::IsActive() const { return myVisible && myEnabled; }

// The user value is returned only when every requested bit is set in the style flags. With style
// 0x41, a query of 0x40 gives the value, 0x42 gives 0, and 0 always gives the value.
intptr_t WGT_Component::DataQuery(uint32_t flags) const {
  return (myStyleFlags & flags) == flags ? myUserValue : 0;
}

void WGT_Component::NotifyParent(uint32_t event, intptr_t value) {
  // The event goes to the container found in Bind, which is not always the direct parent.
  if (myContainer != nullptr) myContainer->OnEvent(*this, event, value);
}

bool WGT_Component::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  return CreateAndBind(parent, rect, flags, font, WGT_Core::Instance().ClassName(kWGT_ClassComponent),
                       WS_VISIBLE);
}

WGT_Component* WGT_Component::FromWindow(HWND window) {
  if (window == nullptr) return nullptr;
  return static_cast<WGT_Component*>(GetPropW(window, kComponentProperty));
}

// An unbound component takes the DPI of its parent's window.
UINT WGT_Component::Dpi() const {
  HWND window = myWindow != nullptr ? myWindow : ParentWindow();
  return WGT_Core::WindowDpi(window);
}

int WGT_Component::Scale(int logical) const { return WGT_Core::Scale(logical, Dpi()); }

// Shared fonts are fetched on every call, so they follow the current DPI. An own font is returned
// as it was given.
HFONT WGT_Component::CurrentFont() const {
  WGT_Core& core = WGT_Core::Instance();
  switch (myFontKind) {
    case kFontShared:
      return core.Font(Dpi());
    case kFontSharedBold:
      return core.BoldFont(Dpi());
    case kFontOwn:
      break;
  }
  return myFont;
}

HWND WGT_Component::ParentWindow() const {
  if (myParent != nullptr) return myParent->myWindow;
  return myWindow != nullptr ? GetParent(myWindow) : nullptr;
}

bool WGT_Component::Bind(HWND window, WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  // A failed CreateWindowExW arrives here as a null window.
  if (window == nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL, "window creation failed");
    return false;
  }
  WGT_Container* container = nullptr;
  if (parent != nullptr) {
    // The parent's own container is preferred, so components nested in plain widgets report to the
    // enclosing dialog, view or panel.
    container = parent->myContainer;
    if (container == nullptr) container = dynamic_cast<WGT_Container*>(parent);
    if (container == nullptr) {
      // Every component lives under a dialog, view or panel.
      FND_RecordError(PLT_LOC_ERR_INTERNAL, "component outside a container");
      DestroyWindow(window);
      return false;
    }
  }
  myWindow = window;
  myParent = parent;
  myContainer = container;
  myRect = rect;
  myCreationFlags = flags;
  // Visibility is read from the real style rather than assumed.
  myVisible = (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
  SetPropW(window, kComponentProperty, this);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  WGT_Core& core = WGT_Core::Instance();
  myFontKind = kFontShared;
  myFont = nullptr;
  if (font != nullptr) {
    bool shared = false, bold = false;
    LOGFONTW given = {}, normal = {};
    GetObjectW(font, sizeof given, &given);
    GetObjectW(core.Font(Dpi()), sizeof normal, &normal);
    // Handles of the shared fonts at 96 DPI or at the current DPI are recognised directly.
    if (font == core.Font(96) || font == core.Font(Dpi())) shared = true;
    if (font == core.BoldFont(96) || font == core.BoldFont(Dpi())) shared = bold = true;
    // Any other font with the shared face, italic and underline counts as shared, and its weight
    // decides bold. A matching face at weight 700 thus becomes kFontSharedBold.
    if (!shared && std::memcmp(given.lfFaceName, normal.lfFaceName, sizeof normal.lfFaceName) == 0 &&
        given.lfItalic == normal.lfItalic && given.lfUnderline == normal.lfUnderline) {
      // A shared font of another DPI.
      shared = true;
      bold = given.lfWeight >= FW_BOLD;
    }
    if (!shared) {
      myFontKind = kFontOwn;
      myFont = font;
    } else if (bold) {
      myFontKind = kFontSharedBold;
    }
  }
  // Recording the DPI here lets a later SetBounds with an unchanged rectangle at the same DPI
  // return early.
  myDpi = Dpi();
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(CurrentFont()), FALSE);
  // Only a direct container parent lists the child. A component under a plain widget is never
  // moved by Layout.
  if (auto* parentContainer = dynamic_cast<WGT_Container*>(parent)) parentContainer->AddChild(this);
  return true;
}

bool WGT_Component::CreateAndBind(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font,
                                  const wchar_t* className, DWORD style, DWORD exStyle) {
  HWND parentWindow = parent != nullptr ? parent->myWindow : nullptr;
  // Both a parent window and a non-empty class name are required; nothing is created otherwise.
  if (parentWindow == nullptr || className == nullptr || className[0] == 0) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL, "component without a parent window");
    return false;
  }
  UINT dpi = WGT_Core::WindowDpi(parentWindow);
  int offsetX = 0, offsetY = 0;
  if (parent->myScrollable) {
    auto* scroller = static_cast<WGT_ScrollableComponent*>(parent);
    offsetX = WGT_Core::Scale(scroller->ScrollX(), dpi);
    offsetY = WGT_Core::Scale(scroller->ScrollY(), dpi);
  }
  int left = WGT_Core::Scale(rect.x, dpi) - offsetX;
  int top = WGT_Core::Scale(rect.y, dpi) - offsetY;
  // The width comes from the scaled right edge minus the scaled left, matching ApplyPosition.
  int width = WGT_Core::Scale(rect.Right(), dpi) - offsetX - left;
  int height = WGT_Core::Scale(rect.Bottom(), dpi) - offsetY - top;
  if ((flags & kWGT_SunkenEdge) != 0) exStyle |= WS_EX_CLIENTEDGE;
  // A single counter shared by all components gives each created window its own control ID.
  static int nextId = 1000;
  HWND window = CreateWindowExW(exStyle, className, L"", style | WS_CHILD | WS_CLIPSIBLINGS, left, top, width, height,
                                parentWindow, reinterpret_cast<HMENU>(INT_PTR(nextId++)),
                                WGT_Core::Instance().Instance_(), nullptr);
  return Bind(window, parent, rect, flags, font);
}

void WGT_Component::Raise(uint32_t event, intptr_t value) {
  // The component's callback runs before the container's OnEvent.
  if (myCallback) myCallback(*this, event, value);
  NotifyParent(event, value);
}

// ---------------------------------------------------------------------------

WGT_Container::~WGT_Container() {
  // Children that outlive their container must not reach back into it.
  for (int i = 0; i < myChildCount; ++i) {
    WGT_Component* child = myChildren[i].component;
    child->myParent = nullptr;
    if (child->myContainer == this) child->myContainer = nullptr;
  }
  if (myWindow != nullptr) {
    // EnumChildWindows visits all descendants. This clears myContainer on components that point
    // here but sit under non-container parents, which the child list does not hold.
    EnumChildWindows(
        myWindow,
        [](HWND window, LPARAM self) -> BOOL {
          WGT_Component* component = WGT_Component::FromWindow(window);
          if (component != nullptr && component->Container() == reinterpret_cast<WGT_Container*>(self)) {
            component->myContainer = nullptr;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
  }
  delete[] myChildren;
  myChildren = nullptr;
  myChildCount = myChildCapacity = 0;
}

void WGT_Container::SetBounds(int x, int y, int width, int height) {
  // The check is repeated because the base SetBounds returns silently, and Layout must be skipped
  // as well.
  if (SameRect(myRect, x, y, width, height) && (myWindow == nullptr || Dpi() == myDpi)) return;
  WGT_Component::SetBounds(x, y, width, height);
  Layout();
}

void WGT_Container::OnEvent(WGT_Component&, uint32_t, intptr_t) {}

void WGT_Container::AddChild(WGT_Component* child) {
  // Null and duplicate children are ignored. Capacity starts at 16 and doubles when full.
  if (child == nullptr) return;
  for (int i = 0; i < myChildCount; ++i) {
    if (myChildren[i].component == child) return;
  }
  if (myChildCount == myChildCapacity) {
    int capacity = myChildCapacity == 0 ? 16 : myChildCapacity * 2;
    Child* grown = new Child[capacity];
    for (int i = 0; i < myChildCount; ++i) grown[i] = myChildren[i];
    delete[] myChildren;
    myChildren = grown;
    myChildCapacity = capacity;
  }
  // The child's current bounds and the container's current size become the anchor reference.
  myChildren[myChildCount++] = Child{child, child->Bounds(), myRect.width, myRect.height};
}

void WGT_Container::RemoveChild(WGT_Component* child) {
  for (int i = 0; i < myChildCount; ++i) {
    if (myChildren[i].component != child) continue;
    // Later entries shift down to keep attach order; AddChild keeps entries unique, so stopping at
    // the first match is enough.
    for (int j = i + 1; j < myChildCount; ++j) myChildren[j - 1] = myChildren[j];
    --myChildCount;
    return;
  }
}

void WGT_Container::Layout() {
  // While this flag is set, the children's SetBounds leave their records alone. Each layout is
  // then computed from the original rectangle, not from the previous result.
  myLayingOut = true;
  for (int i = 0; i < myChildCount; ++i) {
    const Child& child = myChildren[i];
    const uint32_t anchors = child.component->Anchors();
    const int dx = myRect.width - child.parentWidth;
    const int dy = myRect.height - child.parentHeight;
    WGT_Rect rect = child.original;
    if ((anchors & kWGT_AnchorRight) != 0) {
      if ((anchors & kWGT_AnchorLeft) != 0) {
        rect.width += dx;
      } else {
        rect.x += dx;
      }
    }
    if ((anchors & kWGT_AnchorBottom) != 0) {
      if ((anchors & kWGT_AnchorTop) != 0) {
        rect.height += dy;
      } else {
        rect.y += dy;
      }
    }
    // Widths and heights are clamped at zero. Take an original width of 100 at a parent width of
    // 400 with Left|Right anchors: shrinking the parent to 250 gives -50, clamped to 0, and
    // growing it back to 400 restores 100.
    if (rect.width < 0) rect.width = 0;
    if (rect.height < 0) rect.height = 0;
    child.component->SetBounds(rect.x, rect.y, rect.width, rect.height);
  }
  myLayingOut = false;
}

int WGT_Container::ChildCount() const { return myChildCount; }

WGT_Component* WGT_Container::ChildAt(int i) const {
  // An index out of range gives null.
  return i >= 0 && i < myChildCount ? myChildren[i].component : nullptr;
}
