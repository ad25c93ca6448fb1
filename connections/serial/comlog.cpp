/*
 * Writes serial trace messages to a UTF-16LE log file with time stamps and CRLF line ends, and
 * formats sent or received bytes as hex for the trace. Open creates or truncates the file and
 * writes the byte order mark first; the log then owns the file and closes it in its destructor.
 * TraceNarrow widens each byte and passes the text on to TraceWide, which writes the stamp, the
 * text without its final line feed, and CRLF.
 */
#include "connections/serial/comlog.h"

#include <iterator>
#include <new>

#include "connections/serial/transport.h"
#include "framework/folders.h"
#include "foundation/format.h"
#include "foundation/text.h"

SerialComLog* SerialComLog::Open(const char* utf8Path) {
  char16_t path[kPLT_PathSize];
  FND_OsFile* file = nullptr;
  if (utf8Path != nullptr && FND_Utf8ToUtf16(path, std::size(path), utf8Path) >= 0)
    file = FND_OsFileOpen(path, kFND_OsFileWrite | kFND_OsFileCreate | kFND_OsFileTruncate);
  SerialComLog* log = file != nullptr ? new (std::nothrow) SerialComLog(file) : nullptr;
  static const uint8_t kBom[2] = {0xFF, 0xFE};
  size_t done = 0;
  if (log == nullptr || !FND_OsFileWrite(file, kBom, 2, &done) || done != 2) {
    // The file is closed exactly once: by the destructor when a log was made, otherwise directly.
    if (log != nullptr) delete log;
    else if (file != nullptr) FND_OsFileClose(file);
    FND_RecordError(PLT_LOC_ERR_FAILED_TO_CREATE_FILE);
    return nullptr;
  }
  return log;
}

SerialComLog::~SerialComLog() { FND_OsFileClose(myFile); }

void SerialComLog::TraceNarrow(int level, const char* text) {
  char16_t wide[4096];
  size_t i = 0;
  // Each byte becomes one UTF-16 unit, so bytes above ASCII are read as Latin-1; at most 4095
  // units are kept.
  for (; text[i] != 0 && i < 4095; ++i) wide[i] = char16_t(uint8_t(text[i]));
  wide[i] = 0;
  TraceWide(level, wide);
}

void SerialComLog::TraceWide(int, const char16_t* text) {
  unsigned h = 0, m = 0, s = 0, ms = 0;
  SerialLocalTime(&h, &m, &s, &ms);
  char16_t stamp[32];
  int stampLength = FND_Format(stamp, std::size(stamp), u"%02u:%02u:%02u.%03u ", h, m, s, ms);
  size_t length = FND_TextLength(text);
  if (length > 0) --length;  // the line feed every message ends with
  static const char16_t kCrLf[2] = {u'\r', u'\n'};
  size_t done = 0;
  // Lengths are given in bytes, two for each UTF-16 unit.
  FND_OsFileWrite(myFile, stamp, size_t(stampLength) * 2, &done);
  FND_OsFileWrite(myFile, text, length * 2, &done);
  FND_OsFileWrite(myFile, kCrLf, sizeof kCrLf, &done);
}

void SerialLogTraffic(uint32_t flags, bool sent, const uint8_t* bytes, uint32_t n) {
  // Traffic is logged only when both flag bits 2 and 4 are set.
  if ((flags & 6) != 6) return;
  static const char kHex[] = "0123456789ABCDEF";
  char text[8192];
  int length = FND_Format(text, sizeof text, "%ls\tLength %d:\t", sent ? u"Send" : u"Receive", int(n));
  size_t at = length > 0 ? size_t(length) : 0;
  // The dump stops after kSerialLogHexBytes bytes, or when fewer than four places remain, which
  // keeps room for the terminator; the bytes 0A FF 10 give "0A FF 10 ".
  for (uint32_t i = 0; i < n && i < kSerialLogHexBytes && at + 4 < sizeof text; ++i) {
    text[at++] = kHex[bytes[i] >> 4];
    text[at++] = kHex[bytes[i] & 15];
    text[at++] = ' ';
  }
  text[at] = 0;
  FND_Trace(kSerialTrafficLevel, "%s", text);
}
