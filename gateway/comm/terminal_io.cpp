// The two request frames every terminal step is made of, and the screen search.
#include <atomic>
#include <cstring>
#include <new>

#include "foundation/error.h"
#include "gateway/comm/terminal.h"

namespace {

constexpr uint32_t kWriteFrameMax = 4096;
constexpr uint32_t kScreenSize = 2048;

void PutLe32(uint8_t* out, uint32_t v) {
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
  out[2] = uint8_t(v >> 16);
  out[3] = uint8_t(v >> 24);
}

std::atomic<bool> theStrictTiming{false};

}  // namespace

void CNX_SetStrictTiming(bool strict) { theStrictTiming.store(strict, std::memory_order_relaxed); }

bool CNX_StrictTiming() { return theStrictTiming.load(std::memory_order_relaxed); }

bool CNX_EndsScreen(const char* screen, uint32_t length, long at, const char* text) {
  size_t n = std::strlen(text);
  if (at < 0 || size_t(at) + n != length || std::memcmp(screen + at, text, n) != 0) return false;
  if (n > 1) return true;
  // A lone ">" also closes menu items (" 1  Gateway ->"); a prompt (">",
  // "\\cfg>") is a line of its own without spaces.
  for (long i = at - 1; i >= 0; --i) {
    if (screen[i] == '\n') return true;
    if (screen[i] == ' ') return false;
  }
  return false;
}

long CNX_FindText(const char* screen, uint32_t from, uint32_t length, const char* text) {
  size_t n = std::strlen(text);
  if (n == 0 || length < n) return -1;
  for (uint32_t i = from; i + n <= length; ++i)
    if (std::memcmp(screen + i, text, n) == 0) return long(i);
  return -1;
}

bool CNX_TerminalWrite(CNX_Link& link, const void* bytes, uint32_t n) {
  uint8_t frame[kWriteFrameMax + 1];
  if (n > kWriteFrameMax) {
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  frame[0] = 0;
  if (n > 0) std::memcpy(frame + 1, bytes, n);
  uint8_t answer[1];
  uint32_t answerLength = 1;
  return link.Exchange(frame, n + 1, answer, &answerLength);
}

bool CNX_TerminalRead(CNX_Link& link, uint32_t timeoutMs, void* buffer, uint32_t* n) {
  uint8_t frame[9];
  frame[0] = 1;
  PutLe32(frame + 1, *n);
  PutLe32(frame + 5, timeoutMs);
  if (*n == 0xFFFFFFFFu) {
    uint32_t none = 0;
    return link.Exchange(frame, 9, nullptr, &none);
  }
  // The answer is the status byte and the data; the status byte is dropped.
  uint32_t want = *n + 1;
  uint8_t small[1025];
  uint8_t* answer = want <= sizeof small ? small : new (std::nothrow) uint8_t[want];
  if (answer == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  uint32_t got = want;
  bool ok = link.Exchange(frame, 9, answer, &got);
  if (ok) {
    uint32_t data = got > 0 ? got - 1 : 0;
    if (data > *n) data = *n;
    if (data > 0) std::memcpy(buffer, answer + 1, data);
    *n = data;
  }
  if (answer != small) delete[] answer;
  return ok;
}

bool CNX_WaitFor(CNX_Link& link, int32_t budget, const char* first, const char* second) {
  uint32_t none = 0;
  return CNX_WaitForRest(link, budget, first, second, nullptr, 0, &none);
}

bool CNX_WaitForRest(CNX_Link& link, int32_t budget, const char* first, const char* second, char* rest,
                     uint32_t capacity, uint32_t* restLength) {
  *restLength = 0;
  char screen[kScreenSize];
  uint32_t filled = 0;
  bool searchingFirst = first != nullptr && first[0] != 0;
  const bool strict = CNX_StrictTiming();
  for (;;) {
    // A settle read spends as much of the budget as the quiet time it waited;
    // the last one is cut so the quiet time adds up to the strict timing's.
    uint32_t windowMs = strict ? kCNX_PassMs : kCNX_SettleMs;
    if (!strict && budget > 0 && uint32_t(budget) * kCNX_PassMs / 10 < windowMs)
      windowMs = uint32_t(budget) * kCNX_PassMs / 10;
    const int32_t passCost = int32_t(10 * windowMs / kCNX_PassMs);
    if (link.CancelRequested()) {
      FND_RecordError(PLT_LOC_ERR_USER_ABORT);
      return false;
    }
    uint32_t n = kScreenSize - filled;
    if (n > 0) {
      if (!CNX_TerminalRead(link, windowMs, screen + filled, &n)) return false;
      filled += n;
    }
    // Second is searched from the position after first's start; later passes
    // rescan from the start for whichever text is current.
    uint32_t from = 0;
    if (searchingFirst) {
      long at = CNX_FindText(screen, 0, filled, first);
      if (at >= 0) {
        searchingFirst = false;
        from = uint32_t(at) + 1;
      }
    }
    long at = searchingFirst ? -1 : CNX_FindText(screen, from, filled, second);
    if (at >= 0 && !strict) {
      // The screen's last occurrence is the one that may end it.
      long last = long(filled) - long(std::strlen(second));
      uint32_t behind = uint32_t(at) + uint32_t(std::strlen(second));
      if (last >= at && CNX_EndsScreen(screen, filled, last, second)) {
        at = last;
      } else if (filled > behind && filled - behind <= capacity) {
        // What follows is the caller's (a transfer's first request), not the
        // rest of the screen: nothing is left behind for the next step.
      } else if (filled < kScreenSize) {
        // Text behind second, or a short settle after a text that also occurs
        // inside screens: the rest of a whole window decides, as in strict timing.
        n = kScreenSize - filled;
        if (!CNX_TerminalRead(link, kCNX_PassMs - kCNX_SettleMs, screen + filled, &n)) return false;
        filled += n;
        // The screen went on: its new end is judged once it settles.
        if (n > 0) continue;
      }
    }
    if (at >= 0) {
      uint32_t behind = uint32_t(at) + uint32_t(std::strlen(second));
      *restLength = filled - behind < capacity ? filled - behind : capacity;
      if (*restLength > 0) std::memcpy(rest, screen + behind, *restLength);
      return true;
    }
    budget -= passCost;
    if (budget <= 0) {
      FND_RecordError(PLT_LOC_ERR_COMM_TIMEOUT);
      return false;
    }
  }
}

bool CNX_ReadScreen(CNX_Link& link, uint32_t quietMs, const char* first, const char* closing, char* text,
                    uint32_t capacity, uint32_t* length) {
  *length = capacity;
  if (CNX_StrictTiming()) return CNX_TerminalRead(link, quietMs, text, length);
  const size_t closingLength = std::strlen(closing);
  uint32_t filled = 0;
  uint32_t quiet = 0;
  while (filled < capacity && quiet < quietMs) {
    if (link.CancelRequested()) {
      FND_RecordError(PLT_LOC_ERR_USER_ABORT);
      return false;
    }
    // The last window is cut so the quiet time adds up to quietMs exactly.
    uint32_t windowMs = quietMs - quiet < kCNX_SettleMs ? quietMs - quiet : kCNX_SettleMs;
    uint32_t n = capacity - filled;
    if (!CNX_TerminalRead(link, windowMs, text + filled, &n)) return false;
    filled += n;
    quiet = n == 0 ? quiet + windowMs : 0;
    if (n == 0 || filled < closingLength) continue;
    long at = long(filled - closingLength);
    bool opened = first == nullptr || first[0] == 0 || CNX_FindText(text, 0, uint32_t(at), first) >= 0;
    if (opened && CNX_EndsScreen(text, filled, at, closing)) break;
  }
  *length = filled;
  return true;
}
