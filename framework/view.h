#pragma once
// Views: every screen of the tool. A view lives as long as its application; its
// window exists only while it is shown. What needs no window (identity, kinds,
// enable flags, order, placement, blocking, the button row, the settings block)
// is here; the window side is the UI host's (framework/win32 on Windows).
#include <cstdint>
#include <vector>

#include "foundation/reflection.h"
#include "foundation/loc_table.h"
#include "foundation/strings.h"

class PLT_ApplicationDataManager;
class PLT_Dialog;     // the content window of a shown view (Win32 side)
class WGT_Component;  // a widget (Win32 side)
struct PLT_SummaryData;

using PLT_Window = void*;  // a native window handle, opaque here

struct PLT_Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PLT_Rect&) const = default;
};

// View flags.
inline constexpr uint8_t kPLT_ViewEnabledConnected = 0x01;
inline constexpr uint8_t kPLT_ViewEnabledDisconnected = 0x02;
inline constexpr uint8_t kPLT_ViewPending = 0x04;
inline constexpr uint8_t kPLT_ViewModal = 0x10;
inline constexpr uint8_t kPLT_ViewResizable = 0x20;
inline constexpr uint8_t kPLT_ViewOwnButtons = 0x40;

// Standard buttons (button mask bits), laid out from the right in this order.
enum PLT_ViewButton : uint32_t {
  kPLT_ButtonHelp = 1,
  kPLT_ButtonClose = 2,
  kPLT_ButtonApply = 4,
  kPLT_ButtonCancel = 8,
  kPLT_ButtonOk = 16,
};
inline constexpr int kPLT_StandardButtonCount = 5;

// Kinds: 0 may be the main view; 8 is not listed in the Tools menu.
inline constexpr int32_t kPLT_ViewKindMain = 0;
inline constexpr int32_t kPLT_ViewKindUnlisted = 8;

inline constexpr uint32_t kPLT_KeyControl = 0x1;

class PLT_ViewBase;
struct PLT_KeyHandler {
  uint32_t myKey = 0;
  // Modifiers that must be held (kPLT_KeyControl); 0 for none.
  uint32_t myModifiers = 0;
  bool (*myCallback)(PLT_ViewBase& view, const PLT_KeyHandler& handler) = nullptr;
  uintptr_t myUser[3] = {};
  // The widget the key must be typed into; null for any widget of the view.
  WGT_Component* myTarget = nullptr;
};

// A key press as the widget toolkit collected it, resolved to the view whose
// content holds the focused widget.
struct PLT_KeyPress {
  uint32_t myKey = 0;
  uint32_t myModifiers = 0;
  PLT_ViewBase* myView = nullptr;
  WGT_Component* myTarget = nullptr;
};

struct PLT_CustomButton {
  const char* myTextKey = nullptr;
  WGT_Component** mySlot = nullptr;  // where the Win32 side puts the widget
};

class PLT_ViewBase {
 public:
  // Links the view into the application's list by position and gives it the
  // next identifier. A second view of a kind below 5 records
  // PLT_LOC_ERR_INTERNAL (the view is still added).
  PLT_ViewBase(const char* className, const char* titleKey, const char* tipKey,
               PLT_ApplicationDataManager* application, int32_t kind, int32_t position, int32_t toolbarIcon);
  PLT_ViewBase(const PLT_ViewBase&) = delete;
  PLT_ViewBase& operator=(const PLT_ViewBase&) = delete;

  // Slots 0 to 6.
  virtual ~PLT_ViewBase();
  virtual void ReportError(uint32_t code, const char16_t* detail = nullptr);
  virtual void OnLanguageChanged() {}
  virtual bool RegisterViewFields(FND_ReflectionCompoundType*) { return true; }
  virtual bool CreateContent(PLT_Dialog* content) = 0;
  virtual void OnClose() {}
  virtual void OnIdle() = 0;

  bool AddKeyHandler(const PLT_KeyHandler& handler);
  // A text or slot already registered records PLT_LOC_ERR_INTERNAL.
  bool AddCustomButton(const char* textKey, WGT_Component** slot);

  const char* ClassName() const { return myClassName; }
  uint32_t Id() const { return myId; }
  int32_t Kind() const { return myKind; }
  int32_t Position() const { return myPosition; }
  int32_t ToolbarIcon() const { return myToolbarIcon; }
  const char16_t* Title() const { return myTitle.Text(); }
  const char16_t* Tooltip() const { return myTooltip.Text(); }
  const char* TitleKey() const { return myTitleKey; }
  uint8_t Flags() const { return myFlags; }
  bool IsModal() const { return (myFlags & kPLT_ViewModal) != 0; }
  bool IsResizable() const { return (myFlags & kPLT_ViewResizable) != 0; }
  // Enabled by its flags for the connected state (menu and toolbar).
  bool EnabledFor(bool connected) const;
  bool IsShown() const { return myWindow != nullptr; }
  PLT_Window Window() const { return myWindow; }
  PLT_ViewBase* Next() const { return myNext; }
  PLT_ApplicationDataManager* Application() const { return myApplication; }

  // Fields every view carries; concrete views adjust them after construction.
  PLT_ApplicationDataManager* myApplication;
  PLT_Dialog* myContent = nullptr;
  uint32_t myId = 0;
  FND_ReflectionCompoundType* myPlacementType = nullptr;
  uint32_t myHelpContext = 0;
  std::vector<PLT_KeyHandler> myKeyHandlers;
  int32_t myDefaultWidth = 9999999;
  int32_t myDefaultHeight = 9999999;
  WGT_Component* myButtons[kPLT_StandardButtonCount] = {};  // Help, Close, Apply, Cancel, OK
  uint32_t myButtonMask = 0;
  std::vector<PLT_CustomButton> myCustomButtons;
  bool myHasContent = true;
  PLT_ViewBase* myParent = nullptr;
  int32_t myViewX = 9999999;
  int32_t myViewY = 9999999;
  int32_t myViewWidth = 9999999;
  int32_t myViewHeight = 9999999;
  uint8_t myFlags = 0;
  PLT_ViewBase* myNext = nullptr;
  int32_t myKind;
  int32_t myPosition;
  int32_t myToolbarIcon;
  FND_LiveText myTitle;
  FND_LiveText myTooltip;
  int32_t myBlockCount = 0;

  // A view that displays the project (configuration, mapping) is marked for a
  // full refresh by every project change while it is shown; its OnIdle takes
  // the mark.
  bool myShowsProject = false;
  bool myRefreshPending = false;

  // Set by the window side; taken by the button processing of the idle pass.
  uint32_t myPressedButtons = 0;
  PLT_Window myWindow = nullptr;
  // Height of the button row (tallest button + 6), 0 without buttons.
  int32_t myBottomMargin = 0;

 private:
  const char* myClassName;
  const char* myTitleKey;
};

class CNX_View : public PLT_ViewBase {
 public:
  using PLT_ViewBase::PLT_ViewBase;
};

class PLT_View : public CNX_View {
 public:
  using CNX_View::CNX_View;
  // Slot 7: fills the project summary; the base records PLT_LOC_ERR_NOT_IMPLEMENTED.
  virtual bool GetSummaryData(PLT_SummaryData* summary);
};

// --- Arithmetic the window side uses ------------------------------------------

inline constexpr int32_t kPLT_ButtonWidth = 100;
inline constexpr int32_t kPLT_ButtonHeight = 25;
inline constexpr int32_t kPLT_ButtonGap = 10;

// The rectangle clamped into a work area (left = max(work left, min(left, work
// right - width)); top likewise; sizes cut to the work area's).
PLT_Rect PLT_ClampIntoWorkArea(const PLT_Rect& rect, const PLT_Rect& workArea);
// The rectangle centred in a work area (sizes cut to it first).
PLT_Rect PLT_CentreInWorkArea(int32_t width, int32_t height, const PLT_Rect& workArea);
// Where a view opens: stored placement, or 20/30 right/below the reference
// (the main window), default size or the reference's less 40/50; clamped.
// Design sizes (defaults, offsets) are at 96 DPI and scale with dpi; stored
// placements are screen pixels and do not.
PLT_Rect PLT_ViewOpenRect(const PLT_ViewBase& view, const PLT_Rect& reference, const PLT_Rect& workArea,
                          int dpi = 96);
// Where the main window opens: stored or 800 x 600 (or the view's default),
// centred when the position is not stored, clamped otherwise.
PLT_Rect PLT_MainWindowOpenRect(const PLT_ViewBase& view, const PLT_Rect& workArea, int dpi = 96);

struct PLT_ButtonPlace {
  int32_t myButton;  // index 0-4 of a standard button (Help .. OK), or -1 - custom index
  PLT_Rect myRect;
};
// The button row of a view in a content area of the given size: standard
// buttons from the right (Help, Close, Apply, Cancel, OK, 10 apart), custom
// ones from the left; all 100 x 25, bottom aligned 3 pixels above the edge.
std::vector<PLT_ButtonPlace> PLT_LayoutButtons(uint32_t buttonMask, uint32_t customCount, int32_t width,
                                               int32_t height);
// Tallest button + 6; 0 without buttons.
int32_t PLT_ButtonRowHeight(uint32_t buttonMask, uint32_t customCount);
// Localisation key of standard button index 0-4.
const char* PLT_StandardButtonKey(int index);
