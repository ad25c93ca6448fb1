#pragma once
// What the framework tests run: an application over the test record with the
// connection layer's settings, and the tool's folders inside a scratch folder.
#include <string>

#include "foundation/text.h"
#include "framework/application.h"
#include "framework/folders.h"
#include "support/temp_folder.h"
#include "support/test_records.h"

class TestApplication : public PLT_Application {
 public:
  TestApplication() {
    mySettings = &settings;
    myProject.myRecord = &project;
    myProject.myReset = [](void* record, bool, bool resetNames) {
      auto* p = static_cast<TestProject*>(record);
      p->Clear();
      p->myComment.Set(nullptr);
      p->myInner = {};
      p->mySize = 0;
      if (resetNames) p->myName.Assign(u"New project");
    };
  }
  bool GetErrorTable(const FND_ErrorTableEntry** entries, uint32_t* count) override {
    *entries = nullptr;
    *count = 0;
    return true;
  }
  bool RegisterProjectTypes(FND_ReflectionCompoundType* type, FND_ReflectionCompoundType*) override {
    return RegisterTestProjectMembers(type);
  }

  CNX_ApplicationSettings settings;
  TestProject project;
};

// The tool's special folders (settings, documents) are this folder while the
// object lives.
class SpecialFoldersIn {
 public:
  explicit SpecialFoldersIn(const TempFolder& folder) {
    Path() = folder.Path().string();
    PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
      return FND_TextCopy(out, capacity, Path().c_str()) == Path().size();
    });
  }
  ~SpecialFoldersIn() { PLT_SetSpecialFolderSourceForTesting(nullptr); }
  SpecialFoldersIn(const SpecialFoldersIn&) = delete;
  SpecialFoldersIn& operator=(const SpecialFoldersIn&) = delete;

 private:
  static std::string& Path() {
    static std::string path;
    return path;
  }
};
