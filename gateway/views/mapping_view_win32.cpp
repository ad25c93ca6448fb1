/*
 * A window that shows the project's address map as four scrollable grid panes, two above and two
 * below a draggable horizontal splitter, under a strip that holds the colour legend and details of
 * the hovered address. Rebuild runs BuildAddressMap over the project and hands each pane its area;
 * the pane turns that into a list of coloured rectangles, relabels its rows and paints the list
 * with the current scroll offset. Each idle pass rebuilds when a refresh is pending, otherwise
 * lays the panes out again when the dialog's size changed, then hit-tests the pointer against the
 * panes and writes the label/value pairs of the address under it into the strip. OnClose drops
 * every widget pointer so later idle calls do nothing.
 */
#include "mapping_view_win32.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "framework/application.h"
#include "framework/win32/view_window_win32.h"
#include "framework/win32/win32_text.h"
#include "widgets/wgt_core.h"

namespace {

constexpr int32_t kViewKind = 7;
constexpr int32_t kToolbarIcon = 124;
constexpr int kSplitterHeight = 5;
constexpr int kAreaGap = 4;
// Smallest height of a pane, in logical pixels; Layout lowers it to half the region when the
// region is smaller.
constexpr int kMinimumPane = 60;
constexpr int kWheelStep = 22;  // pixels per notch
constexpr int kStripLeft = 4;

COLORREF Colour(const MapColour& c) { return RGB(c.myRed, c.myGreen, c.myBlue); }

// An opaque ExtTextOutW with no text paints the rectangle in the background colour; the previous
// background colour is put back afterwards.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  COLORREF old = SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

// The colour the parent window's class paints its background with.
COLORREF ParentColour(HWND window) {
  // With no window or no parent the brush stays 0 and the window colour is used.
  HWND parent = window != nullptr ? GetParent(window) : nullptr;
  auto brush = parent != nullptr ? static_cast<ULONG_PTR>(GetClassLongPtrW(parent, GCLP_HBRBACKGROUND)) : 0;
  // A class brush from 1 to COLOR_MENUBAR+1 is a system colour index plus one, as Win32 class
  // registration allows, so one is subtracted.
  if (brush > 0 && brush <= COLOR_MENUBAR + 1) return GetSysColor(int(brush - 1));
  LOGBRUSH info = {};
  // Any other value is taken as a brush handle, and only a solid brush yields a colour.
  if (brush != 0 && GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof info, &info) != 0 && info.lbStyle == BS_SOLID)
    return info.lbColor;
  return GetSysColor(COLOR_WINDOW);
}

void DrawLine(HDC dc, HFONT font, const wchar_t* text, RECT rect, UINT format) {
  // Empty or null text draws nothing. The text is drawn on one line, centred vertically, with a
  // transparent background, '&' shown as is, and the DC's font and text colour restored
  // afterwards.
  if (text == nullptr || text[0] == 0) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  DrawTextW(dc, text, -1, &rect, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetTextColor(dc, oldColour);
  SelectObject(dc, old);
}

// Width of a text in a component's font, logical pixels.
int TextWidth(const WGT_Component& component, const std::wstring& text) {
  // Measured in device pixels in the component's own font and scaled back by its DPI; 0 when no DC
  // can be had.
  HWND window = component.Window();
  HDC dc = GetDC(window);
  if (dc == nullptr) return 0;
  HGDIOBJ old = SelectObject(dc, component.CurrentFont());
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return WGT_Core::Unscale(size.cx, component.Dpi());
}

}  // namespace

// A line of text on a background of its own (the grid colour of the header
// band) or the parent's; the row labels take their owner's fixed-width font.
class MappingText : public WGT_Label {
 public:
  // Fills with its own background, or with the parent's colour when none is set, then draws the
  // text with an ellipsis; left-aligned text is indented by 4 logical pixels.
  void Paint(HDC dc) override {
    RECT client;
    GetClientRect(myWindow, &client);
    FillSolid(dc, client, myBackground != CLR_INVALID ? myBackground : ParentColour(myWindow));
    RECT text = client;
    text.left += Scale(myAlign == kLeft ? 4 : 0);
    UINT align = myAlign == kCenter ? DT_CENTER : myAlign == kRight ? DT_RIGHT : DT_LEFT;
    DrawLine(dc, myRowFontOwner != nullptr ? myRowFontOwner->RowFont() : CurrentFont(), myText.c_str(), text,
             align | DT_END_ELLIPSIS);
  }

  // CLR_INVALID means "paint with the parent's colour".
  COLORREF myBackground = CLR_INVALID;
  // Set on the row labels only, so they draw in the pane's fixed-pitch font.
  MappingProperty* myRowFontOwner = nullptr;
};


// --- MappingInfo ------------------------------------------------------------

MappingInfo::~MappingInfo() = default;

// Makes the strip's window, then the labels at placeholder widths alternating 80 and 100, at x 4,
// 84, 184, 264 and so on; ShowInfo later sizes them to their texts.
bool MappingInfo::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  if (!CreateAndBind(parent, rect, flags, font, WGT_Core::Instance().ClassName(kWGT_ClassComponent),
                     WS_VISIBLE | WS_CLIPCHILDREN))
    return false;
  int x = kStripLeft;
  for (int i = 0; i < kLabelCount; ++i) {
    const int width = i % 2 == 0 ? 80 : 100;
    myLabels[i] = std::make_unique<WGT_Label>();
    if (!myLabels[i]->Attach(this, {x, kLegendHeight, width, kStripHeight}, 0, nullptr)) return false;
    x += width;
  }
  return true;
}

int MappingInfo::LegendSpacing() const {
  // Spacing of the legend, kept at most a third of the width beyond the indent and never negative,
  // e.g. a width of 304 allows at most 100.
  return std::min(kMapLegendSpacing, std::max(0, (myRect.width - kStripLeft) / 3));
}

void MappingInfo::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  FillSolid(dc, client, ParentColour(myWindow));
  MapLegendEntry entries[kMapLegendEntryCount];
  // The legend entries are in logical pixels; each is shifted by the strip indent and scaled, and
  // an entry of an unknown kind is skipped.
  MapLegend(LegendSpacing(), entries);
  for (const MapLegendEntry& e : entries) {
    const MapKindInfo* kind = MapKindInfoOf(e.myKind);
    if (kind == nullptr) continue;
    const int x = kStripLeft + e.mySquare.x;
    RECT square = {Scale(x), Scale(e.mySquare.y), Scale(x + e.mySquare.width), Scale(e.mySquare.y + e.mySquare.height)};
    FillSolid(dc, square, Colour(kind->myColour));
    RECT text = {Scale(kStripLeft + e.myTextX), square.top, client.right, square.bottom};
    DrawLine(dc, CurrentFont(), W(FND_LocText(kind->myTextKey)), text, DT_LEFT | DT_END_ELLIPSIS);
  }
}

// Packs the labels left to right, each as wide as its text plus 4 after a label or 15 after a
// value: a 40-pixel label and a 60-pixel value take 44 and 75. An empty text is cleared but keeps
// its old bounds and takes no room.
void MappingInfo::ShowInfo(const MapInfoPair (&pairs)[kMapInfoPairCount]) {
  int x = kStripLeft;
  for (uint32_t p = 0; p < kMapInfoPairCount; ++p) {
    const char16_t* texts[2] = {pairs[p].myLabel, pairs[p].myValue};
    for (int k = 0; k < 2; ++k) {
      WGT_Label* label = myLabels[2 * p + k].get();
      if (label == nullptr) continue;
      label->SetText(W(texts[k]));
      if (texts[k][0] == 0) continue;
      const int width = TextWidth(*label, label->Text()) + (k == 0 ? 4 : 15);
      label->SetBounds(x, kLegendHeight, width, kStripHeight);
      x += width;
    }
  }
}

// --- MappingProperty --------------------------------------------------------

MappingProperty::~MappingProperty() {
  // The child labels, which draw with myRowFont, are destroyed before the font handle is deleted.
  myRowLabels.clear();
  myTitle.reset();
  myCaption.reset();
  if (myRowFont != nullptr) DeleteObject(myRowFont);
}

bool MappingProperty::Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) {
  if (!WGT_ScrollableComponent::Attach(parent, rect, flags, font)) return false;
  // The hook turns wheel messages into scrolling of this pane.
  myMessageHook = &MappingProperty::Hook;
  // A larger caption font raises the header lines.
  TEXTMETRICW metrics = {};
  // If no DC can be had the metrics stay zero, and the header line keeps its value from the
  // geometry.
  if (HDC dc = GetDC(myWindow)) {
    HGDIOBJ old = SelectObject(dc, CurrentFont());
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(myWindow, dc);
  }
  // The header line grows to the font height plus 4, e.g. a 20-pixel font at 150% gives 13 + 4 =
  // 17 logical pixels.
  myGeometry.myHeaderLine = std::max(myGeometry.myHeaderLine, int32_t(WGT_Core::Unscale(metrics.tmHeight, Dpi()) + 4));

  const COLORREF grid = Colour(kMapGridColour);
  const MapRect title = myGeometry.TitleRect(), caption = myGeometry.CaptionRect();
  myTitle = std::make_unique<MappingText>();
  myCaption = std::make_unique<MappingText>();
  // Title and caption sit on the grid colour so they match the header band that Paint fills behind
  // them.
  myTitle->myBackground = grid;
  myCaption->myBackground = grid;
  if (!myTitle->Attach(this, {title.x, title.y, title.width, title.height}, 0, nullptr) ||
      !myCaption->Attach(this, {caption.x, caption.y, caption.width, caption.height}, 0, nullptr))
    return false;
  // A label for every possible row, numbered from address 0 until SetArea relabels them from the
  // area's start.
  for (uint32_t row = 0; row < kMapRowCount; ++row) {
    auto label = std::make_unique<MappingText>();
    label->myRowFontOwner = this;
    label->SetAlign(WGT_Label::kCenter);
    const MapRect r = myGeometry.RowLabelRect(row);
    if (!label->Attach(this, {r.x, r.y, r.width, r.height}, 0, nullptr)) return false;
    char16_t text[8];
    MapRowLabel(0, row, text, 8);
    label->SetText(W(text));
    myRowLabels.push_back(std::move(label));
  }
  SetContentSize(myGeometry.ContentWidth(), myGeometry.ContentHeight());
  return true;
}

// Made on first use and again whenever the DPI changes, as an 11-logical-pixel fixed-pitch font;
// the component's own font stands in if creation fails.
HFONT MappingProperty::RowFont() {
  if (myRowFont == nullptr || myRowFontDpi != Dpi()) {
    if (myRowFont != nullptr) DeleteObject(myRowFont);
    myRowFontDpi = Dpi();
    myRowFont = CreateFontW(-Scale(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Lucida Console");
  }
  return myRowFont != nullptr ? myRowFont : CurrentFont();
}

// Copies the area, sets the title and caption, relabels the rows from the area's start and hides
// those beyond the area's visible rows. The fill list is rebuilt, the hover is cleared and the
// pane is repainted.
void MappingProperty::SetArea(const MapArea& area, const char16_t* networkTitle) {
  myArea = area;
  char16_t text[kMapTitleSize];
  MapAreaTitle(networkTitle, text, kMapTitleSize);
  if (myTitle != nullptr) myTitle->SetText(W(text));
  MapAreaCaption(myArea, text, kMapTitleSize);
  if (myCaption != nullptr) myCaption->SetText(W(text));
  const uint32_t rows = MapVisibleRows(myArea.mySize);
  for (uint32_t row = 0; row < myRowLabels.size(); ++row) {
    char16_t label[8];
    MapRowLabel(myArea.myStart, row, label, 8);
    myRowLabels[row]->SetText(W(label));
    myRowLabels[row]->Show(row < rows);
  }
  // Without memory for the list the grid stays empty; the texts still tell.
  MapPaintList(myArea, myGeometry, &myFills);
  myHovered = -1;
  Invalidate();
}

// Valid only after a successful Attach, which creates the title and caption.
const std::wstring& MappingProperty::TitleText() const { return myTitle->Text(); }
const std::wstring& MappingProperty::CaptionText() const { return myCaption->Text(); }

int MappingProperty::ShownRowLabels() const {
  int shown = 0;
  for (const auto& label : myRowLabels) shown += label->IsVisible();
  return shown;
}

// Fills are stored in logical pixels; they are scaled, shifted by the scroll offset (a fill at x
// 100 with a scroll of 40 at 100% starts at 60) and skipped when wholly outside the client area.
// The background colour is set only when it changes.
void MappingProperty::Paint(HDC dc) {
  RECT client;
  GetClientRect(myWindow, &client);
  FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
  const int sx = Scale(myScrollX), sy = Scale(myScrollY);
  // The header band runs on where the component is wider than its grid.
  RECT band = {0, -sy, client.right, Scale(myGeometry.HeaderBand()) - sy};
  FillSolid(dc, band, Colour(kMapGridColour));
  COLORREF current = CLR_INVALID;
  COLORREF old = GetBkColor(dc);
  for (const MapFill& f : myFills) {
    RECT r = {Scale(f.myRect.x) - sx, Scale(f.myRect.y) - sy, Scale(f.myRect.x + f.myRect.width) - sx,
              Scale(f.myRect.y + f.myRect.height) - sy};
    if (r.right <= 0 || r.bottom <= 0 || r.left >= client.right || r.top >= client.bottom) continue;
    const COLORREF colour = Colour(f.myColour);
    if (colour != current) {
      SetBkColor(dc, colour);
      current = colour;
    }
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  }
  SetBkColor(dc, old);
}

void MappingProperty::OnMouse(UINT message, int x, int y, WPARAM) {
  // Only moves matter: the pane takes the wheel focus so the wheel scrolls the pane under the
  // pointer, and the hovered address is recorded.
  if (message != WM_MOUSEMOVE) return;
  WGT_Core::Instance().SetWheelFocus(myWindow);
  myHovered = HitTestClient(x, y);
}

bool MappingProperty::ScrollBarShown() const {
  return myContentHeight > ViewHeight() || myContentWidth > ViewWidth();
}

int32_t MappingProperty::HitTestClient(int x, int y) const {
  // x and y are client coordinates in logical pixels; adding the scroll offset gives content
  // coordinates.
  return MapHitTest(myArea, myGeometry, x + myScrollX, y + myScrollY);
}

bool MappingProperty::Hook(WGT_Component& self, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (message != WM_MOUSEWHEEL) return false;
  auto& area = static_cast<MappingProperty&>(self);
  // One notch (WHEEL_DELTA) forward gives a step of -22 pixels, scrolling up or left.
  const int step = -GET_WHEEL_DELTA_WPARAM(wParam) * kWheelStep / WHEEL_DELTA;
  // Scrolls vertically when the content is taller than the view, otherwise horizontally; the
  // message is then reported as handled.
  if (area.myContentHeight > area.ViewHeight())
    area.ScrollTo(area.myScrollX, area.myScrollY + step);
  else
    area.ScrollTo(area.myScrollX + step, area.myScrollY);
  *result = 0;
  return true;
}

// --- MappingView ------------------------------------------------------------

MappingView::MappingView(PLT_ApplicationDataManager* application, DuxConfig* project)
    : PLT_View("MappingView", "LOC_ADDRESSMAPPING", "LOC_ADDRESSMAPPING", application, kViewKind, 0, kToolbarIcon),
      myProject(project),
      myMap(std::make_unique<AddressMap>()) {
  myDefaultWidth = 550;
  myDefaultHeight = 745;
  myShowsProject = true;
}

MappingView::~MappingView() = default;

bool MappingView::CreateContent(PLT_Dialog* content) {
  // Kept for Layout, which needs the dialog's bounds and content area.
  myDialog = content;
  const WGT_Rect area = content->ContentArea();
  const uint32_t stretch = kWGT_AnchorLeft | kWGT_AnchorTop | kWGT_AnchorRight;
  myInfo = content->Add<MappingInfo>({0, area.y, area.width, MappingInfo::kLegendHeight + MappingInfo::kStripHeight},
                                     stretch);
  mySplitter = content->Add<WGT_Splitter>({0, area.y, area.width, kSplitterHeight}, stretch);
  // The panes get placeholder bounds; Layout places them.
  for (MappingProperty*& a : myAreas) a = content->Add<MappingProperty>({0, area.y, 100, 100});
  if (myInfo == nullptr || mySplitter == nullptr) return false;
  for (MappingProperty* a : myAreas)
    if (a == nullptr) return false;
  mySplitter->SetCallback([this](WGT_Component&, uint32_t event, intptr_t value) {
    if (event != kWGT_EventSplitter || myInfo == nullptr) return;
    // The splitter reports an absolute y; mySplit is measured from the bottom of the strip.
    mySplit = int(value) - myInfo->Bounds().Bottom();
    Layout();
  });
  // -1 tells Layout to split the region in the middle; the empty myLaidOut makes the next idle
  // pass lay out again.
  mySplit = -1;
  myLaidOut = {};
  Layout();
  Rebuild();
  // Just rebuilt, so a refresh requested before showing is dropped.
  myRefreshPending = false;
  return true;
}

// The region between the strip and the bottom margin is shared by the two rows of panes and the
// splitter. With a 500-pixel region the minimum is 60, the first split is 250 and drags are
// clamped to 60–440. Upper input is top left, lower output top right, upper output bottom left and
// lower input bottom right; with a width of 550 each column is 273 wide and the right one starts
// at 277.
void MappingView::Layout() {
  if (myDialog == nullptr || myInfo == nullptr) return;
  const WGT_Rect whole = myDialog->Bounds();
  const int top = myDialog->ContentArea().y;
  const int width = whole.width;
  const int bottom = std::max(top, whole.height - myBottomMargin);
  myInfo->SetBounds(0, top, width, MappingInfo::kLegendHeight + MappingInfo::kStripHeight);
  const int regionTop = myInfo->Bounds().Bottom();
  const int region = std::max(0, bottom - regionTop - kSplitterHeight);
  const int minimum = std::min(region / 2, kMinimumPane);
  if (mySplit < 0) mySplit = region / 2;
  mySplit = std::clamp(mySplit, minimum, region - minimum);
  mySplitter->SetLimits(regionTop + minimum, regionTop + region - minimum);
  mySplitter->SetBounds(0, regionTop + mySplit, width, kSplitterHeight);
  const int left = (width - kAreaGap) / 2, rightX = left + kAreaGap;
  const int lowerTop = regionTop + mySplit + kSplitterHeight;
  myAreas[kMapUpperInput]->SetBounds(0, regionTop, left, mySplit);
  myAreas[kMapLowerOutput]->SetBounds(rightX, regionTop, width - rightX, mySplit);
  myAreas[kMapUpperOutput]->SetBounds(0, lowerTop, left, bottom - lowerTop);
  myAreas[kMapLowerInput]->SetBounds(rightX, lowerTop, width - rightX, bottom - lowerTop);
  // Remembered so OnIdle can tell when the dialog's size changes.
  myLaidOut = whole;
  myInfo->Invalidate();
}

void MappingView::Rebuild() {
  BuildAddressMap(*myProject, myMap.get());
  for (uint32_t i = 0; i < kMapAreaCount; ++i)
    if (myAreas[i] != nullptr) myAreas[i]->SetArea(myMap->myAreas[i], myMap->myNetworkTitle[myMap->myAreas[i].mySide]);
  // What the pointer shows is read again from the new map.
  myShownAddress = -1;
  myShownArea = -1;
}

// Looks for the pane whose window, or a child of it such as a row label, is under the cursor, with
// the point inside its client area; the first one found gets the hover and no other pane is
// updated. With no pane under the cursor the strip keeps what it shows.
void MappingView::TrackPointer() {
  POINT screen;
  if (!GetCursorPos(&screen)) return;
  HWND under = WindowFromPoint(screen);
  int found = -1;
  for (uint32_t i = 0; i < kMapAreaCount && found < 0; ++i) {
    HWND window = myAreas[i]->Window();
    if (window == nullptr || (under != window && !IsChild(window, under))) continue;
    POINT client = screen;
    ScreenToClient(window, &client);
    RECT rect;
    GetClientRect(window, &rect);
    if (!PtInRect(&rect, client)) continue;  // on a scroll bar
    const UINT dpi = myAreas[i]->Dpi();
    myAreas[i]->SetHovered(myAreas[i]->HitTestClient(WGT_Core::Unscale(client.x, dpi), WGT_Core::Unscale(client.y, dpi)));
    found = int(i);
  }
  if (found < 0) return;
  const int32_t address = myAreas[found]->Hovered();
  MapInfoPair pairs[kMapInfoPairCount];
  // The same address in another area is another byte.
  if (address >= 0 && address == myShownAddress && found == myShownArea) return;
  if (address < 0 && !myStripFilled) return;
  // With an address of -1 the texts clear the strip.
  MapInfoTexts(myAreas[found]->Area(), address, pairs);
  myInfo->ShowInfo(pairs);
  myStripFilled = address >= 0;
  myShownAddress = address;
  myShownArea = address >= 0 ? found : -1;
}

void MappingView::OnIdle() {
  if (myDialog == nullptr || myInfo == nullptr) return;
  // A pending refresh rebuilds the map and leaves layout and pointer tracking to the next pass.
  if (myRefreshPending) {
    myRefreshPending = false;
    Rebuild();
    return;
  }
  const WGT_Rect whole = myDialog->Bounds();
  if (whole.width != myLaidOut.width || whole.height != myLaidOut.height) Layout();
  TrackPointer();
}

void MappingView::OnLanguageChanged() {
  if (myInfo == nullptr) return;
  // Rebuilding regenerates the titles, captions and texts in the new language; the legend is
  // repainted for its texts.
  Rebuild();
  myInfo->Invalidate();
}

void MappingView::OnClose() {
  myDialog = nullptr;
  myInfo = nullptr;
  mySplitter = nullptr;
  for (MappingProperty*& a : myAreas) a = nullptr;
  // Clearing the shown address and strip state makes the next showing fill the strip from scratch.
  myShownAddress = -1;
  myShownArea = -1;
  myStripFilled = false;
}
