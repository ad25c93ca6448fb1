#pragma once
// The address mapping view: the legend with the information strip above the
// four data areas (upper input and lower output above the splitter, upper
// output and lower input below it). What each byte is, the texts and the
// rectangles to fill are the address map's (gateway/pages); this draws them
// and follows the pointer.
#include <memory>
#include <vector>

#include "framework/view.h"
#include "gateway/pages/address_map.h"
#include "widgets/wgt_widgets.h"

class MappingText;

// The legend (two lines of colour squares and kind texts) and, below it, the
// information strip: five label/value pairs for the byte under the pointer.
class MappingInfo : public WGT_Component {
 public:
  static constexpr int kLegendHeight = 60;
  static constexpr int kStripHeight = 22;
  static constexpr int kLabelCount = 2 * kMapInfoPairCount;

  ~MappingInfo() override;
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  void Paint(HDC dc) override;
  void OnMouse(UINT, int, int, WPARAM) override {}
  // Fills the strip left to right; empty pairs hide their labels.
  void ShowInfo(const MapInfoPair (&pairs)[kMapInfoPairCount]);
  // Label i of the strip (label, value, label, value, ...).
  WGT_Label* StripLabel(int i) const { return myLabels[i].get(); }
  // Distance of the legend's entries: the design's, less where the view is narrow.
  int LegendSpacing() const;

 private:
  std::unique_ptr<WGT_Label> myLabels[kLabelCount];
};

// One data area: title and caption above a grid of 16 cells a row, row
// labels in the left column; scrolled when the component is smaller.
class MappingProperty : public WGT_ScrollableComponent {
 public:
  ~MappingProperty() override;
  bool Attach(WGT_Component* parent, const WGT_Rect& rect, uint32_t flags, HFONT font) override;
  // Takes the area's size, kinds and texts; shows its rows.
  void SetArea(const MapArea& area, const char16_t* networkTitle);
  void Paint(HDC dc) override;
  void OnMouse(UINT message, int x, int y, WPARAM keys) override;
  bool ScrollBarShown() const;
  // The address at a point of the client area (logical pixels), -1 off the grid.
  int32_t HitTestClient(int x, int y) const;
  int32_t Hovered() const { return myHovered; }
  void SetHovered(int32_t address) { myHovered = address; }
  const MapArea& Area() const { return myArea; }
  const MapGeometry& Geometry() const { return myGeometry; }
  const std::wstring& TitleText() const;
  const std::wstring& CaptionText() const;
  // Row labels shown (the area's rows).
  int ShownRowLabels() const;
  // Lucida Console at the component's DPI for the row labels.
  HFONT RowFont();

 private:
  static bool Hook(WGT_Component& self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  MapArea myArea = {};
  MapGeometry myGeometry;
  FND_GrowingArray<MapFill, 64> myFills;
  int32_t myHovered = -1;
  std::unique_ptr<MappingText> myTitle;
  std::unique_ptr<MappingText> myCaption;
  std::vector<std::unique_ptr<MappingText>> myRowLabels;
  HFONT myRowFont = nullptr;
  UINT myRowFontDpi = 0;
};

class MappingView : public PLT_View {
 public:
  MappingView(PLT_ApplicationDataManager* application, DuxConfig* project);
  ~MappingView() override;
  bool CreateContent(PLT_Dialog* content) override;
  void OnClose() override;
  void OnIdle() override;
  void OnLanguageChanged() override;

  // For tests: the components while the view is shown, and what they draw.
  MappingProperty* AreaComponent(uint32_t area) const { return myAreas[area]; }
  MappingInfo* Info() const { return myInfo; }
  const AddressMap& Map() const { return *myMap; }

 private:
  void Rebuild();
  void Layout();
  void TrackPointer();

  DuxConfig* myProject;
  std::unique_ptr<AddressMap> myMap;
  PLT_Dialog* myDialog = nullptr;
  MappingInfo* myInfo = nullptr;
  WGT_Splitter* mySplitter = nullptr;
  MappingProperty* myAreas[kMapAreaCount] = {};
  int mySplit = -1;  // height of the upper pair, -1 until the first layout
  WGT_Rect myLaidOut;
  int32_t myShownAddress = -1;
  int myShownArea = -1;
  bool myStripFilled = false;
};
