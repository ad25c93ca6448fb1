#pragma once
// The widget toolkit's base: every widget is a WGT_Component bound to one child
// window (or drawn by its parent). Rectangles in this API are logical pixels at
// 96 DPI; the toolkit scales them by the DPI of the top-level window when it
// moves the real windows, so views keep the design's pixel constants.
#include <windows.h>

#include <cstdint>
#include <functional>

struct WGT_Rect {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
};

// Creation flags.
inline constexpr uint32_t kWGT_SunkenEdge = 0x02;
// Style flags.
inline constexpr uint32_t kWGT_FocusOnShow = 0x40;

// Anchors: which parent edges a component keeps its distance to when the
// parent is resized. Left|Top is the default; Left|Right stretches.
inline constexpr uint32_t kWGT_AnchorLeft = 1;
inline constexpr uint32_t kWGT_AnchorTop = 2;
inline constexpr uint32_t kWGT_AnchorRight = 4;
inline constexpr uint32_t kWGT_AnchorBottom = 8;

// Events a component passes to its container (NotifyParent) and to its own
// callback.
enum WGT_Event : uint32_t {
  kWGT_EventClicked = 1,    // button, link label, check box (value: new check state)
  kWGT_EventChanged = 2,    // an editor's value was committed (Enter, focus lost, selection)
  kWGT_EventSelected = 3,   // list, combo box or tree selection (value: index or node data)
  kWGT_EventExpanded = 4,   // tree node or parameter group expanded/collapsed
  kWGT_EventSplitter = 5,   // a splitter was dragged (value: new position)
};

class WGT_Container;

class WGT_Component {
 public:
  using Callback = std::function<void(WGT_Component& source, uint32_t event, intptr_t value)>;

  WGT_Component();
  // Slot order of the virtual operations is part of the design; keep it.
  virtual ~WGT_Component();                                          // 1
  virtual bool Hook2() { return true; }                              // 2
  virtual void Hook3() {}                                            // 3
  virtual bool Hook4() { return true; }                              // 4
  virtual WGT_Component* FindChild(WGT_Component* child);            // 5
  virtual void Hook6() {}                                            // 6
  virtual void SetPosition(int x, int y);                            // 7
  virtual void SetSize(int width, int height);                       // 8
  virtual void SetBounds(int x, int y, int width, int height);       // 9
  // dc: device pixels of the component's client area (use Scale()).
  virtual void Paint(HDC dc);                                        // 10
  virtual void Show(bool show);                                      // 11
  virtual void Enable(bool enable);                                  // 12
  virtual void Hook13() {}                                           // 13
  virtual int Hook14() { return -1; }                                // 14
  virtual void Hook15() {}                                           // 15
  virtual void ApplyPosition();                                      // 16
  // x, y: logical pixels in the component (WM_MOUSELEAVE passes 0, 0).
  virtual void OnMouse(UINT message, int x, int y, WPARAM keys);     // 17
  virtual bool OnKey(UINT message, WPARAM key, LPARAM flags);        // 18
  virtual void Invalidate();                                         // 19
  virtual bool Hook20() { return false; }                            // 20
  virtual bool IsActive() const;                                     // 21
  virtual bool IsActive2() const { return IsActive(); }              // 22
  virtual bool Hook23() { return true; }                             // 23
  virtual bool Hook24() { return false; }                            // 24
  virtual bool Hook25() { return false; }                            // 25
  virtual bool IsParentDrawn() const { return false; }               // 26
  virtual intptr_t DataQuery(uint32_t flags) const;                  // 27
  virtual void NotifyParent(uint32_t event, intptr_t value);         // 28
  // Creates the window (a subclass's job) and binds it: parent, rectangle,
  // creation flags, font; finds the top-level container and registers with
  // the parent. False with the last error recorded.
  virtual bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font);  // 29

  HWND Window() const { return myWindow; }
  WGT_Component* Parent() const { return myParent; }
  WGT_Container* Container() const { return myContainer; }
  const WGT_Rect& Bounds() const { return myRect; }
  bool IsVisible() const { return myVisible; }
  bool IsEnabled() const { return myEnabled; }
  void SetAnchors(uint32_t anchors) { myAnchors = anchors; }
  uint32_t Anchors() const { return myAnchors; }
  void SetStyleFlags(uint32_t flags) { myStyleFlags = flags; }
  void SetUserValue(intptr_t value) { myUserValue = value; }
  intptr_t UserValue() const { return myUserValue; }
  // Called for every event this component raises, before the container sees it.
  void SetCallback(Callback callback) { myCallback = std::move(callback); }
  // The component of a window made by the toolkit, or null.
  static WGT_Component* FromWindow(HWND window);
  // Logical rectangle -> device pixels of this component's top-level window.
  int Scale(int logical) const;
  UINT Dpi() const;
  // The shared font at this component's DPI (bold where the component asked).
  HFONT CurrentFont() const;

  // Toolkit-internal: messages a widget answers itself (BM_CLICK, reflected
  // notifications, scrolling). True when answered, with *result set.
  using MessageHook = bool (*)(WGT_Component& self, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT* result);

 protected:
  // Binds an already created window (used by subclasses' Attach).
  bool Bind(HWND window, WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font);
  // Creates a child window of the parent's window (at the scaled rectangle)
  // and binds it; records PLT_LOC_ERR_INTERNAL for a parent without a window.
  bool CreateAndBind(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font,
                     const wchar_t* className, DWORD style, DWORD exStyle = 0);
  // The parent's window; the dialog of a top-level container is its own.
  HWND ParentWindow() const;
  void Raise(uint32_t event, intptr_t value);  // callback, then NotifyParent

  HWND myWindow = nullptr;
  WGT_Component* myParent = nullptr;
  WGT_Container* myContainer = nullptr;
  WGT_Rect myRect;
  uint32_t myAnchors = kWGT_AnchorLeft | kWGT_AnchorTop;
  uint32_t myCreationFlags = 0;
  uint32_t myStyleFlags = 0;
  intptr_t myUserValue = 0;
  bool myVisible = true;
  bool myEnabled = true;
  Callback myCallback;
  // Sub-classing: the window procedure that was in place before.
  WNDPROC myPreviousProc = nullptr;
  MessageHook myMessageHook = nullptr;
  // The font follows the DPI when it is one of the shared fonts.
  enum FontKind { kFontShared, kFontSharedBold, kFontOwn } myFontKind = kFontShared;
  HFONT myFont = nullptr;
  UINT myDpi = 0;               // the DPI of the last ApplyPosition
  bool myScrollable = false;    // a WGT_ScrollableComponent
  bool myFocusable = false;     // takes the focus on a click
  bool myPendingClick = false;  // a button press waiting for its release

  friend class WGT_Core;
  friend class WGT_Container;
  friend LRESULT CALLBACK WGT_ComponentProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK WGT_ContainerProc(HWND, UINT, WPARAM, LPARAM);
  friend bool WGT_FilterMessage(WGT_Component*, HWND, UINT, WPARAM, LPARAM, LRESULT*);
};

// A component that holds others and lays them out by their anchors when it is
// resized (dialogs, panels, the content of a view).
class WGT_Container : public WGT_Component {
 public:
  ~WGT_Container() override;
  void SetBounds(int x, int y, int width, int height) override;
  // Receives every event raised inside it (after the component's callback).
  virtual void OnEvent(WGT_Component& source, uint32_t event, intptr_t value);
  void AddChild(WGT_Component* child);
  void RemoveChild(WGT_Component* child);
  // Lays the children out again for the current size (anchors).
  void Layout();
  int ChildCount() const;
  WGT_Component* ChildAt(int i) const;

 protected:
  struct Child {
    WGT_Component* component;
    WGT_Rect original;   // rectangle at attach time
    int parentWidth;     // parent size at attach time
    int parentHeight;
  };
  Child* myChildren = nullptr;
  int myChildCount = 0;
  int myChildCapacity = 0;
  bool myLayingOut = false;  // a child's SetBounds during Layout keeps its record

  friend class WGT_Component;
};

// Scrolls its content vertically (and horizontally where it is wider).
class WGT_ScrollableComponent : public WGT_Component {
 public:
  WGT_ScrollableComponent() { myScrollable = true; }
  void Show(bool show) override;
  void ApplyPosition() override;
  bool OnKey(UINT message, WPARAM key, LPARAM flags) override;
  void Invalidate() override;
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  virtual void SetContentSize(int width, int height);  // 30
  virtual void ScrollTo(int x, int y);                 // 31
  int ScrollX() const { return myScrollX; }
  int ScrollY() const { return myScrollY; }
  int ContentHeight() const { return myContentHeight; }
  int ContentWidth() const { return myContentWidth; }
  // The visible part of the client area in logical pixels.
  int ViewWidth() const;
  int ViewHeight() const;
  // Scroll bar and wheel messages (called by the toolkit's window procedure).
  bool HandleScrollMessage(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // Moves the child windows after a scroll.
  void RepositionChildren();
  void UpdateScrollBars();
  int myScrollX = 0, myScrollY = 0;
  int myContentWidth = 0, myContentHeight = 0;
  bool myAlwaysVertical = false;  // keep the vertical bar (disabled) so widths never jump
};
