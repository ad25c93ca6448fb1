/*
 * Implements the window-independent half of views. Construction links each view into its
 * application and derives its enable flags from its kind. Free functions compute where view
 * windows and the main window open, scaled for DPI and clamped into a work area, and where each
 * button of the button row goes.
 */
#include "view.h"

#include <algorithm>
#include <cstring>

#include "application.h"
#include "foundation/error.h"
#include "foundation/loc_table.h"

namespace {

// Kinds 2, 3 and 5 are enabled only while disconnected, and kinds 4 and 6 only while connected.
// Every other kind, including the main and unlisted kinds, is enabled in both states.
uint8_t FlagsOfKind(int32_t kind) {
  switch (kind) {
    case 2:
    case 3:
    case 5:
      return kPLT_ViewEnabledDisconnected;
    case 4:
    case 6:
      return kPLT_ViewEnabledConnected;
    default:
      return kPLT_ViewEnabledConnected | kPLT_ViewEnabledDisconnected;
  }
}

}  // namespace

PLT_ViewBase::PLT_ViewBase(const char* className, const char* titleKey, const char* tipKey,
                           PLT_ApplicationDataManager* application, int32_t kind, int32_t position,
                           int32_t toolbarIcon)
    : myApplication(application),
      myKind(kind),
      myPosition(position),
      myToolbarIcon(toolbarIcon),
      myTitle(titleKey),
      myTooltip(tipKey),
      myClassName(className),
      myTitleKey(titleKey) {
  // Every view starts resizable and never modal; a concrete view changes myFlags after
  // construction to become modal or fixed-size.
  myFlags = uint8_t(FlagsOfKind(kind) | kPLT_ViewResizable);
  // Linking gives the view its myId and its place in the list; with a null application the view
  // stays unlinked with id 0.
  if (myApplication != nullptr) myApplication->LinkView(this);
}

PLT_ViewBase::~PLT_ViewBase() {
  // The container nulls myApplication on views that outlive it, so in that case the view does not
  // unlink itself here.
  if (myApplication != nullptr) myApplication->UnlinkView(this);
}

void PLT_ViewBase::ReportError(uint32_t code, const char16_t* detail) {
  // The error goes through the application so it can be tied to this view; without an application
  // the error is dropped.
  if (myApplication != nullptr) myApplication->ReportError(code, detail, this);
}

// Duplicates are not checked: every handler whose key and modifiers match a press runs, in the
// order it was added.
bool PLT_ViewBase::AddKeyHandler(const PLT_KeyHandler& handler) {
  myKeyHandlers.push_back(handler);
  return true;
}

bool PLT_ViewBase::AddCustomButton(const char* textKey, WGT_Component** slot) {
  for (const PLT_CustomButton& b : myCustomButtons) {
    // A reused slot matches by pointer, while text keys compare by content. A null key never
    // conflicts with another key, so several buttons may have no text.
    if (b.mySlot == slot || (textKey != nullptr && b.myTextKey != nullptr && std::strcmp(b.myTextKey, textKey) == 0)) {
      FND_RecordError(PLT_LOC_ERR_INTERNAL);
      return false;
    }
  }
  myCustomButtons.push_back({textKey, slot});
  return true;
}

bool PLT_ViewBase::EnabledFor(bool connected) const {
  return (myFlags & (connected ? kPLT_ViewEnabledConnected : kPLT_ViewEnabledDisconnected)) != 0;
}

bool PLT_View::GetSummaryData(PLT_SummaryData*) {
  FND_RecordError(PLT_LOC_ERR_NOT_IMPLEMENTED);
  return false;
}

// --- Arithmetic -----------------------------------------------------------------

PLT_Rect PLT_ClampIntoWorkArea(const PLT_Rect& rect, const PLT_Rect& work) {
  // Example: rect {900, 700, 300, 200} in work {0, 0, 1024, 768} keeps its size. x becomes max(0,
  // min(900, 724)) = 724 and y becomes max(0, min(700, 568)) = 568.
  PLT_Rect r = rect;
  r.width = std::min(r.width, work.width);
  r.height = std::min(r.height, work.height);
  // Because the sizes were cut first, work right - width is never left of work left, so the max
  // only changes rectangles that start left of or above the area.
  r.x = std::max(work.x, std::min(r.x, work.x + work.width - r.width));
  r.y = std::max(work.y, std::min(r.y, work.y + work.height - r.height));
  return r;
}

PLT_Rect PLT_CentreInWorkArea(int32_t width, int32_t height, const PLT_Rect& work) {
  PLT_Rect r{0, 0, std::min(width, work.width), std::min(height, work.height)};
  // Example: width 800 in a 1024-wide area at x 0 gives x = 112. Odd leftovers round down through
  // the integer division.
  r.x = work.x + (work.width - r.width) / 2;
  r.y = work.y + (work.height - r.height) / 2;
  return r;
}

namespace {

// Adding 48, half of 96, makes the division round to the nearest value, and the 64-bit product
// cannot overflow. Example: 20 at 144 dpi gives (2880 + 48) / 96 = 30.
int32_t Scaled(int32_t value, int dpi) { return int32_t((int64_t(value) * dpi + 48) / 96); }

}  // namespace

PLT_Rect PLT_ViewOpenRect(const PLT_ViewBase& view, const PLT_Rect& reference, const PLT_Rect& workArea,
                          int dpi) {
  PLT_Rect r{view.myViewX, view.myViewY, view.myViewWidth, view.myViewHeight};
  if (r.x == kPLT_PlacementNotSet || r.y == kPLT_PlacementNotSet) {
    r.x = reference.x + Scaled(20, dpi);
    r.y = reference.y + Scaled(30, dpi);
  }
  if (r.width == kPLT_PlacementNotSet || r.height == kPLT_PlacementNotSet) {
    bool hasDefault = view.myDefaultWidth != kPLT_PlacementNotSet && view.myDefaultHeight != kPLT_PlacementNotSet;
    // Example: at 96 dpi with no default size, an 800 x 600 reference gives a 760 x 550 view.
    r.width = hasDefault ? Scaled(view.myDefaultWidth, dpi) : reference.width - Scaled(40, dpi);
    r.height = hasDefault ? Scaled(view.myDefaultHeight, dpi) : reference.height - Scaled(50, dpi);
  }
  // Stored placements are clamped as well, so a remembered position outside the current work area
  // is pulled back inside it.
  return PLT_ClampIntoWorkArea(r, workArea);
}

PLT_Rect PLT_MainWindowOpenRect(const PLT_ViewBase& view, const PLT_Rect& workArea, int dpi) {
  int32_t width = view.myViewWidth, height = view.myViewHeight;
  if (width == kPLT_PlacementNotSet || height == kPLT_PlacementNotSet) {
    bool hasDefault = view.myDefaultWidth != kPLT_PlacementNotSet && view.myDefaultHeight != kPLT_PlacementNotSet;
    // Both the view's default and the 800 x 600 fallback scale with dpi; at 144 dpi the fallback
    // is 1200 x 900.
    width = Scaled(hasDefault ? view.myDefaultWidth : 800, dpi);
    height = Scaled(hasDefault ? view.myDefaultHeight : 600, dpi);
  }
  // With no stored position there is no reference window to offset from, so the window is centred
  // instead.
  if (view.myViewX == kPLT_PlacementNotSet || view.myViewY == kPLT_PlacementNotSet)
    return PLT_CentreInWorkArea(width, height, workArea);
  return PLT_ClampIntoWorkArea({view.myViewX, view.myViewY, width, height}, workArea);
}

std::vector<PLT_ButtonPlace> PLT_LayoutButtons(uint32_t mask, uint32_t customCount, int32_t width,
                                               int32_t height) {
  std::vector<PLT_ButtonPlace> places;
  // The top of the row is height - 28; for example, a content height of 400 gives top 372.
  int32_t top = height - 3 - kPLT_ButtonHeight;
  int32_t right = width - kPLT_ButtonGap;
  // Bit i of the mask is standard button i, and the lowest set bit is placed rightmost. Example:
  // width 500 with Help and OK puts Help at x 390 and OK at x 280.
  for (int i = 0; i < kPLT_StandardButtonCount; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    places.push_back({i, {right - kPLT_ButtonWidth, top, kPLT_ButtonWidth, kPLT_ButtonHeight}});
    right -= kPLT_ButtonWidth + kPLT_ButtonGap;
  }
  int32_t left = kPLT_ButtonGap;
  for (uint32_t i = 0; i < customCount; ++i) {
    // Custom buttons get the indices -1, -2 and so on, which keeps them apart from the standard
    // indices 0 to 4.
    places.push_back({-1 - int32_t(i), {left, top, kPLT_ButtonWidth, kPLT_ButtonHeight}});
    left += kPLT_ButtonWidth + kPLT_ButtonGap;
  }
  return places;
}

int32_t PLT_ButtonRowHeight(uint32_t mask, uint32_t customCount) {
  // Only the five standard bits count, so a mask with only other bits set and no custom buttons
  // gives no row.
  bool any = (mask & 0x1F) != 0 || customCount > 0;
  return any ? kPLT_ButtonHeight + 6 : 0;
}

const char* PLT_StandardButtonKey(int index) {
  static const char* const keys[kPLT_StandardButtonCount] = {
      "PLT_LOC_VIEW_BUTTON_HELP", "PLT_LOC_VIEW_BUTTON_CLOSE", "PLT_LOC_VIEW_BUTTON_APPLY",
      "PLT_LOC_VIEW_BUTTON_CANCEL", "PLT_LOC_VIEW_BUTTON_OK"};
  // Any index outside 0 to 4, including the negative custom indices, gives null.
  return index >= 0 && index < kPLT_StandardButtonCount ? keys[index] : nullptr;
}
