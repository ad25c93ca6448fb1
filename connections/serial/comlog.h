#pragma once
// The communication log "_comlog.txt": a UTF-16 file with one time-stamped line
// per trace message.
#include <cstdint>

#include "foundation/error.h"
#include "foundation/os/os.h"

class SerialComLog : public FND_TraceSink {
 public:
  // Creates the file (truncating it) and writes the byte-order mark; null with
  // 0x8000000A when it cannot be created.
  static SerialComLog* Open(const char* utf8Path);
  ~SerialComLog() override;

  void TraceNarrow(int level, const char* text) override;
  void TraceWide(int level, const char16_t* text) override;

 private:
  explicit SerialComLog(FND_OsFile* file) : FND_TraceSink(0), myFile(file) {}
  FND_OsFile* myFile;
};

inline constexpr uint32_t kSerialLogHexBytes = 1025;
inline constexpr int kSerialTrafficLevel = 2;
// "%ls\tLength %d:\t" and two hexadecimal digits and a space per byte (the
// first 1025), delivered at level 2 when flags & 6 == 6.
void SerialLogTraffic(uint32_t flags, bool sent, const uint8_t* bytes, uint32_t n);
