/*
 * Builds an AddressMap from a DuxConfig and derives from it what a view draws or prints.
 * BuildAddressMap zeroes the map, gives each of the four areas its side, label key and size,
 * writes the titles, and only then marks bytes. Marking goes through a Marker, which walks each
 * area from position 0 and tags bytes in a fixed order: realtime headers, control/status words,
 * live and valid lists, remaining I/O data, then parameter data. All later functions only read a
 * built area: row counts, runs, the paint list, the hit test, the information strip and the
 * legend.
 */
#include "gateway/pages/address_map.h"

#include <algorithm>
#include <cstring>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "foundation/text.h"
#include "gateway/pages/config_pages.h"

namespace {

// Byte counts of each reserved block: realtime header, control/status word, live list and
// valid-data list.
constexpr uint32_t kHeaderBytes = 4;
constexpr uint32_t kControlBytes = 2;
constexpr uint32_t kLiveListBytes = 8;
constexpr uint32_t kValidListBytes = 18;

// Looked up by MapKindInfoOf; kMapNoData has no entry, so unmarked bytes get no colour, no fill
// and no type text.
constexpr MapKindInfo kKinds[] = {
    {kMapIoData, "LOC_MAPPING_TYPE_HIDDEN", {160, 160, 160}},
    {kMapControl, "LOC_MAPPING_TYPE_CONTROL", {179, 5, 56}},
    {kMapHeader, "LOC_MAPPING_TYPE_HEADER", {255, 224, 0}},
    {kMapLiveList, "LOC_MAPPING_TYPE_LIVELIST", {0, 0, 255}},
    {kMapValidList, "LOC_MAPPING_TYPE_VALID", {0, 164, 244}},
    {kMapParam, "LOC_MAPPING_TYPE_PARAM", {141, 224, 63}},
};

// Subtraction floored at zero: Saturated(3, 4) is 0 and Saturated(10, 4) is 6.
uint32_t Saturated(uint32_t value, uint32_t minus) { return value > minus ? value - minus : 0; }

// Marks runs of bytes at the running position of each area. Remaining counts
// are taken from the project, which a crafted or legacy file may fill with
// anything: they saturate at 0, and a run stops at its area's end, so no
// size makes the walk longer than the areas.
class Marker {
 public:
  explicit Marker(AddressMap* map) : myMap(map) {}

  // myPosition persists between calls, so each Mark continues where the previous one on that area
  // stopped. The loop ends at the area's end even with count left over, and each byte walked adds
  // one mark step.
  void Mark(uint32_t area, uint32_t count, uint8_t kind) {
    MapArea& a = myMap->myAreas[area];
    const uint32_t end = a.myStart + a.mySize;
    uint32_t& p = myPosition[area];
    for (; count > 0 && p < end; --count, ++p) {
      ++myMap->myMarkSteps;
      if (p < a.myStart) continue;
      const uint32_t offset = p - a.myStart;
      a.myKinds[offset] = kind;
      // Marking past myUsed turns any still-unmarked gap into I/O data and moves myUsed: with
      // myUsed 2, marking offset 5 fills offsets 2 to 4 and sets myUsed to 6.
      if (offset >= a.myUsed) {
        for (uint32_t i = a.myUsed; i < offset; ++i)
          if (a.myKinds[i] == kMapNoData) a.myKinds[i] = kMapIoData;
        a.myUsed = offset + 1;
      }
    }
  }
  // Marks up to `limit` bytes of the area's remaining count.
  void Reserve(uint32_t area, uint32_t limit, uint8_t kind) {
    // Takes no more than the remaining count: with 1 byte remaining and limit 2, one byte is
    // marked and remaining becomes 0.
    const uint32_t n = std::min(myRemaining[area], limit);
    Mark(area, n, kind);
    myRemaining[area] -= n;
  }

  // Public so that ComputeMarks can seed each area's I/O count before any reservation.
  uint32_t myRemaining[kMapAreaCount] = {};

 private:
  AddressMap* myMap;
  uint32_t myPosition[kMapAreaCount] = {};
};

void ComputeMarks(const DuxConfig& config, AddressMap* map) {
  const ModConfig& upper = config.myMod[kSideUpper];
  const ModConfig& lower = config.myMod[kSideLower];
  Marker m(map);
  m.myRemaining[kMapUpperInput] = upper.myIoDataIn;
  m.myRemaining[kMapLowerOutput] = lower.myIoDataOut;
  m.myRemaining[kMapUpperOutput] = upper.myIoDataOut;
  m.myRemaining[kMapLowerInput] = lower.myIoDataIn;

  // The header is sent whatever the size says; the size only loses it.
  if (upper.myRealtimeHeader != 0) {
    // Mark rather than Reserve: all 4 header bytes are marked even when the output size is
    // smaller, and the remaining count only shrinks down to 0.
    m.Mark(kMapUpperOutput, kHeaderBytes, kMapHeader);
    m.myRemaining[kMapUpperOutput] = Saturated(m.myRemaining[kMapUpperOutput], kHeaderBytes);
  }
  if (lower.myRealtimeHeader != 0) {
    m.Mark(kMapLowerOutput, kHeaderBytes, kMapHeader);
    m.myRemaining[kMapLowerOutput] = Saturated(m.myRemaining[kMapLowerOutput], kHeaderBytes);
  }
  if (upper.myControlStatus != 0) {
    m.Reserve(kMapUpperInput, kControlBytes, kMapControl);
    m.Reserve(kMapUpperOutput, kControlBytes, kMapControl);
  }
  if (lower.myControlStatus != 0) {
    m.Reserve(kMapLowerOutput, kControlBytes, kMapControl);
    m.Reserve(kMapLowerInput, kControlBytes, kMapControl);
  }
  // An upper master's lists travel in the lower network's input data.
  if (upper.myMasterLiveList != 0) m.Reserve(kMapLowerInput, kLiveListBytes, kMapLiveList);
  if (upper.myFieldbusType == kFieldbusAsi && upper.mySwVersion >= kSwVersion2 && upper.myAsiValidDataList != 0)
    m.Reserve(kMapLowerInput, kValidListBytes, kMapValidList);
  // Whatever each area's count still holds after the reservations becomes plain I/O data, placed
  // after the reserved bytes.
  for (uint32_t area = 0; area < kMapAreaCount; ++area) m.Reserve(area, m.myRemaining[area], kMapIoData);

  // Parameter data has an area of its own only when the type names it apart.
  const NetworkTypeConfig& upperNames = config.myNwTypeCfg[kSideUpper];
  const NetworkTypeConfig& lowerNames = config.myNwTypeCfg[kSideLower];
  // Parameter bytes continue at the position where I/O data ended and are not limited by the
  // remaining counts. For upper output size 10 with a header: header 0-3, I/O 4-9, parameters from
  // 10.
  if (FND_TextCompare(upperNames.myParamDataName.myText, upperNames.myIoDataName.myText) != 0) {
    m.Mark(kMapUpperInput, upper.myParamDataIn, kMapParam);
    m.Mark(kMapUpperOutput, upper.myParamDataOut, kMapParam);
  }
  if (FND_TextCompare(lowerNames.myParamDataName.myText, lowerNames.myIoDataName.myText) != 0) {
    m.Mark(kMapLowerOutput, lower.myParamDataOut, kMapParam);
    m.Mark(kMapLowerInput, lower.myParamDataIn, kMapParam);
  }
}

void AddFill(FND_GrowingArray<MapFill, 64>* fills, int32_t x, int32_t y, int32_t width, int32_t height,
             MapColour colour, bool* ok) {
  // Empty rectangles are skipped; after the first failed append nothing more is added and ok stays
  // false.
  if (!*ok || width <= 0 || height <= 0) return;
  *ok = fills->Append(MapFill{{x, y, width, height}, colour});
}

}  // namespace

const MapKindInfo* MapKindInfoOf(uint8_t kind) {
  for (const MapKindInfo& k : kKinds)
    if (k.myKind == kind) return &k;
  return nullptr;
}

uint32_t MapAreaSize(const DuxConfig& config, int side) {
  NetworkTypeLimits limits;
  // A failed limit lookup is expected here, for example with no network type, and falls back to
  // the full capacity without recording an error.
  FND_ErrorSilenceScope optional;
  if (!config.GetLimits(side, &limits)) return kMapAreaCapacity;
  // A negative maximum gives 0 and a maximum of 1000 gives 512.
  return uint32_t(std::clamp<int64_t>(limits.myWithParam.myMax, 0, kMapAreaCapacity));
}

void BuildMapTitles(const DuxConfig& config, AddressMap* map) {
  SetLabel(map->myNetworkTitle[kSideUpper], kMapTitleSize, "LOC_MAPPING_UPPER_NETWORK",
           SideTypeName(config, kSideUpper));
  SetLabel(map->myNetworkTitle[kSideLower], kMapTitleSize, "LOC_MAPPING_LOWER_NETWORK",
           SideTypeName(config, kSideLower));
}

void BuildAddressMap(const DuxConfig& config, AddressMap* map) {
  // Zeroing leaves each byte as kMapNoData, with myUsed, myStart and myMarkSteps at 0.
  std::memset(map, 0, sizeof *map);
  struct Layout {
    int side;
    bool input;
    const char* key;
  };
  // The order must match the area indices kMapUpperInput through kMapLowerInput.
  static constexpr Layout kLayout[kMapAreaCount] = {
      {kSideUpper, true, "LOC_MAPPING_INAREA"},
      {kSideLower, false, "LOC_MAPPING_OUTAREA_2"},
      {kSideUpper, false, "LOC_MAPPING_OUTAREA"},
      {kSideLower, true, "LOC_MAPPING_INAREA_2"},
  };
  for (uint32_t i = 0; i < kMapAreaCount; ++i) {
    MapArea& a = map->myAreas[i];
    a.mySide = kLayout[i].side;
    a.myInput = kLayout[i].input;
    a.myLabelKey = kLayout[i].key;
    a.mySize = MapAreaSize(config, a.mySide);
  }
  BuildMapTitles(config, map);
  // Must follow the size loop, because Mark stops at myStart + mySize.
  ComputeMarks(config, map);
}

void MapAreaTitle(const char16_t* networkTitle, char16_t* out, size_t capacity) {
  // "%.36ls" keeps at most 36 characters; if the result differs from the full title, something was
  // cut.
  FND_Format(out, capacity, u"%.36ls", networkTitle);
  if (FND_TextCompareNoCase(out, networkTitle) != 0) {
    const size_t length = FND_TextLength(out);
    if (length < capacity) FND_TextCopy(out + length, capacity - length, u"...");
  }
}

void MapAreaCaption(const MapArea& area, char16_t* out, size_t capacity) {
  // The singular is used only for exactly one used byte.
  const char16_t* unit = FND_LocText(area.myUsed == 1 ? "LOC_MAPPING_BYTE" : "LOC_MAPPING_BYTES");
  FND_Format(out, capacity, u"%ls %u %ls (%u)", FND_LocText(area.myLabelKey), area.myUsed, unit, area.mySize);
}

uint32_t MapVisibleRows(uint32_t size) {
  // Rounds up and caps at 32 rows: size 20 gives 2 rows, size 0 gives none, size 600 gives 32.
  return (std::min(size, kMapAreaCapacity) + kMapBytesPerRow - 1) / kMapBytesPerRow;
}

uint32_t MapLastRowCells(uint32_t size) {
  if (MapVisibleRows(size) == 0) return 0;
  // Size 20 gives 4 cells in the last row; size 32 gives 16.
  const uint32_t rest = std::min(size, kMapAreaCapacity) % kMapBytesPerRow;
  return rest == 0 ? kMapBytesPerRow : rest;
}

void MapRowLabel(uint32_t start, uint32_t row, char16_t* out, size_t capacity) {
  // Start 0 and row 2 give "0020".
  FND_Format(out, capacity, u"%04X", start + row * kMapBytesPerRow);
}

uint32_t MapRuns(const MapArea& area, MapRun* runs, uint32_t capacity) {
  uint32_t count = 0;
  const uint32_t used = std::min(area.myUsed, kMapAreaCapacity);
  // Each run extends j while the kind repeats. Kinds 4,4,4,4,2,2 give runs 0-3 of kind 4 and 4-5
  // of kind 2. Scanning stops when runs is full.
  for (uint32_t i = 0; i < used && count < capacity;) {
    uint32_t j = i + 1;
    while (j < used && area.myKinds[j] == area.myKinds[i]) ++j;
    runs[count++] = MapRun{area.myStart + i, area.myStart + j - 1, area.myKinds[i]};
    i = j;
  }
  return count;
}

MapRect MapGeometry::CellRect(uint32_t offset) const {
  // Insets by the 2-pixel grid line. With default metrics, offset 17 is row 1, column 1: x 61, y
  // 66, width 10, height 14.
  const int32_t row = int32_t(offset / kMapBytesPerRow), column = int32_t(offset % kMapBytesPerRow);
  return {myLabelWidth + column * myCellWidth + 2, HeaderBand() + row * myRowHeight + 2, myCellWidth - 2,
          myRowHeight - 2};
}

bool MapPaintList(const MapArea& area, const MapGeometry& g, FND_GrowingArray<MapFill, 64>* fills) {
  fills->Resize(0);
  bool ok = true;
  const int32_t rows = int32_t(MapVisibleRows(area.mySize));
  const int32_t lastCells = int32_t(MapLastRowCells(area.mySize));
  const int32_t band = g.HeaderBand();
  // Includes the 2-pixel closing line under the last row.
  const int32_t gridBottom = band + rows * g.myRowHeight + 2;
  AddFill(fills, 0, 0, g.ContentWidth(), band, kMapGridColour, &ok);
  AddFill(fills, 0, band, 2, gridBottom - band, kMapGridColour, &ok);
  if (rows > 0) {
    // rows + 1 horizontal lines are drawn; the closing one spans only the cells of the last row.
    for (int32_t r = 0; r <= rows; ++r) {
      const int32_t cells = r == rows ? lastCells : int32_t(kMapBytesPerRow);
      AddFill(fills, g.myLabelWidth, band + r * g.myRowHeight, cells * g.myCellWidth + 2, 2, kMapGridColour, &ok);
    }
    for (int32_t c = 0; c <= int32_t(kMapBytesPerRow); ++c) {
      // Vertical lines to the right of the last row's cells stop one row higher. The line at
      // column lastCells still closes the last cell, so it runs full height.
      const int32_t bottom = c > lastCells ? gridBottom - g.myRowHeight : gridBottom;
      AddFill(fills, g.myLabelWidth + c * g.myCellWidth, band, 2, bottom - band, kMapGridColour, &ok);
    }
  }
  const uint32_t cells = std::min(area.mySize, kMapAreaCapacity);
  for (uint32_t i = 0; i < cells; ++i) {
    const MapKindInfo* kind = MapKindInfoOf(area.myKinds[i]);
    // Unmarked bytes leave their cell to the background.
    if (kind == nullptr) continue;
    const MapRect r = g.CellRect(i);
    AddFill(fills, r.x, r.y, r.width, r.height, kind->myColour, &ok);
  }
  return ok;
}

int32_t MapHitTest(const MapArea& area, const MapGeometry& g, int32_t x, int32_t y) {
  x -= g.myLabelWidth;
  y -= g.HeaderBand();
  // Points left of or above the grid, right of it, or metrics that would divide by zero give -1.
  if (x < 0 || y < 0 || x >= g.GridWidth() || g.myCellWidth <= 0 || g.myRowHeight <= 0) return -1;
  const uint32_t row = uint32_t(y / g.myRowHeight), column = uint32_t(x / g.myCellWidth);
  const uint32_t rows = MapVisibleRows(area.mySize);
  // Points past the last cell of a partial last row also give -1.
  if (row >= rows || (row + 1 == rows && column >= MapLastRowCells(area.mySize))) return -1;
  return int32_t(area.myStart + row * kMapBytesPerRow + column);
}

uint32_t MapInfoTexts(const MapArea& area, int32_t address, MapInfoPair (&pairs)[kMapInfoPairCount]) {
  // Clearing first keeps the pairs that are not filled empty.
  std::memset(pairs, 0, sizeof pairs);
  if (address < 0 || uint32_t(address) < area.myStart || uint32_t(address) - area.myStart >= area.mySize ||
      uint32_t(address) - area.myStart >= kMapAreaCapacity)
    return 0;
  FND_TextCopy(pairs[0].myLabel, kMapTextSize, FND_LocText("LOC_MAPPING_ADDRESS"));
  FND_Format(pairs[0].myValue, kMapTextSize, u"0x%03X", uint32_t(address));
  const MapKindInfo* kind = MapKindInfoOf(area.myKinds[uint32_t(address) - area.myStart]);
  // A byte with no known kind shows only its address.
  if (kind == nullptr) return 1;
  FND_TextCopy(pairs[1].myLabel, kMapTextSize, FND_LocText("LOC_MAPPING_TYPE"));
  FND_TextCopy(pairs[1].myValue, kMapTextSize, FND_LocText(kind->myTextKey));
  return 2;
}

void MapLegend(int32_t spacing, MapLegendEntry (&entries)[kMapLegendEntryCount]) {
  static constexpr uint8_t kOrder[kMapLegendEntryCount] = {kMapIoData,   kMapParam,  kMapControl,
                                                           kMapLiveList, kMapHeader, kMapValidList};
  for (uint32_t i = 0; i < kMapLegendEntryCount; ++i) {
    // Entries 0-2 lie on the line at y 8 and entries 3-5 at y 30; each text starts 4 pixels after
    // its 12-pixel square.
    const int32_t x = int32_t(i % 3) * spacing, y = i < 3 ? 8 : 30;
    entries[i] = MapLegendEntry{kOrder[i], {x, y, 12, 16}, x + 16};
  }
}
