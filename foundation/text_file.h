#pragma once
// Line-oriented text files. The whole file is decoded once into UTF-16 lines so
// that the parsers (language files, spec files) can take line after line with
// comment stripping, trimming and escapes; written lines are collected and
// encoded into the file in one go when the object is closed.
#include <cstddef>
#include <cstdint>

#include "foundation/growing_array.h"

struct FND_OsFile;

// The values are stored with settings and passed by callers as numbers.
inline constexpr int kFND_TextEncoding8Bit = 0;       // one byte per unit, no mark
inline constexpr int kFND_TextEncodingUtf16Le = 1;    // no mark
inline constexpr int kFND_TextEncodingUtf8 = 2;       // units up to U+FFFF, mark EF BB BF
inline constexpr int kFND_TextEncodingUtf16LeBom = 3;  // mark FF FE
inline constexpr int kFND_TextEncodingUtf16BeBom = 4;  // mark FE FF
inline constexpr int kFND_TextEncodingDetect = 5;     // reading only

inline constexpr uint32_t kFND_TextFileRead = 0x01;
inline constexpr uint32_t kFND_TextFileWrite = 0x02;

// ReadLine processing, applied in the order of the list.
inline constexpr uint32_t kFND_ReadLineTrimLeading = 0x04;   // units <= 32
inline constexpr uint32_t kFND_ReadLineStripComment = 0x02;  // from the first "//"
inline constexpr uint32_t kFND_ReadLineTrimTrailing = 0x08;  // units <= 32
inline constexpr uint32_t kFND_ReadLineSkipEmpty = 0x01;     // no EOF once a line was skipped
inline constexpr uint32_t kFND_ReadLineEscapes = 0x20;       // \0 \n \t; others kept as both units
inline constexpr uint32_t kFND_ReadLineLanguageFile =
    kFND_ReadLineSkipEmpty | kFND_ReadLineStripComment | kFND_ReadLineEscapes;

inline constexpr uint64_t kFND_TextFileMaxSize = 100ull * 1024 * 1024;
inline constexpr size_t kFND_TextFileFormatSize = 8192;
inline constexpr size_t kFND_TextFileMaxAsciiName = 511;

class FND_TextFile {
 public:
  FND_TextFile() = default;
  // Closes, so lines added to a file opened for writing still reach it.
  ~FND_TextFile();
  FND_TextFile(const FND_TextFile&) = delete;
  FND_TextFile& operator=(const FND_TextFile&) = delete;

  // Discards the previous content (a pending write is dropped, not written).
  // Reading with kFND_TextEncodingDetect keeps the detected encoding, so a file
  // opened for reading and writing is written back the way it came.
  // Failure leaves the object empty.
  bool Open(const char16_t* name, int encoding, uint32_t flags);
  // 8-bit name, read only, encoding detected.
  bool Open(const char* name);
  // The same decoding and splitting as reading a file; for tests and fuzzing.
  bool OpenMemory(const void* bytes, size_t size, int encoding);

  // Units stored in buffer (terminated when capacity > 0).
  size_t ReadLine(char16_t* buffer, size_t capacity, uint32_t flags);

  bool AddLine(const char16_t* text);
  // An empty line is still added when the result does not fit.
  bool AddFormattedLine(const char16_t* format, ...);

  // Writes the lines of a file opened for writing. The object is empty
  // afterwards, also on failure.
  bool Close();

  // True when ReadLine has no line left to hand out (asking records nothing).
  bool AtEnd() const { return myReadIndex >= myLines.Count(); }
  uint32_t LineCount() const { return myLines.Count(); }
  // Null beyond the last line.
  const char16_t* LineAt(uint32_t index) const { return index < myLines.Count() ? myLines[index] : nullptr; }
  int Encoding() const { return myEncoding; }

 private:
  bool Load(uint8_t* bytes, size_t size, int encoding);
  bool Split(const char16_t* text);
  bool WriteLines();
  void Discard();

  FND_GrowingArray<char16_t*, 256> myLines;
  uint32_t myReadIndex = 0;
  FND_OsFile* myFile = nullptr;
  int myEncoding = kFND_TextEncoding8Bit;
};

// True for an existing name that is not a folder; otherwise PLT_LOC_ERR_NOT_FOUND
// is recorded without a trace (asking is not a failure).
bool FND_FileExists(const char16_t* name);
bool FND_FileExists(const char* name);

bool FND_DeleteFile(const char16_t* name);
bool FND_DeleteFile(const char* name);

// *size: buffer size in bytes in, bytes stored out. Fails on every system but
// Windows.
bool FND_ReadMachineRegistryValue(const char16_t* keyPath, const char16_t* valueName, void* buffer,
                                  uint32_t* size);
