/*
 * Builds the configuration part of the project summary as data. FillConfigSummary sets the title
 * and heading, puts the four project rows into the fixed project section, appends a gateway
 * section with the reboot setting, then calls AddSide for the upper and then the lower network.
 * AddSide appends a titled section first, so every row it adds can carry that section's index,
 * then adds sizes, the offline option and the control status before AddNetworkSummaryRows adds the
 * network-specific rows. The first failed append ends the fill with false, and the rows added
 * before it stay in the summary.
 */
#include "gateway/pages/config_summary.h"

#include <cstring>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/loc_table.h"
#include "foundation/text.h"

namespace {

// When myRealtimeHeader is set, the stored output size includes these header bytes, so the summary
// subtracts them to show the size the engineer entered; a stored 36 shows as 32.
constexpr uint32_t kHeaderBytes = 4;

// Appends a section with no rows, holding only the title, and returns its position through index;
// index is written only when the append succeeds.
bool AddSection(SummaryData* summary, const char16_t* title, uint32_t* index) {
  SummarySection section;
  std::memset(&section, 0, sizeof section);
  FND_TextCopy(section.myTitle, kSummaryTextSize, title);
  if (!summary->mySections.Append(section)) return false;
  *index = summary->mySections.Count() - 1;
  return true;
}

bool AddNumberRow(SummaryData* summary, uint32_t section, const char16_t* label, uint32_t value) {
  char16_t number[16];
  // 16 characters hold any 32-bit decimal, including its sign and the terminator.
  FND_Format(number, 16, u"%d", int(value));
  return AddSummaryRow(summary, section, label, number);
}

bool AddSide(const DuxConfig& config, int side, SummaryData* summary) {
  const ModConfig& m = config.myMod[side];
  const NetworkTypeConfig& t = config.myNwTypeCfg[side];
  const bool upper = side == kSideUpper;
  char16_t title[kSummaryTextSize];
  const char16_t* name = nullptr;
  bool known;
  {
    // A side with no network type selected makes GetNetworkTypeName fail; the scope keeps that
    // expected failure silent until the block closes.
    FND_ErrorSilenceScope unknownTypeIsExpected;
    known = config.GetNetworkTypeName(side, &name);
  }
  // A known type titles the section with its name; otherwise the tree's side title is used with
  // the "no network type selected" text as its parameter.
  if (known)
    FND_LocTextWithParam(upper ? "LOC_DUX_UPPER_NETWORK" : "LOC_DUX_LOWER_NETWORK", name, title, kSummaryTextSize);
  else
    FND_LocTextWithParam(upper ? "LOC_TREE_UPPER_NETWORK" : "LOC_TREE_LOWER_NETWORK",
                         FND_LocText("LOC_TREE_NO_NETWORK_TYPE_SELECTED"), title, kSummaryTextSize);
  uint32_t section = 0;
  if (!AddSection(summary, title, &section)) return false;

  char16_t label[kSummaryTextSize];
  FND_LocTextWithParam("LOC_MOD_IO_SIZE_IN", t.myIoDataName.Text(), label, kSummaryTextSize);
  if (!AddNumberRow(summary, section, label, m.myIoDataIn)) return false;
  FND_LocTextWithParam("LOC_MOD_IO_SIZE_OUT", t.myIoDataName.Text(), label, kSummaryTextSize);
  // The header bytes are subtracted only when the header flag is nonzero, matching what the page
  // shows for this side.
  if (!AddNumberRow(summary, section, label, m.myRealtimeHeader != 0 ? m.myIoDataOut - kHeaderBytes : m.myIoDataOut))
    return false;
  // Parameter sizes get their own rows only when the parameter data has a name other than the I/O
  // data; with equal names they are left out.
  if (FND_TextCompare(t.myParamDataName.Text(), t.myIoDataName.Text()) != 0) {
    FND_LocTextWithParam("LOC_MOD_PARAM_SIZE_IN", t.myParamDataName.Text(), label, kSummaryTextSize);
    if (!AddNumberRow(summary, section, label, m.myParamDataIn)) return false;
    FND_LocTextWithParam("LOC_MOD_PARAM_SIZE_OUT", t.myParamDataName.Text(), label, kSummaryTextSize);
    if (!AddNumberRow(summary, section, label, m.myParamDataOut)) return false;
  }
  if (!AddSummaryRow(summary, section, FND_LocText("LOC_MOD_OFFLINE_OPTION"),
                     FND_LocText(m.myFreezeClear != 0 ? "LOC_MOD_OFFLINEOPTION_FREEZE" : "LOC_MOD_OFFLINEOPTION_CLEAR")))
    return false;
  // The row is added only for types that use a control status word; the && means false comes only
  // from a failed append.
  if (t.myUseControlStatus &&
      !AddSummaryRow(summary, section, FND_LocText("LOC_MOD_CONTROL_STATUS_WORD"),
                     FND_LocText(m.myControlStatus != 0 ? "LOC_MOD_CONTROL_STATUS_ENABLE"
                                                        : "LOC_MOD_CONTROL_STATUS_DISABLE")))
    return false;
  return AddNetworkSummaryRows(config, side, section, summary);
}

}  // namespace

// A null label or value becomes empty text; the memset clears any field that is not set here.
bool AddSummaryRow(SummaryData* summary, uint32_t section, const char16_t* label, const char16_t* value) {
  SummaryRow row;
  std::memset(&row, 0, sizeof row);
  row.mySection = section;
  FND_TextCopy(row.myLabel, kSummaryTextSize, label != nullptr ? label : u"");
  FND_TextCopy(row.myValue, kSummaryTextSize, value != nullptr ? value : u"");
  return summary->myRows.Append(row);
}

bool FillConfigSummary(const DuxConfig& config, SummaryData* summary) {
  FND_TextCopy(summary->myTitle, kSummaryTextSize, u"brovexcfg");
  FND_TextCopy(summary->myHeading, kSummaryTextSize, FND_LocText("LOC_PRINT_CONFIGURATION"));
  const struct {
    const char* key;
    const char16_t* value;
  } project[] = {
      {"LOC_PRINT_PROJECTNAME", config.myProjectName.Text()},
      {"LOC_PRINT_PROJECTCREATOR", config.myProjectCreator.Text()},
      {"LOC_PRINT_PROJECTVERSION", config.myProjectVersion.Text()},
      {"LOC_PRINT_PROJECTINFO", config.myProjectDescription.Text()},
  };
  // Project rows go into the fixed kSummaryProjectRows section rather than into a section appended
  // here.
  for (const auto& row : project)
    if (!AddSummaryRow(summary, kSummaryProjectRows, FND_LocText(row.key), row.value)) return false;
  uint32_t gateway = 0;
  if (!AddSection(summary, FND_LocText("LOC_TREE_BROVEX_CLASSIC"), &gateway) ||
      !AddSummaryRow(summary, gateway, FND_LocText("LOC_DUX_REBOOT_AFTER_DISCONNECTION"),
                     FND_LocText(config.myRebootAfterDisconnect != 0 ? "LOC_MOD_CONTROL_STATUS_ENABLE"
                                                                     : "LOC_MOD_CONTROL_STATUS_DISABLE")))
    return false;
  // The upper side comes first; when it fails, the lower side is not added.
  return AddSide(config, kSideUpper, summary) && AddSide(config, kSideLower, summary);
}
