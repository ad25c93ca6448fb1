#pragma once
// `brovexcli map`: the address mapping of a project, from the model the
// mapping view draws, as text (the four areas as the view lays them out), as
// CSV or as JSON (one line or object per run of bytes of one kind).
#include <string>

#include "gateway/model/dux_config.h"

enum class MapOutput { kText, kCsv, kJson };

// The map of config in that form; false (last error recorded) when memory ran out.
bool FormatAddressMap(const DuxConfig& config, MapOutput form, std::string* out);
