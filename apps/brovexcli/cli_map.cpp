/*
 * Renders the address map built from a configuration in one of three forms. Text is a grid of
 * areas, two side by side, with one letter per byte. CSV has one row per run of bytes of the same
 * kind. JSON gives a summary of each area followed by those runs. FormatAddressMap allocates the
 * map and a run buffer, fills the map with BuildAddressMap and hands both to the chosen writer;
 * every writer appends to out rather than replacing it.
 */
#include "cli_map.h"

#include <algorithm>
#include <memory>
#include <new>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "foundation/text.h"
#include "framework/reflection_json.h"
#include "gateway/pages/address_map.h"

namespace {

// Characters of one area's column in the text form: a cut title (39) and a gap.
constexpr size_t kColumnWidth = 44;

// Measures first, then converts into a buffer one unit longer and trims it to the measured length;
// a failed measure gives "?".
std::string Utf8(const char16_t* text) {
  long needed = FND_Utf16ToUtf8(nullptr, 0, text);
  if (needed < 0) return "?";
  std::string out(size_t(needed) + 1, '\0');
  FND_Utf16ToUtf8(out.data(), out.size(), text);
  out.resize(size_t(needed));
  return out;
}

// Characters, not bytes: titles may hold letters beyond ASCII.
size_t Width(const std::string& text) {
  size_t n = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "Größe", seven bytes,
  // counts as five.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Padded(const std::string& text) {
  size_t width = Width(text);
  // Fills up to the column width, so a 10-character text gets 34 spaces; a text at or past the
  // width still gets two spaces to stay apart from the next column.
  return width >= kColumnWidth ? text + "  " : text + std::string(kColumnWidth - width, ' ');
}

// One letter per byte kind in the text grid; any unlisted kind shows as a dot.
char KindLetter(uint8_t kind) {
  switch (kind) {
    case kMapIoData: return 'I';
    case kMapControl: return 'C';
    case kMapHeader: return 'H';
    case kMapLiveList: return 'L';
    case kMapValidList: return 'V';
    case kMapParam: return 'P';
    default: return '.';
  }
}

// A kind without info gives an empty text instead of a lookup.
const char16_t* KindLocText(uint8_t kind) {
  const MapKindInfo* info = MapKindInfoOf(kind);
  return info != nullptr ? FND_LocText(info->myTextKey) : u"";
}

std::string KindText(uint8_t kind) { return Utf8(KindLocText(kind)); }

const char* NetworkName(const MapArea& area) { return area.mySide == kSideUpper ? "upper" : "lower"; }
const char* AreaName(const MapArea& area) { return area.myInput ? "input" : "output"; }

// Pads to at least three hex digits: 26 becomes 0x01A, while 4096 becomes 0x1000.
std::string Hex(uint32_t address) {
  char text[16];
  FND_Format(text, sizeof text, "0x%03X", address);
  return text;
}

// A field holding a comma, quote or line break is wrapped in quotes, with inner quotes doubled, so
// a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// One line of an area's column: title, caption, or a row of cells.
std::string AreaLine(const AddressMap& map, const MapArea& area, uint32_t line) {
  char16_t text[kMapTitleSize];
  if (line == 0) {
    MapAreaTitle(map.myNetworkTitle[area.mySide], text, kMapTitleSize);
    return Utf8(text);
  }
  if (line == 1) {
    MapAreaCaption(area, text, kMapTitleSize);
    return Utf8(text);
  }
  const uint32_t row = line - 2;
  const uint32_t rows = MapVisibleRows(area.mySize);
  if (row >= rows) return std::string();
  MapRowLabel(area.myStart, row, text, kMapTitleSize);
  std::string cells = Utf8(text) + "  ";
  // Only the last visible row may be short, holding MapLastRowCells cells; a row past the visible
  // ones returns empty, which blanks that column.
  const uint32_t count = row + 1 == rows ? MapLastRowCells(area.mySize) : kMapBytesPerRow;
  for (uint32_t c = 0; c < count; ++c) cells += KindLetter(area.myKinds[row * kMapBytesPerRow + c]);
  return cells;
}

void Text(const AddressMap& map, std::string* out) {
  *out += "Legend:";
  static const uint8_t kLegend[] = {kMapIoData, kMapParam, kMapControl, kMapLiveList, kMapHeader, kMapValidList};
  for (uint8_t kind : kLegend) *out += std::string(" ") + KindLetter(kind) + " " + KindText(kind) + ",";
  *out += " . no data\n";
  // Side by side as the view draws them: areas 0 and 1, then 2 and 3.
  for (uint32_t left = 0; left < kMapAreaCount; left += 2) {
    const MapArea& a = map.myAreas[left];
    const MapArea& b = map.myAreas[left + 1];
    // Two heading lines plus the taller area's rows: with 3 and 5 rows there are 7 lines, and the
    // shorter area's last two lines are empty.
    uint32_t lines = 2 + std::max(MapVisibleRows(a.mySize), MapVisibleRows(b.mySize));
    *out += "\n";
    for (uint32_t line = 0; line < lines; ++line) {
      // The left column is padded and the right one appended; trailing spaces are then stripped,
      // so a blank right side leaves no tail.
      std::string row = Padded(AreaLine(map, a, line)) + AreaLine(map, b, line);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      *out += row + "\n";
    }
  }
}

void Csv(const AddressMap& map, MapRun* runs, std::string* out) {
  *out += "network,area,first_hex,last_hex,first,last,bytes,kind,content\n";
  for (const MapArea& area : map.myAreas) {
    // MapRuns refills the shared buffer for each area, at most kMapAreaCapacity runs, and returns
    // how many it wrote. Bytes counts both ends, so a run from 0x010 to 0x013 is 4 bytes.
    const uint32_t n = MapRuns(area, runs, kMapAreaCapacity);
    for (uint32_t i = 0; i < n; ++i) {
      const MapRun& r = runs[i];
      *out += std::string(NetworkName(area)) + "," + AreaName(area) + "," + Hex(r.myFirst) + "," + Hex(r.myLast) +
              "," + std::to_string(r.myFirst) + "," + std::to_string(r.myLast) + "," +
              std::to_string(r.myLast - r.myFirst + 1) + "," + std::to_string(r.myKind) + "," +
              CsvField(KindText(r.myKind)) + "\n";
    }
  }
}

void Json(const AddressMap& map, MapRun* runs, std::string* out) {
  *out += "{\n  \"areas\": [";
  for (uint32_t i = 0; i < kMapAreaCount; ++i) {
    const MapArea& a = map.myAreas[i];
    *out += std::string(i ? "," : "") + "\n    {\"index\": " + std::to_string(i) + ", \"network\": \"" +
            NetworkName(a) + "\", \"area\": \"" + AreaName(a) + "\", \"title\": " +
            PLT_JsonString(map.myNetworkTitle[a.mySide]) + ", \"size\": " + std::to_string(a.mySize) +
            ", \"used\": " + std::to_string(a.myUsed) + "}";
  }
  *out += "\n  ],\n  \"ranges\": [";
  // Records whether any range was written yet, so commas fall only between entries and an empty
  // list closes as "]".
  bool first = true;
  for (const MapArea& area : map.myAreas) {
    const uint32_t n = MapRuns(area, runs, kMapAreaCapacity);
    for (uint32_t i = 0; i < n; ++i) {
      const MapRun& r = runs[i];
      *out += std::string(first ? "" : ",") + "\n    {\"network\": \"" + NetworkName(area) + "\", \"area\": \"" +
              AreaName(area) + "\", \"firstHex\": \"" + Hex(r.myFirst) + "\", \"lastHex\": \"" + Hex(r.myLast) +
              "\", \"first\": " + std::to_string(r.myFirst) + ", \"last\": " + std::to_string(r.myLast) +
              ", \"bytes\": " + std::to_string(r.myLast - r.myFirst + 1) + ", \"kind\": " +
              std::to_string(r.myKind) + ", \"content\": " + PLT_JsonString(KindLocText(r.myKind)) + "}";
      first = false;
    }
  }
  *out += first ? "]\n}\n" : "\n  ]\n}\n";
}

}  // namespace

bool FormatAddressMap(const DuxConfig& config, MapOutput form, std::string* out) {
  // nothrow turns a failed allocation into null, which is recorded as out of memory and returns
  // false instead of throwing.
  std::unique_ptr<AddressMap> map(new (std::nothrow) AddressMap);
  std::unique_ptr<MapRun[]> runs(new (std::nothrow) MapRun[kMapAreaCapacity]);
  if (map == nullptr || runs == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  BuildAddressMap(config, map.get());
  switch (form) {
    case MapOutput::kText:
      Text(*map, out);
      break;
    case MapOutput::kCsv:
      Csv(*map, runs.get(), out);
      break;
    case MapOutput::kJson:
      Json(*map, runs.get(), out);
      break;
  }
  return true;
}
