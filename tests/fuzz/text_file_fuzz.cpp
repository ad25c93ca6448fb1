// Text files come from users and older tool versions: decoding with detection
// and every ReadLine mode must stay inside its buffers whatever the bytes are.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "foundation/text.h"
#include "foundation/text_file.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Mode {
  uint32_t flags;
  size_t capacity;  // 0: room for the longest line
};

const Mode kModes[] = {
    {0, 0},
    {kFND_ReadLineLanguageFile, 0},
    {0x2F, 0},
    {kFND_ReadLineTrimLeading | kFND_ReadLineStripComment, 1},
    {kFND_ReadLineEscapes, 2},
    {kFND_ReadLineLanguageFile, 3},
    {0x0F, 4},
    {kFND_ReadLineEscapes | kFND_ReadLineTrimTrailing, 5},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FND_TextFile file;
  if (!file.OpenMemory(data, size, kFND_TextEncodingDetect)) {
    Check(file.LineCount() == 0);
    return 0;
  }
  uint32_t count = file.LineCount();
  for (uint32_t i = 0; i < count; ++i)
    for (const char16_t* p = file.LineAt(i); *p != 0; ++p) Check(*p != u'\r' && *p != u'\n');

  // One mode per input, picked by its last byte: all of them would make every
  // run as long as eight.
  const Mode& mode = kModes[size > 0 ? data[size - 1] % std::size(kModes) : 0];
  // The plain mode must hand out the lines as decoded: a second decoding to compare.
  const bool plain = mode.flags == 0 && mode.capacity == 0;
  FND_TextFile reference;
  if (plain) {
    Check(reference.OpenMemory(data, size, kFND_TextEncodingDetect));
    Check(reference.LineCount() == count);
  }
  // Exactly the capacity, so a write past it is caught.
  size_t capacity = mode.capacity != 0 ? mode.capacity : size + 1;
  std::vector<char16_t> buffer(capacity);
  // Each call takes at least one line, so count + 1 calls reach the end.
  for (uint32_t i = 0; i <= count; ++i) {
    size_t n = file.ReadLine(buffer.data(), capacity, mode.flags);
    Check(n < capacity && buffer[n] == 0);
    if (plain && i < count) {
      const char16_t* line = reference.LineAt(i);
      Check(n == FND_TextLength(line) && std::memcmp(buffer.data(), line, n * sizeof(char16_t)) == 0);
    }
  }
  Check(file.ReadLine(nullptr, 0, mode.flags) == 0);
  return 0;
}
