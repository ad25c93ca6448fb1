#pragma once
// The toolkit singleton of one module (the tool and the serial plug-in each
// carry a copy): common controls, the ZELGUI_* window classes registered under
// the first free "%ls_%i" name, the shared font, visual styles loaded by name,
// the message filter, the collected key presses and the toolkit-wide enable.
#include <windows.h>
#include <uxtheme.h>

#include <cstdint>

enum WGT_ClassId : int {
  kWGT_ClassView = 0,
  kWGT_ClassDialog,
  kWGT_ClassPanel,
  kWGT_ClassComponent,      // window colour
  kWGT_ClassComponentFace,  // button-face colour
  kWGT_ClassHollow,
  kWGT_ClassHand,
  kWGT_ClassHSize,
  kWGT_ClassVSize,
  kWGT_ClassCount
};

// Toolkit error codes (no entry in the error tables).
inline constexpr uint32_t kWGT_ErrRegisterClass = 0x90000002;
inline constexpr uint32_t kWGT_ErrCreateFont = 0x90000004;
inline constexpr uint32_t kWGT_ErrAttachMenu = 0x9000000C;

// A key press the toolkit saw in one of its windows; the framework hands it to
// the key handlers of the view that owns the target window.
struct WGT_KeyPress {
  uint32_t myKey;        // virtual-key code (letters as upper-case ASCII)
  bool myControl;        // Ctrl was held
  bool myShift;
  bool myAlt;
  HWND myTarget;         // the window that had the focus
};

class WGT_Core {
 public:
  static WGT_Core& Instance();

  // Start-up: common controls, classes, capability flags, font (failure:
  // kWGT_ErrCreateFont), visual styles by name, message filter. Idempotent.
  bool Start(HINSTANCE instance);
  void Stop();
  bool IsStarted() const { return myStarted; }

  HINSTANCE Instance_() const { return myInstance; }
  const wchar_t* ClassName(WGT_ClassId id) const { return myClassNames[id]; }
  // The shared font for a DPI (96 = the design size); created on first use.
  HFONT Font(UINT dpi = 96);
  HFONT BoldFont(UINT dpi = 96);
  // True for a shared bold font whose face has no heavier glyphs at that size
  // (some font sets carry bold only as small bitmaps): text drawn with it is
  // struck twice, one pixel apart.
  bool NeedsOverstrike(HFONT font) const;
  // Composited drawing for dialogs and pop-up panels.
  bool Composited() const { return myComposited; }

  // Visual styles: null functions mean classic drawing.
  bool Themed() const;
  HTHEME OpenTheme(HWND window, const wchar_t* classList) const;
  void CloseTheme(HTHEME theme) const;
  HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect) const;
  HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect) const;

  // Toolkit-wide enable (menus build greyed while it is off; components are
  // effectively enabled only while it is on).
  void SetGlobalEnable(bool enable) { myGlobalEnable = enable; }
  bool GlobalEnable() const { return myGlobalEnable; }

  // Key presses collected since the last take (bounded queue; oldest kept).
  void PushKeyPress(const WGT_KeyPress& press);
  bool TakeKeyPress(WGT_KeyPress* press);

  // Sub-classes a child window so that the toolkit's message filter sees it
  // first (mouse wheel to the wheel-focus component, Tab/Escape swallowed,
  // key presses collected).
  void Subclass(HWND window);
  void SetWheelFocus(HWND window) { myWheelFocus = window; }
  HWND WheelFocus() const { return myWheelFocus; }

  // Device pixels for a logical (96 DPI) value in a window.
  static int Scale(int logical, UINT dpi) { return MulDiv(logical, int(dpi), 96); }
  static int Unscale(int device, UINT dpi) { return MulDiv(device, 96, int(dpi == 0 ? 96 : dpi)); }
  // The DPI of the window's monitor (per-monitor aware), else the system DPI.
  static UINT WindowDpi(HWND window);

  // For a window procedure that is not the toolkit's (the main window): hands
  // WM_COMMAND, WM_NOTIFY and WM_CTLCOLOR* of a toolkit child control to its
  // component (tree selection, toolbar tooltips, ...). True when answered.
  static bool ForwardToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Tests and screenshots: a fixed DPI for every window (0 = the real one) and
  // classic drawing even where visual styles are active.
  void SetDpiOverride(UINT dpi) { myDpiOverride = dpi; }
  void SetClassicDrawing(bool classic) { myClassic = classic; }

 private:
  bool myStarted = false;
  HINSTANCE myInstance = nullptr;
  wchar_t myClassNames[kWGT_ClassCount][48] = {};
  bool myComposited = false;
  bool myGlobalEnable = true;
  HWND myWheelFocus = nullptr;
  UINT myDpiOverride = 0;
  bool myClassic = false;
  bool myModernSystem = false;  // Vista or later: full NONCLIENTMETRICS, composited drawing
  // Fonts by DPI, a few at most.
  struct FontEntry { UINT dpi; HFONT normal; HFONT bold; bool overstrike; };
  FontEntry myFonts[4] = {};
  HMODULE myThemeLibrary = nullptr;
  void* myThemeFunctions[7] = {};
  bool myOwnClass[kWGT_ClassCount] = {};
  WGT_KeyPress myKeys[32] = {};
  int myKeyHead = 0, myKeyCount = 0;
};
