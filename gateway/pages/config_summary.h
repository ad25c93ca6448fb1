#pragma once
// The configuration view's part of the project summary, as data: title,
// heading, the project rows and titled sections of label/value rows. The HTML
// report and brovexcli render it.
#include <cstddef>
#include <cstdint>

#include "foundation/growing_array.h"
#include "framework/summary.h"
#include "gateway/model/dux_config.h"

// The summary record is the framework's: the report writer takes it as it is.
inline constexpr size_t kSummaryTextSize = kPLT_SummaryTextSize;
inline constexpr uint32_t kSummaryProjectRows = kPLT_SummaryProjectRows;
using SummaryRow = PLT_SummaryRow;
using SummarySection = PLT_SummarySection;
using SummaryData = PLT_SummaryData;

// Fills summary (which must be empty): the project rows, the gateway, then the
// upper and the lower network. False with PLT_LOC_ERR_OUT_OF_MEMORY when a row
// cannot be added; what was filled stays.
bool FillConfigSummary(const DuxConfig& config, SummaryData* summary);

// The network-specific rows of one side (network_options.cpp).
bool AddNetworkSummaryRows(const DuxConfig& config, int side, uint32_t section, SummaryData* summary);
bool AddSummaryRow(SummaryData* summary, uint32_t section, const char16_t* label, const char16_t* value);
