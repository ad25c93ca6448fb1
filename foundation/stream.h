#pragma once
// FND_Stream: a byte stream held wholly in memory, with a file or a caller's
// buffer behind it. Files are read with one call at open and written with one
// call at close; all parsing works on the memory image. Numbers are little-endian.
#include <cstddef>
#include <cstdint>

enum FND_StreamFlags : uint32_t {
  kFND_StreamRead = 0x01,
  kFND_StreamWrite = 0x02,
  kFND_StreamMemory = 0x04,         // set by OpenMemory
  kFND_StreamScrambled = 0x08,      // the file image is scrambled
  kFND_StreamCreateFolders = 0x10,  // create missing folders when opening for writing
};

enum FND_SeekOrigin : int { kFND_SeekStart = 0, kFND_SeekCurrent = 1, kFND_SeekEnd = 2 };

inline constexpr size_t kFND_StreamGrowth = 65536;
inline constexpr uint64_t kFND_MaxFileSize = 104857600;  // 100 MiB
inline constexpr size_t kFND_SizeBlockWidth = 4;

class FND_Stream {
 public:
  FND_Stream() = default;
  // A stream still open here is abandoned: an unfinished write never replaces a file.
  ~FND_Stream();
  FND_Stream(const FND_Stream&) = delete;
  FND_Stream& operator=(const FND_Stream&) = delete;

  // Reading loads the whole file (at most 100 MiB), unscrambled with 0x08.
  // Writing never touches the named file before Close: the image goes to a
  // temporary file in the same folder, which Close flushes and then puts in
  // place in one step. A read-only target cannot be opened for writing.
  bool OpenFile(const char16_t* name, uint32_t flags);
  // 0x01|0x02: the caller's bytes are copied; 0x01 alone: used in place and
  // never freed; without 0x01 the stream starts empty. 0x08 is refused.
  bool OpenMemory(uint32_t flags, size_t size, const void* buffer);
  // For a memory stream opened for writing: where Close hands the buffer (the
  // caller then owns it and frees it with std::free) and its size.
  void SetMemoryTarget(uint8_t** buffer, uint32_t* size);

  // Finishes the stream. For a writing file stream a failed or short write,
  // flush or replace records PLT_LOC_ERR_FAILED_TO_WRITE_FILE; the previous file
  // is then intact and the temporary file gone.
  bool Close();
  // Drops a writing stream without writing anything; the previous file stays.
  void Abandon();
  bool IsOpen() const { return myFlags != 0; }

  bool Read(void* data, size_t size);
  bool Write(const void* data, size_t size);
  bool Seek(int origin, int64_t offset);
  size_t Position() const { return myPosition; }
  size_t Size() const { return mySize; }
  const uint8_t* Data() const { return myBuffer; }
  uint32_t Flags() const { return myFlags; }

  bool ReadU8(uint8_t* v) { return Read(v, 1); }
  bool ReadU16(uint16_t* v);
  bool ReadU32(uint32_t* v);
  bool ReadI32(int32_t* v);
  bool WriteU8(uint8_t v) { return Write(&v, 1); }
  bool WriteU16(uint16_t v);
  bool WriteU32(uint32_t v);
  bool WriteI32(int32_t v) { return WriteU32(uint32_t(v)); }

  // Counted texts: a 16-bit length, then the 8-bit or UTF-16LE units without
  // terminator. Texts of 65536 units or more cannot be counted in 16 bits and
  // are refused (PLT_LOC_ERR_BUFFER_TOO_SMALL) instead of corrupting the stream.
  bool WriteAscii(const char* text);
  bool WriteWide(const char16_t* text);
  // Into a caller's buffer of capacity M: needs length + 1 < M; otherwise the
  // position goes back over the length field and PLT_LOC_ERR_BUFFER_TOO_SMALL.
  bool ReadAscii(char* buffer, size_t capacity);
  // Into a new heap text (std::malloc; the caller frees it).
  bool ReadAsciiAlloc(char** text);
  bool ReadWideAlloc(char16_t** text);

  // A four-byte placeholder for the length of what follows; one open at a time.
  bool BeginSizeBlock();
  bool EndSizeBlock();

 private:
  bool Reserve(size_t needed);
  bool FinishFile();
  void Reset();

  uint8_t* myBuffer = nullptr;
  size_t mySize = 0;
  size_t myCapacity = 0;
  size_t myPosition = 0;
  uint32_t myFlags = 0;
  bool myBorrowed = false;  // the caller's read-only buffer
  long mySizeBlockStart = -1;
  uint8_t** myTargetBuffer = nullptr;
  uint32_t* myTargetSize = nullptr;
  char16_t* myFileName = nullptr;      // the file named by the caller
  char16_t* myTemporaryName = nullptr;  // where a write goes before Close
  struct FND_OsFile* myFile = nullptr;
};

// Adler-32 (start value 1, modulus 65521) continued over data.
uint32_t FND_Adler32(uint32_t adler, const void* data, size_t size);

// XOR with (key[i mod 4] + i) mod 256, key 3C 96 E1 58; its own inverse.
void FND_Scramble(uint8_t* data, size_t size);
