// The menu object: a menu bar built from rows and attached to one window.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "foundation/error.h"
#include "wgt_core.h"
#include "wgt_widgets.h"

namespace {

// A 24-bit copy of an item image with the magenta key replaced by the menu colour.
HBITMAP MenuColouredCopy(HBITMAP image) {
  BITMAP info = {};
  if (image == nullptr || GetObjectW(image, sizeof info, &info) == 0) return nullptr;
  // The height is negative for a top-down bitmap; its absolute value gives the row count of the
  // copy.
  const int width = info.bmWidth, height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  // A negative height makes the section top-down, so row y starts at bits + y * stride, as the
  // loop below assumes.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 24;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP copy = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (copy != nullptr) {
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, image);
    HGDIOBJ oldTo = SelectObject(to, copy);
    // BitBlt converts the source, whatever its bit depth, into the 24-bit layout of the section.
    BitBlt(to, 0, 0, width, height, from, 0, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    // GDI may batch the blit; flushing makes it reach the section before its bits are read
    // directly.
    GdiFlush();
    const COLORREF menu = GetSysColor(COLOR_MENU);
    // Rows are padded to four bytes: width 16 gives 48 bytes, width 15 gives 45, rounded up to 48.
    const int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y) {
      auto* row = static_cast<BYTE*>(bits) + y * stride;
      for (int x = 0; x < width; ++x) {
        BYTE* pixel = row + x * 3;  // blue, green, red
        // Only pure magenta (255, 0, 255) is replaced; near-magenta pixels keep their colour.
        if (pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255) {
          pixel[0] = GetBValue(menu);
          pixel[1] = GetGValue(menu);
          pixel[2] = GetRValue(menu);
        }
      }
    }
  }
  // Reached on both paths; the result is null when the section could not be created.
  ReleaseDC(nullptr, screen);
  return copy;
}

}  // namespace

// Detaching first takes the menu off the window before it is destroyed; the item bitmaps go last,
// after the menu that shows them.
WGT_Menu::~WGT_Menu() {
  Detach();
  if (myMenu != nullptr) DestroyMenu(myMenu);
  for (HBITMAP bitmap : myBitmaps) DeleteObject(bitmap);
}

// Builds a complete new bar, then swaps it in. Level 0 rows are bar entries, level 1 rows go into
// the current entry, and level 2 rows go into the sub-menu opened by the last level-1 row with id
// 0. Rows that fit nowhere are recorded and skipped, the rest is still installed, and the result
// is false.
bool WGT_Menu::Build(const std::vector<Row>& rows) {
  HMENU bar = CreateMenu();
  if (bar == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY, "menu");
    return false;
  }
  std::vector<uint32_t> ids;
  std::vector<HBITMAP> bitmaps;
  // With the toolkit globally disabled, every row, bar entries included, is greyed.
  const bool globallyEnabled = WGT_Core::Instance().GlobalEnable();
  HMENU entry = nullptr;  // the current menu bar entry's drop-down
  HMENU sub = nullptr;    // the sub-menu of the last level-1 row with id 0
  bool ok = true;
  for (const Row& row : rows) {
    const UINT state = row.disabled || !globallyEnabled ? MF_GRAYED : MF_ENABLED;
    const wchar_t* text = row.text.c_str();
    HMENU target = nullptr;
    // A new bar entry also ends any open sub-menu, so level-2 rows cannot land in the previous
    // entry.
    if (row.level == 0) {
      entry = CreatePopupMenu();
      sub = nullptr;
      AppendMenuW(bar, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(entry), text);
      continue;
    }
    // A plain level-1 item closes the sub-menu, so a level-2 row after it finds no target; levels
    // above 2 never get one.
    if (row.level == 1) {
      target = entry;
      sub = nullptr;
    } else if (row.level == 2) {
      target = sub;
    }
    if (target == nullptr) {
      // A sub-item without its header, or an item before the first bar entry.
      FND_RecordError(PLT_LOC_ERR_INTERNAL, "menu row without a parent");
      ok = false;
      continue;
    }
    // Empty text makes a separator; its id is ignored and not recorded.
    if (row.text.empty()) {
      AppendMenuW(target, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    if (row.level == 1 && row.id == 0) {
      sub = CreatePopupMenu();
      AppendMenuW(target, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(sub), text);
      continue;
    }
    AppendMenuW(target, MF_STRING | state, row.id, text);
    // Only command items are recorded; CheckItem rejects any id not in this list.
    ids.push_back(row.id);
    if (row.image != nullptr) {
      HBITMAP image = MenuColouredCopy(row.image);
      if (image != nullptr) {
        MENUITEMINFOW item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_BITMAP;
        item.hbmpItem = image;
        SetMenuItemInfoW(target, row.id, FALSE, &item);
        bitmaps.push_back(image);
      }
    }
  }
  // The new menu is put on the window before the old one is destroyed, so the window never holds a
  // destroyed menu.
  HMENU old = myMenu;
  std::vector<HBITMAP> oldBitmaps = std::move(myBitmaps);
  myMenu = bar;
  myIds = std::move(ids);
  myBitmaps = std::move(bitmaps);
  if (myWindow != nullptr) {
    // A rebuilt menu (a language change) replaces the attached one in place.
    SetMenu(myWindow, myMenu);
    DrawMenuBar(myWindow);
  }
  if (old != nullptr) DestroyMenu(old);
  for (HBITMAP bitmap : oldBitmaps) DeleteObject(bitmap);
  return ok;
}

bool WGT_Menu::Attach(HWND window) {
  if (myWindow != nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL, "menu attached twice");
    return false;
  }
  if (myMenu == nullptr || window == nullptr || !SetMenu(window, myMenu)) {
    FND_RecordError(kWGT_ErrAttachMenu);
    return false;
  }
  myWindow = window;
  DrawMenuBar(window);
  return true;
}

void WGT_Menu::Detach() {
  if (myWindow == nullptr) return;
  // The menu is taken off the window only while the window exists and still shows this menu.
  if (IsWindow(myWindow) && GetMenu(myWindow) == myMenu) SetMenu(myWindow, nullptr);
  myWindow = nullptr;
}

void WGT_Menu::EnableItem(uint32_t id, bool enable) {
  if (myMenu == nullptr) return;
  EnableMenuItem(myMenu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

bool WGT_Menu::CheckItem(uint32_t id, bool checked) {
  if (myMenu == nullptr || std::find(myIds.begin(), myIds.end(), id) == myIds.end()) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL, "check mark for a command not in the menu");
    return false;
  }
  CheckMenuItem(myMenu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
  return true;
}
