#pragma once
// The rows of the information, operation-mode and options views as data: what
// the gateway reported, formatted and grouped as the views show it.
#include <cstdint>
#include <string>
#include <vector>

#include "gateway/comm/gateway_info.h"

struct OnlineRow {
  std::u16string myGroup;  // the group's title as shown
  std::u16string myLabel;
  std::u16string myValue;
};

// "%d.%02d" of major << 8 | minor; "%08X".
std::u16string VersionText(uint32_t version);
std::u16string SerialText(uint32_t serial);

// The gateway's group, then the upper and the lower module's; a MAC row only
// for a module that reports one.
std::vector<OnlineRow> BuildInfoRows(const CNX_GatewayInfo& gateway, const CNX_ModuleInfo modules[2]);

struct ModeChoice {
  std::vector<std::u16string> myItems;  // the offered modes, or the one "not available" text
  uint32_t mySelected = 0;              // the current mode's position (the last equal name wins)
  bool myEnabled = false;               // false when the gateway offers no mode
};
ModeChoice BuildModeChoice(const CNX_OperationModeList& modes, const CNX_OperationMode& current);

struct LanguageItem {
  std::u16string myName;
  uint32_t myLcid;
};
// The languages of the language files, ordered by name without regard to case.
std::vector<LanguageItem> BuildLanguageItems();
