// Reads arbitrary bytes as a project file image. The first input byte chooses
// whether the checksum is fixed up first, so the fuzzer also gets past it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/config_file.h"
#include "foundation/error.h"
#include "foundation/stream.h"
#include "support/test_records.h"

namespace {

TestTypes gTypes;

void WriteSeeds(const char* folder) {
  TestProject p;
  FillTestProject(&p);
  std::filesystem::path out(folder);
  FND_WriteProjectFile((out / "full.gwp").u16string().c_str(), 1, gTypes.project, &p, kFND_SelectFile);
  TestProject empty;
  FND_WriteProjectFile((out / "empty.gwp").u16string().c_str(), 1, gTypes.project, &empty, kFND_SelectFile);
  // Seeds are stored unscrambled, with the fix-up byte in front.
  for (const char* name : {"full.gwp", "empty.gwp"}) {
    std::ifstream in(out / name, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FND_Scramble(b.data(), b.size());
    b.insert(b.begin(), 1);
    std::ofstream(out / (std::string(name) + ".seed"), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    std::filesystem::remove(out / name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!RegisterTestTypes(&gTypes)) std::abort();
  if (const char* seeds = std::getenv("BROVEX_WRITE_SEEDS")) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool fixChecksum = data[0] & 1;
  std::vector<uint8_t> image(data + 1, data + size);
  if (fixChecksum && image.size() >= 8) {
    uint32_t sum = FND_Adler32(1, image.data() + 8, image.size() - 8);
    for (int i = 0; i < 4; ++i) image[4 + i] = uint8_t(sum >> (8 * i));
  }
  FND_Stream stream;
  stream.OpenMemory(kFND_StreamRead, image.size(), image.data());
  TestProject project;
  FND_ReadProjectImage(stream, 1, gTypes.project, &project, kFND_SelectFile);
  return 0;
}
