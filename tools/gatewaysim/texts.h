#pragma once
// The literal texts the configurator searches for on the gateway's terminal.
// Byte for byte: the tool compares them case-sensitively.
#include <string>
#include <string_view>

namespace gatewaysim::text {

inline constexpr std::string_view kRule = "---------------------------------------------------";
static_assert(kRule.size() == 51);

inline constexpr std::string_view kMainMenu = "Ombrix Brovex main menu";
inline constexpr std::string_view kAdministration = "Administration mode";
inline constexpr std::string_view kCommandPrompt = "Command prompt";
inline constexpr std::string_view kFieldbusInfo = "Fieldbus System information";
inline constexpr std::string_view kGatewayInfo = "Gateway System information";
inline constexpr std::string_view kOperationMode = "Change operation mode";

inline constexpr std::string_view kUser = "User:";
inline constexpr std::string_view kPassword = "Password:";
inline constexpr std::string_view kPressEscToContinue = "Press ESC to continue";
inline constexpr std::string_view kModeLabel = "Operation mode (+/-):";
inline constexpr std::string_view kWaitingForHost = "Waiting for host...";
inline constexpr std::string_view kPressEscToConfigure = "Press ESC to enter configuration interface";
inline constexpr std::string_view kModulesOk = "Both Ombrix modules are OK. Exchanging data";
inline constexpr std::string_view kVerifying = "Verifying file system and generating configuration.....";
// The tool cuts the gateway's error report behind exactly this many characters.
static_assert(kVerifying.size() == 55);

inline constexpr std::string_view kBootloaderVersion = "Bootloader Version:";
inline constexpr std::string_view kApplicationVersion = "Application Version:";
inline constexpr std::string_view kProductVersion = "Product Version:";
inline constexpr std::string_view kSerialNumber = "Serial Number (Hex):";
inline constexpr std::string_view kMacId = "Ethernet Mac ID (Hex):";

// A rule, the title indented by one space, a rule; no line end after the last rule.
inline std::string Banner(std::string_view title) {
  std::string banner(kRule);
  banner += "\r\n ";
  banner += title;
  banner += "\r\n";
  banner += kRule;
  return banner;
}

}  // namespace gatewaysim::text
