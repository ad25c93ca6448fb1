/*
 * Keeps the gateway project record for both sides and the rules that tie a side's module fields to
 * its catalogue entry, spec file and type description. SelectNetworkType loads a new entry's spec
 * file and type record into locals, carries old block values across, commits them and then calls
 * NormaliseSide. NormaliseSide strips a dropped realtime header, fixes or checks the I/O sizes and
 * clears the fields the new type does not use. The size and range queries reach the catalogue
 * limits through the side's fieldbus type, module type and software version, so their results
 * change as soon as those fields do.
 */
#include "gateway/model/dux_config.h"

#include <cstring>

#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "foundation/range_list.h"
#include "foundation/text.h"
#include "framework/folders.h"
#include "gateway/model/data_folder.h"
#include "gateway/model/type_text.h"

namespace {

// Records PLT_LOC_ERR_ILLEGAL for any side other than 0 or 1, so callers only need to return on
// false.
bool ValidSide(int side) {
  if (side == kSideLower || side == kSideUpper) return true;
  FND_RecordError(PLT_LOC_ERR_ILLEGAL);
  return false;
}

// The data folder to use: the caller's, or the one beside the program.
const char* ChooseDataFolder(const char* dataFolder, char (&buffer)[kPLT_PathSize]) {
  // A caller's folder is used as given, even an empty one; only null selects the folder beside the
  // program.
  if (dataFolder != nullptr) return dataFolder;
  // Null tells the caller that DuxDataFolder failed and has already recorded its error.
  return DuxDataFolder(buffer, sizeof buffer) ? buffer : nullptr;
}

// The message info and command that CcLinkMode matches to find the block holding the CC-Link
// version setting.
constexpr uint32_t kCcLinkVersionInfo = 0x4002;
constexpr uint32_t kCcLinkVersionCommand = 2;
// Output bytes a realtime header takes: NormaliseSide gives them back when the header is dropped,
// and AllowedOutputRange reserves them.
constexpr uint32_t kRealtimeHeaderBytes = 4;

}  // namespace

// Every field is zeroed first, so both flags end up false and only the two names get non-empty
// defaults.
void ResetNetworkTypeConfig(NetworkTypeConfig* config) {
  *config = {};
  config->myIoDataName.Assign(FND_LocText("LOC_MOD_DEFAULT_IO_DATA_NAME"));
  config->myParamDataName.Assign(FND_LocText("LOC_MOD_DEFAULT_PARAM_DATA_NAME"));
}

bool LoadTypeDescription(const char* dataFolder, uint32_t fieldbusType, uint32_t moduleType,
                         NetworkTypeConfig* config) {
  // The whole of type.txt is loaded on each call. Config is written only after the matching record
  // is found, so any failure leaves it untouched.
  TypeText types;
  if (!LoadTypeText(dataFolder, &types)) return false;
  const TypeDescription* record = FindTypeDescription(types, fieldbusType, moduleType);
  if (record == nullptr) {
    FND_RecordError(PLT_LOC_ERR_NOT_FOUND);
    return false;
  }
  config->myIoDataName.AssignAscii(record->myIoDataName);
  config->myParamDataName.AssignAscii(record->myParamDataName);
  config->myFixedSize = record->myFixedSize;
  config->myUseControlStatus = record->myUseControlStatus;
  return true;
}

void CarryValuesOver(const SpecFile& next, const SpecFile& previous, const unsigned int (&current)[kSpecificValueCount],
                     unsigned int (&values)[kSpecificValueCount]) {
  // Both counts are capped at 5 because the value arrays have only that many places; blocks beyond
  // the fifth get no value.
  const uint32_t newCount = next.Count() < kSpecificValueCount ? next.Count() : kSpecificValueCount;
  const uint32_t oldCount = previous.Count() < kSpecificValueCount ? previous.Count() : kSpecificValueCount;
  // Starting from the new defaults and zeros means a block with no match keeps its default.
  for (uint32_t i = 0; i < kSpecificValueCount; ++i) values[i] = i < newCount ? next.Block(i)->myDefaultValue : 0;
  for (uint32_t i = 0; i < newCount; ++i) {
    const Specblock& b = *next.Block(i);
    for (uint32_t j = 0; j < oldCount; ++j) {
      const Specblock& old = *previous.Block(j);
      // All four message fields must match and the old value must lie in the new block's range;
      // when several old blocks match, the last one wins. Example: new block 0 and old block 2
      // agree on all four, current[2] is 3 and the new range contains 3, so values[0] becomes 3
      // instead of the default.
      if (b.myMessageCommand == old.myMessageCommand && b.myMessageInfo == old.myMessageInfo &&
          b.myMessagePosition == old.myMessagePosition && b.myMessageSize == old.myMessageSize &&
          FND_RangeListContains(b.myRange.Text(), current[j]))
        values[i] = current[j];
    }
  }
}

// The catalogue is set before Reset, and Reset with resetNames false leaves the spec files as
// constructed.
DuxConfig::DuxConfig() : myCatalogue(NetworkTypeCatalogue()), myCatalogueCount(kNetworkTypeCount) {
  Reset(0, false);
}

// Empties both spec files, which own their blocks.
DuxConfig::~DuxConfig() {
  mySpecFile[kSideLower].Empty();
  mySpecFile[kSideUpper].Empty();
}

bool DuxConfig::CopyFrom(const DuxConfig& other) {
  // Copying onto itself returns at once.
  if (&other == this) return true;
  // Both spec files are deep-copied into locals before anything changes, so running out of memory
  // there leaves this record untouched.
  SpecFile copies[2];
  for (int side = kSideLower; side <= kSideUpper; ++side)
    if (!copies[side].CopyFrom(other.mySpecFile[side])) return false;
  for (int side = kSideLower; side <= kSideUpper; ++side) {
    if (!mySpecFile[side].TakeOver(copies[side])) return false;
    myMod[side] = other.myMod[side];
    myNwTypeCfg[side] = other.myNwTypeCfg[side];
  }
  myImageWord = other.myImageWord;
  std::memcpy(myImageBytesA, other.myImageBytesA, sizeof myImageBytesA);
  std::memcpy(myImageBytesB, other.myImageBytesB, sizeof myImageBytesB);
  std::memcpy(myImageBytesC, other.myImageBytesC, sizeof myImageBytesC);
  std::memcpy(myImageBytesD, other.myImageBytesD, sizeof myImageBytesD);
  std::memcpy(myImageBytesE, other.myImageBytesE, sizeof myImageBytesE);
  std::memcpy(myImageBytesF, other.myImageBytesF, sizeof myImageBytesF);
  std::memcpy(myImageBytesG, other.myImageBytesG, sizeof myImageBytesG);
  std::memcpy(myImageBytesH, other.myImageBytesH, sizeof myImageBytesH);
  std::memcpy(myImageBytesI, other.myImageBytesI, sizeof myImageBytesI);
  myProjectName = other.myProjectName;
  myProjectCreator = other.myProjectCreator;
  myProjectDescription = other.myProjectDescription;
  myProjectVersion = other.myProjectVersion;
  myProductVersion = other.myProductVersion;
  myRebootAfterDisconnect = other.myRebootAfterDisconnect;
  mySerialNumber = other.mySerialNumber;
  myNativeVersion = other.myNativeVersion;
  myJavaVersion = other.myJavaVersion;
  myRestore = other.myRestore;
  myStatusText = other.myStatusText;
  // Only the catalogue pointer is copied, so both records read the same table.
  myCatalogue = other.myCatalogue;
  myCatalogueCount = other.myCatalogueCount;
  return true;
}

// Clears the stored fields and the status text. The project version restarts at "1.0", and both
// I/O sizes restart at 20 bytes per direction.
void DuxConfig::Reset(uint8_t restore, bool resetNames) {
  myRestore = restore;
  myProjectName.Assign(u"");
  myProjectCreator.Assign(u"");
  myProjectDescription.Assign(u"");
  myProjectVersion.Assign(u"1.0");
  myImageWord = 0;
  std::memset(myImageBytesA, 0, sizeof myImageBytesA);
  std::memset(myImageBytesB, 0, sizeof myImageBytesB);
  std::memset(myImageBytesC, 0, sizeof myImageBytesC);
  std::memset(myImageBytesD, 0, sizeof myImageBytesD);
  std::memset(myImageBytesE, 0, sizeof myImageBytesE);
  std::memset(myImageBytesF, 0, sizeof myImageBytesF);
  std::memset(myImageBytesG, 0, sizeof myImageBytesG);
  std::memset(myImageBytesH, 0, sizeof myImageBytesH);
  std::memset(myImageBytesI, 0, sizeof myImageBytesI);
  myProductVersion = 0;
  myRebootAfterDisconnect = 0;
  mySerialNumber = 0;
  myNativeVersion = 0;
  myJavaVersion = 0;
  for (int side = kSideLower; side <= kSideUpper; ++side) {
    myMod[side] = ModConfig{};
    myMod[side].myIoDataIn = kDefaultIoSize;
    myMod[side].myIoDataOut = kDefaultIoSize;
    ResetNetworkTypeConfig(&myNwTypeCfg[side]);
  }
  myStatusText.Assign(FND_LocText("LOC_TREE_NO_CONFIG_LOADED"));
  // Only with resetNames are the spec files emptied; on open or undo the serializer's read empties
  // and refills them.
  if (resetNames) {
    for (int side = kSideLower; side <= kSideUpper; ++side) {
      ResetNetworkTypeConfig(&myNwTypeCfg[side]);
      mySpecFile[side].Empty();
    }
  }
}

bool DuxConfig::SelectNetworkType(int side, uint32_t entry, const char* dataFolder) {
  if (!ValidSide(side)) return false;
  // Entry indexes myCatalogue, so any value from myCatalogueCount up is refused with
  // PLT_LOC_ERR_ILLEGAL.
  if (entry >= myCatalogueCount) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  char buffer[kPLT_PathSize];
  const char* folder = ChooseDataFolder(dataFolder, buffer);
  if (folder == nullptr) return false;
  const NetworkType& e = myCatalogue[entry];
  // Everything is loaded beside the side first, so that a failure leaves the
  // side as it was, type codes included.
  SpecFile spec;
  if (!::LoadSpecFile(folder, e.myModuleType, e.myFieldbusType, e.myMinSwVersion, &spec)) return false;
  // A copy of the side's type config is filled, so a failed load leaves myNwTypeCfg alone.
  NetworkTypeConfig typeConfig = myNwTypeCfg[side];
  if (!::LoadTypeDescription(folder, e.myFieldbusType, e.myModuleType, &typeConfig)) return false;
  ModConfig& m = myMod[side];
  unsigned int values[kSpecificValueCount];
  // This must run before TakeOver, while mySpecFile[side] still holds the old blocks that
  // m.myFieldbusSpecific refers to.
  CarryValuesOver(spec, mySpecFile[side], m.myFieldbusSpecific, values);
  if (!mySpecFile[side].TakeOver(spec)) return false;
  m.myFieldbusType = e.myFieldbusType;
  m.myModuleType = e.myModuleType;
  m.mySwVersion = e.myMinSwVersion;
  std::memcpy(m.myFieldbusSpecific, values, sizeof values);
  myNwTypeCfg[side] = typeConfig;
  // It runs last because it derives the rest of the side from the new module type, fieldbus type
  // and type config.
  NormaliseSide(side);
  return true;
}

bool DuxConfig::ApplyFixedSizes(int side) {
  if (!ValidSide(side)) return false;
  ModConfig& m = myMod[side];
  // Applies only to a PROFIBUS master module or to a type whose description sets myFixedSize; for
  // any other side nothing changes and false is returned.
  if (!(IsMasterModuleType(m.myModuleType) && m.myFieldbusType == kFieldbusProfibus) && !myNwTypeCfg[side].myFixedSize)
    return false;
  int index = FindNetworkType(side);
  // An entry not in the catalogue (index -1) falls back to 20 bytes in each direction.
  m.myIoDataIn = index >= 0 ? myCatalogue[index].myMaxIn : kDefaultIoSize;
  m.myIoDataOut = index >= 0 ? myCatalogue[index].myMaxOut : kDefaultIoSize;
  m.myParamDataIn = 0;
  m.myParamDataOut = 0;
  return true;
}

void DuxConfig::NormaliseSide(int side) {
  if (!ValidSide(side)) return;
  ModConfig& m = myMod[side];
  const NetworkTypeConfig& t = myNwTypeCfg[side];
  const bool master = IsMasterModuleType(m.myModuleType);
  // A header that the new type does not keep gives its bytes back first, so the
  // sizes are then checked (and set where needed) for the type as they will
  // stand: giving them back afterwards could undo what the check just set.
  if (!KeepsRealtimeHeader(m.myFieldbusType)) {
    // Only a non-master side's output size carries the header: 10 bytes become 6, and 3 become 0
    // instead of wrapping below zero.
    if (!master && m.myRealtimeHeader != 0)
      m.myIoDataOut = m.myIoDataOut >= kRealtimeHeaderBytes ? m.myIoDataOut - kRealtimeHeaderBytes : 0;
    m.myRealtimeHeader = 0;
  }
  // Fixed sizes win; otherwise sizes that already fit the new type are kept. Failing both, a
  // CC-Link side takes the sizes for one station, and any other side, or a CC-Link setting that
  // fails, falls back to 20 bytes each way with no parameter data.
  if (!ApplyFixedSizes(side) && !SizeCheck(side)) {
    if (m.myFieldbusType != kFieldbusCcLink || !SetCcLinkSizes(side, 1, 1)) {
      m.myIoDataIn = kDefaultIoSize;
      m.myIoDataOut = kDefaultIoSize;
    }
    m.myParamDataIn = 0;
    m.myParamDataOut = 0;
  }
  // Master options, live list and MAC id follow from the new types. Control/status survives only
  // where the type description uses it, and the other side-specific settings are cleared.
  m.myMasterEnabled = master && HasMasterOptions(m.myFieldbusType);
  if (!m.myMasterEnabled) m.myMasterLiveList = 0;
  m.myMasterUcmmTimeout = 0;
  m.myBlVersion = 0;
  if (!t.myUseControlStatus) m.myControlStatus = 0;
  std::memset(m.myEtnMacId, 0, sizeof m.myEtnMacId);
  m.mySerialNumber = 0;
  m.myHasMacId = HasMacAddress(m.myFieldbusType);
  m.myCcLinkSystemAreaMode = 0;
  m.myCcLinkDiagLocation = 0;
  m.myAsiValidDataList = 0;
}

bool DuxConfig::LoadSpecFile(int side, const char* dataFolder, char* chosenName) {
  // The name is cleared before any check, so a caller never reads a stale name after a failure.
  if (chosenName != nullptr) chosenName[0] = 0;
  if (!ValidSide(side)) return false;
  char buffer[kPLT_PathSize];
  const char* folder = ChooseDataFolder(dataFolder, buffer);
  const ModConfig& m = myMod[side];
  return folder != nullptr &&
         ::LoadSpecFile(folder, m.myModuleType, m.myFieldbusType, m.mySwVersion, &mySpecFile[side], chosenName);
}

bool DuxConfig::LoadTypeDescription(int side, const char* dataFolder) {
  if (!ValidSide(side)) return false;
  char buffer[kPLT_PathSize];
  const char* folder = ChooseDataFolder(dataFolder, buffer);
  return folder != nullptr &&
         ::LoadTypeDescription(folder, myMod[side].myFieldbusType, myMod[side].myModuleType, &myNwTypeCfg[side]);
}

int DuxConfig::FindNetworkType(int side) const {
  // Returns -1 for a bad side; callers treat any negative index as a type outside the catalogue.
  if (!ValidSide(side)) return -1;
  const ModConfig& m = myMod[side];
  return FindNetworkTypeEntry(m.myFieldbusType, m.myModuleType, m.mySwVersion);
}

bool DuxConfig::GetLimits(int side, NetworkTypeLimits* limits) const {
  if (!ValidSide(side)) return false;
  const ModConfig& m = myMod[side];
  return GetNetworkTypeLimits(m.myFieldbusType, m.myModuleType, m.mySwVersion, limits);
}

bool DuxConfig::GetNetworkTypeName(int side, const char16_t** name) const {
  int index = FindNetworkType(side);
  if (index < 0) return false;
  *name = myCatalogue[index].myName.Text();
  return true;
}

bool DuxConfig::SizeCheck(int side) const {
  if (!ValidSide(side)) return false;
  const ModConfig& m = myMod[side];
  if (m.myFieldbusType == kFieldbusCcLink) {
    // Only plain CC-Link (mode 1) is checked, by station count; mode 2 sizes are accepted as they
    // stand.
    if (CcLinkMode(side) != 1) return true;
    // Stations are counted as 12 input bytes each: 36 in and 36 out give 3 stations and pass, 60
    // gives 5 and fails, and unequal sizes fail.
    const uint32_t stations = m.myIoDataIn / 12;
    return m.myIoDataIn == m.myIoDataOut && stations >= 1 && stations <= 4;
  }
  NetworkTypeLimits l;
  if (!GetLimits(side, &l)) return false;
  // The sums are formed in 64 bits, so two large 32-bit sizes cannot wrap before the total and
  // parameter limits are tested.
  const int64_t in = m.myIoDataIn;
  const int64_t out = m.myIoDataOut;
  auto within = [](const NetworkTypeRange& r, int64_t value) {
    return FND_RangeInRange(r.myMin, r.myMax, r.myText, value);
  };
  return within(l.myIn, in) && within(l.myOut, out) && within(l.myTotal, in + out) &&
         within(l.myWithParam, int64_t(m.myParamDataIn) + in) && within(l.myWithParam, int64_t(m.myParamDataOut) + out);
}

bool DuxConfig::AllowedInputRange(const NetworkTypeLimits& limits, int side, NetworkTypeRange* range) const {
  if (!ValidSide(side)) return false;
  const ModConfig& m = myMod[side];
  int64_t lower = limits.myIn.myMin;
  // A control/status word needs at least 2 input bytes, so the lower bound is raised to 2.
  if (m.myControlStatus != 0 && lower < 2) lower = 2;
  int64_t upper = limits.myIn.myMax;
  // The upper bound is the smallest of the input maximum and what the total and parameter limits
  // leave. Example: input max 100; total max 150 with 80 out; parameter max 120 with 60 parameter
  // in. This gives min(100, 70, 60) = 60.
  if (limits.myTotal.myMax - int64_t(m.myIoDataOut) < upper) upper = limits.myTotal.myMax - int64_t(m.myIoDataOut);
  if (limits.myWithParam.myMax - int64_t(m.myParamDataIn) < upper)
    upper = limits.myWithParam.myMax - int64_t(m.myParamDataIn);
  SetNetworkTypeRange(range, lower, upper);
  return true;
}

bool DuxConfig::AllowedOutputRange(const NetworkTypeLimits& limits, int side, NetworkTypeRange* range) const {
  if (!ValidSide(side)) return false;
  const ModConfig& m = myMod[side];
  // With a realtime header the field may hold 4 bytes fewer; the total and parameter limits then
  // cut the bound as for input.
  int64_t upper = limits.myOut.myMax - (m.myRealtimeHeader != 0 ? int64_t(kRealtimeHeaderBytes) : 0);
  if (limits.myTotal.myMax - int64_t(m.myIoDataIn) < upper) upper = limits.myTotal.myMax - int64_t(m.myIoDataIn);
  if (limits.myWithParam.myMax - int64_t(m.myParamDataOut) < upper)
    upper = limits.myWithParam.myMax - int64_t(m.myParamDataOut);
  SetNetworkTypeRange(range, limits.myOut.myMin, upper);
  return true;
}

bool DuxConfig::BlockValue(int side, uint32_t block, uint32_t* value) const {
  // Checks the side without ValidSide, so a refusal records no error while CcLinkMode probes every
  // block.
  if (side != kSideLower && side != kSideUpper) return false;
  // Only the first five blocks have stored values, and only when the spec file has that many.
  if (block >= kSpecificValueCount || block >= mySpecFile[side].Count()) return false;
  *value = myMod[side].myFieldbusSpecific[block];
  return true;
}

uint32_t DuxConfig::CcLinkMode(int side) const {
  if (side != kSideLower && side != kSideUpper) return 0;
  if (myMod[side].myFieldbusType != kFieldbusCcLink) return 0;
  const SpecFile& spec = mySpecFile[side];
  for (uint32_t i = 0; i < spec.Count(); ++i) {
    const Specblock& b = *spec.Block(i);
    uint32_t value;
    // Blocks other than the version block, and blocks without a stored value, are skipped.
    if (b.myMessageCommand != kCcLinkVersionCommand || b.myMessageInfo != kCcLinkVersionInfo ||
        !BlockValue(side, i, &value))
      continue;
    for (const SpecblockAlternative* alt : b.myAlts)
      if (alt->myValue == value && FND_TextCompare(alt->myName.Text(), u"Enabled") == 0) return 2;
  }
  return 1;
}

bool DuxConfig::SetCcLinkSizes(int side, uint32_t stations, uint32_t extendedCyclic) {
  if (!ValidSide(side)) return false;
  const uint32_t mode = CcLinkMode(side);
  // Mode 0 means the side is not CC-Link; CcLinkIoSize then validates the values before either
  // size field is written.
  if (mode == 0) {
    FND_RecordError(kDuxErrNotCcLink);
    return false;
  }
  uint32_t size;
  if (!CcLinkIoSize(mode, stations, extendedCyclic, &size)) {
    FND_RecordError(kDuxErrCcLinkSetting);
    return false;
  }
  myMod[side].myIoDataIn = size;
  // In and out are set equal, which SizeCheck requires in mode 1.
  myMod[side].myIoDataOut = size;
  return true;
}

uint32_t DuxConfig::ParamLimit(int side) const {
  int index = FindNetworkType(side);
  // A type not in the catalogue gets kUnknownTypeLimit.
  return index >= 0 ? myCatalogue[index].myMaxWithParam : kUnknownTypeLimit;
}

uint32_t DuxConfig::SelectionList(int side, NetworkTypeChoice* items, uint32_t* current) const {
  const int currentEntry = FindNetworkType(side);
  uint32_t count = 0;
  bool found = false;
  for (uint32_t i = 0; i < myCatalogueCount; ++i) {
    const NetworkType& e = myCatalogue[i];
    const bool isCurrent = int(i) == currentEntry;
    // Master modules are offered only on the upper side.
    if (IsMasterModuleType(e.myModuleType) && side != kSideUpper) continue;
    // Legacy entries stay hidden unless the side already holds them.
    if (e.myLegacy != 0 && !isCurrent) continue;
    if (isCurrent) {
      *current = count;
      found = true;
    }
    items[count++] = NetworkTypeChoice{i, e.myName.Text()};
  }
  // Also when the side holds a type it could not be given (a master below):
  // the list then still shows what is selected.
  if (!found) {
    *current = count;
    // With this item the count can reach kNetworkTypeCount plus one, which is why items needs
    // kMaxNetworkTypeChoices places.
    items[count++] = NetworkTypeChoice{kNotSelectedIndex, kNotSelectedName};
  }
  return count;
}
