/*
 * Builds the modal About box: a bitmap centred at the top, then a label with the product title,
 * the version and a fixed notice, then a link label. The link pointer is set by CreateContent and
 * cleared by OnClose, after which OnIdle does nothing. While the pointer is set, OnIdle polls the
 * link for clicks and opens the support address through the application's UI host.
 */
#include "about_view_win32.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "framework/application.h"
#include "framework/summary.h"
#include "program_entry_win32.h"
#include "view_window_win32.h"
#include "win32_text.h"

namespace {

// One line that reads the same in every language.
constexpr const char* kNotice = "(C) 2026 Zel";

}  // namespace

PLT_AboutView::PLT_AboutView(PLT_ApplicationDataManager* application)
    : PLT_View("PLT_AboutView", "PLT_LOC_VIEW_ABOUT", "PLT_LOC_VIEW_ABOUT", application, kPLT_ViewKindUnlisted, 99,
               -1) {
  // Sets the modal bit and clears the resizable bit; the uint8_t cast keeps the result within the
  // flags' width.
  myFlags = uint8_t((myFlags | kPLT_ViewModal) & ~kPLT_ViewResizable);
  myDefaultWidth = 425;
  myDefaultHeight = 270;
  myButtonMask = kPLT_ButtonClose;
}

bool PLT_AboutView::CreateContent(PLT_Dialog* content) {
  WGT_Rect area = content->ContentArea();
  auto* picture = content->Add<WGT_Picture>({0, area.y, area.width, 60}, kWGT_AnchorLeft | kWGT_AnchorTop);
  // If the bitmap resource cannot be loaded, the whole content fails.
  if (picture == nullptr || !picture->SetBitmap(PLT_ProgramInstance(), 111)) return false;
  // Everything below is placed by the bitmap's real height, not by the 60 pixels the picture was
  // added with.
  int pictureBottom = area.y + picture->BitmapHeight();
  // Centres the bitmap in the area. A bitmap wider than the area is pinned at x 0 rather than
  // going negative; for example, area 400 and bitmap 300 give x 50.
  int pictureX = std::max(0, (area.width - picture->BitmapWidth()) / 2);
  picture->SetBounds(pictureX, area.y, picture->BitmapWidth(), picture->BitmapHeight());

  char16_t version[128];
  PLT_VersionText(version, 128);
  char16_t text[512];
  FND_FormatBounded(text, 512, u"%ls\n\n%ls\n%hs\n", kPLT_ProductTitle, version, kNotice);
  auto* label = content->Add<WGT_Label>({15, pictureBottom + 20, 300, 100});
  if (label == nullptr) return false;
  label->SetText(W(text));

  // Sits right under the 100-pixel label. For example, with the area starting at y 0, a 60-high
  // bitmap puts the label at 80 and the link at 180.
  myLink = content->Add<WGT_LinkLabel>({15, pictureBottom + 20 + 100, 300, 18});
  if (myLink == nullptr) return false;
  myLink->SetText(W(kPLT_SupportAddress));
  return true;
}

void PLT_AboutView::OnClose() { myLink = nullptr; }

void PLT_AboutView::OnIdle() {
  // TakeClicked consumes the click, so one click opens the address once. A failed shell open is
  // reported with error 0.
  if (myLink != nullptr && myLink->TakeClicked() && myApplication != nullptr) {
    PLT_UiHost* host = myApplication->UiHost();
    if (host != nullptr && !host->ShellOpen(kPLT_SupportAddress)) ReportError(0);
  }
}
