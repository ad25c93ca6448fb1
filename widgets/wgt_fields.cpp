// Edit-based fields, the progress bar and the picture.
#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "foundation/error.h"
#include "wgt_internal.h"
#include "wgt_widgets.h"

namespace {

bool TextHook(WGT_Component& self, UINT message, WPARAM, LPARAM, LRESULT*) {
  // Leaving the field commits what was typed; the edit itself still sees the message.
  if (message == WM_KILLFOCUS) static_cast<WGT_TextField&>(self).Commit();
  return false;
}

// Strips only spaces and tabs from both ends; text made only of blanks becomes empty. Two spaces,
// 42 and a tab give 42.
std::wstring Trimmed(const std::wstring& text) {
  size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  size_t last = text.find_last_not_of(L" \t");
  return text.substr(first, last - first + 1);
}

// Accepts both letter cases. ParseUnsigned rejects any digit at or above its base, so letters fail
// in decimal.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Digits of one base, no sign, no overflow.
bool ParseUnsigned(const std::wstring& text, unsigned base, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t result = 0;
  for (wchar_t c : text) {
    int digit = HexDigit(c);
    if (digit < 0 || unsigned(digit) >= base) return false;
    // Rejects the digit when result * base + digit would pass UINT64_MAX. In base 10,
    // 1844674407370955161 followed by 5 still fits and gives the maximum, but followed by 6 it
    // does not.
    if (result > (UINT64_MAX - uint64_t(digit)) / base) return false;
    result = result * base + uint64_t(digit);
  }
  *value = result;
  return true;
}

}  // namespace

// --- Text field -------------------------------------------------------------

bool WGT_TextField::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  DWORD style = WS_VISIBLE | WS_TABSTOP | (myReadOnly ? ES_READONLY : 0);
  // Multi-line fields scroll vertically and keep Enter for new lines; single-line fields scroll
  // horizontally.
  style |= myMultiLine ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL : ES_AUTOHSCROLL;
  if (!CreateAndBind(parent, rect, flags, font, L"Edit", style, WS_EX_CLIENTEDGE)) return false;
  myFocusable = true;
  myMessageHook = TextHook;
  WGT_Core::Instance().Subclass(myWindow);
  // A limit of 0 or less leaves the edit's default limit in place.
  if (myLimit > 0) SendMessageW(myWindow, EM_LIMITTEXT, WPARAM(myLimit), 0);
  // Shows the text committed before the window existed.
  SetWindowTextW(myWindow, myCommitted.c_str());
  return true;
}

void WGT_TextField::SetReadOnly(bool readOnly) {
  myReadOnly = readOnly;
  if (myWindow != nullptr) SendMessageW(myWindow, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
}

void WGT_TextField::SetLimit(int characters) {
  myLimit = characters;
  // Values of 0 or less send 0, which EM_LIMITTEXT treats as its default maximum.
  if (myWindow != nullptr) SendMessageW(myWindow, EM_LIMITTEXT, WPARAM(characters > 0 ? characters : 0), 0);
}

void WGT_TextField::SetText(const wchar_t* text) {
  // Updating myCommitted as well means Commit will not report this text as a change.
  myCommitted = text != nullptr ? text : L"";
  if (myWindow != nullptr) SetWindowTextW(myWindow, myCommitted.c_str());
}

std::wstring WGT_TextField::Text() const {
  if (myWindow == nullptr) return myCommitted;
  int length = GetWindowTextLengthW(myWindow);
  std::vector<wchar_t> buffer(size_t(length) + 1, 0);
  GetWindowTextW(myWindow, buffer.data(), length + 1);
  return std::wstring(buffer.data());
}

bool WGT_TextField::OnKey(UINT message, WPARAM key, LPARAM) {
  // Multi-line fields pass every key through, since ES_WANTRETURN makes Enter start a new line
  // there.
  if (myMultiLine) return false;
  if (message == WM_KEYDOWN && key == VK_RETURN) {
    Commit();
    return true;
  }
  return message == WM_CHAR && key == L'\r';  // no beep for the Enter just handled
}

void WGT_TextField::Commit() {
  std::wstring text = Text();
  // Only number fields reformat; text that does not parse as a number is committed as typed.
  if (auto* number = dynamic_cast<WGT_NumberField*>(this)) {
    // A valid number is shown in the field's own format ("7" -> "007").
    uint64_t value = 0;
    if (number->Value(&value)) {
      std::wstring formatted = WGT_NumberField::Format(number->GetMode(), number->Digits(), value);
      // The window is rewritten only when the formatted text differs. A hex field with 4 digits
      // turns ff into 0x00FF.
      if (formatted != text && myWindow != nullptr) SetWindowTextW(myWindow, formatted.c_str());
      text = formatted;
    }
  }
  // Changed is raised only when the text differs from the last committed one.
  if (text == myCommitted) return;
  myCommitted = text;
  Raise(kWGT_EventChanged, 0);
}

// --- Number field -----------------------------------------------------------

bool WGT_NumberField::SetMode(int mode, int digits) {
  if (mode != kDecimal && mode != kHexadecimal) {
    FND_RecordError(PLT_LOC_ERR_NOT_IMPLEMENTED, "number field mode");
    return false;
  }
  myMode = Mode(mode);
  // Digits are clamped to 0..20; 20 covers the longest decimal value of a uint64_t.
  myDigits = digits < 0 ? 0 : digits > 20 ? 20 : digits;
  return true;
}

std::wstring WGT_NumberField::Format(Mode mode, int digits, uint64_t value) {
  const unsigned base = mode == kHexadecimal ? 16 : 10;
  // Twenty decimal digits is the longest output, so 24 slots suffice. Digits are produced lowest
  // first and copied back in reverse.
  wchar_t reversed[24];
  int count = 0;
  do {
    reversed[count++] = L"0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  std::wstring text = mode == kHexadecimal ? L"0x" : L"";
  // Padding counts digits only, not the 0x prefix: decimal with 3 digits gives 007 for 7.
  for (int pad = count; pad < digits; ++pad) text += L'0';
  while (count > 0) text += reversed[--count];
  return text;
}

void WGT_NumberField::SetValue(uint64_t value) { SetText(Format(myMode, myDigits, value).c_str()); }

bool WGT_NumberField::Value(uint64_t* value) const {
  std::wstring text = Trimmed(Text());
  uint64_t result = 0;
  bool ok = false;
  if (myMode == kHexadecimal) {
    // The 0x prefix is optional and is removed only when more characters follow. A bare 0x is left
    // whole and fails as a number.
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) text.erase(0, 2);
    ok = ParseUnsigned(text, 16, &result);
  } else {
    ok = ParseUnsigned(text, 10, &result);
  }
  if (ok && value != nullptr) *value = result;
  return ok;
}

// --- IP address field -------------------------------------------------------

void WGT_IpField::SetAddress(uint32_t address) {
  std::wstring text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    // The highest byte comes first, so 0x0A000001 gives 10.0.0.1.
    text += WGT_NumberField::Format(WGT_NumberField::kDecimal, 0, (address >> shift) & 0xFF);
    if (shift > 0) text += L'.';
  }
  SetText(text.c_str());
}

bool WGT_IpField::Address(uint32_t* address) const {
  std::wstring text = Trimmed(Text());
  uint32_t result = 0;
  size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    // The first three parts end at a dot and the fourth takes the rest. A fifth part therefore
    // leaves a dot in the last octet, which then fails to parse.
    size_t end = part < 3 ? text.find(L'.', start) : text.size();
    if (end == std::wstring::npos) return false;
    std::wstring octet = text.substr(start, end - start);
    uint64_t value = 0;
    // Each octet needs one to three decimal digits and a value of at most 255. Leading zeros pass,
    // so 010 reads as 10.
    if (octet.size() > 3 || !ParseUnsigned(octet, 10, &value) || value > 255) return false;
    result = (result << 8) | uint32_t(value);
    start = end + 1;
  }
  if (address != nullptr) *address = result;
  return true;
}

// --- Progress bar -----------------------------------------------------------

bool WGT_ProgressBar::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  if (!CreateAndBind(parent, rect, flags, font, PROGRESS_CLASSW, WS_VISIBLE)) return false;
  SendMessageW(myWindow, PBM_SETRANGE32, 0, myMaximum);
  SendMessageW(myWindow, PBM_SETPOS, WPARAM(myValue), 0);
  return true;
}

void WGT_ProgressBar::SetRange(int maximum) {
  // A maximum of 0 or less becomes 1.
  myMaximum = maximum > 0 ? maximum : 1;
  if (myWindow != nullptr) SendMessageW(myWindow, PBM_SETRANGE32, 0, myMaximum);
}

void WGT_ProgressBar::SetValue(int value) {
  myValue = value < 0 ? 0 : value > myMaximum ? myMaximum : value;
  if (myWindow != nullptr) SendMessageW(myWindow, PBM_SETPOS, WPARAM(myValue), 0);
}

int WGT_ProgressBar::Value() const {
  // Without a window the stored value is the answer; with one, the control's own position is.
  if (myWindow == nullptr) return myValue;
  return int(SendMessageW(myWindow, PBM_GETPOS, 0, 0));
}

// --- Picture ----------------------------------------------------------------

WGT_Picture::~WGT_Picture() {
  if (myBitmap != nullptr) DeleteObject(myBitmap);
}

bool WGT_Picture::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  // The hollow class has no background brush, so Paint fills from the parent instead.
  return CreateAndBind(parent, rect, flags, font, WGT_Core::Instance().ClassName(kWGT_ClassHollow), WS_VISIBLE);
}

bool WGT_Picture::SetBitmap(HINSTANCE module, int resourceId) {
  // LR_CREATEDIBSECTION keeps the resource's own pixel format instead of converting it to the
  // screen's.
  auto bitmap = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr) {
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND, "bitmap resource");
    return false;
  }
  SetBitmapHandle(bitmap);
  return true;
}

void WGT_Picture::SetBitmapHandle(HBITMAP bitmap) {
  // The picture owns its bitmap. The old one is deleted unless the same handle is set again, and
  // the destructor deletes the last one.
  if (myBitmap != nullptr && myBitmap != bitmap) DeleteObject(myBitmap);
  myBitmap = bitmap;
  BITMAP info = {};
  if (bitmap != nullptr && GetObjectW(bitmap, sizeof info, &info) != 0) {
    myWidth = info.bmWidth;
    // A top-down bitmap reports a negative height, so the absolute value is kept.
    myHeight = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  } else {
    myWidth = myHeight = 0;
  }
  myKeyed = false;
  // The pixels are copied as 32-bit top-down data and scanned for magenta. Magenta's red and blue
  // bytes are both FF and its green byte is 0, so the test holds whichever way round the channels
  // lie in the DWORD.
  if (bitmap != nullptr && myWidth > 0 && myHeight > 0) {
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = myWidth;
    format.bmiHeader.biHeight = -myHeight;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(myWidth) * size_t(myHeight));
    HDC screen = GetDC(nullptr);
    if (GetDIBits(screen, bitmap, 0, UINT(myHeight), pixels.data(), &format, DIB_RGB_COLORS) != 0) {
      for (uint32_t pixel : pixels) {
        if ((pixel & 0xFFFFFF) == 0xFF00FF) {
          myKeyed = true;
          break;
        }
      }
    }
    ReleaseDC(nullptr, screen);
  }
  Invalidate();
}

void WGT_Picture::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  // The parent background goes down first, so keyed pixels and the area outside the bitmap show
  // it.
  WGT_FillParentBackground(myWindow, dc, client);
  if (myBitmap == nullptr) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, myBitmap);
  // The bitmap's own size is treated as logical and converted with the component's Scale; a plain
  // copy is used only when that leaves the size unchanged.
  int width = Scale(myWidth), height = Scale(myHeight);
  if (myKeyed) {
    TransparentBlt(dc, 0, 0, width, height, source, 0, 0, myWidth, myHeight, RGB(255, 0, 255));
  } else if (width == myWidth && height == myHeight) {
    BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
  } else {
    // HALFTONE gives smoother stretching, and the brush origin must be reset after choosing that
    // mode.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, width, height, source, 0, 0, myWidth, myHeight, SRCCOPY);
  }
  SelectObject(source, old);
  DeleteDC(source);
}
