/*
 * Turns what the gateway reports into plain data that the information, operation-mode and language
 * views show. Versions and serials become label/value rows grouped by the gateway and then each
 * module. The mode list becomes selectable items with the current mode marked, and the installed
 * languages are sorted by name. Texts are looked up in the localization table at call time, so
 * results follow the language in force when they are built.
 */
#include "online_pages.h"

#include <algorithm>
#include <iterator>

#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "foundation/text.h"
#include "framework/localization.h"

std::u16string VersionText(uint32_t version) {
  char16_t text[32];
  // Major is bits 8–15 and minor is bits 0–7; higher bits are ignored. For example, 0x0105 gives
  // "1.05" and 0x010C gives "1.12".
  FND_FormatBounded(text, std::size(text), u"%d.%02d", int((version >> 8) & 0xFF), int(version & 0xFF));
  return text;
}

std::u16string SerialText(uint32_t serial) {
  char16_t text[16];
  // Eight upper-case hex digits with leading zeros, so 0x1A2B gives "00001A2B".
  FND_FormatBounded(text, std::size(text), u"%08X", serial);
  return text;
}

namespace {

std::u16string Text(const char* key) { return FND_LocText(key); }

std::u16string WithParam(const char* key, const char16_t* param) {
  char16_t text[1200];
  // When substituting the parameter fails, the key's plain text stands in, without the parameter.
  if (!FND_LocTextWithParam(key, param, text, std::size(text))) return Text(key);
  return text;
}

}  // namespace

std::vector<OnlineRow> BuildInfoRows(const CNX_GatewayInfo& gateway, const CNX_ModuleInfo modules[2]) {
  std::vector<OnlineRow> rows;
  std::u16string group = Text("LOC_INFO_GROUP_DUX_SYSTEM_INFORMATION");
  rows.push_back({group, Text("LOC_INFO_DUX_BOOTLOADER_VERSION"), VersionText(gateway.myBootloaderVersion)});
  rows.push_back({group, Text("LOC_INFO_DUX_APPLICATION_VERSION"), VersionText(gateway.myApplicationVersion)});
  rows.push_back({group, Text("LOC_INFO_DUX_PODUCT_VERSION"), VersionText(gateway.myProductVersion)});
  rows.push_back({group, Text("LOC_INFO_DUX_SERIAL_NUMBER"), SerialText(gateway.mySerialNumber)});
  // Index 1 comes before index 0, so the groups follow the gateway's in the order upper, then
  // lower; each group title carries that module's name as its parameter.
  for (int side : {1, 0}) {
    const CNX_ModuleInfo& m = modules[side];
    group = WithParam(side == 1 ? "LOC_INFO_GROUP_UPPER_MOD_FIELDBUS_SYSTEM_INFORMATION"
                                : "LOC_INFO_GROUP_LOWER_MOD_FIELDBUS_SYSTEM_INFORMATION",
                      m.myName.Text());
    rows.push_back({group, Text("LOC_INFO_MOD_BOOTLOADER_VERSION"), VersionText(m.myBootloaderVersion)});
    rows.push_back({group, Text("LOC_INFO_MOD_APPLICATION_VERSION"), VersionText(m.myApplicationVersion)});
    rows.push_back({group, Text("LOC_INFO_MOD_SERIAL_NUMBER"), SerialText(m.mySerialNumber)});
    // An empty MAC text means the module reported none, so no row is added.
    if (m.myMac.Text()[0] != 0) rows.push_back({group, Text("LOC_INFO_MOD_ETH_MACID"), m.myMac.Text()});
  }
  return rows;
}

ModeChoice BuildModeChoice(const CNX_OperationModeList& modes, const CNX_OperationMode& current) {
  ModeChoice choice;
  for (uint32_t i = 0; i < modes.Count(); ++i) {
    choice.myItems.emplace_back(modes[i].myText);
    // There is no break, so with duplicate names the last match wins; with no match, mySelected
    // stays 0.
    if (FND_TextCompare(modes[i].myText, current.myText) == 0) choice.mySelected = i;
  }
  // An empty list leaves a disabled choice holding only the "not available" text, so the view
  // still has one item to select.
  choice.myEnabled = !choice.myItems.empty();
  if (!choice.myEnabled) {
    choice.myItems.push_back(Text("LOC_OPERATION_MODE_NOT_AVIABLE"));
    choice.mySelected = 0;
  }
  return choice;
}

std::vector<LanguageItem> BuildLanguageItems() {
  std::vector<LanguageItem> items;
  for (uint32_t i = 0; i < PLT_LocLanguageCount(); ++i) {
    const PLT_Language* language = PLT_LocLanguageAt(i);
    // Null entries from the language table are skipped.
    if (language != nullptr) items.push_back({language->myName, language->myLcid});
  }
  // The sort is stable, so names that differ only in case keep the order of the language table.
  std::stable_sort(items.begin(), items.end(), [](const LanguageItem& a, const LanguageItem& b) {
    return FND_TextCompareNoCase(a.myName.c_str(), b.myName.c_str()) < 0;
  });
  return items;
}
