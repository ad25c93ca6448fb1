#pragma once
// Loading the test plug-ins beside the tests: the test's own reference shares
// the plug-in's state with the host's loads and keeps it between them.
#include <cstring>
#include <filesystem>
#include <string>

#include "fake_plugin.h"
#include "foundation/os/os.h"
#include "framework/app_registry.h"
#include "support/temp_folder.h"

#if defined(_WIN32)
inline constexpr const char* kFakeSuffix = ".dll";
#else
inline constexpr const char* kFakeSuffix = ".so";
#endif

inline std::filesystem::path FakeFolder() { return TestProgramFolder() / "fake-plugins"; }

class Fake {
 public:
  explicit Fake(const std::string& variant) {
    std::u16string path = (FakeFolder() / "Connections" / ("fakeplug_" + variant + kFakeSuffix)).u16string();
    myLibrary = FND_OsLoadLibrary(path.c_str());
    auto control = reinterpret_cast<FakeControl* (*)()>(FND_OsLibrarySymbol(myLibrary, "FAKE_Control"));
    myControl = control != nullptr ? control() : nullptr;
    if (myControl != nullptr) std::memset(myControl, 0, sizeof *myControl);
  }
  ~Fake() { FND_OsFreeLibrary(myLibrary); }
  Fake(const Fake&) = delete;
  Fake& operator=(const Fake&) = delete;
  FakeControl* operator->() { return myControl; }
  bool Loaded() const { return myControl != nullptr; }

 private:
  void* myLibrary = nullptr;
  FakeControl* myControl = nullptr;
};

// The program folder of the framework moved to folder/program, so that
// "Connections" is the folder of the test plug-ins; restored afterwards.
class ProgramFolderScope {
 public:
  explicit ProgramFolderScope(const std::filesystem::path& folder) {
    PLT_SetProgramFolderFromPath((folder / "program").string().c_str());
  }
  ~ProgramFolderScope() {
    char path[4096];
    if (FND_OsModulePath(path, sizeof path)) PLT_SetProgramFolderFromPath(path);
  }
  ProgramFolderScope(const ProgramFolderScope&) = delete;
  ProgramFolderScope& operator=(const ProgramFolderScope&) = delete;
};
