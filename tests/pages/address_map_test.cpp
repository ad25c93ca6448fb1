// The address mapping model: area sizes, the marking order, rows and cells,
// texts, hit test, paint list and legend, on projects built as the views build
// them and on crafted records.
#include "gateway/pages/address_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages_test_support.h"

namespace {

// The kinds of an area as digits up to its used end ("443322").
std::string Kinds(const MapArea& area) {
  // One digit per used byte; bytes past myUsed are checked separately, where needed, to be marked
  // as holding no data.
  std::string s;
  for (uint32_t i = 0; i < area.myUsed; ++i) s += char('0' + area.myKinds[i]);
  return s;
}

std::string Repeat(char c, uint32_t n) { return std::string(n, c); }

class AddressMapTest : public PagesTest {
 protected:
  // Builds the map from the fixture's config into map; cases change config first, then call this
  // again.
  const AddressMap& Build() {
    BuildAddressMap(config, &map);
    return map;
  }
  ModConfig& Upper() { return config.myMod[kSideUpper]; }
  ModConfig& Lower() { return config.myMod[kSideLower]; }

  AddressMap map;
};

TEST_F(AddressMapTest, AreasTakeTheirSideAndSizeFromTheCatalogue) {
  // No network type on either side: four areas of 512 bytes.
  Build();
  // The areas come in this order: upper input, lower output, upper output, lower input. With no
  // type selected, each holds 512 bytes, starts at 0 and has its first kDefaultIoSize bytes marked
  // as kind 2.
  const int sides[] = {kSideUpper, kSideLower, kSideUpper, kSideLower};
  const bool inputs[] = {true, false, false, true};
  for (uint32_t i = 0; i < kMapAreaCount; ++i) {
    EXPECT_EQ(map.myAreas[i].mySide, sides[i]) << i;
    EXPECT_EQ(map.myAreas[i].myInput, inputs[i]) << i;
    EXPECT_EQ(map.myAreas[i].mySize, 512u) << i;
    EXPECT_EQ(map.myAreas[i].myStart, 0u) << i;
    EXPECT_EQ(Kinds(map.myAreas[i]), Repeat('2', kDefaultIoSize)) << i;
  }
  EXPECT_EQ(Narrow(map.myNetworkTitle[kSideUpper]), "Upper network: No network type selected");

  struct Case {
    int side;
    uint32_t entry;
    uint32_t size;
  } cases[] = {{kSideUpper, kAsiV2, 312}, {kSideLower, kCcLinkV2, 368}, {kSideLower, kProfibusSlave, 512}};
  // MapAreaSize follows the type selected on that side: 312, 368 or 512. The lower side's last
  // selection, 512 bytes, is the one Build uses.
  for (const Case& c : cases) {
    Select(c.side, c.entry);
    EXPECT_EQ(MapAreaSize(config, c.side), c.size) << c.entry;
  }
  Build();
  EXPECT_EQ(map.myAreas[kMapUpperInput].mySize, 312u);
  EXPECT_EQ(map.myAreas[kMapLowerInput].mySize, 512u);
  EXPECT_EQ(Narrow(map.myNetworkTitle[kSideUpper]), "Upper network: AS-Interface master version 2");
}

TEST_F(AddressMapTest, MarkingOrderOfReservedBytesIoAndParameterData) {
  // Kinds as digits: 4 header, 3 control/status word, 2 I/O data, 5 live list, 6 valid data list,
  // 7 parameter data. For example, upper output 10 counts the 4 header bytes, then 2 control
  // bytes, then 4 of I/O data.
  struct Case {
    const char* name;
    void (*setUp)(DuxConfig&);
    const char* areas[kMapAreaCount];  // kinds of areas 0 to 3
  } cases[] = {
      {"header and control word start the upper output area",
       [](DuxConfig& c) {
         c.myMod[kSideUpper].myRealtimeHeader = 1;
         c.myMod[kSideUpper].myControlStatus = 1;
         c.myMod[kSideUpper].myIoDataIn = 4;
         c.myMod[kSideUpper].myIoDataOut = 10;  // the header included
       },
       {"3322", "22222222222222222222", "4444332222", "22222222222222222222"}},
      {"an input of 1 with the control word reserves one byte",
       [](DuxConfig& c) {
         c.myMod[kSideUpper].myControlStatus = 1;
         c.myMod[kSideUpper].myIoDataIn = 1;
         c.myMod[kSideUpper].myIoDataOut = 0;
       },
       {"3", "22222222222222222222", "", "22222222222222222222"}},
      {"the lower side's header and control word",
       [](DuxConfig& c) {
         c.myMod[kSideLower].myRealtimeHeader = 1;
         c.myMod[kSideLower].myControlStatus = 1;
         c.myMod[kSideLower].myIoDataIn = 3;
         c.myMod[kSideLower].myIoDataOut = 7;
       },
       {"22222222222222222222", "4444332", "22222222222222222222", "332"}},
      {"an upper AS-i master's live list and valid data list in the lower input",
       [](DuxConfig& c) {
         c.myMod[kSideUpper].myFieldbusType = kFieldbusAsi;
         c.myMod[kSideUpper].mySwVersion = kSwVersion2;
         c.myMod[kSideUpper].myMasterLiveList = 1;
         c.myMod[kSideUpper].myAsiValidDataList = 1;
         c.myMod[kSideLower].myControlStatus = 1;
         c.myMod[kSideLower].myIoDataIn = 30;
         c.myMod[kSideLower].myIoDataOut = 2;
       },
       {"22222222222222222222", "33", "22222222222222222222", "335555555566666666666666666622"}},
      {"no valid data list before version 2, and the lists take only what is left",
       [](DuxConfig& c) {
         c.myMod[kSideUpper].myFieldbusType = kFieldbusAsi;
         c.myMod[kSideUpper].mySwVersion = 0x0107;
         c.myMod[kSideUpper].myMasterLiveList = 1;
         c.myMod[kSideUpper].myAsiValidDataList = 1;
         // Version 0x0107 is below version 2, so there is no valid data list, and the 8-byte live
         // list is cut to the 5 input bytes.
         c.myMod[kSideLower].myIoDataIn = 5;
       },
       {"22222222222222222222", "22222222222222222222", "22222222222222222222", "55555"}},
      {"parameter data follows the I/O data when its name differs",
       [](DuxConfig& c) {
         c.myMod[kSideUpper].myIoDataIn = 3;
         c.myMod[kSideUpper].myIoDataOut = 2;
         c.myMod[kSideUpper].myParamDataIn = 2;
         c.myMod[kSideUpper].myParamDataOut = 1;
         c.myMod[kSideLower].myIoDataIn = 1;
         c.myMod[kSideLower].myIoDataOut = 1;
         c.myMod[kSideLower].myParamDataIn = 3;
         c.myMod[kSideLower].myParamDataOut = 2;
       },
       {"22277", "277", "227", "2777"}},
      {"no parameter area when parameter and I/O data share a name",
       [](DuxConfig& c) {
         c.myNwTypeCfg[kSideUpper].myParamDataName.Assign(c.myNwTypeCfg[kSideUpper].myIoDataName.myText);
         c.myMod[kSideUpper].myIoDataIn = 3;
         c.myMod[kSideUpper].myIoDataOut = 0;
         c.myMod[kSideUpper].myParamDataIn = 5;
         c.myMod[kSideUpper].myParamDataOut = 5;
       },
       {"222", "22222222222222222222", "", "22222222222222222222"}},
  };
  for (const Case& c : cases) {
    config.Reset(0, true);
    c.setUp(config);
    Build();
    for (uint32_t i = 0; i < kMapAreaCount; ++i) {
      EXPECT_EQ(Kinds(map.myAreas[i]), c.areas[i]) << c.name << ", area " << i;
      // Every byte from myUsed up to the capacity must stay unmarked, so a shorter build leaves
      // nothing from an earlier one behind.
      for (uint32_t b = map.myAreas[i].myUsed; b < kMapAreaCapacity; ++b)
        ASSERT_EQ(map.myAreas[i].myKinds[b], kMapNoData) << c.name << ", area " << i << " byte " << b;
    }
  }
}

TEST_F(AddressMapTest, CraftedSizesGiveABoundedMapInsideTheAreas) {
  // Run/idle header on with an output of 2: the remaining count would wrap
  // below zero; parameter sizes of 0xFFFFFFFF would run for billions of steps.
  Select(kSideLower, kCcLinkV2);  // a 368-byte area beside the 512-byte ones
  Upper().myRealtimeHeader = 1;
  Upper().myControlStatus = 1;
  Upper().myIoDataOut = 2;
  Upper().myParamDataIn = 0xFFFFFFFF;
  Upper().myParamDataOut = 0xFFFFFFFF;
  Lower().myIoDataIn = 0xFFFFFFFF;
  Lower().myParamDataOut = 0xFFFFFFFF;
  Lower().myRealtimeHeader = 1;
  Lower().myIoDataOut = 1;
  Lower().myControlStatus = 1;
  config.myNwTypeCfg[kSideLower].myParamDataName.Assign(u"Parameter data");
  Build();

  // myMarkSteps stays within the total of the area sizes, so the marking stops at each area's end
  // rather than running through the huge counts.
  uint64_t sizes = 0;
  for (const MapArea& a : map.myAreas) {
    sizes += a.mySize;
    EXPECT_LE(a.myUsed, a.mySize);
  }
  EXPECT_LE(map.myMarkSteps, sizes);
  const MapArea& upperOut = map.myAreas[kMapUpperOutput];
  // The 4 header bytes use up the output of 2, leaving no control word or I/O data. Parameter data
  // then fills the remaining 508 bytes.
  EXPECT_EQ(Kinds(upperOut), "4444" + Repeat('7', 508)) << "no control word or I/O data left after the header";
  // 2 control bytes and 18 of the default I/O fill 20 bytes. Parameter data runs to the 512-byte
  // end.
  EXPECT_EQ(Kinds(map.myAreas[kMapUpperInput]), "33" + Repeat('2', 18) + Repeat('7', 492));
  EXPECT_EQ(Kinds(map.myAreas[kMapLowerOutput]), "4444" + Repeat('7', 364));
  EXPECT_EQ(Kinds(map.myAreas[kMapLowerInput]), "33" + Repeat('2', 366)) << "stops at the area's end";

  char16_t caption[kMapTextSize];
  // The caption gives the used bytes, then the area size, in brackets.
  MapAreaCaption(map.myAreas[kMapLowerInput], caption, kMapTextSize);
  EXPECT_EQ(Narrow(caption), "Input area: 368 bytes (368)");
  FND_GrowingArray<MapFill, 64> fills;
  ASSERT_TRUE(MapPaintList(map.myAreas[kMapLowerInput], MapGeometry{}, &fills));
  uint32_t cells = 0;
  // Grid lines share one colour. Every other fill is a marked cell, and there must be one for each
  // of the 368 bytes.
  for (const MapFill& f : fills) cells += f.myColour != kMapGridColour;
  EXPECT_EQ(cells, 368u) << "no cell beyond the area";
}

TEST_F(AddressMapTest, RowsAndTheLastRowsCells) {
  struct Case {
    uint32_t size, rows, lastCells;
  } cases[] = {{17, 2, 1}, {32, 2, 16}, {1, 1, 1}, {48, 3, 16}, {312, 20, 8}, {512, 32, 16}, {0, 0, 0}, {600, 32, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(MapVisibleRows(c.size), c.rows) << c.size;
    EXPECT_EQ(MapLastRowCells(c.size), c.lastCells) << c.size;
  }
  char16_t label[8];
  // The label is the start plus row * 16, in four upper-case hex digits: 31 * 16 = 0x1F0, and
  // 0x100 + 2 * 16 = 0x120.
  MapRowLabel(0, 31, label, 8);
  EXPECT_EQ(Narrow(label), "01F0");
  MapRowLabel(0x100, 2, label, 8);
  EXPECT_EQ(Narrow(label), "0120");
}

TEST_F(AddressMapTest, HitTestFindsTheCellUnderAPointAndNothingOffTheGrid) {
  MapArea area = {};
  area.mySize = 17;
  const MapGeometry g;  // cells 12 x 16 from x 47, y 48
  struct Case {
    int32_t x, y, address;
  } cases[] = {
      {47, 48, 0},            {47 + 11, 48 + 15, 0}, {47 + 12, 48, 1},        {47 + 15 * 12 + 11, 48 + 15, 15},
      {47, 48 + 16, 16},      {47 + 12, 48 + 16, -1},  // the second row has one cell
      {46, 50, -1},           {47 + 16 * 12, 50, -1},  // label column, right of the grid
      {60, 47, -1},           {60, 48 + 32, -1},       // header band, below the rows
  };
  for (const Case& c : cases) EXPECT_EQ(MapHitTest(area, g, c.x, c.y), c.address) << c.x << "," << c.y;
  area.mySize = 32;
  EXPECT_EQ(MapHitTest(area, g, 47 + 15 * 12, 48 + 16), 31);
  // With start 0x40, row 1 and column 1 give 0x40 + 17 = 0x51.
  area.myStart = 0x40;
  EXPECT_EQ(MapHitTest(area, g, 47 + 12, 48 + 16), 0x51);
}

TEST_F(AddressMapTest, PaintListDrawsTheGridForTheAreaAndCellsInKindColours) {
  Upper().myRealtimeHeader = 1;
  Upper().myControlStatus = 1;
  Upper().myIoDataOut = 7;
  Build();
  MapArea area = map.myAreas[kMapUpperOutput];
  // The size is cut to 17 so the grid has two rows, the second with one cell. The 7 marked bytes
  // remain: header 4, control 2, I/O 1.
  area.mySize = 17;
  const MapGeometry g;
  FND_GrowingArray<MapFill, 64> fills;
  ASSERT_TRUE(MapPaintList(area, g, &fills));
  ASSERT_GE(fills.Count(), 2u);
  // The first fill is the header band across the width. The second is 2 wide at x 0 and spans both
  // rows plus one line, 2 * 16 + 2.
  EXPECT_EQ(fills[0].myRect, (MapRect{0, 0, g.ContentWidth(), 48}));
  EXPECT_EQ(fills[1].myRect, (MapRect{0, 48, 2, 2 * 16 + 2}));
  std::vector<MapRect> horizontal, vertical;
  std::vector<MapFill> cells;
  for (uint32_t i = 2; i < fills.Count(); ++i) {
    const MapFill& f = fills[i];
    if (f.myColour != kMapGridColour)
      cells.push_back(f);
    else
      (f.myRect.height == 2 ? horizontal : vertical).push_back(f.myRect);
  }
  // Horizontal lines at y 48 and 64 span 16 cells and one line width, 16 * 12 + 2 = 194. The
  // closing line spans only the last row's single cell, 12 + 2 = 14.
  EXPECT_EQ(horizontal, (std::vector<MapRect>{{47, 48, 194, 2}, {47, 64, 194, 2}, {47, 80, 14, 2}}))
      << "the closing line as wide as the last row";
  // There are 17 vertical lines for 16 columns. The first two reach both rows, 34 high. From the
  // third on, they reach only the first row, 18 high.
  ASSERT_EQ(vertical.size(), 17u);
  EXPECT_EQ(vertical[0], (MapRect{47, 48, 2, 34}));
  EXPECT_EQ(vertical[1], (MapRect{59, 48, 2, 34}));
  EXPECT_EQ(vertical[2], (MapRect{71, 48, 2, 18})) << "right of the last row's cells: one row less";
  const uint8_t kinds[] = {4, 4, 4, 4, 3, 3, 2};
  ASSERT_EQ(cells.size(), 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(cells[i].myRect, g.CellRect(i));
    EXPECT_EQ(cells[i].myColour, MapKindInfoOf(kinds[i])->myColour) << i;
  }
  // Cells sit inside the 2-pixel grid lines: x 47 + 2, y 48 + 16 + 2, size 12 - 2 by 16 - 2.
  EXPECT_EQ(g.CellRect(16), (MapRect{49, 66, 10, 14}));
  EXPECT_EQ(MapKindInfoOf(kMapHeader)->myColour, (MapColour{255, 224, 0}));
  EXPECT_EQ(MapKindInfoOf(kMapNoData), nullptr);
}

TEST_F(AddressMapTest, TitlesCaptionsAndTheInformationStrip) {
  char16_t out[kMapTitleSize];
  struct Title {
    const char16_t* full;
    const char* shown;
  } titles[] = {
      {u"Upper network: AS-Interface master v", "Upper network: AS-Interface master v"},           // 36
      {u"Upper network: AS-Interface master version 2", "Upper network: AS-Interface master v..."},  // 44
      {u"Lower network: 40 characters long, yes!!", "Lower network: 40 characters long, y..."},
  };
  // The 40- and 44-character titles keep their first 36 characters and gain "..."; a 36-character
  // title is shown whole.
  for (const Title& t : titles) {
    MapAreaTitle(t.full, out, kMapTitleSize);
    EXPECT_EQ(Narrow(out), t.shown);
  }

  Upper().myIoDataIn = 1;
  Upper().myIoDataOut = 0;
  Upper().myControlStatus = 1;
  Build();
  MapAreaCaption(map.myAreas[kMapUpperInput], out, kMapTitleSize);
  // Captions say "byte" for a count of 1 and "bytes" otherwise. The untouched lower output still
  // holds its default 20 bytes.
  EXPECT_EQ(Narrow(out), "Input area: 1 byte (512)");
  MapAreaCaption(map.myAreas[kMapUpperOutput], out, kMapTitleSize);
  EXPECT_EQ(Narrow(out), "Output area: 0 bytes (512)");
  MapAreaCaption(map.myAreas[kMapLowerOutput], out, kMapTitleSize);
  EXPECT_EQ(Narrow(out), "Output area: 20 bytes (512)");

  MapInfoPair pairs[kMapInfoPairCount];
  // MapInfoTexts returns how many pairs it filled. The address is "0x" with three hex digits, and
  // the content names the kind of the byte.
  EXPECT_EQ(MapInfoTexts(map.myAreas[kMapUpperInput], 0, pairs), 2u);
  EXPECT_EQ(Narrow(pairs[0].myLabel) + Narrow(pairs[0].myValue), "Address:0x000");
  EXPECT_EQ(Narrow(pairs[1].myLabel) + Narrow(pairs[1].myValue), "Content:Control/status word");
  EXPECT_EQ(MapInfoTexts(map.myAreas[kMapLowerInput], 0x13, pairs), 2u);
  EXPECT_EQ(Narrow(pairs[0].myValue) + " " + Narrow(pairs[1].myValue), "0x013 I/O data");
  EXPECT_EQ(MapInfoTexts(map.myAreas[kMapLowerInput], 0x1FF, pairs), 1u) << "a byte without data: address only";
  EXPECT_EQ(Narrow(pairs[0].myValue), "0x1FF");
  EXPECT_EQ(Narrow(pairs[1].myLabel), "");
  // Addresses outside 0 to 511 fill nothing and leave the first label empty.
  for (int32_t address : {-1, 512}) {
    EXPECT_EQ(MapInfoTexts(map.myAreas[kMapLowerInput], address, pairs), 0u);
    EXPECT_EQ(Narrow(pairs[0].myLabel), "");
  }
}

TEST_F(AddressMapTest, RunsAndLegend) {
  Upper().myFieldbusType = kFieldbusAsi;
  Upper().mySwVersion = kSwVersion2;
  Upper().myMasterLiveList = 1;
  Lower().myControlStatus = 1;
  Lower().myIoDataIn = 12;
  Lower().myParamDataIn = 3;
  Build();
  MapRun runs[kMapAreaCapacity];
  // Lower input: control word 0 to 1, the upper master's 8-byte live list 2 to 9, the remaining 12
  // - 2 - 8 = 2 I/O bytes 10 to 11, then 3 parameter bytes 12 to 14.
  uint32_t n = MapRuns(map.myAreas[kMapLowerInput], runs, kMapAreaCapacity);
  ASSERT_EQ(n, 4u);
  const MapRun expected[] = {{0, 1, 3}, {2, 9, 5}, {10, 11, 2}, {12, 14, 7}};
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(runs[i].myFirst, expected[i].myFirst) << i;
    EXPECT_EQ(runs[i].myLast, expected[i].myLast) << i;
    EXPECT_EQ(runs[i].myKind, expected[i].myKind) << i;
  }
  EXPECT_EQ(MapRuns(map.myAreas[kMapLowerInput], runs, 2), 2u) << "never more than asked for";

  MapLegendEntry legend[kMapLegendEntryCount];
  MapLegend(kMapLegendSpacing, legend);
  // The legend lists six kinds, three per row, with squares 12 by 16 at x 0, 211 and 422 and rows
  // at y 8 and 30. Each text starts right of its square, and every kind shown has colour
  // information.
  const uint8_t kinds[] = {2, 7, 3, 5, 4, 6};
  const MapRect squares[] = {{0, 8, 12, 16}, {211, 8, 12, 16}, {422, 8, 12, 16},
                             {0, 30, 12, 16}, {211, 30, 12, 16}, {422, 30, 12, 16}};
  for (uint32_t i = 0; i < kMapLegendEntryCount; ++i) {
    EXPECT_EQ(legend[i].myKind, kinds[i]) << i;
    EXPECT_EQ(legend[i].mySquare, squares[i]) << i;
    EXPECT_GT(legend[i].myTextX, legend[i].mySquare.x + 12) << i;
    EXPECT_NE(MapKindInfoOf(legend[i].myKind), nullptr) << i;
  }
}

}  // namespace
