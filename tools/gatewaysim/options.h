#pragma once
// What the simulated gateway is (its profile) and how it misbehaves (its faults),
// from the command line and an optional profile file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gatewaysim {

inline constexpr int kLower = 0;
inline constexpr int kUpper = 1;

// Versions are major << 8 | minor, as the gateway shows them with "%d.%02d".
struct ModuleProfile {
  std::string myName;  // as "type.txt" names it
  uint32_t myBootloader = 0x0102;
  uint32_t myApplication = 0x020A;
  uint32_t mySerial = 0;
  std::string myMac;  // empty: derived from the serial number for Ethernet modules
};

struct GatewayProfile {
  ModuleProfile myModule[2];  // kLower, kUpper
  uint32_t myBootloader = 0x0100;
  uint32_t myApplication = 0x0107;
  uint32_t myProduct = 0x0100;
  uint32_t mySerial = 0x0001E240;
  std::vector<std::string> myModes{"Normal", "Transparent", "Service"};  // empty: the gateway offers none
  std::string myMode = "Normal";
  std::string myUser = "admin";
  std::string myPassword = "qrt4189";
  int myBootMs = 1500;

  GatewayProfile();
};

enum class Transfer { kAny, kSend, kReceive };  // kSend: the gateway sends ("sb")

// A YMODEM block of a transfer: 0 is a file's header block, 1 its first data block.
struct BlockTrigger {
  int myBlock = -1;  // -1: never
  Transfer myTransfer = Transfer::kAny;
  int myCount = 1;

  bool Matches(Transfer transfer, int block) const {
    return myBlock >= 0 && block == myBlock && (myTransfer == Transfer::kAny || myTransfer == transfer);
  }
};

enum class Scope { kAll, kTransfer, kTerminal };

struct Faults {
  double myDropRate = 0;
  double myCorruptRate = 0;
  Scope myScope = Scope::kAll;
  uint32_t mySeed = 1;
  int myDelayMs = 0;
  std::string mySilentOn;       // an event name, or "bytes:N"
  int mySilentMs = -1;          // -1: for good
  BlockTrigger myCan{-1, Transfer::kAny, 2};
  BlockTrigger myNak;
  std::string myStartupError;
  std::string myFitModule[2];
  std::vector<std::string> myChangeSpecFiles;  // file names, or "lower" / "upper"
  int mySlowBaud = 0;
  bool myRefuseModeChange = false;  // ENTER in the operation-mode editor keeps the current mode
  bool myStoreAltered = false;      // a received config.cfg is stored with its last byte changed
  std::string myUnreadableFile;     // "sb" of a file of this name fails as a read error
};

// A gateway that is busier or fuller than a fresh one, as real ones are.
struct Load {
  int myIdleStatusMs = 0;        // a status line after this long idle at the menu (0: never)
  size_t myStartupReportBytes = 0;  // boot log lines make the start-up report at least this long
  int myRestartPauseMs = 0;      // the start-up report stops for this long before its verdict
  int myMailboxFiles = 0;        // extra message files in \mailbox
};

struct Options {
  std::string myLink;
  std::string myDevice;
  int myBaud = 57600;
  bool myFast = false;
  bool myBursty = false;  // screens in bursts with pauses, as USB adapters and busy gateways deliver them
  std::string myRoot;
  std::string myDux;
  std::string myLog;
  GatewayProfile myProfile;
  Faults myFaults;
  Load myLoad;
  bool myHelp = false;
};

// Sets one profile key ("upper.module", "gateway.serial", "modes", ...); false with a reason.
bool SetProfileValue(const std::string& key, const std::string& value, GatewayProfile* profile, std::string* error);
// Reads "key = value" lines; '#' starts a comment line.
bool LoadProfile(const std::string& path, GatewayProfile* profile, std::string* error);
bool ParseCommandLine(int argc, char** argv, Options* options, std::string* error);
std::string UsageText();

std::string VersionText(uint32_t version);
bool ParseVersion(const std::string& text, uint32_t* version);

}  // namespace gatewaysim
