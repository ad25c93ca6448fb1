#pragma once
// The configuration view's part of the project summary, as data: title,
// heading, the project rows and titled sections of label/value rows. The HTML
// report and brovexcli render it.
#include <cstddef>
#include <cstdint>

#include "foundation/growing_array.h"
#include "gateway/model/dux_config.h"

inline constexpr size_t kSummaryTextSize = 256;

struct SummaryRow {
  uint32_t mySection;  // index into mySections; kSummaryProjectRows for the project rows
  char16_t myLabel[kSummaryTextSize];
  char16_t myValue[kSummaryTextSize];
};
inline constexpr uint32_t kSummaryProjectRows = UINT32_MAX;

struct SummarySection {
  char16_t myTitle[kSummaryTextSize];
};

struct SummaryData {
  char16_t myTitle[kSummaryTextSize] = {};
  char16_t myHeading[kSummaryTextSize] = {};
  FND_GrowingArray<SummarySection, 4> mySections;
  FND_GrowingArray<SummaryRow, 16> myRows;  // in order, each naming its section
};

// Fills summary (which must be empty): the project rows, the gateway, then the
// upper and the lower network. False with PLT_LOC_ERR_OUT_OF_MEMORY when a row
// cannot be added; what was filled stays.
bool FillConfigSummary(const DuxConfig& config, SummaryData* summary);

// The network-specific rows of one side (network_options.cpp).
bool AddNetworkSummaryRows(const DuxConfig& config, int side, uint32_t section, SummaryData* summary);
bool AddSummaryRow(SummaryData* summary, uint32_t section, const char16_t* label, const char16_t* value);
