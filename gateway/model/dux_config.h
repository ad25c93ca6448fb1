#pragma once
// The project record of the tool: one Brovex gateway with its two Ombrix
// modules. Index 0 of every per-side array is the LOWER network, index 1 the
// UPPER network.
//
// How the framework uses it:
//  - At application creation the framework registers the compound type
//    "PLT_Config" and calls the application's RegisterProjectTypes, which calls
//    RegisterDuxConfigTypes (dux_reflection.h) with that type. The project file,
//    undo snapshots and fingerprints then read and write a DuxConfig as the
//    root record "PLT_Config" (its address is the record's address).
//  - New project: Reset(0, true). Open / undo: Reset(0 or 1, false), then the
//    serializer reads into it (the spec files empty themselves before they are read).
//  - The configuration view calls SelectNetworkType when the user picks an entry
//    of SelectionList, and the range and size queries while the user edits sizes.
//  - Upload and download use config_image.h.
#include <cstddef>
#include <cstdint>

#include "foundation/strings.h"
#include "framework/project_record.h"
#include "gateway/model/network_types.h"
#include "gateway/model/spec_file.h"

inline constexpr int kSideLower = 0;
inline constexpr int kSideUpper = 1;
inline constexpr uint32_t kSpecificValueCount = 5;
inline constexpr uint32_t kDefaultIoSize = 20;
// The "Not Selected" item of a selection list: the entry count plus one.
inline constexpr uint32_t kNotSelectedIndex = kNetworkTypeCount + 1;
inline constexpr const char16_t* kNotSelectedName = u"Not Selected";
// Size limit and parameter limit of a side whose type is not in the catalogue.
inline constexpr uint32_t kUnknownTypeLimit = 512;

// One fieldbus module. Field order and names are the stored format.
struct ModConfig {
  uint32_t myBlVersion;
  uint32_t myControlStatus;       // non-zero: a 2-byte control/status word starts the I/O data
  unsigned char myEtnMacId[6];
  unsigned int myFieldbusSpecific[kSpecificValueCount];  // chosen value of spec block i
  uint32_t myFieldbusType;
  uint32_t myFreezeClear;
  uint32_t myIoDataIn;
  uint32_t myIoDataOut;
  uint32_t myMasterConfigMode;
  uint32_t myMasterLiveList;
  uint32_t myMasterUcmmTimeout;
  uint32_t myModuleType;
  uint32_t myParamDataIn;
  uint32_t myParamDataOut;
  uint32_t mySerialNumber;
  uint32_t mySwVersion;           // high byte major, low byte minor
  bool myHasMacId;
  bool myMasterEnabled;
  uint32_t myCcLinkSystemAreaMode;
  uint32_t myCcLinkDiagLocation;
  uint32_t myAsiValidDataList;
  uint32_t myRealtimeHeader;      // non-zero: a 4-byte header precedes the output data
};

struct NetworkTypeConfig {
  FND_StaticString<32> myIoDataName;
  FND_StaticString<32> myParamDataName;
  bool myFixedSize;         // I/O sizes come from the catalogue
  bool myUseControlStatus;
};

// Sets the localized default names and clears both flags.
void ResetNetworkTypeConfig(NetworkTypeConfig* config);
// Fills config from the first "type.txt" record of that type; fails
// (PLT_LOC_ERR_NOT_FOUND when there is none) with config unchanged.
bool LoadTypeDescription(const char* dataFolder, uint32_t fieldbusType, uint32_t moduleType,
                         NetworkTypeConfig* config);

// The values the new spec file starts with: each block's default, or the value
// of an old block with the same message command, info, position and size when
// that value lies in the new block's range. Values without a block are 0.
void CarryValuesOver(const SpecFile& next, const SpecFile& previous,
                     const unsigned int (&current)[kSpecificValueCount],
                     unsigned int (&values)[kSpecificValueCount]);

// One item of a network type drop-down.
struct NetworkTypeChoice {
  uint32_t myIndex;         // catalogue index, or kNotSelectedIndex
  const char16_t* myName;   // valid until the language changes
};
inline constexpr uint32_t kMaxNetworkTypeChoices = kNetworkTypeCount + 1;

// Not copyable: it owns its spec files.
class DuxConfig : public PLT_Config {
 public:
  DuxConfig();
  ~DuxConfig() override;
  DuxConfig(const DuxConfig&) = delete;
  DuxConfig& operator=(const DuxConfig&) = delete;

  // restore: the record is being refilled from an undo snapshot. resetNames:
  // also the network type names and flags once more, and empty spec files.
  void Reset(uint8_t restore, bool resetNames) override;
  // Every field of other, spec files deep; false when memory for the spec files
  // ran out (the other fields are then not copied).
  // Upload fills a private record that the user-interface thread takes over,
  // and download sends from a copy, so no thread ever shares one.
  bool CopyFrom(const DuxConfig& other);

  // Selects catalogue entry `entry` for a side, loading its spec file and
  // "type.txt" record from dataFolder (null: DuxDataFolder()). All or nothing:
  // when a load fails the side stays exactly as it was and false is returned.
  // Marking views and the document changed is the caller's part.
  bool SelectNetworkType(int side, uint32_t entry, const char* dataFolder = nullptr);
  // Re-derives the dependent fields of a side after its type changed.
  void NormaliseSide(int side);
  // For a PROFIBUS master or a type with fixed sizes: both I/O sizes from the
  // catalogue (20 when the type is unknown), no parameter data. False when
  // the side has neither.
  bool ApplyFixedSizes(int side);
  // The side's spec file / NetworkTypeConfig from the data folder, all or nothing
  // (chosenName as in ::LoadSpecFile).
  bool LoadSpecFile(int side, const char* dataFolder, char* chosenName = nullptr);
  bool LoadTypeDescription(int side, const char* dataFolder);

  // Catalogue queries of one side (PLT_LOC_ERR_NOT_FOUND when its type is unknown).
  int FindNetworkType(int side) const;
  bool GetLimits(int side, NetworkTypeLimits* limits) const;
  bool GetNetworkTypeName(int side, const char16_t** name) const;
  // The side's current sizes are valid for its type.
  bool SizeCheck(int side) const;
  // What the size fields may take, given the side's other sizes and options.
  // The range may be empty (maximum below minimum) when other sizes use it all.
  bool AllowedInputRange(const NetworkTypeLimits& limits, int side, NetworkTypeRange* range) const;
  bool AllowedOutputRange(const NetworkTypeLimits& limits, int side, NetworkTypeRange* range) const;
  // 0 not CC-Link, 1 CC-Link, 2 CC-Link version 2 with its extended cyclic setting on.
  uint32_t CcLinkMode(int side) const;
  // Sets both I/O sizes for occupied stations and (mode 2) the extended cyclic
  // setting; error 19 when the side is not CC-Link, 18 for values outside
  // their sets; nothing changes on error.
  bool SetCcLinkSizes(int side, uint32_t stations, uint32_t extendedCyclic);
  // The side's largest cyclic plus parameter data per direction, 512 when unknown.
  uint32_t ParamLimit(int side) const;
  // The entries offered for a side in catalogue order (items needs
  // kMaxNetworkTypeChoices places); *current receives the position of the
  // side's type, a "Not Selected" item being added when it is not offered.
  uint32_t SelectionList(int side, NetworkTypeChoice* items, uint32_t* current) const;

  // The value of spec block i of a side, when the block has one (i < 5).
  bool BlockValue(int side, uint32_t block, uint32_t* value) const;

  // Gateway image fields: only the configuration image carries them.
  uint32_t myImageWord;  // the low 16 bits travel
  unsigned char myImageBytesA[4];
  unsigned char myImageBytesB[2];
  unsigned char myImageBytesC[12];
  unsigned char myImageBytesD[14];
  unsigned char myImageBytesE[14];
  unsigned char myImageBytesF[14];
  unsigned char myImageBytesG[20];
  unsigned char myImageBytesH[28];
  unsigned char myImageBytesI[28];

  FND_StaticString<32> myProjectName;
  FND_StaticString<32> myProjectCreator;
  FND_StaticString<128> myProjectDescription;
  FND_StaticString<16> myProjectVersion;
  ModConfig myMod[2];
  SpecFile mySpecFile[2];
  NetworkTypeConfig myNwTypeCfg[2];
  uint32_t myProductVersion;
  uint32_t myRebootAfterDisconnect;  // non-zero: reboot when the tool disconnects after a download
  uint32_t mySerialNumber;
  uint32_t myNativeVersion;
  uint32_t myJavaVersion;

  // Not stored.
  uint8_t myRestore;  // the first argument of the last Reset
  FND_StaticString<256> myStatusText;
  const NetworkType* myCatalogue;
  uint32_t myCatalogueCount;

};
