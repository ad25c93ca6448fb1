/*
 * Holds a whole file or a caller's buffer as one in-memory image that FND_Stream reads and writes
 * by position, touching the disk only at open and at close. OpenFile loads the file, unscrambling
 * it if asked, and for writing opens a uniquely named temporary file beside the target. Close
 * writes the image there, flushes it and swaps it in, while Abandon or the destructor deletes it
 * instead. Reset returns every field to the closed state. Little-endian numbers and counted texts
 * are built on Read and Write, which keep the position within the data size.
 */
#include "stream.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/os/os.h"
#include "foundation/text.h"

namespace {

constexpr uint8_t kScrambleKey[4] = {0x3C, 0x96, 0xE1, 0x58};

// Copies the terminator too, so the copy has length + 1 units; returns null when allocation fails
// and leaves the error to the caller.
char16_t* DuplicateWide(const char16_t* text) {
  size_t length = FND_TextLength(text);
  auto* copy = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
  if (copy != nullptr) std::memcpy(copy, text, (length + 1) * sizeof(char16_t));
  return copy;
}

// Creates the folders above name, outermost first.
void CreateParentFolders(const char16_t* name) {
  size_t length = FND_TextLength(name);
  auto* path = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
  if (path == nullptr) return;
  std::memcpy(path, name, (length + 1) * sizeof(char16_t));
  // Each separator is replaced by a terminator in turn so the prefix before it names one folder,
  // then restored; for C:\a\b\f.dat this creates C:\a and then C:\a\b. Starting at 1 skips a
  // leading separator. Results are not checked because the caller simply retries its open.
  for (size_t i = 1; i < length; ++i) {
    if (path[i] != u'\\' && path[i] != u'/') continue;
    if (path[i - 1] == u':') continue;  // a drive, not a folder
    char16_t saved = path[i];
    path[i] = 0;
    FND_OsCreateFolder(path);
    path[i] = saved;
  }
  std::free(path);
}

// A name beside the target that no other instance or stream uses at the same time.
char16_t* TemporaryNameFor(const char16_t* target) {
  // The counter is atomic so two streams opening at once in this process get different numbers;
  // the process id separates instances.
  static std::atomic<uint32_t> counter{0};
  size_t length = FND_TextLength(target);
  // The extra 40 units cover '.', '-', '.tmp', two numbers of up to ten digits and the terminator,
  // 27 units in all.
  size_t capacity = length + 40;
  auto* name = static_cast<char16_t*>(std::malloc(capacity * sizeof(char16_t)));
  if (name == nullptr) return nullptr;
  FND_Format(name, capacity, u"%ls.%u-%u.tmp", target, FND_OsProcessId(), unsigned(++counter));
  return name;
}

}  // namespace

FND_Stream::~FND_Stream() {
  if (IsOpen()) Abandon();
}

void FND_Stream::Reset() {
  // A borrowed buffer belongs to the caller and is never freed here.
  if (!myBorrowed) std::free(myBuffer);
  std::free(myFileName);
  std::free(myTemporaryName);
  myBuffer = nullptr;
  mySize = myCapacity = myPosition = 0;
  // Clearing the flags is what makes IsOpen false, so every failure path that calls Reset leaves a
  // closed stream.
  myFlags = 0;
  myBorrowed = false;
  mySizeBlockStart = -1;
  myTargetBuffer = nullptr;
  myTargetSize = nullptr;
  myFileName = myTemporaryName = nullptr;
  myFile = nullptr;
}

bool FND_Stream::OpenFile(const char16_t* name, uint32_t flags) {
  if (IsOpen()) Abandon();
  // Dropping the memory flag keeps Close from treating a file stream as a memory stream.
  flags &= ~uint32_t(kFND_StreamMemory);
  // The name is kept for FinishFile, which replaces this exact file, and for its error report.
  myFileName = DuplicateWide(name);
  if (myFileName == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  myFlags = flags;

  if (flags & kFND_StreamRead) {
    FND_OsFile* file = FND_OsFileOpen(name, kFND_OsFileRead);
    if (file == nullptr) {
      FND_RecordError(PLT_LOC_ERR_FAILED_TO_OPEN_FILE, name);
      Reset();
      return false;
    }
    uint64_t size = 0;
    bool sized = FND_OsFileSize(file, &size);
    // Sizes of 4 GiB or more are refused before being narrowed to size_t, as are sizes above
    // kFND_MaxFileSize.
    if (sized && (size >= (uint64_t(1) << 32) || size > kFND_MaxFileSize)) {
      FND_OsFileClose(file);
      FND_RecordError(PLT_LOC_ERR_FILE_TOO_LARGE, name);
      Reset();
      return false;
    }
    // A size that could not be queried is a read failure; ok stays false through the later steps
    // so the file is still closed exactly once.
    bool ok = sized;
    if (!ok) FND_RecordError(PLT_LOC_ERR_FAILED_TO_READ_FILE, name);
    ok = ok && Reserve(size_t(size));  // records its own out-of-memory
    size_t done = 0;
    // A short read counts as a failure, so a partial image is never parsed.
    if (ok && !(FND_OsFileRead(file, myBuffer, size_t(size), &done) && done == size_t(size))) {
      FND_RecordError(PLT_LOC_ERR_FAILED_TO_READ_FILE, name);
      ok = false;
    }
    FND_OsFileClose(file);
    if (!ok) {
      Reset();
      return false;
    }
    mySize = size_t(size);
    // The image is unscrambled once here, so all parsing sees plain bytes; FinishFile scrambles it
    // again on the way out.
    if (flags & kFND_StreamScrambled) FND_Scramble(myBuffer, mySize);
  }

  if (flags & kFND_StreamWrite) {
    // Checked on the target itself, since writes go to the temporary file, which would open
    // anyway.
    if (FND_OsIsReadOnly(name)) {
      FND_RecordError(PLT_LOC_ERR_FAILED_TO_OPEN_FILE, name);
      Reset();
      return false;
    }
    myTemporaryName = TemporaryNameFor(name);
    if (myTemporaryName == nullptr) {
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      Reset();
      return false;
    }
    // Truncate makes a leftover file of the same name start empty.
    uint32_t mode = kFND_OsFileWrite | kFND_OsFileCreate | kFND_OsFileTruncate;
    myFile = FND_OsFileOpen(myTemporaryName, mode);
    // Only the parents of the target are created, and they are also the temporary file's folder;
    // the open is then tried once more.
    if (myFile == nullptr && (flags & kFND_StreamCreateFolders)) {
      CreateParentFolders(name);
      myFile = FND_OsFileOpen(myTemporaryName, mode);
    }
    if (myFile == nullptr) {
      FND_RecordError(PLT_LOC_ERR_FAILED_TO_OPEN_FILE, name);
      Reset();
      return false;
    }
  }
  // A read-write file stream starts at the beginning of the loaded image, so writes overwrite it
  // in place.
  myPosition = 0;
  return true;
}

bool FND_Stream::OpenMemory(uint32_t flags, size_t size, const void* buffer) {
  if (IsOpen()) Abandon();
  // FND_Scramble runs only in OpenFile and FinishFile, so a memory stream would never apply it.
  if (flags & kFND_StreamScrambled) {
    FND_RecordError(PLT_LOC_ERR_NOT_IMPLEMENTED);
    return false;
  }
  myFlags = flags | kFND_StreamMemory;
  if (flags & kFND_StreamRead) {
    if (flags & kFND_StreamWrite) {
      if (!Reserve(size)) {
        Reset();
        return false;
      }
      // With size 0 Reserve allocates nothing and buffer is not read, so it may be null.
      if (size > 0) std::memcpy(myBuffer, buffer, size);
    } else {
      // Reserve never writes into this block, so a later Write first copies it into an owned one.
      myBuffer = static_cast<uint8_t*>(const_cast<void*>(buffer));
      myCapacity = size;
      myBorrowed = true;
    }
    mySize = size;
  }
  myPosition = 0;
  return true;
}

void FND_Stream::SetMemoryTarget(uint8_t** buffer, uint32_t* size) {
  myTargetBuffer = buffer;
  myTargetSize = size;
}

bool FND_Stream::FinishFile() {
  // Scrambled in place, since Reset frees the buffer right after.
  if (myFlags & kFND_StreamScrambled) FND_Scramble(myBuffer, mySize);
  size_t done = 0;
  // Seeking to 0 and truncating make the temporary file exactly the image; each step runs only if
  // the one before it succeeded.
  bool ok = FND_OsFileSeek(myFile, 0) && FND_OsFileWrite(myFile, myBuffer, mySize, &done) &&
            done == mySize && FND_OsFileTruncate(myFile) && FND_OsFileFlush(myFile);
  // The file is closed even after a failed write, and a failed close also fails the whole.
  ok = FND_OsFileClose(myFile) && ok;
  myFile = nullptr;
  // Only a complete, flushed image may take the place of the old file.
  if (ok) ok = FND_OsReplaceFile(myTemporaryName, myFileName);
  if (!ok) {
    // The temporary file is removed on any failure, leaving the target untouched.
    FND_OsDeleteFile(myTemporaryName);
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_WRITE_FILE, myFileName);
  }
  return ok;
}

bool FND_Stream::Close() {
  if (!IsOpen()) return true;
  bool ok = true;
  if (myFlags & kFND_StreamWrite) {
    if (myFlags & kFND_StreamMemory) {
      // Handing the pointer over and nulling it keeps Reset from freeing the buffer the caller now
      // owns.
      if (myTargetBuffer != nullptr) {
        *myTargetBuffer = myBuffer;
        myBuffer = nullptr;
      }
      if (myTargetSize != nullptr) *myTargetSize = uint32_t(mySize);
    } else if (myFile != nullptr) {
      // FinishFile records its own error; Reset then clears the names and buffer either way.
      ok = FinishFile();
    }
  }
  Reset();
  return ok;
}

void FND_Stream::Abandon() {
  // Only a writing file stream keeps a file open after OpenFile, so only it has a temporary file
  // to delete.
  if (myFile != nullptr) {
    FND_OsFileClose(myFile);
    FND_OsDeleteFile(myTemporaryName);
  }
  Reset();
}

bool FND_Stream::Reserve(size_t needed) {
  // A borrowed buffer always falls through, so the first Write on it copies the caller's bytes
  // into an owned block.
  if (needed <= myCapacity && !myBorrowed) return true;
  size_t capacity = myCapacity;
  // Capacity grows in steps of kFND_StreamGrowth: from 0, a need of 70000 bytes gives 65536 and
  // then 131072.
  while (capacity < needed) {
    if (capacity > SIZE_MAX / 2) {
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      return false;
    }
    capacity += kFND_StreamGrowth;
  }
  // A zero request still allocates one byte, so a successful Reserve leaves a non-null buffer.
  auto* block = static_cast<uint8_t*>(std::malloc(capacity == 0 ? 1 : capacity));
  if (block == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  // Only the used bytes are copied.
  if (mySize > 0) std::memcpy(block, myBuffer, mySize);
  if (!myBorrowed) std::free(myBuffer);
  myBorrowed = false;
  myBuffer = block;
  myCapacity = capacity;
  return true;
}

bool FND_Stream::Read(void* data, size_t size) {
  // The position never exceeds the size (Seek clamps it and Write grows the size), so this
  // subtraction cannot wrap. On a short read the bytes that remain are still copied, but the
  // position stays put.
  if (size > mySize - myPosition) {
    if (mySize > myPosition) std::memcpy(data, myBuffer + myPosition, mySize - myPosition);
    FND_RecordError(PLT_LOC_ERR_FILE_EOF);
    return false;
  }
  if (size > 0) std::memcpy(data, myBuffer + myPosition, size);
  myPosition += size;
  return true;
}

bool FND_Stream::Write(const void* data, size_t size) {
  // Guards the addition passed to Reserve.
  if (size > SIZE_MAX - myPosition) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  if (!Reserve(myPosition + size)) return false;
  if (size > 0) std::memcpy(myBuffer + myPosition, data, size);
  myPosition += size;
  // Writing inside the data overwrites without changing the size; only writing past the end grows
  // it.
  if (myPosition > mySize) mySize = myPosition;
  return true;
}

bool FND_Stream::Seek(int origin, int64_t offset) {
  int64_t base;
  switch (origin) {
    case kFND_SeekStart: base = 0; break;
    case kFND_SeekCurrent: base = int64_t(myPosition); break;
    case kFND_SeekEnd: base = int64_t(mySize); break;
    default:
      FND_RecordError(PLT_LOC_ERR_ILLEGAL);
      return false;
  }
  int64_t target = base + offset;
  // A target before the start leaves the position unchanged.
  if (target < 0) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  // With size 10 and position 8, Seek(kFND_SeekCurrent, 5) targets 13, so the position becomes 10
  // and false is returned with an EOF error.
  if (uint64_t(target) > mySize) {
    myPosition = mySize;
    FND_RecordError(PLT_LOC_ERR_FILE_EOF);
    return false;
  }
  myPosition = size_t(target);
  return true;
}

bool FND_Stream::ReadU16(uint16_t* v) {
  uint8_t b[2];
  // Low byte first: bytes 34 12 give 0x1234.
  if (!Read(b, 2)) return false;
  *v = uint16_t(b[0] | b[1] << 8);
  return true;
}

bool FND_Stream::ReadU32(uint32_t* v) {
  uint8_t b[4];
  if (!Read(b, 4)) return false;
  *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

bool FND_Stream::ReadI32(int32_t* v) {
  uint32_t u;
  if (!ReadU32(&u)) return false;
  *v = int32_t(u);
  return true;
}

bool FND_Stream::WriteU16(uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return Write(b, 2);
}

bool FND_Stream::WriteU32(uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return Write(b, 4);
}

bool FND_Stream::WriteAscii(const char* text) {
  size_t length = FND_TextLength(text);
  if (length > 0xFFFF) {
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  return WriteU16(uint16_t(length)) && Write(text, length);
}

bool FND_Stream::WriteWide(const char16_t* text) {
  size_t length = FND_TextLength(text);
  if (length > 0xFFFF) {
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  if (!WriteU16(uint16_t(length))) return false;
  // Each unit goes out as two bytes, low first, so a text of n units takes 2 + 2n bytes.
  for (size_t i = 0; i < length; ++i)
    if (!WriteU16(uint16_t(text[i]))) return false;
  return true;
}

bool FND_Stream::ReadAscii(char* buffer, size_t capacity) {
  uint16_t length;
  if (!ReadU16(&length)) return false;
  if (size_t(length) + 1 >= capacity) {
    // The position steps back over the length field so the caller can retry with a bigger buffer.
    myPosition -= 2;
    FND_RecordError(PLT_LOC_ERR_BUFFER_TOO_SMALL);
    return false;
  }
  if (!Read(buffer, length)) return false;
  buffer[length] = 0;
  return true;
}

bool FND_Stream::ReadAsciiAlloc(char** text) {
  uint16_t length;
  if (!ReadU16(&length)) return false;
  // Checked before allocating, so a corrupt length cannot ask for more memory than the stream
  // holds; the Read below then cannot fail.
  if (length > mySize - myPosition) {
    FND_RecordError(PLT_LOC_ERR_FILE_EOF);
    return false;
  }
  auto* out = static_cast<char*>(std::malloc(size_t(length) + 1));
  if (out == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  Read(out, length);
  out[length] = 0;
  *text = out;
  return true;
}

bool FND_Stream::ReadWideAlloc(char16_t** text) {
  uint16_t length;
  if (!ReadU16(&length)) return false;
  // Each unit takes two bytes, so this check guarantees every ReadU16 in the loop succeeds.
  if (size_t(length) * 2 > mySize - myPosition) {
    FND_RecordError(PLT_LOC_ERR_FILE_EOF);
    return false;
  }
  auto* out = static_cast<char16_t*>(std::malloc((size_t(length) + 1) * sizeof(char16_t)));
  if (out == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  for (size_t i = 0; i < length; ++i) {
    uint16_t unit = 0;
    ReadU16(&unit);
    out[i] = char16_t(unit);
  }
  out[length] = 0;
  *text = out;
  return true;
}

bool FND_Stream::BeginSizeBlock() {
  // Only one size block may be open; a second Begin before End is an internal error.
  if (mySizeBlockStart >= 0) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  mySizeBlockStart = long(myPosition);
  return WriteU32(0);
}

bool FND_Stream::EndSizeBlock() {
  if (mySizeBlockStart < 0) {
    FND_RecordError(PLT_LOC_ERR_INTERNAL);
    return false;
  }
  size_t start = size_t(mySizeBlockStart);
  mySizeBlockStart = -1;
  // The placeholder itself is excluded: start 100 and position 110 give length 6.
  uint32_t length = uint32_t(myPosition - start - kFND_SizeBlockWidth);
  myPosition = start;
  bool ok = WriteU32(length);
  // The position moves to the end of the data rather than back to where it was.
  myPosition = mySize;
  return ok;
}

uint32_t FND_Adler32(uint32_t adler, const void* data, size_t size) {
  constexpr uint32_t kModulus = 65521;
  // b is kept in the high half and a in the low; from start value 1, the byte 'a' (97) gives a =
  // 98 and b = 98, returned as 0x00620062.
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // 5552 bytes is the most that cannot overflow 32 bits before the modulo.
    size_t chunk = size < 5552 ? size : 5552;
    size -= chunk;
    while (chunk--) {
      a += *p++;
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
  }
  return b << 16 | a;
}

void FND_Scramble(uint8_t* data, size_t size) {
  // Each byte is XORed with a value that depends only on its index, so running this twice restores
  // the data; the uint8_t cast wraps the sum mod 256.
  for (size_t i = 0; i < size; ++i) data[i] ^= uint8_t(kScrambleKey[i % 4] + i);
}
