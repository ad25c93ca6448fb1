#pragma once
// The widgets the views use. Thin wrappers over system controls where the
// system has one (tree, edit, progress bar, tooltips, toolbar, menu); the rest
// are ZELGUI_COMPONENT windows drawn by the toolkit (with the "Button" and
// "ComboBox" visual-style classes where styles are active).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wgt_component.h"

// A view's content and every dialog: a ZELGUI_DIALOG child window with a
// tooltips window; receives the events of everything inside it.
class WGT_Dialog : public WGT_Container {
 public:
  ~WGT_Dialog() override;
  // Creates the dialog window as a child filling parentWindow's client area.
  bool Create(HWND parentWindow, const WGT_Rect& rect);
  virtual bool OnCreate() { return true; }
  virtual void OnDestroy() {}
  virtual bool OnCommandKey(WPARAM) { return false; }
  virtual void OnResize(int, int) {}
  virtual void OnActivate() {}
  // Tooltip for a component ("\n" breaks lines).
  bool SetTooltip(WGT_Component& component, const wchar_t* text);
  HWND TooltipWindow() const { return myTooltip; }
  // The component that last had the focus inside this dialog.
  WGT_Component* FocusedComponent() const { return myFocused; }
  void SetFocusedComponent(WGT_Component* component) { myFocused = component; }
  // Help file and context copied from the application by the framework.
  std::wstring myHelpFile;
  uint32_t myHelpContext = 0;

 protected:
  HWND myTooltip = nullptr;
  WGT_Component* myFocused = nullptr;
};

class WGT_Label : public WGT_Component {
 public:
  enum Align { kLeft, kCenter, kRight };
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void SetText(const wchar_t* text);  // multi-line where it contains "\n"
  const std::wstring& Text() const { return myText; }
  void SetAlign(Align align) { myAlign = align; }
  void SetBold(bool bold) { myBold = bold; }
  void Paint(HDC dc) override;
 protected:
  std::wstring myText;
  Align myAlign = kLeft;
  bool myBold = false;
};

// Underlined text in link colour with the hand cursor; clicking raises
// kWGT_EventClicked and sets the clicked flag.
class WGT_LinkLabel : public WGT_Label {
 public:
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void Paint(HDC dc) override;
  void OnMouse(UINT message, int x, int y, WPARAM keys) override;
  bool TakeClicked();  // true once per click
 private:
  bool myClicked = false;
};

// A push button drawn by the toolkit; answers BM_CLICK like a system button.
class WGT_Button : public WGT_Component {
 public:
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void SetText(const wchar_t* text);
  const std::wstring& Text() const { return myText; }
  // Escape presses a cancel-style button of the dialog; Enter the default one.
  void SetCancelStyle(bool on) { myCancelStyle = on; }
  bool IsCancelStyle() const { return myCancelStyle; }
  void SetDefault(bool on) { myDefault = on; }
  bool IsDefault() const { return myDefault; }
  void Click();        // as if the user clicked it (when enabled)
  bool TakeClicked();  // true once per click
  void Paint(HDC dc) override;
  void OnMouse(UINT message, int x, int y, WPARAM keys) override;
  bool OnKey(UINT message, WPARAM key, LPARAM flags) override;
 protected:
  std::wstring myText;
  bool myCancelStyle = false, myDefault = false, myPressed = false, myHot = false, myClicked = false;
};

class WGT_CheckBox : public WGT_Button {
 public:
  void SetChecked(bool checked);
  bool IsChecked() const { return myChecked; }
  void Paint(HDC dc) override;
  void OnMouse(UINT message, int x, int y, WPARAM keys) override;
 private:
  bool myChecked = false;
};

class WGT_DropDown;

// Drop-down choice drawn by the toolkit (its list is a pop-up panel).
class WGT_ComboBox : public WGT_Component {
 public:
  ~WGT_ComboBox() override;
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void Clear();
  int AddItem(const wchar_t* text, intptr_t data = 0);
  int Count() const { return int(myItems.size()); }
  const wchar_t* ItemText(int index) const;
  intptr_t ItemData(int index) const;
  // Raises kWGT_EventSelected / kWGT_EventChanged only when the user chooses.
  void SetSelection(int index);
  int Selection() const { return mySelection; }
  void SelectByUser(int index);  // as the user would: raises the events
  void Paint(HDC dc) override;
  void OnMouse(UINT message, int x, int y, WPARAM keys) override;
  bool OnKey(UINT message, WPARAM key, LPARAM flags) override;
 protected:
  struct Item { std::wstring text; intptr_t data; };
  std::vector<Item> myItems;
  int mySelection = -1;
  HWND myDropDown = nullptr;
 public:
  // The pop-up list (a top-most ZELGUI_PANEL tool window that takes no activation).
  void ShowDropDown(bool show);
  bool IsDroppedDown() const;
 private:
  WGT_DropDown* myPanel = nullptr;
  bool myHot = false;
  friend class WGT_DropDown;
};

// A choice that can also be typed: the system's "ComboBox" with an edit field
// (the list opens below it). Choosing an item raises kWGT_EventSelected with
// its index; typed text that passes the accept rule raises kWGT_EventChanged,
// other typed text is refused (the field keeps what it had).
class WGT_EditComboBox : public WGT_Component {
 public:
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void ApplyPosition() override;
  void Clear();
  int AddItem(const wchar_t* text);
  int Count() const;
  std::wstring ItemText(int index) const;
  // The field's text; no event.
  void SetText(const wchar_t* text);
  std::wstring Text() const;
  // The list item the field shows, -1 for typed text.
  int Selection() const;
  void SelectByUser(int index);      // as the user would: raises the event
  void TypeText(const wchar_t* text);  // as typed over the whole field: the rule applies
  // The whole text as it would read after a keystroke; null accepts anything.
  void SetAcceptRule(bool (*rule)(const wchar_t* text)) { myRule = rule; }
  void ShowDropDown(bool show);
  bool IsDroppedDown() const;
  HWND EditWindow() const { return myEdit; }
 private:
  static bool Hook(WGT_Component& self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  HWND myEdit = nullptr;
  std::wstring myAccepted;
  bool (*myRule)(const wchar_t* text) = nullptr;
  bool myQuiet = false;  // the field's own text changes are no typing
};

// A single-selection list drawn by the toolkit, with a scroll bar when needed.
class WGT_List : public WGT_ScrollableComponent {
 public:
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void Clear();
  int AddItem(const wchar_t* text, intptr_t data = 0, bool enabled = true);
  int Count() const { return int(myItems.size()); }
  const wchar_t* ItemText(int index) const;
  intptr_t ItemData(int index) const;
  bool ItemEnabled(int index) const;
  void SetSelection(int index);
  int Selection() const { return mySelection; }
  void SelectByUser(int index);
  void Paint(HDC dc) override;
  void OnMouse(UINT message, int x, int y, WPARAM keys) override;
  bool OnKey(UINT message, WPARAM key, LPARAM flags) override;
 protected:
  struct Item { std::wstring text; intptr_t data; bool enabled; };
  std::vector<Item> myItems;
  int mySelection = -1;
 public:
  static constexpr int kItemHeight = 18;  // logical pixels
  void EnsureVisible(int index);
  int ItemAt(int y) const;  // logical y in the window, -1 for none
 private:
  bool myDropDownMode = false;  // the list of a combo box: follows the pointer, a release chooses
  friend class WGT_DropDown;
};

// A vertical bar between two panes; dragging it raises kWGT_EventSplitter.
class WGT_Splitter : public WGT_Component {
 public:
  // A bar attached wider than tall separates an upper and a lower pane and
  // moves up and down; otherwise it moves left and right.
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void Paint(HDC dc) override;
  void OnMouse(UINT message, int x, int y, WPARAM keys) override;
  void SetLimits(int minimum, int maximum) { myMinimum = minimum; myMaximum = std::max(minimum, maximum); }
  bool IsHorizontal() const { return myHorizontal; }
 private:
  bool myHorizontal = false;
  int myMinimum = 50, myMaximum = 10000;
  bool myDragging = false;
  int myDragOffset = 0;
};

// "Edit" window; commits (kWGT_EventChanged) on Enter or when it loses the
// focus, never per keystroke.
class WGT_TextField : public WGT_Component {
 public:
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void SetReadOnly(bool readOnly);
  void SetMultiLine(bool multiLine) { myMultiLine = multiLine; }  // before Attach
  void SetLimit(int characters);
  void SetText(const wchar_t* text);
  std::wstring Text() const;
  bool OnKey(UINT message, WPARAM key, LPARAM flags) override;
  void Commit();  // as Enter would
 protected:
  bool myReadOnly = false, myMultiLine = false;
  std::wstring myCommitted;
  int myLimit = 0;
};

// Number in decimal "%0*u" or hexadecimal "0x%0*X" (by digit count).
class WGT_NumberField : public WGT_TextField {
 public:
  enum Mode { kDecimal = 0, kHexadecimal = 1 };
  // Any other mode records PLT_LOC_ERR_NOT_IMPLEMENTED and fails.
  bool SetMode(int mode, int digits);
  void SetValue(uint64_t value);
  // False when the text is not a number of the mode.
  bool Value(uint64_t* value) const;
  Mode GetMode() const { return myMode; }
  int Digits() const { return myDigits; }
  // The text SetValue shows: "%0*u" or "0x%0*X" with the digit count.
  static std::wstring Format(Mode mode, int digits, uint64_t value);
 private:
  Mode myMode = kDecimal;
  int myDigits = 0;
};

// Four octets "%d.%d.%d.%d".
class WGT_IpField : public WGT_TextField {
 public:
  void SetAddress(uint32_t address);  // first octet in the high byte
  bool Address(uint32_t* address) const;
};

class WGT_ProgressBar : public WGT_Component {
 public:
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void SetRange(int maximum);
  void SetValue(int value);
  int Value() const;
 private:
  int myMaximum = 100, myValue = 0;
};

// A bitmap from the module's resources, drawn at its size (scaled by DPI);
// magenta RGB(255, 0, 255) pixels are transparent, as in toolbar images.
class WGT_Picture : public WGT_Component {
 public:
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  ~WGT_Picture() override;
  bool SetBitmap(HINSTANCE module, int resourceId);
  // Takes a bitmap made by the caller (it becomes the picture's).
  void SetBitmapHandle(HBITMAP bitmap);
  void Paint(HDC dc) override;
  int BitmapWidth() const { return myWidth; }
  int BitmapHeight() const { return myHeight; }
 private:
  HBITMAP myBitmap = nullptr;
  int myWidth = 0, myHeight = 0;
  bool myKeyed = false;  // has magenta pixels: drawn with them transparent
};

// "SysTreeView32" with buttons, lines at root, label editing, selection always
// shown, sunken edge. Node handles are opaque.
class WGT_Tree : public WGT_Component {
 public:
  using Node = void*;
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void Clear();
  // parent null: a root node. image: index in the image list (-1: none).
  Node AddNode(Node parent, const wchar_t* text, intptr_t data, int image = -1);
  // Images from bitmap resources (16x16, magenta key); index = order given.
  bool SetImages(HINSTANCE module, const int* resourceIds, int count);
  void Expand(Node node, bool expand);
  void ExpandAll();
  void Select(Node node);        // raises no event
  void SelectByUser(Node node);  // raises kWGT_EventSelected with the node's data
  Node Selection() const;
  intptr_t NodeData(Node node) const;
  std::wstring NodeText(Node node) const;
  Node FirstRoot() const;
  Node FirstChild(Node node) const;
  Node NextSibling(Node node) const;
  bool IsExpanded(Node node) const;
  // Expansion saved node by node (depth-first order) and restored onto a tree
  // of the same shape; nodes beyond the saved list stay as they are.
  std::vector<bool> SaveExpansion() const;
  void RestoreExpansion(const std::vector<bool>& state);
  bool OnKey(UINT message, WPARAM key, LPARAM flags) override;
  ~WGT_Tree() override;
  // Images made by the caller (16x16 at 96 DPI, magenta key); not taken over.
  bool SetImageBitmaps(const HBITMAP* bitmaps, int count);
 private:
  static bool Hook(WGT_Component& self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  bool myFilling = false;
  HIMAGELIST myImages = nullptr;
};

// Grouped parameter list: named groups in creation order, each with a header
// row that expands/collapses it, rows of label + one editor.
class WGT_ParameterList : public WGT_ScrollableComponent {
 public:
  enum EditorKind { kText, kNumber, kHexadecimal, kIpAddress, kSelection, kReadOnlyText, kButton };
  struct Row {
    std::wstring label;
    EditorKind kind = kText;
    WGT_Component* editor = nullptr;  // owned by the list
    int group = 0;
    bool enabled = true;
    intptr_t id = 0;                   // the caller's row id
  };
  ~WGT_ParameterList() override;
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void Clear();
  // Found by exact name or created (header row with a toggle).
  int Group(const wchar_t* name);
  void SetGroupExpanded(int group, bool expanded);
  bool IsGroupExpanded(int group) const;
  int GroupCount() const { return int(myGroups.size()); }
  // Appends a row to a group; returns the editor so the caller fills it
  // (cast to WGT_TextField, WGT_NumberField, WGT_IpField or WGT_ComboBox).
  WGT_Component* AddRow(int group, const wchar_t* label, EditorKind kind, intptr_t id);
  void EnableRow(int row, bool enable);
  int RowCount() const { return int(myRows.size()); }
  const Row& RowAt(int row) const { return myRows[row]; }
  void SetLabelWidth(int width) { myLabelWidth = width; }
  void SetContentSize(int width, int height) override;
  void ScrollTo(int x, int y) override;
  void Paint(HDC dc) override;
  void OnMouse(UINT message, int x, int y, WPARAM keys) override;
  // Lays out the visible rows and editors after a change of groups or size.
  void Relayout();
  void ApplyPosition() override;
  // Logical heights of a group's header row and of a parameter row.
  static constexpr int kHeaderHeight = 22;
  static constexpr int kRowHeight = 25;
 private:
  struct GroupEntry { std::wstring name; bool expanded = true; };
  // One visible line: a group header (row -1) or a parameter row.
  struct Line { int group; int row; int y; };
  std::vector<GroupEntry> myGroups;
  std::vector<Row> myRows;
  std::vector<Line> myLines;
  int myLabelWidth = 200;
  int myLaidOutWidth = -1;
};

// "ToolbarWindow32" with 16x16 images (magenta key), tooltips, separators.
class WGT_Toolbar : public WGT_Component {
 public:
  ~WGT_Toolbar() override;
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  // Above a view in a window that is not a toolkit component (the main window).
  bool AttachToWindow(HWND parentWindow, const WGT_Rect& rect, HFONT font);
  // A button with an image made by the caller (16x16, magenta key; copied).
  bool AddButtonImage(uint32_t commandId, HBITMAP image, const wchar_t* tooltip, bool enabled);
  // Images follow the DPI.
  void ApplyPosition() override;
  void Clear();
  bool AddButton(uint32_t commandId, HINSTANCE module, int bitmapId, const wchar_t* tooltip, bool enabled);
  bool AddSeparator();
  void EnableButton(uint32_t commandId, bool enable);
  bool IsButtonEnabled(uint32_t commandId) const;
  int ButtonCount() const;  // separators included
  // Command id of the button i and whether it is a separator.
  bool ButtonAt(int i, uint32_t* commandId, bool* separator) const;
  std::wstring Tooltip(uint32_t commandId) const;
  // The command of the button pressed since the last take, -1 for none.
  int32_t TakePressed();
  // Called by the parent window's WM_COMMAND / WM_NOTIFY handling.
  bool HandleCommand(WPARAM wParam, LPARAM lParam);
  bool HandleNotify(LPARAM lParam);
  int Height() const;  // logical pixels
 private:
  struct Button { uint32_t id; bool separator; std::wstring tooltip; HBITMAP image; };
  std::vector<Button> myButtons;
  HIMAGELIST myImages = nullptr;
  int32_t myPressed = -1;
  UINT myImageDpi = 0;
  void Prepare();
  void RebuildImages();
  static bool Hook(WGT_Component& self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
};

// A menu object built from rows; attached to one window.
class WGT_Menu {
 public:
  struct Row {
    std::wstring text;      // empty: separator
    uint32_t id = 0;        // command id (0 for a sub-menu header)
    int level = 0;          // 0 menu bar entry, 1 item, 2 sub-item
    HBITMAP image = nullptr;
    bool disabled = false;
  };
  ~WGT_Menu();
  bool Build(const std::vector<Row>& rows);
  // A second attach records PLT_LOC_ERR_INTERNAL; a failed one kWGT_ErrAttachMenu.
  bool Attach(HWND window);
  void Detach();  // before destroying or rebuilding
  void EnableItem(uint32_t id, bool enable);
  // An id not in the menu records PLT_LOC_ERR_INTERNAL.
  bool CheckItem(uint32_t id, bool checked);
  HMENU Handle() const { return myMenu; }
 private:
  HMENU myMenu = nullptr;
  HWND myWindow = nullptr;
  std::vector<uint32_t> myIds;
  std::vector<HBITMAP> myBitmaps;  // item images in the menu colour
};
