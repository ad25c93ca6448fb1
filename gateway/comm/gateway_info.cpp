// The information screens and the operation-mode editor, read off the terminal.
#include "gateway/comm/gateway_info.h"

#include <cstring>

#include "foundation/error.h"
#include "foundation/text.h"
#include "gateway/comm/terminal.h"

namespace {

constexpr uint32_t kScreenRead = 2047;
constexpr uint32_t kDiscardRead = 1024;
// The longest value ValueAfter and NextMode accept, in bytes.
constexpr uint32_t kValueMax = 1022;
constexpr uint32_t kModuleLineMax = 1023;
// Characters of a mode that are kept; longer modes the gateway shows are cut to this many.
constexpr uint32_t kModeLength = 15;

constexpr const char* kBootloaderLabel = "Bootloader Version:";
constexpr const char* kApplicationLabel = "Application Version:";
constexpr const char* kProductLabel = "Product Version:";
constexpr const char* kSerialLabel = "Serial Number (Hex):";
constexpr const char* kMacLabel = "Ethernet Mac ID (Hex):";

// Records code and returns false, so it can end a chain of && tests or follow a step that must run
// first.
bool Fail(uint32_t code) {
  FND_RecordError(code);
  return false;
}

bool ParsingFails() { return Fail(kCNX_ErrTerminalParsing); }


bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

struct Span {
  const char* text;
  uint32_t length;
};

// The value after label, searched from *pos on; *pos moves behind the value.
// An empty value is refused unless allowEmpty (a label the text ends with).
bool ValueAfter(const char* text, uint32_t length, uint32_t* pos, const char* label, Span* value,
                bool allowEmpty = false) {
  long at = CNX_FindText(text, *pos, length, label);
  if (at < 0) return ParsingFails();
  uint32_t i = uint32_t(at) + uint32_t(std::strlen(label));
  while (i < length && text[i] == ' ') ++i;
  // Only a label at the very end of the text is refused here; a label followed by a line end gives
  // an empty value of length 0.
  if (i >= length && !allowEmpty) return ParsingFails();
  uint32_t start = i;
  while (i < length && !IsLineEnd(text[i])) ++i;
  if (i - start > kValueMax) return ParsingFails();
  *value = {text + start, i - start};
  *pos = i;
  return true;
}

// Reads leading digits and stops at the first other character: "12a" gives 12, "" gives 0.
uint32_t Decimal(const char* text, uint32_t length) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + uint32_t(text[i] - '0');
  return value;
}

// Stops at the first character that is not a hex digit of either case; beyond eight digits the
// high ones shift out.
uint32_t Hexadecimal(const char* text, uint32_t length) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < length; ++i) {
    char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = uint32_t(c - 'A' + 10);
    else
      break;
    value = value << 4 | digit;
  }
  return value;
}

// "1.23" gives major 1 and minor 23, packed as 1 << 8 | 23 = 279; without a dot the minor is 0,
// and only the low byte of the major is kept.
uint32_t Version(Span value) {
  uint32_t dot = 0;
  while (dot < value.length && value.text[dot] != '.') ++dot;
  uint32_t major = Decimal(value.text, dot);
  uint32_t minor = dot < value.length ? Decimal(value.text + dot + 1, value.length - dot - 1) : 0;
  return (major & 0xFF) << 8 | minor;
}

bool VersionAfter(const char* text, uint32_t length, uint32_t* pos, const char* label, uint32_t* version) {
  Span value;
  if (!ValueAfter(text, length, pos, label, &value)) return false;
  *version = Version(value);
  return true;
}

bool SerialAfter(const char* text, uint32_t length, uint32_t* pos, uint32_t* serial) {
  Span value;
  if (!ValueAfter(text, length, pos, kSerialLabel, &value)) return false;
  *serial = Hexadecimal(value.text, value.length);
  return true;
}

template <size_t N>
void AssignBytes(FND_StaticString<N>* out, Span value) {
  // Cuts to N - 1 units so the zeroed last unit stays a terminator; each byte is widened through
  // uint8_t so bytes above 127 do not turn negative.
  size_t n = value.length < N - 1 ? value.length : N - 1;
  *out = {};
  for (size_t i = 0; i < n; ++i) out->myText[i] = char16_t(uint8_t(value.text[i]));
}

bool ParseModule(const char* text, uint32_t length, uint32_t* pos, CNX_ModuleInfo* module) {
  uint32_t start = *pos;
  uint32_t end = start;
  while (end < length && !IsLineEnd(text[end])) ++end;
  // The module's name line must end before the text does.
  if (end >= length || end - start > kModuleLineMax) return ParsingFails();
  uint32_t nameLength = end - start;
  // The name ends before the last '(' on the line, less the one character before it: "Abc (x)" has
  // '(' at offset 4 and gives "Abc"; a line without '(' is the name whole.
  for (uint32_t i = end; i > start; --i) {
    if (text[i - 1] == '(') {
      uint32_t paren = i - 1 - start;
      nameLength = paren > 0 ? paren - 1 : 0;
      break;
    }
  }
  AssignBytes(&module->myName, {text + start, nameLength});
  *pos = end;
  // Versions and serial are searched in this order, each search starting where the previous value
  // ended.
  if (!VersionAfter(text, length, pos, kBootloaderLabel, &module->myBootloaderVersion) ||
      !VersionAfter(text, length, pos, kApplicationLabel, &module->myApplicationVersion) ||
      !SerialAfter(text, length, pos, &module->mySerialNumber))
    return false;
  // The rule closes the module; the MAC label is searched only before it, so the next module's MAC
  // is not taken and a module without one keeps an empty MAC.
  long rule = CNX_FindText(text, *pos, length, kCNX_BannerRule);
  if (rule < 0) return ParsingFails();
  long macAt = CNX_FindText(text, *pos, uint32_t(rule), kMacLabel);
  if (macAt >= 0) {
    uint32_t macPos = uint32_t(macAt);
    Span mac;
    if (!ValueAfter(text, length, &macPos, kMacLabel, &mac)) return false;
    AssignBytes(&module->myMac, mac);
  }
  // Dashes, line ends and spaces after the rule are skipped so the next module's name line starts
  // at *pos.
  uint32_t i = uint32_t(rule);
  while (i < length && (text[i] == '-' || text[i] == '\r' || text[i] == '\n' || text[i] == ' ')) ++i;
  *pos = i;
  return true;
}

void ModeFrom(Span value, CNX_OperationMode* mode) {
  // The whole buffer is zeroed first so SameMode, which compares every byte, sees the same padding
  // behind the same text.
  std::memset(mode->myText, 0, sizeof mode->myText);
  uint32_t n = value.length < kModeLength ? value.length : kModeLength;
  for (uint32_t i = 0; i < n; ++i) mode->myText[i] = char16_t(uint8_t(value.text[i]));
}

bool SameMode(const CNX_OperationMode& a, const CNX_OperationMode& b) {
  return std::memcmp(a.myText, b.myText, sizeof a.myText) == 0;
}

bool ReadScreen(CNX_Link& link, uint32_t timeoutMs, char* text, uint32_t capacity, uint32_t* length) {
  *length = capacity;
  return CNX_TerminalRead(link, timeoutMs, text, length);
}

// The drawing Enter asks for: its banner, its values, then the ESC hint.
bool ReadInfoScreen(CNX_Link& link, const char* banner, char* text, uint32_t capacity, uint32_t* length) {
  return CNX_ReadScreen(link, 500, banner, kCNX_PressEsc, text, capacity, length);
}

// "\r" confirms the shown mode; the second "\r" draws the label again for reading.
bool ConfirmMode(CNX_Link& link) {
  // The answer to the first "\r" is read and thrown away so that the next read sees only the
  // redrawn label.
  char discard[kDiscardRead];
  uint32_t n;
  return CNX_TerminalWrite(link, "\r", 1) && ReadScreen(link, 100, discard, sizeof discard, &n) &&
         CNX_TerminalWrite(link, "\r", 1);
}

bool ReadCurrentMode(CNX_Link& link, CNX_OperationMode* mode) {
  char text[kScreenRead];
  uint32_t n;
  if (!ReadScreen(link, 500, text, sizeof text, &n)) return false;
  uint32_t pos = 0;
  Span value;
  // A gateway without operation modes ends its screen with the bare label.
  if (!ValueAfter(text, n, &pos, kCNX_OperationModePrompt, &value, true)) return false;
  ModeFrom(value, mode);
  return true;
}

// "+" and the mode the gateway draws over the previous one.
bool NextMode(CNX_Link& link, CNX_OperationMode* mode) {
  char text[kScreenRead];
  uint32_t n;
  if (!CNX_TerminalWrite(link, "+", 1) || !ReadScreen(link, 500, text, sizeof text, &n)) return false;
  uint32_t i = 0;
  while (i < n && (text[i] == '\b' || text[i] == ' ')) ++i;
  if (i >= n || n - i > kValueMax) return ParsingFails();
  ModeFrom({text + i, n - i}, mode);
  return true;
}

}  // namespace

bool CNX_ParseGatewayInfo(const char* text, uint32_t length, CNX_GatewayInfo* info) {
  // Values are parsed into a local copy, so info is left unchanged when any of them is missing.
  CNX_GatewayInfo parsed{};
  uint32_t pos = 0;
  if (!VersionAfter(text, length, &pos, kBootloaderLabel, &parsed.myBootloaderVersion) ||
      !VersionAfter(text, length, &pos, kApplicationLabel, &parsed.myApplicationVersion) ||
      !VersionAfter(text, length, &pos, kProductLabel, &parsed.myProductVersion) ||
      !SerialAfter(text, length, &pos, &parsed.mySerialNumber))
    return false;
  *info = parsed;
  return true;
}

bool CNX_ParseFieldbusInfo(const char* text, uint32_t length, CNX_ModuleInfo modules[2]) {
  long banner = CNX_FindText(text, 0, length, kCNX_FieldbusInfoBanner);
  if (banner < 0) return ParsingFails();
  uint32_t pos = uint32_t(banner) + uint32_t(std::strlen(kCNX_FieldbusInfoBanner));
  while (pos < length && (text[pos] == '\r' || text[pos] == '\n' || text[pos] == ' ')) ++pos;
  CNX_ModuleInfo parsed[2]{};
  // The first module in the text is stored as modules[1] and the second as modules[0]; modules is
  // written only when both parse.
  if (!ParseModule(text, length, &pos, &parsed[1]) || !ParseModule(text, length, &pos, &parsed[0])) return false;
  modules[0] = parsed[0];
  modules[1] = parsed[1];
  return true;
}

bool CNX_ReadGatewayInfo(CNX_Link& link, CNX_GatewayInfo* info) {
  CNX_DrainHold hold(link);
  char text[kScreenRead];
  uint32_t n;
  if (!CNX_GoTo(link, kCNX_StateGatewayInfo) || !CNX_TerminalWrite(link, "\r", 1) ||
      !ReadInfoScreen(link, kCNX_GatewayInfoBanner, text, sizeof text, &n) || !CNX_GoTo(link, kCNX_StateMainMenu))
    return false;
  // The main menu is reached once before parsing, so the gateway leaves the screen even when
  // parsing fails, and once more after it.
  return CNX_ParseGatewayInfo(text, n, info) && CNX_GoTo(link, kCNX_StateMainMenu);
}

bool CNX_ReadFieldbusInfo(CNX_Link& link, CNX_ModuleInfo modules[2]) {
  CNX_DrainHold hold(link);
  char text[kScreenRead];
  uint32_t n;
  if (!CNX_GoTo(link, kCNX_StateFieldbusInfo) || !CNX_TerminalWrite(link, "\r", 1) ||
      !ReadInfoScreen(link, kCNX_FieldbusInfoBanner, text, sizeof text, &n) || !CNX_GoTo(link, kCNX_StateMainMenu))
    return false;
  return CNX_ParseFieldbusInfo(text, n, modules);
}

bool CNX_ReadOperationModes(CNX_Link& link, CNX_OperationModeList* list, CNX_OperationMode* current) {
  CNX_DrainHold hold(link);
  list->Clear();
  CNX_OperationMode first;
  // The mode shown on entry is confirmed, so it stays set, and read back as the first entry.
  if (!CNX_GoTo(link, kCNX_StateOperationMode) || !ConfirmMode(link) || !ReadCurrentMode(link, &first) ||
      !list->Append(first))
    return false;
  // A gateway without modes shows an empty label and does not react to "+".
  if (first.myText[0] == 0) {
    list->Clear();
    *current = first;
    return CNX_GoTo(link, kCNX_StateMainMenu);
  }
  // "+" is pressed until the first mode comes round again; each other mode shown is appended, so
  // the list holds each mode once in the gateway's order.
  for (uint32_t shown = 1;; ++shown) {
    CNX_OperationMode mode;
    if (!NextMode(link, &mode)) return false;
    if (SameMode(mode, first)) break;
    // A gateway that never shows the first mode again must not keep the loop going.
    if (shown >= kCNX_MaxOperationModes) return CNX_GoTo(link, kCNX_StateMainMenu) && ParsingFails();
    if (!list->Append(mode)) return false;
  }
  *current = first;
  return CNX_GoTo(link, kCNX_StateMainMenu);
}

bool CNX_SetOperationMode(CNX_Link& link, const char16_t* wanted) {
  CNX_DrainHold hold(link);
  CNX_OperationMode target;
  std::memset(target.myText, 0, sizeof target.myText);
  FND_TextCopy(target.myText, 16, wanted);
  // A wanted mode longer than kModeLength characters is never matched, since shown modes are cut
  // to that length and a cut name could equal another mode.
  const bool offerable = FND_TextLength(wanted) <= kModeLength;
  if (!CNX_GoTo(link, kCNX_StateOperationMode)) return false;
  CNX_OperationMode firstShown;
  // The first "+" shows the mode after the current one; when the modes come back to that first
  // shown one without the wanted one, the wanted mode is not offered and nothing is set.
  for (uint32_t shown = 0;; ++shown) {
    CNX_OperationMode mode;
    if (!NextMode(link, &mode)) return false;
    if (offerable && SameMode(mode, target)) break;
    if (shown == 0) firstShown = mode;
    // ESC leaves the editor without setting the mode that is shown now.
    else if (SameMode(mode, firstShown) || shown >= kCNX_MaxOperationModes)
      return CNX_GoTo(link, kCNX_StateMainMenu) && Fail(kCNX_ErrOperationModeNotSet);
  }
  CNX_OperationMode current;
  // After confirming, the label is read again so the check below compares what the gateway now
  // shows, not what was pressed.
  if (!ConfirmMode(link) || !ReadCurrentMode(link, &current) || !CNX_GoTo(link, kCNX_StateMainMenu)) return false;
  return SameMode(current, target) || Fail(kCNX_ErrOperationModeNotSet);
}
