#pragma once
// The printf-style formatter used for all program text. It is our own so that
// both builds produce the same output whatever the C runtime does with %s.
//
// Conversions: %d %i %u %x %X %o %c %s %ls %hs %p %%, flags "-+ 0#", width and
// precision (numbers or *), length modifiers h hh l ll z I64 I32.
// %s takes text of the format's own width; %ls always UTF-16, %hs always 8-bit.
// For %c: wide formats take a UTF-16 unit, narrow formats a byte; %lc / %hc pick.
#include <cstdarg>
#include <cstddef>

// Formats into out (capacity in units; out may be null when capacity is 0).
// Writes at most capacity-1 units plus a terminator and returns the full length
// the result needs, or -1 for a malformed format. Records nothing.
int FND_VFormat(char16_t* out, size_t capacity, const char16_t* format, va_list args);
int FND_VFormat(char* out, size_t capacity, const char* format, va_list args);
int FND_Format(char16_t* out, size_t capacity, const char16_t* format, ...);
int FND_Format(char* out, size_t capacity, const char* format, ...);

// Bounded formatting with the error convention: succeeds only when the whole
// result fits (length < capacity); otherwise the buffer holds the empty text,
// PLT_LOC_ERR_BUFFER_TOO_SMALL is recorded and false returned.
bool FND_FormatBounded(char16_t* out, size_t capacity, const char16_t* format, ...);
bool FND_FormatBounded(char* out, size_t capacity, const char* format, ...);
bool FND_VFormatBounded(char16_t* out, size_t capacity, const char16_t* format, va_list args);
bool FND_VFormatBounded(char* out, size_t capacity, const char* format, va_list args);

// Formats into the next of eight rotating static buffers of 128 units, so up to
// eight results can be used together. Overflow gives the empty text and records
// PLT_LOC_ERR_BUFFER_TOO_SMALL.
const char16_t* FND_TempFormat(const char16_t* format, ...);
inline constexpr size_t kFND_TempBufferCount = 8;
inline constexpr size_t kFND_TempBufferSize = 128;

// Formats into the one static 8-bit buffer of 256 bytes (same overflow rule).
const char* FND_TempFormatA(const char* format, ...);
inline constexpr size_t kFND_TempBufferSizeA = 256;
