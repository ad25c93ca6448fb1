#pragma once
// Plain helpers for terminated UTF-16 and 8-bit text.
#include <cstddef>
#include <cstdint>

// Number of code units before the terminator; 0 for null.
size_t FND_TextLength(const char16_t* text);
size_t FND_TextLength(const char* text);

// Code unit by code unit, like strcmp; null sorts before every text.
int FND_TextCompare(const char16_t* a, const char16_t* b);
int FND_TextCompare(const char* a, const char* b);

// ASCII letters compared without case, everything else exactly.
int FND_TextCompareNoCase(const char16_t* a, const char16_t* b);

// Copies at most capacity-1 units and always terminates (capacity 0 writes nothing).
// Returns the number of units copied.
size_t FND_TextCopy(char16_t* dst, size_t capacity, const char16_t* src);
size_t FND_TextCopy(char* dst, size_t capacity, const char* src);

// Widens each byte to one code unit; cut and terminated like FND_TextCopy.
size_t FND_TextCopyAscii(char16_t* dst, size_t capacity, const char* src);

// UTF-8 <-> UTF-16. Return the number of units the full result needs (without the
// terminator) and write as much as fits, always terminated when capacity > 0.
// Malformed UTF-8 returns -1 (nothing is recorded; callers decide the error).
long FND_Utf8ToUtf16(char16_t* dst, size_t capacity, const char* src, size_t srcLength = size_t(-1));
long FND_Utf16ToUtf8(char* dst, size_t capacity, const char16_t* src, size_t srcLength = size_t(-1));
