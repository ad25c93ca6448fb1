/*
 * Builds the process-wide network type catalogue from the constant row table and answers questions
 * against it. FindNetworkTypeEntry finds a row by fieldbus type, module type and software version,
 * and GetNetworkTypeLimits turns that row's limits into ranges with text. The set tests and
 * CC-Link sizing stand apart and only take numbers. Catalogue entries keep the kRows index, so an
 * index returned by the lookup names the same row in both tables.
 */
#include "gateway/model/network_types.h"

#include "foundation/error.h"
#include "foundation/format.h"

namespace {

// One compile-time catalogue row; Catalogue copies it field by field into a NetworkType, turning
// the key into the entry's live name.
struct Row {
  const char* key;
  uint32_t fieldbusType;
  uint32_t moduleType;
  uint32_t minSwVersion;
  bool legacy;
  uint32_t maxIn;
  uint32_t maxOut;
  uint32_t maxTotal;
  uint32_t maxWithParam;
};

// The order matters: look-ups walk it downwards, the selection list upwards.
constexpr Row kRows[kNetworkTypeCount] = {
    {"LOC_NETWORK_TYPE_PDP_DPV1_MASTER", 5, 0x0201, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_PDP_DPV1_SLAVE", 5, 0x0101, 0, false, 244, 244, 344, 512},
    {"LOC_NETWORK_TYPE_INTERBUS_SLAVE", 16, 0x0101, 0, false, 20, 20, 40, 512},
    {"LOC_NETWORK_TYPE_INTERBUS_SLAVE_CU_FO", 17, 0x0101, 0, false, 20, 20, 40, 512},
    {"LOC_NETWORK_TYPE_LON_SLAVE", 21, 0x0101, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_COP_SLAVE", 32, 0x0101, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_DEV_MASTER", 37, 0x0201, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_DEV_SLAVE", 37, 0x0101, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_FIP_IO_SLAVE", 53, 0x0101, 0, false, 64, 64, 128, 512},
    {"LOC_NETWORK_TYPE_MBPLUS_SLAVE", 64, 0x0101, 0, false, 64, 64, 128, 512},
    {"LOC_NETWORK_TYPE_MBRTU_SLAVE", 69, 0x0101, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_REMOTE_IO_SLAVE", 85, 0x0101, 0, true, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_CONTROLNET", 101, 0x0101, 0, false, 450, 450, 900, 512},
    {"LOC_NETWORK_TYPE_ETN_MBTCP", 128, 0x0101, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_ETN_IDA", 129, 0x0101, 0, true, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_ETN_MBTCPW", 130, 0x0101, 0, true, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_ETN_ETH_IP", 131, 0x0101, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_ETN_PROFINET", 132, 0x0101, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_ETN_MASTER_V106", 133, 0x0201, 0, true, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_ETN_MASTER", 133, 0x0201, 0x0107, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_ETC", 135, 0x0101, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_ETN_PROFINET_IRT", 137, 0x0101, 0, false, 220, 220, 440, 512},
    {"LOC_NETWORK_TYPE_CCLINK", 144, 0x0101, 0, true, 48, 48, 96, 48},
    {"LOC_NETWORK_TYPE_CCLINK_V2", 144, 0x0101, 0x0200, false, 368, 368, 736, 368},
    {"LOC_NETWORK_TYPE_ASI", 145, 0x0201, 0, true, 64, 64, 128, 64},
    {"LOC_NETWORK_TYPE_ASI_V2", 145, 0x0201, 0x0200, false, 312, 312, 624, 312},
    {"LOC_NETWORK_TYPE_ETN_ETH_IP_MBTCP_2P", 148, 0x0101, 0, false, 512, 512, 1024, 512},
    {"LOC_NETWORK_TYPE_ETN_PROFINET_IRT_FO", 157, 0x0101, 0, false, 220, 220, 440, 512},
    {"LOC_NETWORK_TYPE_ETN_CCLINK_IE", 158, 0x0101, 0, false, 512, 512, 1024, 512},
};

struct Catalogue {
  NetworkType entries[kNetworkTypeCount];

  // Runs once, from the function-local static; legacy becomes 0 or 1, and entry i always mirrors
  // kRows[i].
  Catalogue() {
    for (uint32_t i = 0; i < kNetworkTypeCount; ++i) {
      const Row& r = kRows[i];
      NetworkType& e = entries[i];
      e.myFieldbusType = r.fieldbusType;
      e.myModuleType = r.moduleType;
      e.myMinSwVersion = r.minSwVersion;
      e.myLegacy = r.legacy ? 1 : 0;
      e.myMaxIn = r.maxIn;
      e.myMaxOut = r.maxOut;
      e.myMaxTotal = r.maxTotal;
      e.myMaxWithParam = r.maxWithParam;
      e.myName.SetKey(r.key);
    }
  }
};

// Bytes: occupied stations 1..4 by extended cyclic setting 1, 2, 4, 8.
constexpr uint32_t kCcLinkV2Sizes[4][4] = {
    {12, 20, 40, 80},
    {24, 44, 88, 176},
    {36, 68, 136, 272},
    {48, 92, 184, 368},
};

// Linear scan; N is deduced from the array, so each caller's set can have any length.
template <size_t N>
bool IsOneOf(uint32_t value, const uint32_t (&set)[N]) {
  for (uint32_t v : set)
    if (v == value) return true;
  return false;
}

}  // namespace

const NetworkType* NetworkTypeCatalogue() {
  // A function-local static: built once, on first use, by whichever thread comes first.
  static Catalogue catalogue;
  return catalogue.entries;
}

int FindNetworkTypeEntry(uint32_t fieldbusType, uint32_t moduleType, uint32_t swVersion) {
  const NetworkType* table = NetworkTypeCatalogue();
  // Walking down makes later rows win. For fieldbus 133 master at version 0x0107 or above, index
  // 19 (ETN_MASTER, minimum 0x0107) matches before index 18 (ETN_MASTER_V106, minimum 0). Below
  // 0x0107 only index 18 matches.
  for (int i = int(kNetworkTypeCount) - 1; i >= 0; --i) {
    const NetworkType& e = table[i];
    if (e.myFieldbusType == fieldbusType && e.myModuleType == moduleType && e.myMinSwVersion <= swVersion)
      return i;
  }
  // Reached for an unknown fieldbus or module type, or when every matching row needs a newer
  // software version.
  FND_RecordError(PLT_LOC_ERR_NOT_FOUND);
  return -1;
}

void SetNetworkTypeRange(NetworkTypeRange* range, int64_t minimum, int64_t maximum) {
  range->myMin = minimum;
  range->myMax = maximum;
  // Two 64-bit numbers need at most 20 characters each, plus "..", which is 42 characters and fits
  // the 48-byte text.
  FND_Format(range->myText, sizeof range->myText, "%I64d..%I64d", minimum, maximum);
}

bool GetNetworkTypeLimits(uint32_t fieldbusType, uint32_t moduleType, uint32_t swVersion,
                          NetworkTypeLimits* limits) {
  int index = FindNetworkTypeEntry(fieldbusType, moduleType, swVersion);
  // On a failed lookup limits is left untouched; the error was already recorded by the lookup.
  if (index < 0) return false;
  const NetworkType& e = NetworkTypeCatalogue()[index];
  // Every range starts at 0. For example, CC-Link at version 0x0200 (row 23) yields 0..368 for in,
  // out and with-parameter data, and 0..736 for the total.
  SetNetworkTypeRange(&limits->myIn, 0, e.myMaxIn);
  SetNetworkTypeRange(&limits->myOut, 0, e.myMaxOut);
  SetNetworkTypeRange(&limits->myTotal, 0, e.myMaxTotal);
  SetNetworkTypeRange(&limits->myWithParam, 0, e.myMaxWithParam);
  return true;
}

// Only the high byte counts: 0x0201 and 0x02FF are masters, while 0x0101 is not.
bool IsMasterModuleType(uint32_t moduleType) { return (moduleType & 0xFF00) == 0x0200; }

bool HasMasterOptions(uint32_t fieldbusType) {
  static constexpr uint32_t kSet[] = {37, 145, 5, 133};
  return IsOneOf(fieldbusType, kSet);
}

bool HasMacAddress(uint32_t fieldbusType) {
  static constexpr uint32_t kSet[] = {128, 129, 130, 131, 132, 133, 137, 148, 157};
  return IsOneOf(fieldbusType, kSet);
}

bool KeepsRealtimeHeader(uint32_t fieldbusType) {
  static constexpr uint32_t kSet[] = {101, 131, 148};
  return IsOneOf(fieldbusType, kSet);
}

bool CcLinkIoSize(uint32_t mode, uint32_t stations, uint32_t extendedCyclic, uint32_t* size) {
  if (stations < 1 || stations > 4) return false;
  // Mode 1 gives 12 bytes per station, so 3 stations give 36, which is the same as the first
  // column of the mode 2 table.
  if (mode == 1) {
    *size = 12 * stations;
    return true;
  }
  // Any mode other than 1 or 2 fails with *size untouched.
  if (mode != 2) return false;
  static constexpr uint32_t kCycles[] = {1, 2, 4, 8};
  // The extended cyclic setting selects the column. For example, 2 stations with setting 4 give
  // column 2, so kCcLinkV2Sizes[1][2] is 88 bytes. Any value outside {1, 2, 4, 8} returns false
  // with *size untouched.
  for (uint32_t column = 0; column < 4; ++column) {
    if (kCycles[column] == extendedCyclic) {
      *size = kCcLinkV2Sizes[stations - 1][column];
      return true;
    }
  }
  return false;
}
