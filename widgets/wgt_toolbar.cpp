// The toolbar: a thin wrapper over the system toolbar with 16x16 images.
#include <windows.h>

#include <commctrl.h>

#include "foundation/error.h"
#include "wgt_internal.h"
#include "wgt_widgets.h"

namespace {

// Button images are stored at 16 logical pixels and scaled per DPI when added to the image list.
constexpr int kImageSize = 16;   // logical pixels
constexpr int kSeparatorWidth = 8;

// A scaled copy of an image; the magenta key stays exact.
HBITMAP ScaledCopy(HBITMAP image, int size) {
  // Stretches the image to size x size in a screen-compatible bitmap the caller owns. COLORONCOLOR
  // drops pixels instead of blending them, so the magenta key is never mixed into neighbouring
  // colours.
  BITMAP info = {};
  if (image == nullptr || GetObjectW(image, sizeof info, &info) == 0) return nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(screen, size, size);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  HGDIOBJ oldFrom = SelectObject(from, image);
  HGDIOBJ oldTo = SelectObject(to, copy);
  SetStretchBltMode(to, COLORONCOLOR);
  StretchBlt(to, 0, 0, size, size, from, 0, 0, info.bmWidth, info.bmHeight < 0 ? -info.bmHeight : info.bmHeight,
             SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return copy;
}

}  // namespace

// The image list is detached from the toolbar before it is destroyed, so the control never refers
// to a destroyed list.
WGT_Toolbar::~WGT_Toolbar() {
  for (Button& button : myButtons) {
    if (button.image != nullptr) DeleteObject(button.image);
  }
  if (myWindow != nullptr) SendMessageW(myWindow, TB_SETIMAGELIST, 0, 0);
  if (myImages != nullptr) ImageList_Destroy(myImages);
}

bool WGT_Toolbar::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  // CCS_NORESIZE and CCS_NOPARENTALIGN stop the control from sizing and docking itself; the
  // toolkit places it by the given rect.
  DWORD style = WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN;
  if (!CreateAndBind(parent, rect, flags, font, TOOLBARCLASSNAMEW, style)) return false;
  Prepare();
  return true;
}

// For a parent window that has no component: the rect is scaled with the parent window's DPI and
// bound with no parent component.
bool WGT_Toolbar::AttachToWindow(HWND parentWindow, const WGT_Rect& rect, HFONT font) {
  UINT dpi = WGT_Core::WindowDpi(parentWindow);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                CCS_NORESIZE | CCS_NOPARENTALIGN;
  HWND window = CreateWindowExW(0, TOOLBARCLASSNAMEW, L"", style, WGT_Core::Scale(rect.x, dpi),
                                WGT_Core::Scale(rect.y, dpi), WGT_Core::Scale(rect.width, dpi),
                                WGT_Core::Scale(rect.height, dpi), parentWindow, nullptr,
                                WGT_Core::Instance().Instance_(), nullptr);
  if (!Bind(window, nullptr, rect, 0, font)) return false;
  Prepare();
  return true;
}

// TB_BUTTONSTRUCTSIZE must go before any button is added. The hook is set before subclassing, so
// the shared filter routes the toolbar's notifications to Hook; the first image list is then
// created.
void WGT_Toolbar::Prepare() {
  SendMessageW(myWindow, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  myMessageHook = Hook;
  WGT_Core::Instance().Subclass(myWindow);
  RebuildImages();
}

// Builds a new list at the current DPI from the 16-pixel copy of each non-separator button. Image
// n belongs to the n-th non-separator button, which matches the iBitmap set in AddButtonImage. The
// new list is set before the old one is destroyed.
void WGT_Toolbar::RebuildImages() {
  if (myWindow == nullptr) return;
  const int size = Scale(kImageSize);
  // The initial capacity leaves room for one more button.
  HIMAGELIST images = WGT_CreateImageList(size, int(myButtons.size()) + 1);
  for (const Button& button : myButtons) {
    if (button.separator) continue;
    HBITMAP scaled = ScaledCopy(button.image, size);
    ImageList_AddMasked(images, scaled, RGB(255, 0, 255));
    if (scaled != nullptr) DeleteObject(scaled);
  }
  SendMessageW(myWindow, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  if (myImages != nullptr) ImageList_Destroy(myImages);
  myImages = images;
  myImageDpi = Dpi();
  // TB_AUTOSIZE recomputes the button sizes for the new image size.
  SendMessageW(myWindow, TB_AUTOSIZE, 0, 0);
}

void WGT_Toolbar::ApplyPosition() {
  WGT_Component::ApplyPosition();
  // Images are rebuilt only when the DPI has changed since the last build.
  if (myWindow != nullptr && Dpi() != myImageDpi) RebuildImages();
}

void WGT_Toolbar::Clear() {
  if (myWindow != nullptr) {
    // Buttons are deleted from the last index down, so the indices still to delete stay valid.
    for (int i = int(SendMessageW(myWindow, TB_BUTTONCOUNT, 0, 0)) - 1; i >= 0; --i) {
      SendMessageW(myWindow, TB_DELETEBUTTON, WPARAM(i), 0);
    }
  }
  for (Button& button : myButtons) {
    if (button.image != nullptr) DeleteObject(button.image);
  }
  myButtons.clear();
  myPressed = -1;
  RebuildImages();
}

// Keeps a 16x16 copy of the image so RebuildImages can rescale it at any later DPI, and adds a
// copy at the current DPI to the live list. The caller keeps ownership of image.
bool WGT_Toolbar::AddButtonImage(uint32_t commandId, HBITMAP image, const wchar_t* tooltip, bool enabled) {
  if (myWindow == nullptr || image == nullptr) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL, "toolbar button without window or image");
    return false;
  }
  HBITMAP copy = ScaledCopy(image, kImageSize);
  int imageIndex = 0;
  // Separators use no image: for buttons A, separator, B the new button gets index 2.
  for (const Button& button : myButtons) imageIndex += button.separator ? 0 : 1;
  HBITMAP scaled = ScaledCopy(image, Scale(kImageSize));
  ImageList_AddMasked(myImages, scaled, RGB(255, 0, 255));
  if (scaled != nullptr) DeleteObject(scaled);
  TBBUTTON button = {};
  button.iBitmap = imageIndex;
  button.idCommand = int(commandId);
  button.fsState = enabled ? TBSTATE_ENABLED : 0;
  button.fsStyle = BTNS_BUTTON;
  // No button text; the tooltip text is supplied through TTN_GETDISPINFOW in HandleNotify.
  button.iString = -1;
  if (!SendMessageW(myWindow, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button))) {
    DeleteObject(copy);
    FND_RecordError(PLT_LOC_ERR_INTERNAL, "toolbar button");
    return false;
  }
  myButtons.push_back(Button{commandId, false, tooltip != nullptr ? tooltip : L"", copy});
  return true;
}

// The loaded bitmap is deleted afterwards, since AddButtonImage keeps its own copies.
bool WGT_Toolbar::AddButton(uint32_t commandId, HINSTANCE module, int bitmapId, const wchar_t* tooltip, bool enabled) {
  auto image = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (image == nullptr) {
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND, "toolbar bitmap");
    return false;
  }
  bool added = AddButtonImage(commandId, image, tooltip, enabled);
  DeleteObject(image);
  return added;
}

bool WGT_Toolbar::AddSeparator() {
  if (myWindow == nullptr) return false;
  TBBUTTON button = {};
  // For a separator, iBitmap holds its width in pixels instead of an image index.
  button.iBitmap = Scale(kSeparatorWidth);
  button.fsStyle = BTNS_SEP;
  if (!SendMessageW(myWindow, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button))) return false;
  myButtons.push_back(Button{0, true, std::wstring(), nullptr});
  return true;
}

void WGT_Toolbar::EnableButton(uint32_t commandId, bool enable) {
  if (myWindow != nullptr) SendMessageW(myWindow, TB_ENABLEBUTTON, commandId, MAKELPARAM(enable ? TRUE : FALSE, 0));
}

bool WGT_Toolbar::IsButtonEnabled(uint32_t commandId) const {
  return myWindow != nullptr && SendMessageW(myWindow, TB_ISBUTTONENABLED, commandId, 0) != 0;
}

int WGT_Toolbar::ButtonCount() const {
  return myWindow != nullptr ? int(SendMessageW(myWindow, TB_BUTTONCOUNT, 0, 0)) : 0;
}

bool WGT_Toolbar::ButtonAt(int i, uint32_t* commandId, bool* separator) const {
  if (myWindow == nullptr) return false;
  TBBUTTON button = {};
  if (!SendMessageW(myWindow, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button))) return false;
  if (commandId != nullptr) *commandId = uint32_t(button.idCommand);
  if (separator != nullptr) *separator = (button.fsStyle & BTNS_SEP) != 0;
  return true;
}

std::wstring WGT_Toolbar::Tooltip(uint32_t commandId) const {
  for (const Button& button : myButtons) {
    if (!button.separator && button.id == commandId) return button.tooltip;
  }
  return std::wstring();
}

// Returns the last clicked command id, or -1 when none, and resets it so each click is read once.
int32_t WGT_Toolbar::TakePressed() {
  int32_t pressed = myPressed;
  myPressed = -1;
  return pressed;
}

// Only commands from this toolbar window with a known button id are consumed; others return false
// for the parent to handle.
bool WGT_Toolbar::HandleCommand(WPARAM wParam, LPARAM lParam) {
  if (myWindow == nullptr || reinterpret_cast<HWND>(lParam) != myWindow) return false;
  const uint32_t id = LOWORD(wParam);
  for (const Button& button : myButtons) {
    if (button.separator || button.id != id) continue;
    myPressed = int32_t(id);
    Raise(kWGT_EventClicked, intptr_t(id));
    return true;
  }
  return false;
}

// Answers tooltip text requests coming from this toolbar's own tooltip window. The text points
// into the button's stored string, and a null hinst marks lpszText as a string rather than a
// resource id.
bool WGT_Toolbar::HandleNotify(LPARAM lParam) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (myWindow == nullptr || header == nullptr || header->code != TTN_GETDISPINFOW) return false;
  HWND tips = reinterpret_cast<HWND>(SendMessageW(myWindow, TB_GETTOOLTIPS, 0, 0));
  if (header->hwndFrom != tips) return false;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
  for (const Button& button : myButtons) {
    if (button.separator || button.id != header->idFrom) continue;
    info->hinst = nullptr;
    info->lpszText = const_cast<wchar_t*>(button.tooltip.c_str());
    return true;
  }
  return false;
}

int WGT_Toolbar::Height() const {
  // Before the window exists, a default of 24 logical pixels is returned.
  if (myWindow == nullptr) return kImageSize + 8;
  auto size = SendMessageW(myWindow, TB_GETBUTTONSIZE, 0, 0);
  // The button height converted to logical pixels, plus 2.
  return WGT_Core::Unscale(HIWORD(size), Dpi()) + 2;
}

// Installed as the message hook in Prepare; returns true only when the message was handled and
// *result set.
bool WGT_Toolbar::Hook(WGT_Component& self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto& toolbar = static_cast<WGT_Toolbar&>(self);
  switch (message) {
    case WM_NOTIFY:  // from the toolbar's own tooltip window, whatever the parent is
    case kWGT_Reflect + WM_NOTIFY:
      if (!toolbar.HandleNotify(lParam)) return false;
      *result = 0;
      return true;
    case kWGT_Reflect + WM_COMMAND:
      return toolbar.HandleCommand(wParam, lParam);
    default:
      return false;
  }
}
