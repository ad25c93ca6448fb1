// Menu navigation, the command prompt's commands and the restart supervision.
#include "gateway/comm/terminal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "foundation/error.h"
#include "foundation/format.h"

namespace {

constexpr uint32_t kCommandSize = 2048;
constexpr uint32_t kCommandMax = 255;
constexpr uint32_t kListingReadSize = 2048;
constexpr uint32_t kListingLimit = 64 * 1024;
constexpr uint32_t kListingQuietMs = 500;
constexpr uint32_t kSizeTokenMax = 1023;
constexpr uint32_t kNameTokenMax = 1022;
constexpr uint32_t kRestartReadSize = 2048;
constexpr uint32_t kRestartWindowSize = 2 * kRestartReadSize;
constexpr uint32_t kRestartMessageMax = kRestartWindowSize;
constexpr std::string_view kRestartCut = " ... ";
constexpr int32_t kRestartBudget = 10000;

bool Send(CNX_Link& link, const char* text) { return CNX_TerminalWrite(link, text, uint32_t(std::strlen(text))); }


bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// As "%d" reads it: optional sign and digits, wrapping like the 32-bit value it lands in.
int32_t DecimalInt32(const char* text, uint32_t length) {
  uint32_t i = 0;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + uint32_t(text[i] - '0');
  return int32_t(negative ? 0u - value : value);
}

bool MainMenu(CNX_Link& link) {
  if (!Send(link, "\x1B")) return false;
  if (CNX_WaitFor(link, 100, kCNX_MainMenuBanner, ">")) return true;
  // A gateway busy with another screen may swallow the first ESC.
  if (!Send(link, "\x1B")) return false;
  return CNX_WaitFor(link, 500, kCNX_MainMenuBanner, ">");
}

struct Step {
  int parent;
  const char* keys;
  int32_t budget;
  const char* first;
  const char* second;
};

bool StepOf(int state, Step* step) {
  switch (state) {
    case kCNX_StateAdministration:
      *step = {kCNX_StateMainMenu, "A", 500, kCNX_AdministrationBanner, ">"};
      return true;
    case kCNX_StateUserPrompt:
      *step = {kCNX_StateAdministration, "5", 500, kCNX_CommandPromptBanner, "User:"};
      return true;
    case kCNX_StatePasswordPrompt:
      *step = {kCNX_StateUserPrompt, kCNX_AdminUser, 500, "", "Password:"};
      return true;
    case kCNX_StateLoggedIn:
      *step = {kCNX_StatePasswordPrompt, nullptr, 500, kCNX_CommandPromptBanner, ">"};
      return true;
    case kCNX_StateFieldbusInfo:
      *step = {kCNX_StateMainMenu, "2", 500, kCNX_FieldbusInfoBanner, kCNX_PressEsc};
      return true;
    case kCNX_StateGatewayInfo:
      *step = {kCNX_StateMainMenu, "1", 500, kCNX_GatewayInfoBanner, kCNX_PressEsc};
      return true;
    case kCNX_StateOperationMode:
      *step = {kCNX_StateMainMenu, "9", 500, kCNX_OperationModeBanner, kCNX_OperationModePrompt};
      return true;
    default:
      return false;
  }
}

bool UserAbort() {
  FND_RecordError(PLT_LOC_ERR_USER_ABORT);
  return false;
}

// Start of the verdict in the start-up report (the success line or the
// verifying header, whichever comes first), or -1.
long VerdictStart(const char* text, uint32_t length) {
  long success = CNX_FindText(text, 0, length, kCNX_RestartSuccess);
  long verifying = CNX_FindText(text, 0, length, kCNX_RestartVerifying);
  if (success < 0) return verifying;
  return verifying < 0 || success < verifying ? success : verifying;
}

// Makes room for one more read in the restart window. The report before its
// verdict slides out; a verdict that outgrows the window keeps its beginning,
// an ellipsis and its newest bytes, where the marker is still to come.
void SlideRestartWindow(char* window, uint32_t* filled) {
  if (kRestartWindowSize - *filled >= kRestartReadSize) return;
  constexpr uint32_t kKeep = kRestartWindowSize - kRestartReadSize;
  long verdict = VerdictStart(window, *filled);
  if (verdict < 0) {
    std::memmove(window, window + *filled - kKeep, kKeep);
  } else if (*filled - uint32_t(verdict) <= kKeep) {
    *filled -= uint32_t(verdict);
    std::memmove(window, window + verdict, *filled);
    return;
  } else {
    constexpr uint32_t kTail = kKeep / 2;
    constexpr uint32_t kHead = kKeep - kTail - uint32_t(kRestartCut.size());
    std::memmove(window, window + verdict, kHead);
    std::memcpy(window + kHead, kRestartCut.data(), kRestartCut.size());
    std::memmove(window + kKeep - kTail, window + *filled - kTail, kTail);
  }
  *filled = kKeep;
}

bool SendPassword(CNX_Link& link) {
  char keys[16];
  FND_Format(keys, sizeof keys, "%hs\r", kCNX_AdminPassword);
  return Send(link, keys);
}

}  // namespace

void CNX_FreeDirList(CNX_DirList* list) {
  if (list == nullptr) return;
  for (CNX_DirEntry& entry : *list) std::free(entry.myName);
  list->Clear();
}

bool CNX_GoTo(CNX_Link& link, int state) {
  if (state == kCNX_StateMainMenu) return MainMenu(link);
  Step step;
  if (!StepOf(state, &step)) {
    FND_RecordError(PLT_LOC_ERR_NOT_IMPLEMENTED);
    return false;
  }
  if (!CNX_GoTo(link, step.parent)) return false;
  bool sent = step.keys != nullptr ? Send(link, step.keys) : SendPassword(link);
  return sent && CNX_WaitFor(link, step.budget, step.first, step.second);
}

bool CNX_LogIn(CNX_Link& link) { return CNX_GoTo(link, kCNX_StateLoggedIn); }

bool CNX_ChangeDir(CNX_Link& link, const char* folder) {
  char command[kCommandMax + 1];
  char prompt[kCommandMax + 1];
  if (!FND_FormatBounded(command, sizeof command, "cd %hs\r", folder)) return false;
  FND_Format(prompt, sizeof prompt, "%hs>", folder);
  return Send(link, command) && CNX_WaitFor(link, 500, "", prompt);
}

bool CNX_ListDir(CNX_Link& link, const char* folder, CNX_DirList* list) {
  char prompt[kCommandMax + 2];
  if (!FND_FormatBounded(prompt, sizeof prompt, "%hs>", folder)) return false;
  const uint32_t promptLength = uint32_t(std::strlen(prompt));
  std::unique_ptr<char[]> text(new (std::nothrow) char[kListingLimit]);
  if (text == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  if (!Send(link, "dir\r")) return false;
  // A full folder takes several reads: the listing is read on until the
  // folder's prompt follows it or the line falls quiet.
  // The fast timing reads in settle windows and still gives up only after
  // the same quiet time.
  uint32_t filled = 0;
  uint32_t quietMs = 0;
  long promptAt = -1;
  for (;;) {
    if (link.CancelRequested()) return UserAbort();
    const uint32_t windowMs =
        CNX_StrictTiming() ? kListingQuietMs : std::min(kCNX_SettleMs, kListingQuietMs - quietMs);
    if (filled == kListingLimit) {
      FND_RecordError(kCNX_ErrTerminalParsing);
      return false;
    }
    uint32_t n = kListingLimit - filled < kListingReadSize ? kListingLimit - filled : kListingReadSize;
    if (!CNX_TerminalRead(link, windowMs, text.get() + filled, &n)) return false;
    uint32_t from = filled >= promptLength ? filled - promptLength + 1 : 0;
    filled += n;
    quietMs = n == 0 ? quietMs + windowMs : 0;
    if (quietMs >= kListingQuietMs) break;
    long at = CNX_FindText(text.get(), from, filled, prompt);
    if (at >= 0 && (CNX_StrictTiming() || CNX_EndsScreen(text.get(), filled, at, prompt))) {
      promptAt = at;
      break;
    }
  }
  // An empty folder shows only its prompt: no entry line, so no space before it.
  if (promptAt >= 0 && std::memchr(text.get(), ' ', size_t(promptAt)) == nullptr) return true;
  return CNX_ParseDirListing(text.get(), filled, list);
}

bool CNX_ParseDirListing(const char* text, uint32_t length, CNX_DirList* list) {
  const uint32_t keep = list->Count();
  auto fail = [&](uint32_t code) {
    for (uint32_t i = keep; i < list->Count(); ++i) std::free((*list)[i].myName);
    list->Resize(keep);
    FND_RecordError(code);
    return false;
  };
  uint32_t pos = 0;
  for (;;) {
    while (pos < length && text[pos] != ' ') ++pos;
    while (pos < length && text[pos] == ' ') ++pos;
    if (pos >= length) return fail(kCNX_ErrTerminalParsing);
    if (IsLineEnd(text[pos])) continue;

    uint32_t sizeStart = pos;
    while (pos < length && text[pos] != ' ' && !IsLineEnd(text[pos])) ++pos;
    if (pos >= length) return fail(kCNX_ErrTerminalParsing);
    if (IsLineEnd(text[pos])) continue;
    uint32_t sizeLength = pos - sizeStart < kSizeTokenMax ? pos - sizeStart : kSizeTokenMax;

    while (pos < length && text[pos] == ' ') ++pos;
    if (pos >= length) return fail(kCNX_ErrTerminalParsing);
    uint32_t nameStart = pos;
    while (pos < length && !IsLineEnd(text[pos])) ++pos;
    uint32_t nameLength = pos - nameStart;
    if (nameLength > kNameTokenMax) return fail(PLT_LOC_ERR_BUFFER_TOO_SMALL);

    char* name = static_cast<char*>(std::malloc(nameLength + 1));
    if (name == nullptr) return fail(PLT_LOC_ERR_OUT_OF_MEMORY);
    std::memcpy(name, text + nameStart, nameLength);
    name[nameLength] = 0;
    if (!list->Append(CNX_DirEntry{name, int64_t(DecimalInt32(text + sizeStart, sizeLength))})) {
      std::free(name);
      return fail(PLT_LOC_ERR_OUT_OF_MEMORY);
    }

    if (length - pos >= 4 && std::memcmp(text + pos, "\r\n\r\n", 4) == 0) return true;
    // A read that came back full may have cut the listing right behind a name.
    if (pos == length) return length < kListingReadSize ? true : fail(kCNX_ErrTerminalParsing);
  }
}

bool CNX_Reboot(CNX_Link& link) {
  char command[kCommandSize];
  FND_Format(command, sizeof command, "reboot\r");
  return Send(link, command);
}

bool CNX_RestartAndWait(CNX_Link& link) {
  if (!CNX_LogIn(link) || !CNX_Reboot(link)) return false;
  // A long start-up report slides through the window; the read budget, not
  // the report's size, bounds the wait.
  char window[kRestartWindowSize];
  uint32_t filled = 0;
  const uint32_t markerLength = uint32_t(std::strlen(kCNX_RestartMarker));
  const bool strict = CNX_StrictTiming();
  int32_t passCost = 0;
  for (int32_t budget = kRestartBudget; budget > 0; budget -= passCost) {
    if (link.CancelRequested()) return UserAbort();
    // As in CNX_WaitFor: the settle reads add up to the strict timing's quiet time.
    uint32_t windowMs = strict ? kCNX_PassMs : std::min(kCNX_SettleMs, uint32_t(budget) * kCNX_PassMs / 10);
    passCost = int32_t(10 * windowMs / kCNX_PassMs);
    SlideRestartWindow(window, &filled);
    uint32_t n = kRestartReadSize;
    if (!CNX_TerminalRead(link, windowMs, window + filled, &n)) return false;
    uint32_t from = filled >= markerLength ? filled - markerLength + 1 : 0;
    filled += n;
    if (CNX_FindText(window, from, filled, kCNX_RestartMarker) < 0) continue;
    // The marker's line may still be on its way: the rest of a whole window
    // takes it, so nothing of the report is left for the next step.
    if (!strict && window[filled - 1] != '\n' && filled < kRestartWindowSize) {
      n = kRestartWindowSize - filled;
      if (!CNX_TerminalRead(link, kCNX_PassMs - kCNX_SettleMs, window + filled, &n)) return false;
      filled += n;
    }
    return CNX_JudgeRestartReport(link, window, filled);
  }
  FND_RecordError(kCNX_ErrStartupProblem);
  return false;
}

bool CNX_JudgeRestartReport(CNX_Link& link, const char* text, uint32_t length) {
  long marker = CNX_FindText(text, 0, length, kCNX_RestartMarker);
  if (marker < 0) {
    FND_RecordError(kCNX_ErrStartupProblem);
    return false;
  }
  if (CNX_FindText(text, 0, length, kCNX_RestartSuccess) >= 0) return true;
  long verifying = CNX_FindText(text, 0, length, kCNX_RestartVerifying);
  if (verifying < 0) {
    FND_RecordError(kCNX_ErrStartupProblem);
    return false;
  }
  uint32_t start = uint32_t(verifying) + uint32_t(std::strlen(kCNX_RestartVerifying));
  long endMarker = CNX_FindText(text, start, length, kCNX_RestartMarker);
  uint32_t end = endMarker >= 0 ? uint32_t(endMarker) : length;
  auto blank = [](char c) { return c == '\r' || c == '\n' || c == ' '; };
  while (start < end && blank(text[start])) ++start;
  while (end > start && blank(text[end - 1])) --end;
  char16_t message[kRestartMessageMax + 1];
  uint32_t n = 0;
  for (uint32_t i = start; i < end && n < kRestartMessageMax; ++i) message[n++] = char16_t(uint8_t(text[i]));
  message[n] = 0;
  link.SetGatewayMessage(message);
  FND_RecordError(kCNX_ErrGatewayReport);
  return false;
}
