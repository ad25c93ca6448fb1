// Labels, link labels, push buttons and check boxes drawn by the toolkit.
#include <windows.h>

#include <vsstyle.h>

#include <algorithm>

#include "wgt_internal.h"
#include "wgt_widgets.h"

namespace {

// x and y are relative to the component's own origin, so only the width and height of bounds
// count. With a width of 80, x = 79 is inside and x = 80 is already outside.
bool Inside(const WGT_Rect& bounds, int x, int y) {
  return x >= 0 && y >= 0 && x < bounds.width && y < bounds.height;
}

// Usable only when the component is enabled, the toolkit-wide switch is on and, once a window
// exists, that window is enabled. A component without a window skips the last check.
bool Usable(const WGT_Component& component) {
  return component.IsEnabled() && WGT_Core::Instance().GlobalEnable() &&
         (component.Window() == nullptr || IsWindowEnabled(component.Window()));
}

// kLeft, and any value not listed, falls through to DT_LEFT.
UINT AlignFormat(WGT_Label::Align align) {
  switch (align) {
    case WGT_Label::kCenter:
      return DT_CENTER;
    case WGT_Label::kRight:
      return DT_RIGHT;
    case WGT_Label::kLeft:
      break;
  }
  return DT_LEFT;
}

// Single lines centre vertically beside editors of the same height; text with
// line breaks flows from the top.
UINT LineFormat(const std::wstring& text) {
  // One line break anywhere is enough to switch to word-wrapped, top-aligned drawing without the
  // ellipsis.
  if (text.find(L'\n') != std::wstring::npos) return DT_WORDBREAK | DT_TOP;
  return DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
}

// The system's link colour, unless a colour scheme made it too pale to read
// (some schemes use it for hover backgrounds only).
COLORREF LinkColour() {
  COLORREF colour = GetSysColor(COLOR_HOTLIGHT);
  // Weighted brightness from 0 to 255; the weights sum to 1000. Pure yellow gives (76245 + 149685)
  // / 1000 = 225, above 140, so the fixed blue is used. Pure blue gives 29 and is kept.
  int luma = (GetRValue(colour) * 299 + GetGValue(colour) * 587 + GetBValue(colour) * 114) / 1000;
  return luma > 140 ? RGB(0, 102, 204) : colour;
}

// Draws a check box without theme images: a filled square, a frame `line` pixels thick, and a
// three-point tick scaled to the box.
void DrawFlatCheck(HDC dc, const RECT& box, bool checked, bool usable, bool hot, int line) {
  WGT_FillSolid(dc, box, GetSysColor(usable ? COLOR_WINDOW : COLOR_BTNFACE));
  RECT edge = box;
  const COLORREF frame = GetSysColor(hot && usable ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW);
  // Each pass draws a one-pixel ring and then shrinks the rectangle by one on every side, so
  // `line` rings stack inward.
  for (int i = 0; i < line; ++i) {
    HBRUSH brush = CreateSolidBrush(frame);
    FrameRect(dc, &edge, brush);
    DeleteObject(brush);
    InflateRect(&edge, -1, -1);
  }
  if (!checked) return;
  const int w = box.right - box.left, h = box.bottom - box.top;
  // The tick corners are fractions of the box. For a 26 by 26 box at the origin they land at
  // (5,13), (10,18) and (20,7).
  POINT mark[3] = {{box.left + w * 22 / 100, box.top + h * 50 / 100},
                   {box.left + w * 42 / 100, box.top + h * 70 / 100},
                   {box.left + w * 78 / 100, box.top + h * 28 / 100}};
  // The pen is at least 2 pixels wide and twice the frame thickness.
  HPEN pen = CreatePen(PS_SOLID, std::max(2, line * 2), GetSysColor(usable ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, mark, 3);
  // The previous pen is selected back before DeleteObject, because GDI objects should not be
  // deleted while selected into a DC.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Answers standard button messages for these toolkit-drawn windows. Returning true means *result
// holds the answer; returning false leaves *result unset.
bool ButtonHook(WGT_Component& self, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  // The hook is installed in WGT_Button::Attach, so self is a WGT_Button or a subclass such as
  // WGT_CheckBox.
  auto& button = static_cast<WGT_Button&>(self);
  switch (message) {
    case BM_CLICK:
      // Goes through Click, so a disabled button ignores BM_CLICK just as it ignores the mouse.
      button.Click();
      *result = 0;
      return true;
    case BM_GETCHECK:
      // Only check boxes answer the check-state messages; plain buttons return false.
      if (auto* box = dynamic_cast<WGT_CheckBox*>(&button)) {
        *result = box->IsChecked() ? BST_CHECKED : BST_UNCHECKED;
        return true;
      }
      return false;
    case BM_SETCHECK:
      if (auto* box = dynamic_cast<WGT_CheckBox*>(&button)) {
        // Any value other than BST_CHECKED, BST_INDETERMINATE included, unchecks the box.
        box->SetChecked(wParam == BST_CHECKED);
        *result = 0;
        return true;
      }
      return false;
    case WM_GETDLGCODE:
      *result = DLGC_BUTTON | (button.IsDefault() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      return true;
    case WM_GETTEXT:
    // Not answered here. The window text, kept equal to myText by Attach and SetText, is what
    // these queries read.
    case WM_GETTEXTLENGTH:
      return false;
    default:
      return false;
  }
}

}  // namespace

// --- Label ------------------------------------------------------------------

bool WGT_Label::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  // Created without WS_TABSTOP and never marked focusable, so labels are skipped by keyboard
  // focus.
  if (!CreateAndBind(parent, rect, flags, font, WGT_Core::Instance().ClassName(kWGT_ClassComponent), WS_VISIBLE)) {
    return false;
  }
  // Copies text set before attaching into the new window.
  SetWindowTextW(myWindow, myText.c_str());
  return true;
}

void WGT_Label::SetText(const wchar_t* text) {
  // A null pointer is stored as empty text.
  myText = text != nullptr ? text : L"";
  if (myWindow != nullptr) SetWindowTextW(myWindow, myText.c_str());  // readable by tests and tools
  Invalidate();
}

void WGT_Label::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  WGT_FillParentBackground(myWindow, dc, client);
  // Bold text uses the toolkit's bold font for the current DPI; otherwise the component's own font
  // is used.
  HFONT font = myBold ? WGT_Core::Instance().BoldFont(Dpi()) : CurrentFont();
  COLORREF colour = GetSysColor(Usable(*this) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  WGT_DrawText(dc, font, myText.c_str(), client, AlignFormat(myAlign) | LineFormat(myText), colour);
}

// --- Link label -------------------------------------------------------------

bool WGT_LinkLabel::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  if (!CreateAndBind(parent, rect, flags, font, WGT_Core::Instance().ClassName(kWGT_ClassHand), WS_VISIBLE)) {
    return false;
  }
  SetWindowTextW(myWindow, myText.c_str());
  return true;
}

void WGT_LinkLabel::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  WGT_FillParentBackground(myWindow, dc, client);
  HFONT font = myBold ? WGT_Core::Instance().BoldFont(Dpi()) : CurrentFont();
  COLORREF colour = Usable(*this) ? LinkColour() : GetSysColor(COLOR_GRAYTEXT);
  const UINT format = AlignFormat(myAlign) | LineFormat(myText);
  WGT_DrawText(dc, font, myText.c_str(), client, format, colour);
  if (myText.empty() || (format & DT_SINGLELINE) == 0) return;  // wrapped links stay plain
  // The underline is drawn under the measured text: an underlined font's own
  // line runs on past the last letter with some font engines.
  WGT_FontScope scope(dc, font);
  RECT measured = client;
  // DT_VCENTER and DT_END_ELLIPSIS are dropped and DT_CALCRECT is added, so only the natural
  // extent of the text is measured and nothing is drawn.
  DrawTextW(dc, myText.c_str(), -1, &measured, (format & ~UINT(DT_VCENTER | DT_END_ELLIPSIS)) | DT_CALCRECT | DT_NOPREFIX);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  // The width is capped at the client width so the underline stops where ellipsised text is cut
  // off. Text measured at 150 in a 120-wide label gets a 120-wide rule.
  const int width = std::min<int>(measured.right - measured.left, client.right);
  const int height = measured.bottom - measured.top;
  int left = 0;
  // Repeats the alignment used for the text. A centred 80-wide text in a 200-wide label starts at
  // 60.
  if (myAlign == kCenter) left = (client.right - width) / 2;
  if (myAlign == kRight) left = client.right - width;
  int top = (format & DT_VCENTER) != 0 ? (client.bottom - height) / 2 : 0;
  // The rule sits one pixel below the ascent, just under the baseline, and is at least one pixel
  // thick.
  RECT rule = {left, top + metrics.tmAscent + 1, left + width, top + metrics.tmAscent + 1 + std::max(1, Scale(1))};
  WGT_FillSolid(dc, rule, colour);
}

void WGT_LinkLabel::OnMouse(UINT message, int x, int y, WPARAM) {
  switch (message) {
    case WM_LBUTTONDOWN:
      myPendingClick = true;
      // Capture keeps the button-up coming here even when it is released outside the label.
      SetCapture(myWindow);
      break;
    case WM_LBUTTONUP: {
      bool click = myPendingClick && Inside(myRect, x, y);
      myPendingClick = false;
      if (GetCapture() == myWindow) ReleaseCapture();
      // A click needs the press and the release both on the label, and the label must still be
      // usable at release.
      if (click && Usable(*this)) {
        myClicked = true;
        Raise(kWGT_EventClicked, 0);
      }
      break;
    }
    case WM_CAPTURECHANGED:
      // Losing capture, for example to another window, cancels the pending click.
      myPendingClick = false;
      break;
    default:
      break;
  }
}

// Returns the click flag and clears it, so a poller sees each click at most once.
bool WGT_LinkLabel::TakeClicked() {
  bool clicked = myClicked;
  myClicked = false;
  return clicked;
}

// --- Button -----------------------------------------------------------------

bool WGT_Button::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  // Unlike labels, buttons are tab stops and focusable, and they get ButtonHook for the BM_*
  // messages.
  if (!CreateAndBind(parent, rect, flags, font, WGT_Core::Instance().ClassName(kWGT_ClassComponent),
                     WS_VISIBLE | WS_TABSTOP)) {
    return false;
  }
  myFocusable = true;
  myMessageHook = ButtonHook;
  if (!myText.empty()) SetWindowTextW(myWindow, myText.c_str());
  return true;
}

void WGT_Button::SetText(const wchar_t* text) {
  myText = text != nullptr ? text : L"";
  if (myWindow != nullptr) SetWindowTextW(myWindow, myText.c_str());
  Invalidate();
}

void WGT_Button::Click() {
  // Check boxes toggle first and report the new state as 1 or 0. Plain buttons always report 0.
  if (!Usable(*this)) return;
  if (auto* box = dynamic_cast<WGT_CheckBox*>(this)) {
    box->SetChecked(!box->IsChecked());
    myClicked = true;
    Raise(kWGT_EventClicked, box->IsChecked() ? 1 : 0);
    return;
  }
  myClicked = true;
  Raise(kWGT_EventClicked, 0);
}

bool WGT_Button::TakeClicked() {
  bool clicked = myClicked;
  myClicked = false;
  return clicked;
}

void WGT_Button::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  WGT_FillParentBackground(myWindow, dc, client);
  const bool usable = Usable(*this);
  const bool focused = GetFocus() == myWindow;
  // A mouse press holds capture and looks pressed only while the pointer is over the button. A
  // space-key press has no capture, so it looks pressed wherever the pointer is.
  const bool down = myPressed && (myHot || GetCapture() != myWindow);
  int state = PBS_NORMAL;
  // State priority runs disabled, then pressed, then hot, then default or focused, then normal.
  if (!usable) {
    state = PBS_DISABLED;
  } else if (down) {
    state = PBS_PRESSED;
  } else if (myHot) {
    state = PBS_HOT;
  } else if (myDefault || focused) {
    state = PBS_DEFAULTED;
  }
  RECT face = client;
  // The classic fallback draws a frame around a default or focused button and shifts the text by
  // one pixel while pressed.
  if (!WGT_DrawThemed(myWindow, L"Button", dc, BP_PUSHBUTTON, state, face)) {
    if ((myDefault || focused) && usable) {
      FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&face, -1, -1);
    }
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0) | (usable ? 0 : DFCS_INACTIVE));
    if (down) OffsetRect(&face, 1, 1);
  }
  RECT text = face;
  InflateRect(&text, -Scale(4), 0);
  WGT_DrawText(dc, CurrentFont(), myText.c_str(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
               GetSysColor(usable ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  // The focus ring sits 3 logical pixels inside the edge.
  if (focused) {
    RECT ring = client;
    InflateRect(&ring, -Scale(3), -Scale(3));
    DrawFocusRect(dc, &ring);
  }
}

void WGT_Button::OnMouse(UINT message, int x, int y, WPARAM) {
  const bool inside = Inside(myRect, x, y);
  switch (message) {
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
    case WM_LBUTTONDOWN:
      // A disabled button takes no capture and starts no click.
      if (!Usable(*this)) break;
      myPendingClick = true;
      myPressed = true;
      // Sets hover from this press, so the pressed look starts at once without waiting for a mouse
      // move.
      myHot = inside;
      SetCapture(myWindow);
      Invalidate();
      break;
    case WM_LBUTTONUP: {
      // Only a release inside, after a press on this button, clicks. Pressing, dragging out and
      // releasing cancels.
      bool click = myPendingClick && inside;
      myPendingClick = false;
      myPressed = false;
      if (GetCapture() == myWindow) ReleaseCapture();
      Invalidate();
      // Click runs after the pressed state is cleared, so handlers of the event see a released
      // button.
      if (click) Click();
      break;
    }
    case WM_CAPTURECHANGED:
      // Lost capture cancels a mouse press without a click.
      if (myPressed || myPendingClick) {
        myPressed = false;
        myPendingClick = false;
        Invalidate();
      }
      break;
    default:
      break;
  }
}

bool WGT_Button::OnKey(UINT message, WPARAM key, LPARAM) {
  if (key == VK_SPACE) {
    // Space works like a mouse press: down on key-down and click on key-up. A key-up with no
    // matching key-down does nothing.
    if (message == WM_KEYDOWN && !myPressed) {
      myPressed = true;
      Invalidate();
    } else if (message == WM_KEYUP && myPressed) {
      myPressed = false;
      Invalidate();
      Click();
    }
    // All space messages are claimed, the WM_CHAR included, so the space is not also passed on as
    // a typed character.
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR;
  }
  if (key == VK_RETURN && message == WM_KEYDOWN) {
    Click();
    return true;
  }
  // Enter clicks on key-down; its WM_CHAR is claimed so it is not handled a second time.
  return message == WM_CHAR && key == L'\r';
}

// --- Check box --------------------------------------------------------------

void WGT_CheckBox::SetChecked(bool checked) {
  // Setting the same state does not repaint.
  if (checked == myChecked) return;
  myChecked = checked;
  Invalidate();
}

void WGT_CheckBox::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  WGT_FillParentBackground(myWindow, dc, client);
  const bool usable = Usable(*this);
  const bool down = myPressed && (myHot || GetCapture() != myWindow);
  const int size = Scale(13);
  // A 13-logical-pixel box, vertically centred. In a 20-pixel-high client at 96 DPI it spans y 3
  // to 16.
  RECT box = {0, (client.bottom - size) / 2, size, (client.bottom - size) / 2 + size};
  // Check box theme states run normal, hot, pressed, disabled for each check state, so adding 1, 2
  // or 3 picks hot, pressed or disabled.
  int state = myChecked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL;
  if (!usable) {
    state += 3;
  } else if (down) {
    state += 2;
  } else if (myHot) {
    state += 1;
  }
  // Theme images of check boxes have one size: above 96 DPI a flat box of the
  // right size looks better than a small one.
  const bool themed = WGT_ThemeActive(myWindow, L"Button");
  // With a theme above or below 96 DPI, the flat box is drawn. Otherwise the theme image is tried,
  // and the classic frame control is drawn when there is no theme or theme drawing fails.
  if (themed && Dpi() != 96) {
    DrawFlatCheck(dc, box, myChecked, usable, myHot || down, Scale(1));
  } else if (!themed || !WGT_DrawThemed(myWindow, L"Button", dc, BP_CHECKBOX, state, box)) {
    DrawFrameControl(dc, &box, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (myChecked ? DFCS_CHECKED : 0) | (down ? DFCS_PUSHED : 0) |
                         (usable ? 0 : DFCS_INACTIVE));
  }
  RECT text = client;
  // The label starts 5 logical pixels right of the box.
  text.left = box.right + Scale(5);
  WGT_DrawText(dc, CurrentFont(), myText.c_str(), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
               GetSysColor(usable ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  if (GetFocus() == myWindow && !myText.empty()) {
    RECT measure = text;
    // The font is selected so that DT_CALCRECT measures with the font the text was drawn in.
    HGDIOBJ old = SelectObject(dc, CurrentFont());
    DrawTextW(dc, myText.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    // The ring reaches 2 pixels left and right of the measured text and 1 pixel above and below
    // it, centred, and never past the client edge.
    RECT ring = {text.left - Scale(2), (client.bottom - (measure.bottom - measure.top)) / 2 - 1,
                 std::min<LONG>(measure.right + Scale(2), client.right),
                 (client.bottom + (measure.bottom - measure.top)) / 2 + 1};
    DrawFocusRect(dc, &ring);
  }
}

// Hover, press and release handling come from WGT_Button, whose Click toggles the box through its
// dynamic_cast.
void WGT_CheckBox::OnMouse(UINT message, int x, int y, WPARAM keys) { WGT_Button::OnMouse(message, x, y, keys); }
