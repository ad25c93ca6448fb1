/*
 * Sets up and holds the toolkit state of one module through a single function-local instance.
 * Start initialises common controls and registers each window class under the first free numbered
 * name. It then creates the 96 DPI font, loads visual-style functions by name and widens the
 * message filter. Any failure calls Stop, which undoes only what Start recorded. Fonts are cached
 * per DPI in four slots, each with a bold partner and an overstrike flag measured by drawing
 * sample text. The object also keeps a ring queue of key presses, installs a property-based
 * subclass that routes messages through the toolkit filter, and reflects child-control
 * notifications to their components.
 */
#include "wgt_core.h"

#include <windows.h>

#include <commctrl.h>

#include <cwchar>

#include "foundation/error.h"
#include "wgt_internal.h"

namespace {

// Functions looked up by name: absent on older systems.
using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
using OpenThemeDataFn = HTHEME(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataFn = HRESULT(WINAPI*)(HTHEME);
using DrawThemeBackgroundFn = HRESULT(WINAPI*)(HTHEME, HDC, int, int, const RECT*, const RECT*);
using IsThemePartDefinedFn = BOOL(WINAPI*)(HTHEME, int, int);
using IsThemeBackgroundPartiallyTransparentFn = BOOL(WINAPI*)(HTHEME, int, int);
using DrawThemeParentBackgroundFn = HRESULT(WINAPI*)(HWND, HDC, const RECT*);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using ChangeWindowMessageFilterFn = BOOL(WINAPI*)(UINT, DWORD);
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

// Each value indexes both kThemeFunctionNames and myThemeFunctions, so the enum, the name list and
// the slot array must keep the same order and the same count of seven.
enum ThemeFunction {
  kSetWindowTheme,
  kOpenThemeData,
  kCloseThemeData,
  kDrawThemeBackground,
  kIsThemePartDefined,
  kIsThemeBackgroundPartiallyTransparent,
  kDrawThemeParentBackground,
};
constexpr const char* kThemeFunctionNames[7] = {
    "SetWindowTheme",      "OpenThemeData",
    "CloseThemeData",      "DrawThemeBackground",
    "IsThemePartDefined",  "IsThemeBackgroundPartiallyTransparent",
    "DrawThemeParentBackground",
};

// One row per window class: the base name gets a number at registration, the procedure and cursor
// go straight into WNDCLASSEXW, and style adds class styles such as the drop shadow.
struct ClassSpec {
  const wchar_t* baseName;
  WNDPROC procedure;
  int background;       // system colour index + 1, 0 = none
  const wchar_t* cursor;
  UINT style;
};

// Indexed by WGT_ClassId, so the rows follow the enum order. The two rows that share a base name
// still get separate classes because Start skips names already registered: when neither name
// exists yet, the first becomes ZELGUI_COMPONENT_1 and the second, finding that taken,
// ZELGUI_COMPONENT_2.
const ClassSpec kClasses[kWGT_ClassCount] = {
    {L"ZELGUI_VIEW", WGT_ContainerProc, COLOR_WINDOW + 1, IDC_ARROW, 0},
    {L"ZELGUI_DIALOG", WGT_ContainerProc, COLOR_WINDOW + 1, IDC_ARROW, 0},
    {L"ZELGUI_PANEL", WGT_ContainerProc, COLOR_WINDOW + 1, IDC_ARROW, CS_DROPSHADOW},
    {L"ZELGUI_COMPONENT", WGT_ComponentProc, COLOR_WINDOW + 1, IDC_ARROW, 0},
    {L"ZELGUI_COMPONENT", WGT_ComponentProc, COLOR_BTNFACE + 1, IDC_ARROW, 0},
    {L"ZELGUI_COMPONENT_HOLLOW", WGT_ComponentProc, 0, IDC_ARROW, 0},
    {L"ZELGUI_COMPONENT_HAND", WGT_ComponentProc, 0, IDC_HAND, 0},
    {L"ZELGUI_COMPONENT_HSIZE", WGT_ComponentProc, COLOR_SCROLLBAR + 1, IDC_SIZENS, 0},
    {L"ZELGUI_COMPONENT_VSIZE", WGT_ComponentProc, COLOR_SCROLLBAR + 1, IDC_SIZEWE, 0},
};

FARPROC UserFunction(const char* name) {
  HMODULE user = GetModuleHandleW(L"user32.dll");
  return user != nullptr ? GetProcAddress(user, name) : nullptr;
}

// Converts a looked-up address to a typed function pointer by way of a plain function-pointer
// type; a null address stays null, which every caller tests before calling.
template <typename T>
T As(void* function) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(function));
}
template <typename T>
T As(FARPROC function) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(function));
}

// A name is taken when this module, the program or the system already has a
// class of that name (a second copy of the toolkit in a plug-in, a global class).
bool ClassNameTaken(HINSTANCE instance, const wchar_t* name) {
  WNDCLASSEXW info = {};
  info.cbSize = sizeof info;
  if (GetClassInfoExW(instance, name, &info)) return true;
  HINSTANCE program = GetModuleHandleW(nullptr);
  if (program != instance && GetClassInfoExW(program, name, &info)) return true;
  return false;
}

// Writes base, an underscore and the decimal number, so base ZELGUI_VIEW with number 12 gives
// ZELGUI_VIEW_12. Digits are collected lowest first and copied back in reverse. If base,
// underscore, digits and terminator do not fit in size characters, out becomes an empty string
// rather than a cut-off name.
void FormatClassName(wchar_t* out, size_t size, const wchar_t* base, int number) {
  wchar_t digits[12];
  int n = 0;
  do {
    digits[n++] = wchar_t(L'0' + number % 10);
    number /= 10;
  } while (number > 0 && n < 11);
  size_t length = wcslen(base);
  if (length + 1 + size_t(n) + 1 > size) {
    out[0] = 0;
    return;
  }
  wmemcpy(out, base, length);
  out[length++] = L'_';
  while (n > 0) out[length++] = digits[--n];
  out[length] = 0;
}

// RtlGetVersion is read from ntdll because it reports the real version regardless of the program's
// compatibility manifest. A missing function or a non-zero status counts as an older system, and
// major version 6 or above counts as modern.
bool ModernSystem() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto getVersion = ntdll != nullptr ? As<RtlGetVersionFn>(GetProcAddress(ntdll, "RtlGetVersion")) : nullptr;
  if (getVersion == nullptr) return false;
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (getVersion(&info) != 0) return false;
  return info.dwMajorVersion >= 6;
}

// True when two fonts put the same amount of ink on a sample word.
bool SameInk(HFONT a, HFONT b) {
  // Identical handles count as the same ink without any drawing; this is the case when the bold
  // font fell back to the normal one.
  if (a == b) return true;
  // Each font writes the word in black on a white 160 by 64 top-down 32-bit DIB. Ink is the sum
  // over all pixels of 255 minus the low (blue) byte, so a white pixel adds 0 and a black one adds
  // 255.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = 160;
  format.bmiHeader.biHeight = -64;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  long long ink[2] = {0, 0};
  if (bitmap != nullptr && dc != nullptr) {
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT fonts[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
      RECT all = {0, 0, 160, 64};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      HGDIOBJ oldFont = SelectObject(dc, fonts[i]);
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkMode(dc, TRANSPARENT);
      TextOutW(dc, 2, 2, L"Heading", 7);
      SelectObject(dc, oldFont);
      GdiFlush();
      const auto* pixels = static_cast<const uint32_t*>(bits);
      for (int p = 0; p < 160 * 64; ++p) ink[i] += 255 - int(pixels[p] & 0xFF);
    }
    SelectObject(dc, oldBitmap);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (dc != nullptr) DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  // The normal font must have left some ink. Example: normal 10000 and bold 10900 give 1090000 <
  // 1100000, so the bold is judged no heavier and gets overstruck, while a bold of 11000 does not.
  // If the bitmap or DC could not be made, both counts stay 0 and the result is false.
  return ink[0] > 0 && ink[1] * 100 < ink[0] * 110;  // bold adds far more than 10 %
}

}  // namespace

WGT_Core& WGT_Core::Instance() {
  static WGT_Core core;
  return core;
}

bool WGT_Core::Start(HINSTANCE instance) {
  if (myStarted) return true;
  myInstance = instance;
  INITCOMMONCONTROLSEX controls = {};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES |
                   ICC_PROGRESS_CLASS | ICC_TAB_CLASSES;
  InitCommonControlsEx(&controls);

  for (int id = 0; id < kWGT_ClassCount; ++id) {
    const ClassSpec& spec = kClasses[id];
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = spec.style;
    wc.lpfnWndProc = spec.procedure;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorW(nullptr, spec.cursor);
    // A non-zero value is a system colour index plus one, which Windows accepts in place of a
    // brush handle. Zero leaves the class without a background brush.
    wc.hbrBackground = spec.background != 0 ? reinterpret_cast<HBRUSH>(INT_PTR(spec.background)) : nullptr;
    bool registered = false;
    // Tries numbers 1 to 999. Names already used by a class are skipped, and a registration that
    // still fails with ERROR_CLASS_ALREADY_EXISTS moves on to the next number. Any other error
    // ends the search.
    for (int number = 1; number < 1000 && !registered; ++number) {
      FormatClassName(myClassNames[id], 48, spec.baseName, number);
      if (ClassNameTaken(instance, myClassNames[id])) continue;
      wc.lpszClassName = myClassNames[id];
      if (RegisterClassExW(&wc) != 0) {
        registered = true;
      } else if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        break;
      }
    }
    // The name is cleared so ClassName returns an empty string. Stop then unregisters only the
    // classes already marked in myOwnClass.
    if (!registered) {
      myClassNames[id][0] = 0;
      FND_RecordError(kWGT_ErrRegisterClass);
      Stop();
      return false;
    }
    myOwnClass[id] = true;
  }

  // Must come before Font, whose NONCLIENTMETRICS size depends on myModernSystem.
  myModernSystem = ModernSystem();
  myComposited = false;  // the toolkit paints through memory bitmaps, which is flicker-free everywhere
  // Creates the 96 DPI entry now, so a font failure stops start-up instead of appearing at the
  // first paint.
  if (Font(96) == nullptr) {
    FND_RecordError(kWGT_ErrCreateFont);
    Stop();
    return false;
  }

  // The library stays loaded until Stop. A function slot stays null when the library or that
  // export is missing.
  myThemeLibrary = LoadLibraryW(L"UxTheme.dll");
  if (myThemeLibrary != nullptr) {
    for (int i = 0; i < 7; ++i) {
      myThemeFunctions[i] = reinterpret_cast<void*>(GetProcAddress(myThemeLibrary, kThemeFunctionNames[i]));
    }
  }

  // Drops and copy-data from lower-integrity processes (Explorer, a helper).
  if (auto filter = As<ChangeWindowMessageFilterFn>(UserFunction("ChangeWindowMessageFilter"))) {
    filter(WM_DROPFILES, 1 /* MSGFLT_ADD */);
    filter(WM_COPYDATA, 1);
    filter(0x0049 /* WM_COPYGLOBALDATA */, 1);
  }
  // Set last, so a Start that returned false runs again from the beginning on the next call.
  myStarted = true;
  return true;
}

// Works on partly started state, as Start's failure paths need: only classes marked as own are
// unregistered and only created fonts are deleted. The queue, wheel focus and theme slots are also
// reset. The DPI override, classic-drawing and global-enable settings are left as they are.
void WGT_Core::Stop() {
  for (int id = 0; id < kWGT_ClassCount; ++id) {
    if (myOwnClass[id]) UnregisterClassW(myClassNames[id], myInstance);
    myOwnClass[id] = false;
    myClassNames[id][0] = 0;
  }
  for (FontEntry& entry : myFonts) {
    if (entry.normal != nullptr) DeleteObject(entry.normal);
    if (entry.bold != nullptr) DeleteObject(entry.bold);
    entry = FontEntry{};
  }
  if (myThemeLibrary != nullptr) FreeLibrary(myThemeLibrary);
  myThemeLibrary = nullptr;
  for (void*& function : myThemeFunctions) function = nullptr;
  myKeyHead = myKeyCount = 0;
  myWheelFocus = nullptr;
  myStarted = false;
}

// Returns the cached font for dpi, or creates it in the first empty slot; 0 is read as 96. When
// all four slots hold other DPIs, the slot with the nearest DPI is reused. Example: slots 96, 120,
// 144 and 192 asked for 168 give distances 72, 48, 24 and 24, and the strict comparison keeps the
// earlier one, 144.
HFONT WGT_Core::Font(UINT dpi) {
  if (dpi == 0) dpi = 96;
  FontEntry* free = nullptr;
  for (FontEntry& entry : myFonts) {
    if (entry.normal != nullptr && entry.dpi == dpi) return entry.normal;
    if (entry.normal == nullptr && free == nullptr) free = &entry;
  }
  if (free == nullptr) {
    // More DPIs than slots: the nearest one is good enough.
    FontEntry* best = &myFonts[0];
    for (FontEntry& entry : myFonts) {
      int distance = int(entry.dpi) - int(dpi);
      int bestDistance = int(best->dpi) - int(dpi);
      if ((distance < 0 ? -distance : distance) < (bestDistance < 0 ? -bestDistance : bestDistance)) best = &entry;
    }
    return best->normal;
  }

  LOGFONTW font = {};
  bool found = false;
  NONCLIENTMETRICSW metrics = {};
  // Before Vista the structure has no padded border field.
  metrics.cbSize = myModernSystem ? sizeof metrics : sizeof metrics - sizeof metrics.iPaddedBorderWidth;
  if (auto forDpi = As<SystemParametersInfoForDpiFn>(UserFunction("SystemParametersInfoForDpi"))) {
    found = forDpi(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0, dpi) != FALSE;
    if (found) font = metrics.lfMessageFont;
  }
  // Fallback: the metrics at system DPI, with the height scaled by dpi over the screen's DPI. A
  // height of -12 at a system DPI of 96 becomes -18 for dpi 144.
  if (!found && SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
    font = metrics.lfMessageFont;
    HDC screen = GetDC(nullptr);
    int systemDpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    font.lfHeight = MulDiv(font.lfHeight, int(dpi), systemDpi);
    found = true;
  }
  HFONT normal = found ? CreateFontIndirectW(&font) : nullptr;
  // Last resort, used when no metrics were found or the font could not be made: 8-point Tahoma,
  // whose height at 96 DPI is -MulDiv(8, 96, 72) = -11 because MulDiv rounds 10.67 up.
  if (normal == nullptr) {
    font = LOGFONTW{};
    font.lfHeight = -MulDiv(8, int(dpi), 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    wcscpy(font.lfFaceName, L"Tahoma");
    normal = CreateFontIndirectW(&font);
  }
  if (normal == nullptr) return nullptr;
  // Bold is built from the same description, so it shares the normal font's face and height. If
  // bold creation fails, the slot's bold is the normal font itself.
  font.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectW(&font);
  free->dpi = dpi;
  free->normal = normal;
  free->bold = bold != nullptr ? bold : normal;
  free->overstrike = SameInk(normal, free->bold);
  return normal;
}

// Matches the font against each slot's bold handle. Only a font returned by BoldFont, or a normal
// font standing in as its own bold, can report true.
bool WGT_Core::NeedsOverstrike(HFONT font) const {
  if (font == nullptr) return false;
  for (const FontEntry& entry : myFonts) {
    if (entry.bold == font) return entry.overstrike;
  }
  return false;
}

HFONT WGT_Core::BoldFont(UINT dpi) {
  if (dpi == 0) dpi = 96;
  HFONT normal = Font(dpi);
  for (FontEntry& entry : myFonts) {
    if (entry.normal == normal) return entry.bold;
  }
  return normal;
}

bool WGT_Core::Themed() const {
  return !myClassic && myThemeFunctions[kOpenThemeData] != nullptr &&
         myThemeFunctions[kDrawThemeBackground] != nullptr && myThemeFunctions[kCloseThemeData] != nullptr;
}

HTHEME WGT_Core::OpenTheme(HWND window, const wchar_t* classList) const {
  if (!Themed()) return nullptr;
  return As<OpenThemeDataFn>(myThemeFunctions[kOpenThemeData])(window, classList);
}

void WGT_Core::CloseTheme(HTHEME theme) const {
  if (theme != nullptr && myThemeFunctions[kCloseThemeData] != nullptr) {
    As<CloseThemeDataFn>(myThemeFunctions[kCloseThemeData])(theme);
  }
}

// E_NOTIMPL tells the caller to draw the classic way. That happens when there is no theme, no
// drawing function, or a part the theme does not define (checked with state 0). The background is
// drawn without a clip rectangle.
HRESULT WGT_Core::DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect) const {
  if (theme == nullptr || myThemeFunctions[kDrawThemeBackground] == nullptr) return E_NOTIMPL;
  auto partDefined = As<IsThemePartDefinedFn>(myThemeFunctions[kIsThemePartDefined]);
  if (partDefined != nullptr && !partDefined(theme, part, 0)) return E_NOTIMPL;
  return As<DrawThemeBackgroundFn>(myThemeFunctions[kDrawThemeBackground])(theme, dc, part, state, rect, nullptr);
}

HRESULT WGT_Core::DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect) const {
  if (myThemeFunctions[kDrawThemeParentBackground] == nullptr) return E_NOTIMPL;
  return As<DrawThemeParentBackgroundFn>(myThemeFunctions[kDrawThemeParentBackground])(window, dc, rect);
}

// Ring buffer of 32 entries starting at myKeyHead; a push into a full queue is dropped. Example:
// head 30 and count 3 occupy slots 30, 31 and 0, and the next push goes to (30 + 3) % 32 = 1.
void WGT_Core::PushKeyPress(const WGT_KeyPress& press) {
  constexpr int kCapacity = int(sizeof myKeys / sizeof myKeys[0]);
  if (myKeyCount == kCapacity) return;  // the oldest presses matter, the flood does not
  myKeys[(myKeyHead + myKeyCount) % kCapacity] = press;
  ++myKeyCount;
}

bool WGT_Core::TakeKeyPress(WGT_KeyPress* press) {
  constexpr int kCapacity = int(sizeof myKeys / sizeof myKeys[0]);
  if (myKeyCount == 0) return false;
  if (press != nullptr) *press = myKeys[myKeyHead];
  myKeyHead = (myKeyHead + 1) % kCapacity;
  --myKeyCount;
  return true;
}

namespace {

const wchar_t kPreviousProcProperty[] = L"WGT_PreviousProc";

WNDPROC PreviousProc(HWND window) {
  return reinterpret_cast<WNDPROC>(GetPropW(window, kPreviousProcProperty));
}

LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WGT_Component* component = WGT_Component::FromWindow(window);
  WNDPROC previous = PreviousProc(window);
  if (previous == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  // The original procedure is restored and the property dropped before the last message is
  // forwarded, so the window leaves the subclass. The component's user data is cleared only if
  // that component is still bound to this window.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropW(window, kPreviousProcProperty);
    LRESULT result = CallWindowProcW(previous, window, message, wParam, lParam);
    if (component != nullptr && component->Window() == window) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return result;
  }
  LRESULT result = 0;
  // The toolkit filter sees the message first. When it handles the message, its result is returned
  // and the original procedure does not see the message.
  if (WGT_FilterMessage(component, window, message, wParam, lParam, &result)) return result;
  return CallWindowProcW(previous, window, message, wParam, lParam);
}

}  // namespace

void WGT_Core::Subclass(HWND window) {
  if (window == nullptr || GetPropW(window, kPreviousProcProperty) != nullptr) return;
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  // Refuses a window whose procedure is already SubclassProc, because storing SubclassProc as its
  // own previous procedure would make it forward to itself.
  if (previous == SubclassProc) return;
  SetPropW(window, kPreviousProcProperty, reinterpret_cast<HANDLE>(previous));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
  if (WGT_Component* component = WGT_Component::FromWindow(window)) component->myPreviousProc = previous;
}

UINT WGT_Core::WindowDpi(HWND window) {
  WGT_Core& core = Instance();
  if (core.myDpiOverride != 0) return core.myDpiOverride;
  static auto forWindow = As<GetDpiForWindowFn>(UserFunction("GetDpiForWindow"));
  if (forWindow != nullptr && window != nullptr) {
    UINT dpi = forWindow(window);
    if (dpi != 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? UINT(dpi) : 96;
}

// Finds the child control the message is about and looks up its component. It then passes the
// message to that component's hook as kWGT_Reflect plus the message number. The result is true
// only when the hook reports that it handled the message.
bool WGT_Core::ForwardToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  HWND child = nullptr;
  switch (message) {
    case WM_COMMAND:
      child = reinterpret_cast<HWND>(lParam);
      break;
    case WM_NOTIFY:
      child = lParam != 0 ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : nullptr;
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      child = reinterpret_cast<HWND>(lParam);
      break;
    default:
      return false;
  }
  if (child == nullptr) return false;
  WGT_Component* component = WGT_Component::FromWindow(child);
  if (component == nullptr && message == WM_NOTIFY) {
    // A control's tooltip window speaks for the control that owns it.
    HWND owner = GetParent(child);
    component = owner != nullptr ? WGT_Component::FromWindow(owner) : nullptr;
  }
  if (component == nullptr || component->myMessageHook == nullptr) return false;
  LRESULT answer = 0;
  if (!component->myMessageHook(*component, kWGT_Reflect + message, wParam, lParam, &answer)) return false;
  if (result != nullptr) *result = answer;
  return true;
}
