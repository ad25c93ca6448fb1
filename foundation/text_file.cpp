/*
 * Reads a whole file or memory block, takes or detects its encoding, decodes it to UTF-16 and
 * splits it into separately allocated lines. ReadLine then hands those lines out in order, with
 * optional trimming, comment stripping and escapes. Lines added with AddLine stay in memory. A
 * file opened for writing keeps its handle in myFile until Close, which encodes every line with CR
 * LF into one buffer, writes it from the start of the file and truncates the rest. Discard frees
 * the lines and the handle and runs before each open, so the object holds one source at a time.
 * Failures record an error through FND_RecordError before returning false.
 */
#include "foundation/text_file.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/os/os.h"
#include "foundation/text.h"

namespace {

// Deleter for the unique_ptr holders in Load, so malloc blocks are released with free on every
// return path.
struct FreeBlock {
  void operator()(void* p) const { std::free(p); }
};

// Reads only as far as earlier bytes matched non-zero values, so the two
// appended zero bytes end every test inside the buffer, even for short files.
int DetectEncoding(const uint8_t* b, size_t* skip) {
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    *skip = 3;
    return kFND_TextEncodingUtf8;
  }
  if (b[0] == 0xFE && b[1] == 0xFF) {
    *skip = 2;
    return kFND_TextEncodingUtf16BeBom;
  }
  // FF FE 00 00 would be UTF-32LE, which is not ours: leave it as bytes.
  if (b[0] == 0xFF && b[1] == 0xFE && (b[2] != 0 || b[3] != 0)) {
    *skip = 2;
    return kFND_TextEncodingUtf16LeBom;
  }
  *skip = 0;
  return kFND_TextEncoding8Bit;
}

bool IsContinuation(const uint8_t* b, size_t i, size_t size) { return i < size && (b[i] & 0xC0) == 0x80; }

// The text ends at its first zero unit, so decoding stops there. Returns a
// terminated block, or null with the error recorded.
char16_t* Decode(const uint8_t* b, size_t size, int encoding) {
  bool wide = encoding == kFND_TextEncodingUtf16Le || encoding == kFND_TextEncodingUtf16LeBom ||
              encoding == kFND_TextEncodingUtf16BeBom;
  // Each unit takes at least one byte, or two when wide, so this count plus one for the terminator
  // always suffices. For example, a 5-byte UTF-16 input needs 2 units plus 1.
  size_t capacity = (wide ? size / 2 : size) + 1;
  auto* text = static_cast<char16_t*>(std::malloc(capacity * sizeof(char16_t)));
  if (text == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  size_t n = 0;
  if (encoding == kFND_TextEncoding8Bit) {
    for (size_t i = 0; i < size && b[i] != 0; ++i) text[n++] = b[i];
  } else if (wide) {
    bool big = encoding == kFND_TextEncodingUtf16BeBom;
    // An odd last byte is ignored.
    for (size_t i = 0; i + 1 < size; i += 2) {
      // Little-endian takes the low byte first, so bytes 41 00 give 0x0041.
      char16_t unit = big ? char16_t(b[i] << 8 | b[i + 1]) : char16_t(b[i + 1] << 8 | b[i]);
      if (unit == 0) break;
      text[n++] = unit;
    }
  } else {
    for (size_t i = 0; i < size && b[i] != 0;) {
      uint8_t lead = b[i];
      if (lead < 0x80) {
        text[n++] = lead;
        i += 1;
      } else if ((lead & 0xE0) == 0xC0 && IsContinuation(b, i + 1, size)) {
        text[n++] = char16_t((lead & 0x1F) << 6 | (b[i + 1] & 0x3F));
        i += 2;
      } else if ((lead & 0xF0) == 0xE0 && IsContinuation(b, i + 1, size) && IsContinuation(b, i + 2, size)) {
        text[n++] = char16_t((lead & 0x0F) << 12 | (b[i + 1] & 0x3F) << 6 | (b[i + 2] & 0x3F));
        i += 3;
      } else {
        std::free(text);
        FND_RecordError(PLT_LOC_ERR_FAILED_TO_CONVERT_TEXT);
        return nullptr;
      }
    }
  }
  text[n] = 0;
  return text;
}

// Gives the most bytes one unit can need, and WriteLines sizes its buffer from it; UTF-8 needs up
// to 3 because units never exceed U+FFFF.
size_t EncodedBytesPerUnit(int encoding) {
  switch (encoding) {
    case kFND_TextEncoding8Bit: return 1;
    case kFND_TextEncodingUtf8: return 3;
    default: return 2;
  }
}

uint8_t* EncodeUnit(uint8_t* out, char16_t u, int encoding) {
  switch (encoding) {
    case kFND_TextEncoding8Bit:
      *out++ = uint8_t(u);
      break;
    case kFND_TextEncodingUtf8:
      if (u < 0x80) {
        *out++ = uint8_t(u);
      } else if (u < 0x800) {
        *out++ = uint8_t(0xC0 | u >> 6);
        *out++ = uint8_t(0x80 | (u & 0x3F));
      } else {
        *out++ = uint8_t(0xE0 | u >> 12);
        *out++ = uint8_t(0x80 | (u >> 6 & 0x3F));
        *out++ = uint8_t(0x80 | (u & 0x3F));
      }
      break;
    case kFND_TextEncodingUtf16BeBom:
      *out++ = uint8_t(u >> 8);
      *out++ = uint8_t(u);
      break;
    // The default case covers both little-endian encodings, with and without a mark, writing the
    // low byte first.
    default:
      *out++ = uint8_t(u);
      *out++ = uint8_t(u >> 8);
      break;
  }
  return out;
}

// Only UTF-8 and the two marked UTF-16 encodings get a mark. 8-bit and unmarked UTF-16LE get none,
// and the function returns 0 for them.
size_t WriteMark(uint8_t* out, int encoding) {
  static const uint8_t kUtf8[] = {0xEF, 0xBB, 0xBF}, kLe[] = {0xFF, 0xFE}, kBe[] = {0xFE, 0xFF};
  const uint8_t* mark = nullptr;
  size_t size = 0;
  if (encoding == kFND_TextEncodingUtf8) mark = kUtf8, size = sizeof kUtf8;
  if (encoding == kFND_TextEncodingUtf16LeBom) mark = kLe, size = sizeof kLe;
  if (encoding == kFND_TextEncodingUtf16BeBom) mark = kBe, size = sizeof kBe;
  if (size > 0) std::memcpy(out, mark, size);
  return size;
}

// The length is checked before copying, so a name that is too long fails instead of being cut; the
// array has one extra slot for the terminator.
bool WidenName(const char* name, char16_t (&wide)[kFND_TextFileMaxAsciiName + 1]) {
  if (name == nullptr) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  if (FND_TextLength(name) > kFND_TextFileMaxAsciiName) {
    FND_RecordError(PLT_LOC_ERR_PATH_TOO_COMPLEX, name);
    return false;
  }
  FND_TextCopyAscii(wide, kFND_TextFileMaxAsciiName + 1, name);
  return true;
}

}  // namespace

FND_TextFile::~FND_TextFile() { Close(); }

// Closes the handle without writing anything, which is why Close runs WriteLines first.
void FND_TextFile::Discard() {
  for (char16_t* line : myLines) std::free(line);
  myLines.Clear();
  myReadIndex = 0;
  if (myFile != nullptr) FND_OsFileClose(myFile);
  myFile = nullptr;
}

bool FND_TextFile::Open(const char16_t* name, int encoding, uint32_t flags) {
  Discard();
  bool read = flags & kFND_TextFileRead, write = flags & kFND_TextFileWrite;
  // The encoding is checked here only for reading; for writing, WriteLines checks it.
  bool badEncoding = read && (encoding < 0 || encoding > kFND_TextEncodingDetect);
  if (name == nullptr || (!read && !write) || badEncoding) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL, name);
    return false;
  }
  uint32_t mode = 0;
  if (read) mode |= kFND_OsFileRead;
  // Create allows a new file. Existing content is replaced at Close through the seek to 0 and the
  // truncate.
  if (write) mode |= kFND_OsFileWrite | kFND_OsFileCreate;
  FND_OsFile* file = FND_OsFileOpen(name, mode);
  if (file == nullptr) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_OPEN_FILE, name);
    return false;
  }
  // For writing only, this is the encoding WriteLines will use; reading with detection replaces it
  // in Load.
  myEncoding = encoding;
  if (read) {
    uint64_t size = 0;
    if (!FND_OsFileSize(file, &size)) {
      FND_RecordError(PLT_LOC_ERR_FAILED_TO_READ_FILE, name);
      FND_OsFileClose(file);
      return false;
    }
    if (size > kFND_TextFileMaxSize) {
      FND_RecordError(PLT_LOC_ERR_FILE_TOO_LARGE, name);
      FND_OsFileClose(file);
      return false;
    }
    // The two extra bytes are the zero pair that Load appends.
    auto* bytes = static_cast<uint8_t*>(std::malloc(size_t(size) + 2));
    if (bytes == nullptr) {
      FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      FND_OsFileClose(file);
      return false;
    }
    size_t done = 0;
    // A short read is treated as a failure, the same as a failed call.
    if (!FND_OsFileRead(file, bytes, size_t(size), &done) || done != size) {
      std::free(bytes);
      FND_RecordError(PLT_LOC_ERR_FAILED_TO_READ_FILE, name);
      FND_OsFileClose(file);
      return false;
    }
    // Load frees bytes on every path, so only the file is closed here.
    if (!Load(bytes, size_t(size), encoding)) {
      FND_OsFileClose(file);
      return false;
    }
  }
  // A read-only object needs no handle after this, because all of its content is already in
  // memory.
  if (write)
    myFile = file;
  else
    FND_OsFileClose(file);
  return true;
}

bool FND_TextFile::Open(const char* name) {
  Discard();
  char16_t wide[kFND_TextFileMaxAsciiName + 1];
  // The Discard above means a name rejected by WidenName still leaves the object empty.
  return WidenName(name, wide) && Open(wide, kFND_TextEncodingDetect, kFND_TextFileRead);
}

bool FND_TextFile::OpenMemory(const void* bytes, size_t size, int encoding) {
  Discard();
  // A null block with size 0 is allowed and yields an object with no lines.
  if ((bytes == nullptr && size > 0) || encoding < 0 || encoding > kFND_TextEncodingDetect) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    return false;
  }
  if (size > kFND_TextFileMaxSize) {
    FND_RecordError(PLT_LOC_ERR_FILE_TOO_LARGE);
    return false;
  }
  auto* copy = static_cast<uint8_t*>(std::malloc(size + 2));
  if (copy == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  if (size > 0) std::memcpy(copy, bytes, size);
  myEncoding = encoding;
  return Load(copy, size, encoding);
}

// Takes bytes (size + 2 with the last two zero) and frees them.
bool FND_TextFile::Load(uint8_t* bytes, size_t size, int encoding) {
  // Ownership is taken at once, so bytes is freed on every return.
  std::unique_ptr<uint8_t, FreeBlock> owner(bytes);
  // The zeros let DetectEncoding look up to four bytes ahead in short input. For example, a
  // one-byte file FF sees 00 next and matches no mark.
  bytes[size] = bytes[size + 1] = 0;
  size_t skip = 0;
  if (encoding == kFND_TextEncodingDetect) encoding = DetectEncoding(bytes, &skip);
  std::unique_ptr<char16_t, FreeBlock> text(Decode(bytes + skip, size - skip, encoding));
  // Split calls Discard when it fails. If Decode fails, there are no lines, because Discard
  // already ran in the open call.
  if (text == nullptr || !Split(text.get())) return false;
  myEncoding = encoding;
  return true;
}

bool FND_TextFile::Split(const char16_t* text) {
  const char16_t* p = text;
  while (*p != 0) {
    const char16_t* end = p;
    while (*end != 0 && *end != u'\r' && *end != u'\n') ++end;
    size_t length = size_t(end - p);
    auto* line = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
    // Only a failed line allocation is recorded here. The line is freed because the array does not
    // own it yet, and Discard drops the lines already split.
    if (line == nullptr || !myLines.Append(line)) {
      if (line == nullptr) FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
      std::free(line);
      Discard();
      return false;
    }
    std::memcpy(line, p, length * sizeof(char16_t));
    line[length] = 0;
    p = end;
    // CR LF counts as one break, and a lone CR or LF counts as one each. For example, "a", CR, LF,
    // LF, "b" gives "a", "" and "b"; a final break adds no empty line.
    if (*p == u'\r' && p[1] == u'\n')
      p += 2;
    else if (*p != 0)
      ++p;
  }
  return true;
}

size_t FND_TextFile::ReadLine(char16_t* buffer, size_t capacity, uint32_t flags) {
  // Emptying the buffer first means the caller sees an empty text whenever 0 is returned.
  if (buffer != nullptr && capacity > 0) buffer[0] = 0;
  // EOF is recorded only when no line is left at the start of the call; running out while skipping
  // empty lines records nothing.
  if (myReadIndex >= myLines.Count()) {
    FND_RecordError(PLT_LOC_ERR_FILE_EOF);
    return 0;
  }
  const char16_t *begin, *end;
  for (;;) {
    if (myReadIndex >= myLines.Count()) return 0;  // only empty lines were left
    begin = myLines[myReadIndex++];
    end = begin + FND_TextLength(begin);
    if (flags & kFND_ReadLineTrimLeading)
      while (begin < end && *begin <= 32) ++begin;
    if (flags & kFND_ReadLineStripComment)
      for (const char16_t* p = begin; p + 1 < end; ++p)
        if (p[0] == u'/' && p[1] == u'/') {
          end = p;
          break;
        }
    if (flags & kFND_ReadLineTrimTrailing)
      while (end > begin && end[-1] <= 32) --end;
    // Without SkipEmpty, the first line is returned even when it is empty.
    if (!(flags & kFND_ReadLineSkipEmpty) || begin < end) break;
  }
  // With no buffer the line is still consumed.
  if (buffer == nullptr || capacity == 0) return 0;
  // The limit counts source units, so an escape pair uses two of them.
  size_t limit = capacity - 1, used = 0, stored = 0, length = size_t(end - begin);
  while (used < length && used < limit) {
    char16_t c = begin[used];
    // A backslash in the last unit has nothing to escape and is copied as it is.
    if ((flags & kFND_ReadLineEscapes) && c == u'\\' && used + 1 < length) {
      // For example, capacity 4 gives a limit of 3; for "ab" followed by an escape, used is 2, 2 +
      // 2 > 3, so "ab" is returned.
      if (used + 2 > limit) break;  // half an escape would change its meaning
      char16_t next = begin[used + 1];
      if (next == u'0' || next == u'n' || next == u't') {
        buffer[stored++] = next == u'0' ? u'\0' : next == u'n' ? u'\n' : u'\t';
      } else {
        // An unknown escape, such as a backslash followed by q, keeps both units.
        buffer[stored++] = c;
        buffer[stored++] = next;
      }
      used += 2;
    } else {
      buffer[stored++] = c;
      used += 1;
    }
  }
  buffer[stored] = 0;
  return stored;
}

bool FND_TextFile::AddLine(const char16_t* text) {
  // A null text has length 0 and adds an empty line; the length > 0 test keeps null away from
  // memcpy.
  size_t length = FND_TextLength(text);
  auto* line = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
  if (line == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    return false;
  }
  if (length > 0) std::memcpy(line, text, length * sizeof(char16_t));
  line[length] = 0;
  if (!myLines.Append(line)) {
    std::free(line);
    return false;
  }
  return true;
}

bool FND_TextFile::AddFormattedLine(const char16_t* format, ...) {
  char16_t text[kFND_TextFileFormatSize];
  va_list args;
  va_start(args, format);
  bool fits = FND_VFormatBounded(text, kFND_TextFileFormatSize, format, args);
  va_end(args);
  // The line is added even when fits is false, so false can mean either a failed add or a result
  // too long for the buffer.
  return AddLine(text) && fits;
}

bool FND_TextFile::Close() {
  // A read-only object has no handle, so Close only discards.
  bool ok = myFile == nullptr || WriteLines();
  Discard();
  return ok;
}

bool FND_TextFile::WriteLines() {
  FND_OsFile* file = myFile;
  // The handle is taken out first and every path below closes it, so the Discard in Close does not
  // close it again.
  myFile = nullptr;
  // Writing starts at offset 0, and the truncate after the write removes the tail of a longer old
  // file.
  if (!FND_OsFileSeek(file, 0)) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_WRITE_FILE);
    FND_OsFileClose(file);
    return false;
  }
  // With no lines nothing is encoded, so the encoding is checked only when there is something to
  // write.
  if (myLines.Count() > 0 && (myEncoding < 0 || myEncoding > kFND_TextEncodingUtf16BeBom)) {
    FND_RecordError(PLT_LOC_ERR_ILLEGAL);
    FND_OsFileClose(file);
    return false;
  }
  // One buffer and one write call: far fewer system calls than line by line.
  uint64_t units = 0;
  for (const char16_t* line : myLines) units += FND_TextLength(line) + 2;
  // The 3 covers the longest mark. For example, one UTF-8 line "ab" counts 4 units, so the
  // capacity is 3 + 12 = 15, while 7 bytes are actually written.
  uint64_t capacity = 3 + units * EncodedBytesPerUnit(myEncoding);
  // The limit is checked on the 64-bit value before it is narrowed to size_t.
  uint8_t* bytes = capacity <= SIZE_MAX / 2 ? static_cast<uint8_t*>(std::malloc(size_t(capacity))) : nullptr;
  if (bytes == nullptr) {
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
    FND_OsFileClose(file);
    return false;
  }
  uint8_t* out = bytes + WriteMark(bytes, myEncoding);
  for (const char16_t* line : myLines) {
    for (const char16_t* p = line; *p != 0; ++p) out = EncodeUnit(out, *p, myEncoding);
    out = EncodeUnit(out, u'\r', myEncoding);
    out = EncodeUnit(out, u'\n', myEncoding);
  }
  size_t size = size_t(out - bytes), done = 0;
  bool written = FND_OsFileWrite(file, bytes, size, &done) && done == size;
  std::free(bytes);
  if (!written) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_WRITE_FILE);
    FND_OsFileClose(file);
    return false;
  }
  // The truncate happens at the position after the write, and the close is still attempted when
  // the truncate fails.
  bool truncated = FND_OsFileTruncate(file);
  if (!FND_OsFileClose(file) || !truncated) {
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_WRITE_FILE);
    return false;
  }
  return true;
}

bool FND_FileExists(const char16_t* name) {
  bool isFolder = false;
  // A folder counts as not existing.
  if (name != nullptr && FND_OsPathExists(name, &isFolder) && !isFolder) return true;
  FND_RecordErrorSilently(PLT_LOC_ERR_NOT_FOUND, name);
  return false;
}

bool FND_FileExists(const char* name) {
  char16_t wide[kFND_TextFileMaxAsciiName + 1];
  return WidenName(name, wide) && FND_FileExists(wide);
}

bool FND_DeleteFile(const char16_t* name) {
  if (name != nullptr && FND_OsDeleteFile(name)) return true;
  FND_RecordError(PLT_LOC_ERR_FAILED_TO_READ_FILE, name);
  return false;
}

bool FND_DeleteFile(const char* name) {
  char16_t wide[kFND_TextFileMaxAsciiName + 1];
  return WidenName(name, wide) && FND_DeleteFile(wide);
}

bool FND_ReadMachineRegistryValue(const char16_t* keyPath, const char16_t* valueName, void* buffer,
                                  uint32_t* size) {
  // Null arguments fail before the platform call and record the same error as a platform failure.
  if (keyPath != nullptr && valueName != nullptr && size != nullptr &&
      FND_OsReadMachineRegistryValue(keyPath, valueName, buffer, size))
    return true;
  FND_RecordError(PLT_LOC_ERR_ILLEGAL);
  return false;
}
