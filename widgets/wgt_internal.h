#pragma once
// Private helpers shared by the toolkit's source files (not for views).
#include <windows.h>

#include "wgt_component.h"
#include "wgt_core.h"

// Reflected notifications: a container window hands WM_COMMAND, WM_NOTIFY and
// the colour messages of a child control to the child's component as
// kWGT_Reflect + message, so they never mix with the control's own messages.
inline constexpr UINT kWGT_Reflect = WM_USER + 0x1C00;

// The window procedures of the registered classes.
LRESULT CALLBACK WGT_ComponentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK WGT_ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The message filter shared by sub-classed controls and the toolkit's own
// windows: wheel forwarding, the component's handler, key collection, Tab,
// Escape and Enter. True when the message was consumed (*result set).
bool WGT_FilterMessage(WGT_Component* component, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result);

// A memory device context covering a window's client area; the picture is
// copied to the screen in one step when it goes out of scope (no flicker).
class WGT_BufferedPaint {
 public:
  WGT_BufferedPaint(HDC target, const RECT& area);
  ~WGT_BufferedPaint();
  HDC Dc() const { return myDc != nullptr ? myDc : myTarget; }
 private:
  HDC myTarget;
  RECT myArea;
  HDC myDc = nullptr;
  HBITMAP myBitmap = nullptr;
  HGDIOBJ myOldBitmap = nullptr;
};

// Selects a font for the scope of a drawing step.
class WGT_FontScope {
 public:
  WGT_FontScope(HDC dc, HFONT font) : myDc(dc), myOld(font != nullptr ? SelectObject(dc, font) : nullptr) {}
  ~WGT_FontScope() { if (myOld != nullptr) SelectObject(myDc, myOld); }
 private:
  HDC myDc;
  HGDIOBJ myOld;
};

// Themed part drawing with the classic fallback done by the caller: true when
// the theme drew it.
bool WGT_DrawThemed(HWND window, const wchar_t* themeClass, HDC dc, int part, int state, const RECT& rect);

void WGT_FillSolid(HDC dc, const RECT& rect, COLORREF colour);
// Whether visual styles draw this class for the window now.
bool WGT_ThemeActive(HWND window, const wchar_t* themeClass);

// The bitmap resource scaled to size x size device pixels with the magenta key
// kept exact (nearest-neighbour), or null.
HBITMAP WGT_LoadScaledBitmap(HINSTANCE module, int resourceId, int size);
// An image list of size x size images with magenta as the transparent key.
HIMAGELIST WGT_CreateImageList(int size, int initial);

// Fills rect with the background of the window's parent (its class brush), so
// toolkit-drawn widgets blend into a dialog or a button-face panel.
void WGT_FillParentBackground(HWND window, HDC dc, const RECT& rect);
COLORREF WGT_ParentBackgroundColour(HWND window);
// Draws single-line or wrapped text in the component's font and colour.
void WGT_DrawText(HDC dc, HFONT font, const wchar_t* text, RECT rect, UINT format, COLORREF colour);
