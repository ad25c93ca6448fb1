// Reads arbitrary bytes as a settings file image with two known blocks. The
// first input byte chooses whether the checksum and length are fixed up first.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/config_file.h"
#include "foundation/stream.h"
#include "support/test_records.h"

namespace {

TestTypes gTypes;

// Writes a settings file with one placement block. It is read back and passed through FND_Scramble
// as the project seeds are, with fix-up byte 1 in front, and only the .seed file is kept.
void WriteSeeds(const char* folder) {
  TestSettings settings;
  // These are non-zero values, so the seed carries fields that differ from a fresh record.
  settings.myLanguageId = 1031;
  TestPlacement placement;
  placement.myViewX = 17;
  FND_PersistentBlock blocks[] = {{gTypes.placement, &placement}};
  std::filesystem::path out = std::filesystem::path(folder) / "settings.dat";
  FND_WriteSettingsFile(out.u16string().c_str(), 1, gTypes.settings, &settings, blocks, 1);
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FND_Scramble(b.data(), b.size());
  // Byte 1 has its low bit set, so the fuzzer starts from inputs with the fix-up on.
  b.insert(b.begin(), 1);
  std::ofstream(out.string() + ".seed", std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  std::filesystem::remove(out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!RegisterTestTypes(&gTypes)) std::abort();
  if (const char* seeds = std::getenv("BROVEX_WRITE_SEEDS")) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool fixUp = data[0] & 1;
  std::vector<uint8_t> image(data + 1, data + size);
  // The header is taken as bytes 4 to 7 holding the Adler-32 of everything from byte 12 on, and
  // bytes 8 to 11 holding that length, low byte first. For a 20-byte image the length is 8 and the
  // sum covers bytes 12 to 19.
  if (fixUp && image.size() >= 12) {
    uint32_t length = uint32_t(image.size() - 12);
    uint32_t sum = FND_Adler32(1, image.data() + 12, length);
    for (int i = 0; i < 4; ++i) {
      image[4 + i] = uint8_t(sum >> (8 * i));
      image[8 + i] = uint8_t(length >> (8 * i));
    }
  }
  FND_Stream stream;
  stream.OpenMemory(kFND_StreamRead, image.size(), image.data());
  TestSettings settings;
  TestPlacement first, second;
  // The second block is of the settings type, so the reader meets a block type that is also the
  // main record's type.
  FND_PersistentBlock blocks[] = {{gTypes.placement, &first}, {gTypes.settings, &second}};
  // The result is ignored: only reads and writes outside the buffers matter here.
  FND_ReadSettingsImage(stream, 1, gTypes.settings, &settings, blocks, 2);
  return 0;
}
