// A "config.cfg" comes from the gateway or from a file the user imports: Parse
// image must stay inside any buffer, and what it makes of the bytes must be a
// project that builds an image which parses back to the same image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/loc_table.h"
#include "framework/localization.h"
#include "gateway/model/config_image.h"
#include "gateway/model/dux_config.h"
#include "gateway/model/spec_file.h"
#include "gateway/model/type_text.h"

// Parsing an image loads type.txt and a spec file for each side from the data
// folder; done from disk on every input, that was most of the run. The link
// wraps LoadTypeText and LoadSpecFile (see CMakeLists.txt): each file of the
// fuzzed folder is read once, and later loads get copies of what it gave.
extern "C" bool __real__Z12LoadTypeTextPKcP8TypeText(const char* folder, TypeText* types);
extern "C" bool __real__Z12LoadSpecFilePKcjjjP8SpecFilePc(const char* folder, uint32_t moduleType,
                                                          uint32_t fieldbusType, uint32_t swVersion, SpecFile* file,
                                                          char* chosenName);

namespace {

std::string gDataFolder;

bool gTypeTextRead = false;
bool gTypeTextLoaded = false;
TypeText gTypeText;

// The files of the mailbox folder, and what loading each gave (the last one:
// types without a file); null until first loaded.
std::vector<std::string> gMailbox;
std::vector<const char*> gMailboxNames;
std::vector<std::unique_ptr<SpecFile>> gSpecFiles;

bool CopyTypeText(const TypeText& from, TypeText* to) {
  std::memcpy(to->myProductVersion, from.myProductVersion, sizeof to->myProductVersion);
  const uint32_t count = from.myRecords.Count();
  if (!to->myRecords.Resize(count)) return false;
  if (count != 0) std::memcpy(to->myRecords.Items(), from.myRecords.Items(), count * sizeof(TypeDescription));
  return true;
}

void ListMailbox() {
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(gDataFolder + "/mailbox"))) {
    if (!entry.is_regular_file()) continue;
    std::u8string name = entry.path().filename().u8string();
    gMailbox.emplace_back(reinterpret_cast<const char*>(name.data()), name.size());
  }
  for (const std::string& name : gMailbox) gMailboxNames.push_back(name.c_str());
  gSpecFiles.resize(gMailbox.size() + 1);
}

// Which mailbox file a type loads (the size of the list: none), by the loader's
// own rule; remembered for recent types, as finding it formats both names.
size_t ChosenFile(uint32_t moduleType, uint32_t fieldbusType, uint32_t swVersion) {
  struct Choice {
    uint32_t key[3];
    size_t index;
  };
  static Choice recent[256] = {};
  static bool used[256] = {};
  const uint32_t key[3] = {moduleType, fieldbusType, swVersion};
  const size_t slot = (moduleType * 31u + fieldbusType * 7u + swVersion) & 255u;
  if (used[slot] && std::memcmp(recent[slot].key, key, sizeof key) == 0) return recent[slot].index;
  const char* chosen =
      FindSpecFile(gMailboxNames.data(), uint32_t(gMailboxNames.size()), moduleType, fieldbusType, swVersion);
  size_t index = gMailboxNames.size();
  for (size_t i = 0; i < gMailboxNames.size(); ++i)
    if (gMailboxNames[i] == chosen) index = i;
  recent[slot] = {{moduleType, fieldbusType, swVersion}, index};
  used[slot] = true;
  return index;
}

bool FuzzedFolder(const char* folder) { return folder != nullptr && gDataFolder == folder; }

}  // namespace

extern "C" bool __wrap__Z12LoadTypeTextPKcP8TypeText(const char* folder, TypeText* types) {
  if (!FuzzedFolder(folder)) return __real__Z12LoadTypeTextPKcP8TypeText(folder, types);
  if (!gTypeTextRead) {
    gTypeTextLoaded = __real__Z12LoadTypeTextPKcP8TypeText(folder, &gTypeText);
    gTypeTextRead = true;
  }
  // A failed load is repeated, so it records its error each time.
  if (!gTypeTextLoaded) return __real__Z12LoadTypeTextPKcP8TypeText(folder, types);
  return CopyTypeText(gTypeText, types);
}

extern "C" bool __wrap__Z12LoadSpecFilePKcjjjP8SpecFilePc(const char* folder, uint32_t moduleType,
                                                          uint32_t fieldbusType, uint32_t swVersion, SpecFile* file,
                                                          char* chosenName) {
  if (!FuzzedFolder(folder))
    return __real__Z12LoadSpecFilePKcjjjP8SpecFilePc(folder, moduleType, fieldbusType, swVersion, file, chosenName);
  const size_t index = ChosenFile(moduleType, fieldbusType, swVersion);
  std::unique_ptr<SpecFile>& cached = gSpecFiles[index];
  if (cached == nullptr) {
    auto loaded = std::make_unique<SpecFile>();
    // A failed load leaves file as it was and is repeated next time.
    if (!__real__Z12LoadSpecFilePKcjjjP8SpecFilePc(folder, moduleType, fieldbusType, swVersion, loaded.get(),
                                                   chosenName))
      return false;
    cached = std::move(loaded);
  } else if (chosenName != nullptr) {
    std::snprintf(chosenName, kSpecFileNameSize, "%s", index < gMailbox.size() ? gMailbox[index].c_str() : "");
  }
  return file->CopyFrom(*cached);
}

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The shipped data folder of this checkout, unless BROVEX_DUX names another.
std::string FindDataFolder() {
  if (const char* folder = std::getenv("BROVEX_DUX")) return folder;
  return BROVEX_SOURCE_DIR "/data/Dux";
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
  ListMailbox();
  // Texts the parse looks up (default data names) are found, as in the program.
  std::filesystem::path texts = std::filesystem::u8path(BROVEX_SOURCE_DIR "/data/Languages/English.loc");
  if (!PLT_LocLoadFile(texts.u16string().c_str())) {
    std::fprintf(stderr, "cannot load %s\n", texts.string().c_str());
    std::abort();
  }
  std::atexit(FND_LocClear);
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
