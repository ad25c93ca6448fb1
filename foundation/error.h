#pragma once
// The last-error record, the silence scope and the trace hub.
//
// Every failing operation records a code (and maybe a detail text) here, traces
// "ERROR: %x" or "ERROR: %x (%ls)", and returns false. Callers that cannot help
// pass false upward without recording again, so the innermost code survives.
#include <cstdint>
#include <mutex>

#include "error_codes.h"

inline constexpr size_t kFND_ErrorDetailSize = 256;  // 255 units + terminator

// Records code and detail (cut at 255 units; null or empty clears the detail),
// then traces. Does nothing while silenced.
void FND_RecordError(uint32_t code, const char16_t* detail = nullptr);
void FND_RecordError(uint32_t code, const char* asciiDetail);
// As FND_RecordError but without the trace line (an expected answer).
void FND_RecordErrorSilently(uint32_t code, const char16_t* detail = nullptr);

uint32_t FND_LastErrorCode();
const char16_t* FND_LastErrorDetail();
// Sets code 0 and an empty detail; used only where a caller must know whether a
// step it starts records anything (the library itself never resets).
void FND_ClearLastError();

void FND_EnterErrorSilence();
void FND_LeaveErrorSilence();
bool FND_IsErrorSilenced();

class FND_ErrorSilenceScope {
 public:
  FND_ErrorSilenceScope() { FND_EnterErrorSilence(); }
  ~FND_ErrorSilenceScope() { FND_LeaveErrorSilence(); }
  FND_ErrorSilenceScope(const FND_ErrorSilenceScope&) = delete;
  FND_ErrorSilenceScope& operator=(const FND_ErrorSilenceScope&) = delete;
};

// Trace levels; errors are delivered at level 3.
inline constexpr int kFND_TraceLevelError = 3;

class FND_TraceSink {
 public:
  explicit FND_TraceSink(int minimumLevel) : myMinimumLevel(minimumLevel) {}
  virtual ~FND_TraceSink() = default;
  virtual void TraceNarrow(int level, const char* text) = 0;
  virtual void TraceWide(int level, const char16_t* text) = 0;

  int myMinimumLevel;
  FND_TraceSink* myNext = nullptr;
};

// Optional process-wide hub. Without one, tracing costs one test.
class FND_TraceHub {
 public:
  static void Create();
  static void Destroy();
  static FND_TraceHub* Get();

  void AddSink(FND_TraceSink* sink);
  void RemoveSink(FND_TraceSink* sink);
  void DeliverNarrow(int level, const char* text);
  void DeliverWide(int level, const char16_t* text);

 private:
  std::recursive_mutex myLock;  // a sink may record an error itself
  FND_TraceSink* myFirst = nullptr;
};

// Formats a trace message into a 4096-unit buffer and appends a line feed. A
// message that needs more than 4094 units becomes an empty line and
// PLT_LOC_ERR_BUFFER_TOO_SMALL is recorded. Nothing happens while silenced.
void FND_Trace(int level, const char* format, ...);
void FND_Trace(int level, const char16_t* format, ...);
inline constexpr size_t kFND_TraceBufferSize = 4096;
