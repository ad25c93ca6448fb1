#pragma once
// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes away. Paths come back as UTF-16 for the foundation API.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/os/os.h"

// The folder of the running test program (fixtures and data are staged there).
inline std::filesystem::path TestProgramFolder() {
  char path[4096];
  if (!FND_OsModulePath(path, sizeof path)) return {};
  return std::filesystem::u8path(path).parent_path();
}

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // Test programs run in parallel: the process id keeps their folders apart.
    myPath = std::filesystem::temp_directory_path() /
             ("brovex-test-" + std::to_string(FND_OsProcessId()) + "-" + std::to_string(stamp) + "-" +
              std::to_string(++counter));
    std::filesystem::create_directories(myPath);
  }
  ~TempFolder() {
    std::error_code ec;
    for (auto& entry : std::filesystem::recursive_directory_iterator(myPath, ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(myPath, ec);
  }
  const std::filesystem::path& Path() const { return myPath; }
  std::filesystem::path operator/(const std::string& name) const { return myPath / name; }

  static std::u16string Wide(const std::filesystem::path& p) { return p.u16string(); }
  std::u16string WidePath(const std::string& name) const { return Wide(myPath / name); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(myPath)) names.push_back(entry.path().filename().string());
    return names;
  }

  static std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

 private:
  std::filesystem::path myPath;
};
