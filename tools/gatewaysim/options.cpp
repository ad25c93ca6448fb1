/*
 * Turns the command line and optional key = value profile files into an Options value: the
 * gateway's profile, its faults, its load and how it reaches the line. ParseCommandLine walks the
 * arguments once. --profile, --set, --lower and --upper all end in SetProfileValue, so profile
 * values land in command-line order and a later one overwrites an earlier one. Most small parsers
 * write their output only on success, which leaves the default in place on error. After the loop
 * it requires exactly one of --link and --device and snaps the chosen operation mode onto the mode
 * list.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace gatewaysim {

namespace {

// Strips blanks, tabs, CR and LF from both ends, e.g. "  ab \r" gives "ab"; an empty or all-blank
// text gives an empty string.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// Accepts only a whole text that strtoull reads to its end and that fits in 32 bits. The sign
// check is needed because strtoull would otherwise accept "-1" and wrap it to a huge value.
bool ParseUnsigned(const std::string& text, int base, uint32_t* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  // A trailing character, as in "12x", leaves end on 'x' and the parse fails; with base 16,
  // "00C0FFEE" is valid.
  unsigned long long parsed = std::strtoull(text.c_str(), &end, base);
  if (*end != 0 || parsed > 0xFFFFFFFFull) return false;
  *value = uint32_t(parsed);
  return true;
}

// A non-negative decimal int no smaller than minimum. The 0x7FFFFFFF bound is tested before the
// int cast, so 3000000000 cannot turn negative and slip past minimum.
bool ParseInt(const std::string& text, int minimum, int* value) {
  uint32_t parsed = 0;
  if (!ParseUnsigned(text, 10, &parsed) || parsed > 0x7FFFFFFF || int(parsed) < minimum) return false;
  *value = int(parsed);
  return true;
}

// A probability in [0, 1]. The negated range test also rejects NaN, since every comparison with
// NaN is false: "0.05" passes, while "1.5" and "" fail.
bool ParseRate(const std::string& text, double* rate) {
  char* end = nullptr;
  double parsed = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != 0 || !(parsed >= 0 && parsed <= 1)) return false;
  *rate = parsed;
  return true;
}

// "N", "sb:N" or "config:N".
bool ParseBlockTrigger(const std::string& text, BlockTrigger* trigger) {
  std::string number = text;
  // The transfer is reset to kAny first, so a later plain N drops a prefix given earlier. myCount
  // is left alone, so --can-count and --nak-count work in either order.
  trigger->myTransfer = Transfer::kAny;
  size_t colon = text.find(':');
  // Only the text before the first colon picks the direction. "sb:3" gives kSend and block 3,
  // "config:0" gives kReceive and the header block, and any other prefix fails.
  if (colon != std::string::npos) {
    std::string kind = text.substr(0, colon);
    if (kind == "sb") trigger->myTransfer = Transfer::kSend;
    else if (kind == "config") trigger->myTransfer = Transfer::kReceive;
    else return false;
    number = text.substr(colon + 1);
  }
  // A minimum of 0 means -1, the never value, cannot be given here.
  return ParseInt(number, 0, &trigger->myBlock);
}

// The events --silent-on accepts by name; the function-local static builds the set once, on first
// use.
const std::set<std::string>& EventNames() {
  static const std::set<std::string> names{"start", "menu", "admin", "user", "login", "gateway-info",
                                           "fieldbus-info", "opmode", "cd", "dir", "sb", "config", "reboot"};
  return names;
}

// Accepts "bytes:" followed by a non-negative decimal count, e.g. "bytes:200", or one event name
// exactly. "bytes:" alone fails because ParseInt rejects empty text.
bool ValidSilentTrigger(const std::string& text) {
  if (text.rfind("bytes:", 0) == 0) {
    int n = 0;
    return ParseInt(text.substr(6), 0, &n);
  }
  return EventNames().count(text) != 0;
}

// Maps "lower" and "upper" to the module indices; anything else fails and leaves *side as it was.
bool SideIndex(const std::string& text, int* side) {
  if (text == "lower") *side = kLower;
  else if (text == "upper") *side = kUpper;
  else return false;
  return true;
}

}  // namespace

// Only the module names and serials are set here; versions and MACs keep their in-class defaults.
GatewayProfile::GatewayProfile() {
  myModule[kLower].myName = "OMB-COP-S";
  myModule[kLower].mySerial = 0x00BC614E;
  myModule[kUpper].myName = "OMB-EIP-S";
  myModule[kUpper].mySerial = 0x00BC614F;
}

// Shows a version packed as major << 8 | minor, e.g. 0x0107 becomes "1.07" with the minor part
// zero-padded to two digits. Only the low 16 bits count.
std::string VersionText(uint32_t version) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02u", (version >> 8) & 0xFF, version & 0xFF);
  return text;
}

// Inverse of VersionText: splits at the first dot, and both halves must be decimal 0..255. So
// "1.07" gives 0x0107, while "1", "1.2.3" and "256.0" fail.
bool ParseVersion(const std::string& text, uint32_t* version) {
  size_t dot = text.find('.');
  uint32_t major = 0;
  uint32_t minor = 0;
  if (dot == std::string::npos || !ParseUnsigned(text.substr(0, dot), 10, &major) ||
      !ParseUnsigned(text.substr(dot + 1), 10, &minor) || major > 255 || minor > 255)
    return false;
  *version = major << 8 | minor;
  return true;
}

// Splits the key at its first dot into group and field; a key without a dot has an empty group and
// is matched whole. A failing branch fills *error and returns false, leaving the profile field as
// it was.
bool SetProfileValue(const std::string& key, const std::string& value, GatewayProfile* profile, std::string* error) {
  // Builds e.g. 'profile key upper.serial: a hexadecimal serial number expected, got "xyz"' and
  // returns false, so a branch can return its result directly.
  auto bad = [&](const char* what) {
    *error = "profile key " + key + ": " + what + " expected, got \"" + value + "\"";
    return false;
  };
  size_t dot = key.find('.');
  std::string group = dot == std::string::npos ? std::string() : key.substr(0, dot);
  std::string field = dot == std::string::npos ? key : key.substr(dot + 1);
  int side = 0;
  // "upper" and "lower" select a module; every other group, including the empty one, falls through
  // to the gateway and top-level keys below.
  if (SideIndex(group, &side)) {
    ModuleProfile& module = profile->myModule[side];
    if (field == "module") {
      if (value.empty() || value.size() > 63) return bad("a module name of 1 to 63 characters");
      module.myName = value;
    } else if (field == "bootloader") {
      if (!ParseVersion(value, &module.myBootloader)) return bad("a version a.b");
    } else if (field == "application") {
      if (!ParseVersion(value, &module.myApplication)) return bad("a version a.b");
    } else if (field == "serial") {
      if (!ParseUnsigned(value, 16, &module.mySerial)) return bad("a hexadecimal serial number");
    } else if (field == "mac") {
      // Any text is stored here unchecked.
      module.myMac = value;
    } else {
      *error = "unknown profile key " + key;
      return false;
    }
    return true;
  }
  if (group == "gateway") {
    // A gateway field that is neither a version nor "serial" leaves version null and falls through
    // to the unknown-key error at the end.
    uint32_t* version = field == "bootloader"    ? &profile->myBootloader
                        : field == "application" ? &profile->myApplication
                        : field == "product"     ? &profile->myProduct
                                                 : nullptr;
    // On success ParseVersion has already stored the value; on failure the || yields bad's false.
    if (version != nullptr) return ParseVersion(value, version) || bad("a version a.b");
    if (field == "serial") return ParseUnsigned(value, 16, &profile->mySerial) || bad("a hexadecimal serial number");
  } else if (key == "modes") {
    std::vector<std::string> modes;
    std::stringstream list(value);
    std::string mode;
    // The Trim guard turns a value of only blanks into an empty list instead of one blank name,
    // which would fail the check below. "Normal, Service" gives two trimmed names.
    while (!Trim(value).empty() && std::getline(list, mode, ',')) {
      mode = Trim(mode);
      // The tool keeps 15 characters of a mode; a longer one could never be chosen back.
      if (mode.empty() || mode.size() > 15) return bad("a comma-separated list of names of 1 to 15 characters");
      modes.push_back(mode);
    }
    // An empty list is a gateway without operation modes: its editor shows no mode at all.
    profile->myModes = modes;
    return true;
  } else if (key == "mode") {
    // Mode, user and password are stored as given, even when empty.
    profile->myMode = value;
    return true;
  } else if (key == "user") {
    profile->myUser = value;
    return true;
  } else if (key == "password") {
    profile->myPassword = value;
    return true;
  } else if (key == "boot_ms") {
    return ParseInt(value, 0, &profile->myBootMs) || bad("a number of milliseconds");
  }
  *error = "unknown profile key " + key;
  return false;
}

// Applies lines one by one, so keys before a bad line stay set in *profile. Line, key and value
// are trimmed, and only the first '=' splits, so a value may itself contain '='. Errors get path
// and 1-based line number, e.g. "gw.txt:4: unknown profile key foo".
bool LoadProfile(const std::string& path, GatewayProfile* profile, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read profile " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    // A line is skipped when it is blank or its first non-blank character is '#'; a '#' later in a
    // line is part of the value.
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) {
      *error = path + ":" + std::to_string(number) + ": key = value expected";
      return false;
    }
    // SetProfileValue has already written its reason into *error; the location is put in front of
    // it.
    if (!SetProfileValue(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), profile, error)) {
      *error = path + ":" + std::to_string(number) + ": " + *error;
      return false;
    }
  }
  return true;
}

// Switches without a value are checked first; every other flag consumes the next argument. Values
// are checked as they come, and the first failure stops parsing with *error set.
bool ParseCommandLine(int argc, char** argv, Options* o, std::string* error) {
  Faults& f = o->myFaults;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    // Returns at once, before the link/device check, so --help works on its own; arguments after
    // it are not read.
    if (flag == "--help" || flag == "-h") {
      o->myHelp = true;
      return true;
    }
    if (flag == "--fast") {
      o->myFast = true;
      continue;
    }
    if (flag == "--bursty") {
      o->myBursty = true;
      continue;
    }
    if (flag == "--refuse-mode-change") {
      f.myRefuseModeChange = true;
      continue;
    }
    if (flag == "--store-altered") {
      f.myStoreAltered = true;
      continue;
    }
    // A flag in last position with no value, even an unknown one, is reported here as needing a
    // value.
    if (i + 1 >= argc) {
      *error = flag + " needs a value (see --help)";
      return false;
    }
    std::string value = argv[++i];
    auto bad = [&](const char* what) {
      *error = flag + ": " + what + " expected, got \"" + value + "\"";
      return false;
    };
    int side = 0;
    if (flag == "--link") o->myLink = value;
    else if (flag == "--device") o->myDevice = value;
    else if (flag == "--baud") {
      if (!ParseInt(value, 50, &o->myBaud)) return bad("a baud rate");
    } else if (flag == "--root") o->myRoot = value;
    else if (flag == "--dux") o->myDux = value;
    else if (flag == "--log") o->myLog = value;
    else if (flag == "--profile") {
      // Loaded at its place in argv: a --set before it can be overwritten by the file, and a --set
      // after it overrides the file.
      if (!LoadProfile(value, &o->myProfile, error)) return false;
    } else if (flag == "--set") {
      size_t equals = value.find('=');
      // Only the first '=' splits, so "--set password=a=b" sets "a=b". Unlike in profile files,
      // nothing is trimmed.
      if (equals == std::string::npos) return bad("KEY=VALUE");
      if (!SetProfileValue(value.substr(0, equals), value.substr(equals + 1), &o->myProfile, error)) return false;
    } else if (flag == "--lower" || flag == "--upper") {
      // Shorthand for --set lower.module=NAME or upper.module=NAME, with the same 1 to 63
      // character check.
      if (!SetProfileValue(flag.substr(2) + ".module", value, &o->myProfile, error)) return false;
    } else if (flag == "--drop") {
      if (!ParseRate(value, &f.myDropRate)) return bad("a rate from 0 to 1");
    } else if (flag == "--corrupt") {
      if (!ParseRate(value, &f.myCorruptRate)) return bad("a rate from 0 to 1");
    } else if (flag == "--fault-scope") {
      if (value == "all") f.myScope = Scope::kAll;
      else if (value == "transfer") f.myScope = Scope::kTransfer;
      else if (value == "terminal") f.myScope = Scope::kTerminal;
      else return bad("all, transfer or terminal");
    } else if (flag == "--seed") {
      if (!ParseUnsigned(value, 10, &f.mySeed)) return bad("a number");
    } else if (flag == "--delay") {
      if (!ParseInt(value, 0, &f.myDelayMs)) return bad("milliseconds");
    } else if (flag == "--silent-on") {
      if (!ValidSilentTrigger(value)) return bad("an event (start, menu, admin, user, login, gateway-info, "
                                                 "fieldbus-info, opmode, cd, dir, sb, config, reboot) or bytes:N");
      f.mySilentOn = value;
    } else if (flag == "--silent-ms") {
      if (!ParseInt(value, 0, &f.mySilentMs)) return bad("milliseconds");
    } else if (flag == "--can-block") {
      // myCan.myCount is left as is, 2 by the Faults initializer unless --can-count sets it.
      if (!ParseBlockTrigger(value, &f.myCan)) return bad("N, sb:N or config:N");
    } else if (flag == "--can-count") {
      if (!ParseInt(value, 1, &f.myCan.myCount) || f.myCan.myCount > 2) return bad("1 or 2");
    } else if (flag == "--nak-block") {
      // Any plain N or config:N is stored as kReceive, so a plain N NAKs only blocks the gateway
      // receives.
      if (!ParseBlockTrigger(value, &f.myNak) || f.myNak.myTransfer == Transfer::kSend)
        return bad("N or config:N (the gateway NAKs only blocks it receives)");
      f.myNak.myTransfer = Transfer::kReceive;
    } else if (flag == "--nak-count") {
      if (!ParseInt(value, 1, &f.myNak.myCount)) return bad("a count of at least 1");
    } else if (flag == "--startup-error") {
      if (value.empty()) return bad("a text");
      f.myStartupError = value;
    } else if (flag == "--fit-module") {
      size_t equals = value.find('=');
      // Needs a side, an '=' and a non-empty name: "upper=X" passes, while "upper=" and "middle=X"
      // fail.
      if (equals == std::string::npos || !SideIndex(value.substr(0, equals), &side) || equals + 1 == value.size())
        return bad("lower=NAME or upper=NAME");
      f.myFitModule[side] = value.substr(equals + 1);
    } else if (flag == "--change-spec-file") {
      // Repeatable: each occurrence appends one more file.
      f.myChangeSpecFiles.push_back(value);
    } else if (flag == "--unreadable-file") {
      if (value.empty()) return bad("a file name");
      f.myUnreadableFile = value;
    } else if (flag == "--slow-line") {
      if (!ParseInt(value, 50, &f.mySlowBaud)) return bad("a baud rate");
    } else if (flag == "--idle-status") {
      if (!ParseInt(value, 1, &o->myLoad.myIdleStatusMs)) return bad("milliseconds");
    } else if (flag == "--startup-report") {
      int bytes = 0;
      // 1 << 24 is 16777216 bytes, the 16 MiB cap named in the message.
      if (!ParseInt(value, 0, &bytes) || bytes > (1 << 24)) return bad("a size in bytes up to 16 MiB");
      o->myLoad.myStartupReportBytes = size_t(bytes);
    } else if (flag == "--restart-pause") {
      if (!ParseInt(value, 0, &o->myLoad.myRestartPauseMs)) return bad("milliseconds");
    } else if (flag == "--mailbox-files") {
      if (!ParseInt(value, 0, &o->myLoad.myMailboxFiles) || o->myLoad.myMailboxFiles > 9999)
        return bad("a count up to 9999");
    } else {
      *error = "unknown option " + flag + " (see --help)";
      return false;
    }
  }
  // Exactly one line source is required; both empty and both set give the same error.
  if (o->myLink.empty() == o->myDevice.empty()) {
    *error = "give either --link PATH or --device PATH";
    return false;
  }
  const std::vector<std::string>& modes = o->myProfile.myModes;
  bool known = false;
  // If the chosen mode is not in the list, the first mode becomes current. For example, after
  // --set modes=Auto,Manual with the default mode Normal, Auto is chosen. With no modes, the
  // current mode becomes empty.
  for (const std::string& mode : modes) known = known || mode == o->myProfile.myMode;
  if (!known) o->myProfile.myMode = modes.empty() ? std::string() : modes.front();
  return true;
}

// The --help text. The defaults in parentheses match the member initializers in options.h.
std::string UsageText() {
  return R"(gatewaysim: a simulated Brovex gateway on its configuration port

Line (one of):
  --link PATH            create a pty pair and link PATH to the device end
  --device TTY           use a serial device, e.g. one end of a socat pty pair
  --baud N               line speed for --device and for pacing (57600)
  --fast                 no pacing (otherwise 10 bits per byte at the baud rate)
  --bursty               terminal screens in bursts with pauses up to 80 ms at random
                         places and right behind every '>' inside a screen

Gateway:
  --root DIR             its file system; seeded from --dux when missing or empty
                         (default: a temporary folder removed at exit)
  --dux DIR              the shipped data folder to seed from (type.txt, mailbox)
  --profile FILE         key = value lines, see README (applied in order with --set)
  --set KEY=VALUE        one profile value, e.g. --set upper.serial=00C0FFEE
  --lower NAME, --upper NAME   the fitted modules by their type.txt names
  --log FILE             transcript of both directions with timestamps and fault notes

Faults:
  --drop RATE            each byte sent is lost with this probability (0..1)
  --corrupt RATE         each byte sent is changed with this probability
  --fault-scope S        where --drop and --corrupt act: all, transfer, terminal
  --seed N               random seed for --drop and --corrupt (1)
  --delay MS             every answer starts MS late
  --silent-on EVENT      stop sending at EVENT: start, menu, admin, user, login,
                         gateway-info, fieldbus-info, opmode, cd, dir, sb, config,
                         reboot, or bytes:N (after N bytes)
  --silent-ms MS         speak again after MS (default: never)
  --can-block [sb:|config:]N   send CAN instead of block N of each file (0 = header)
                         or answer it with CAN; --can-count 1|2 (2)
  --nak-block [config:]N NAK received block N before taking it; --nak-count K (1)
  --startup-error TEXT   the start-up report gives TEXT as its error
  --refuse-mode-change   the operation-mode editor keeps the current mode on ENTER
  --fit-module SIDE=NAME lower or upper module replaced by NAME
  --change-spec-file F   alter spec file F in mailbox (a name, or lower / upper for
                         the fitted module's file) before serving it
  --store-altered        a received config.cfg is stored with its last byte changed
                         (the start-up report still finds it fitting)
  --unreadable-file NAME sb of a file of this name (any folder) fails as a read
                         error: two CANs instead of its first block
  --slow-line BAUD       pace at BAUD even with --fast

Load (a gateway in service rather than fresh from the box):
  --idle-status MS       a status line whenever the main menu (or the restarted
                         gateway) has been left alone for MS
  --startup-report BYTES boot log lines make the start-up report at least this long
  --restart-pause MS     the start-up report stops for MS before its verdict
  --mailbox-files N      N message files beside the spec files in \mailbox
)";
}

}  // namespace gatewaysim
