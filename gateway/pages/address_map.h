#pragma once
// The address mapping as data: the four data areas the gateway exchanges (the
// input and output area of each network), the kind of data every byte
// carries, the texts above each grid, the rectangles a painter fills, the hit
// test from a point to an address, the information strip and the legend.
// The Win32 mapping view draws this; brovexcli prints and exports it.
#include <cstddef>
#include <cstdint>

#include "foundation/growing_array.h"
#include "gateway/model/dux_config.h"

inline constexpr uint32_t kMapAreaCount = 4;
inline constexpr uint32_t kMapAreaCapacity = 512;  // bytes an area can hold
inline constexpr uint32_t kMapBytesPerRow = 16;
inline constexpr uint32_t kMapRowCount = kMapAreaCapacity / kMapBytesPerRow;
inline constexpr size_t kMapTitleSize = 256;
inline constexpr size_t kMapTextSize = 128;
inline constexpr size_t kMapAreaTitleLength = 36;  // characters of a network title above a grid
inline constexpr uint32_t kMapInfoPairCount = 5;

// Area indices, in drawing order: top left, top right, bottom left, bottom right.
inline constexpr uint32_t kMapUpperInput = 0;
inline constexpr uint32_t kMapLowerOutput = 1;
inline constexpr uint32_t kMapUpperOutput = 2;
inline constexpr uint32_t kMapLowerInput = 3;

// What one byte carries. Unassigned bytes before the last used one count as
// I/O data.
enum MapKind : uint8_t {
  kMapNoData = 0,
  kMapIoData = 2,
  kMapControl = 3,
  kMapHeader = 4,
  kMapLiveList = 5,
  kMapValidList = 6,
  kMapParam = 7,
};

struct MapColour {
  uint8_t myRed, myGreen, myBlue;
  bool operator==(const MapColour&) const = default;
};
inline constexpr MapColour kMapGridColour = {192, 192, 192};

// A kind's legend text key and cell colour; null for kMapNoData and codes
// that name no kind.
struct MapKindInfo {
  uint8_t myKind;
  const char* myTextKey;
  MapColour myColour;
};
const MapKindInfo* MapKindInfoOf(uint8_t kind);

struct MapRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const MapRect&) const = default;
};

struct MapArea {
  int mySide;              // kSideUpper or kSideLower
  bool myInput;            // the network's input area
  const char* myLabelKey;
  uint32_t mySize;         // bytes in the area, at most kMapAreaCapacity
  uint32_t myStart;        // address of the first byte
  uint32_t myUsed;         // one past the highest byte marked
  uint8_t myKinds[kMapAreaCapacity];
};

struct AddressMap {
  MapArea myAreas[kMapAreaCount];
  char16_t myNetworkTitle[2][kMapTitleSize];  // by side: "Upper network: ..."
  // Steps the marking took (one per byte it walked): bounded by the areas'
  // sizes whatever sizes the project holds.
  uint64_t myMarkSteps;
};

// The side's area size: its catalogue entry's maximum with parameters, 512
// without an entry, never more than an area holds.
uint32_t MapAreaSize(const DuxConfig& config, int side);

// Titles, sizes and the kind of every byte, from the project alone.
void BuildAddressMap(const DuxConfig& config, AddressMap* map);

// The network titles again (language change) without marking anything.
void BuildMapTitles(const DuxConfig& config, AddressMap* map);

// The title line of an area: the network title cut to 36 characters, "..."
// appended when the cut lost something.
void MapAreaTitle(const char16_t* networkTitle, char16_t* out, size_t capacity);
// The caption line: label, used bytes, "byte"/"bytes", (area size).
void MapAreaCaption(const MapArea& area, char16_t* out, size_t capacity);

// Grid rows: every byte of the area has its cell, 16 to a row.
uint32_t MapVisibleRows(uint32_t size);
// Cells in the last visible row (16 when it is full, 0 without rows).
uint32_t MapLastRowCells(uint32_t size);
// "%04X" of the first address of a row.
void MapRowLabel(uint32_t start, uint32_t row, char16_t* out, size_t capacity);

// A run of bytes of one kind before the area's used end.
struct MapRun {
  uint32_t myFirst;  // address
  uint32_t myLast;   // address, inclusive
  uint8_t myKind;
};
// The area's runs in address order (at most kMapAreaCapacity).
uint32_t MapRuns(const MapArea& area, MapRun* runs, uint32_t capacity);

// Pixel metrics of an area component (96-DPI pixels).
struct MapGeometry {
  int32_t myCellWidth = 12;
  int32_t myRowHeight = 16;
  int32_t myLabelWidth = 47;
  int32_t myHeaderLine = 24;  // raised to the caption's height where that is taller

  int32_t HeaderBand() const { return 2 * myHeaderLine; }
  int32_t GridWidth() const { return int32_t(kMapBytesPerRow) * myCellWidth; }
  // The scrolled content: all 32 rows and the closing grid lines fit.
  int32_t ContentWidth() const { return myLabelWidth + GridWidth() + 2; }
  int32_t ContentHeight() const { return HeaderBand() + int32_t(kMapRowCount) * myRowHeight + 2; }
  MapRect TitleRect() const { return {0, 0, myLabelWidth + GridWidth(), myHeaderLine}; }
  MapRect CaptionRect() const { return {0, myHeaderLine, myLabelWidth + GridWidth(), myHeaderLine}; }
  MapRect RowLabelRect(uint32_t row) const {
    return {2, HeaderBand() + 2 + int32_t(row) * myRowHeight, myLabelWidth - 4, myRowHeight - 2};
  }
  // The coloured inside of the cell of byte offset (inside the grid lines).
  MapRect CellRect(uint32_t offset) const;
};

// What painting an area fills, in content coordinates and in drawing order:
// header band, left border, grid lines, then the cells that carry data.
struct MapFill {
  MapRect myRect;
  MapColour myColour;
};
bool MapPaintList(const MapArea& area, const MapGeometry& geometry, FND_GrowingArray<MapFill, 64>* fills);

// The address under a point of the content (scroll offsets added), -1 when
// the point lies on no cell of the area.
int32_t MapHitTest(const MapArea& area, const MapGeometry& geometry, int32_t x, int32_t y);

// The information strip: label/value pairs left to right, the rest empty.
struct MapInfoPair {
  char16_t myLabel[kMapTextSize];
  char16_t myValue[kMapTextSize];
};
// Address and content of a byte; all pairs empty for -1 or an address
// outside the area. Returns the pairs filled.
uint32_t MapInfoTexts(const MapArea& area, int32_t address, MapInfoPair (&pairs)[kMapInfoPairCount]);

// The legend: two lines of three kinds, each a 12 x 16 square and its text.
struct MapLegendEntry {
  uint8_t myKind;
  MapRect mySquare;
  int32_t myTextX;
};
inline constexpr uint32_t kMapLegendEntryCount = 6;
inline constexpr int32_t kMapLegendSpacing = 211;
// spacing: horizontal distance of the entries (the design's 211, less in a
// narrow view).
void MapLegend(int32_t spacing, MapLegendEntry (&entries)[kMapLegendEntryCount]);
