/*
 * Keeps one process-wide last-error record and routes formatted trace lines to a linked list of
 * sinks on an optional hub. Recording stores the code and then traces it at error level; the
 * silent variant only stores. A nesting counter turns recording and tracing off together, and with
 * no hub formatting is skipped.
 */
#include "error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "format.h"
#include "text.h"

namespace {

struct LastError {
  uint32_t code = 0;
  char16_t detail[kFND_ErrorDetailSize] = {};
};

LastError gLastError;
// Counts nested silence scopes; gSilenced caches whether it is at least one, so the check is a
// single load.
std::atomic<int32_t> gSilenceCounter{0};
std::atomic<bool> gSilenced{false};
FND_TraceHub* gHub = nullptr;

void SetRecord(uint32_t code, const char16_t* detail) {
  gLastError.code = code;
  FND_TextCopy(gLastError.detail, kFND_ErrorDetailSize, detail ? detail : u"");
}

// gLastError.detail is passed here, so the text is never null; an empty detail picks the format
// without the parenthesised part.
void TraceRecorded(uint32_t code, const char16_t* detail) {
  if (detail == nullptr || detail[0] == 0)
    FND_Trace(kFND_TraceLevelError, "ERROR: %x", code);
  else
    FND_Trace(kFND_TraceLevelError, u"ERROR: %x (%ls)", code, detail);
}

// A message that does not fit its buffer becomes an empty line; the overflow
// itself is reported, and that short report always fits.
template <typename Char>
void TraceFormatted(int level, const Char* format, va_list args) {
  if (FND_IsErrorSilenced()) return;
  FND_TraceHub* hub = gHub;
  if (hub == nullptr) return;
  Char buffer[kFND_TraceBufferSize];
  int length = FND_VFormat(buffer, kFND_TraceBufferSize, format, args);
  // Two units stay free for the line feed and terminator: a 4094-unit message fills indexes 0 to
  // 4095 exactly, while 4095 units or a formatting failure count as overflow.
  bool overflow = length < 0 || length > int(kFND_TraceBufferSize) - 2;
  if (overflow) length = 0;
  buffer[length] = Char('\n');
  buffer[length + 1] = 0;
  if constexpr (sizeof(Char) == 1)
    hub->DeliverNarrow(level, reinterpret_cast<const char*>(buffer));
  else
    hub->DeliverWide(level, reinterpret_cast<const char16_t*>(buffer));
  // Recorded after delivery, so the empty line goes out first; the recorded code's short trace
  // then re-enters this function.
  if (overflow) FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
}

}  // namespace

void FND_RecordError(uint32_t code, const char16_t* detail) {
  if (FND_IsErrorSilenced()) return;
  SetRecord(code, detail);
  TraceRecorded(code, gLastError.detail);
}

void FND_RecordError(uint32_t code, const char* asciiDetail) {
  char16_t wide[kFND_ErrorDetailSize];
  FND_TextCopyAscii(wide, kFND_ErrorDetailSize, asciiDetail ? asciiDetail : "");
  FND_RecordError(code, wide);
}

void FND_RecordErrorSilently(uint32_t code, const char16_t* detail) {
  if (FND_IsErrorSilenced()) return;
  SetRecord(code, detail);
}

uint32_t FND_LastErrorCode() { return gLastError.code; }
const char16_t* FND_LastErrorDetail() { return gLastError.detail; }
void FND_ClearLastError() { SetRecord(0, nullptr); }

// Entering twice and leaving once keeps silence on; an extra leave drives the counter below zero,
// and silence stays off until enough entries bring it back to one.
void FND_EnterErrorSilence() { gSilenced = (++gSilenceCounter) >= 1; }
void FND_LeaveErrorSilence() { gSilenced = (--gSilenceCounter) >= 1; }
bool FND_IsErrorSilenced() { return gSilenced.load(); }

void FND_TraceHub::Create() {
  if (gHub == nullptr) gHub = new FND_TraceHub;
}

void FND_TraceHub::Destroy() {
  delete gHub;
  gHub = nullptr;
}

FND_TraceHub* FND_TraceHub::Get() { return gHub; }

void FND_TraceHub::AddSink(FND_TraceSink* sink) {
  std::lock_guard<std::recursive_mutex> guard(myLock);
  // Sinks are pushed at the front, so the newest sink receives each line first.
  sink->myNext = myFirst;
  myFirst = sink;
}

void FND_TraceHub::RemoveSink(FND_TraceSink* sink) {
  std::lock_guard<std::recursive_mutex> guard(myLock);
  // Walking the links by address unlinks the first sink and later ones the same way; a sink not in
  // the list is left alone.
  for (FND_TraceSink** link = &myFirst; *link != nullptr; link = &(*link)->myNext) {
    if (*link == sink) {
      *link = sink->myNext;
      sink->myNext = nullptr;
      return;
    }
  }
}

void FND_TraceHub::DeliverNarrow(int level, const char* text) {
  std::lock_guard<std::recursive_mutex> guard(myLock);
  for (FND_TraceSink* sink = myFirst; sink != nullptr; sink = sink->myNext)
    if (sink->myMinimumLevel <= level) sink->TraceNarrow(level, text);
}

void FND_TraceHub::DeliverWide(int level, const char16_t* text) {
  std::lock_guard<std::recursive_mutex> guard(myLock);
  for (FND_TraceSink* sink = myFirst; sink != nullptr; sink = sink->myNext)
    if (sink->myMinimumLevel <= level) sink->TraceWide(level, text);
}

void FND_Trace(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TraceFormatted(level, format, args);
  va_end(args);
}

void FND_Trace(int level, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  TraceFormatted(level, format, args);
  va_end(args);
}
