// A "config.cfg" comes from the gateway or from a file the user imports: Parse
// image must stay inside any buffer, and what it makes of the bytes must be a
// project that builds an image which parses back to the same image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gateway/model/config_image.h"
#include "gateway/model/dux_config.h"

namespace {

std::string gDataFolder;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The shipped data folder of this checkout, unless BROVEX_DUX names another.
std::string FindDataFolder() {
  if (const char* folder = std::getenv("BROVEX_DUX")) return folder;
  std::filesystem::path here(__FILE__);
  std::u8string folder = (here.parent_path().parent_path().parent_path() / "data" / "Dux").u8string();
  return std::string(reinterpret_cast<const char*>(folder.data()), folder.size());
}

std::vector<uint8_t> Build(const DuxConfig& config) {
  std::vector<uint8_t> image(kConfigImageSize);
  size_t written = 0;
  Check(BuildConfigImage(config, image.data(), image.size(), &written));
  Check(written == kConfigImageSize);
  return image;
}

// Images of a few projects, written as seeds when BROVEX_WRITE_SEEDS names a folder.
void WriteSeeds(const char* folder) {
  const uint32_t pairs[][2] = {{0, 1}, {23, 10}, {25, 16}, {19, 26}, {6, 12}, {24, 22}};
  for (const auto& pair : pairs) {
    DuxConfig config;
    if (!config.SelectNetworkType(kSideUpper, pair[0], gDataFolder.c_str()) ||
        !config.SelectNetworkType(kSideLower, pair[1], gDataFolder.c_str()))
      std::abort();
    config.myMod[kSideLower].myRealtimeHeader = 1;
    config.myMod[kSideUpper].myFieldbusSpecific[1] = 2;
    config.myProductVersion = 0x0100;
    config.myImageBytesG[5] = 0x5A;
    std::vector<uint8_t> image = Build(config);
    std::string name = "project-" + std::to_string(pair[0]) + "-" + std::to_string(pair[1]) + ".cfg";
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDataFolder = FindDataFolder();
  if (!std::filesystem::is_directory(std::filesystem::u8path(gDataFolder + "/mailbox"))) {
    std::fprintf(stderr, "no data folder at %s (set BROVEX_DUX)\n", gDataFolder.c_str());
    std::abort();
  }
  if (const char* seeds = std::getenv("BROVEX_WRITE_SEEDS")) WriteSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DuxConfig config;
  size_t consumed = size + 1;
  bool parsed = ParseConfigImage(data, size, &config, gDataFolder.c_str(), &consumed);
  Check(consumed <= size && consumed <= kConfigImageSize);
  Check(!parsed || size >= kConfigImageSize);
  if (!parsed) return 0;
  // Parse makes a canonical project: its image parses to a project with the same image.
  std::vector<uint8_t> image = Build(config);
  DuxConfig again;
  Check(ImportConfigImage(image.data(), image.size(), &again, gDataFolder.c_str()));
  Check(Build(again) == image);
  return 0;
}
