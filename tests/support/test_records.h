#pragma once
// Small records registered for reflection, shared by the container tests and
// the file fuzzers: a settings record, a view-placement block and a project with
// every kind of member (raw, fixed string, heap string, owned list, nested record).
#include <cstddef>
#include <cstdint>

#include "foundation/growing_array.h"
#include "foundation/reflection.h"
#include "foundation/strings.h"

struct TestSettings {
  uint32_t myLanguageId = 1033;
};

struct TestPlacement {
  int32_t myViewX = 9999999;
};

struct TestItem {
  FND_StaticString<16> myLabel{};
  uint32_t myValue = 0;
};

struct TestInner {
  uint16_t myFlags = 0;
};

struct TestProject {
  FND_StaticString<32> myName{};
  FND_String myComment;
  FND_GrowingArray<TestItem*, 16> myItems;
  TestInner myInner;
  uint32_t mySize = 0;

  ~TestProject() { Clear(); }
  void Clear() {
    for (TestItem* item : myItems) delete item;
    myItems.Clear();
  }
};

struct TestTypes {
  FND_ReflectionType* settings = nullptr;
  FND_ReflectionType* placement = nullptr;
  FND_ReflectionType* project = nullptr;
};

// Registers the item and inner types and adds the project's members to project.
inline bool RegisterTestProjectMembers(FND_ReflectionCompoundType* project) {
  bool ok = FND_NewReflectionType<FND_ReflectionRawType>("FND_StaticString<16>", 32) &&
            FND_NewReflectionType<FND_ReflectionRawType>("FND_StaticString<32>", 64);
  auto* item = ok ? FND_NewReflectionType<FND_ReflectionCompoundType>("TestItem") : nullptr;
  ok = item && item->AddMember("FND_StaticString<16>", "myLabel", offsetof(TestItem, myLabel)) &&
       item->AddMember("unsigned int", "myValue", offsetof(TestItem, myValue)) &&
       FND_NewReflectionType<FND_ReflectionPtrToType<TestItem>>("TestItem", kFND_PointerOwning) &&
       FND_NewReflectionType<FND_ReflectionGrowingArrayType<TestItem*, 16>>("TestItem *");
  auto* inner = ok ? FND_NewReflectionType<FND_ReflectionCompoundType>("TestInner") : nullptr;
  return inner && inner->AddMember("unsigned short", "myFlags", offsetof(TestInner, myFlags)) &&
         project->AddMember("FND_StaticString<32>", "myName", offsetof(TestProject, myName)) &&
         project->AddMember("FND_String", "myComment", offsetof(TestProject, myComment)) &&
         project->AddMember("FND_GrowingArray<TestItem *,16>", "myItems", offsetof(TestProject, myItems)) &&
         project->AddMember("TestInner", "myInner", offsetof(TestProject, myInner)) &&
         project->AddMember("unsigned int", "mySize", offsetof(TestProject, mySize), 0x20);
}

// Registers the test types in a fresh registry (creating it); false on failure.
inline bool RegisterTestTypes(TestTypes* types) {
  if (!FND_ReflectionRegistry::Create()) return false;
  auto* settings = FND_NewReflectionType<FND_ReflectionCompoundType>("TestSettings");
  auto* placement = FND_NewReflectionType<FND_ReflectionCompoundType>("ViewPlace");
  auto* project = FND_NewReflectionType<FND_ReflectionCompoundType>("PLT_Config");
  bool ok = settings && settings->AddMember("unsigned int", "myLanguageId", offsetof(TestSettings, myLanguageId)) &&
            placement && placement->AddMember("int", "myViewX", offsetof(TestPlacement, myViewX)) && project &&
            RegisterTestProjectMembers(project);
  if (!ok) {
    FND_ReflectionRegistry::Destroy();
    return false;
  }
  *types = {settings, placement, project};
  return true;
}

// A project with something in every member.
inline void FillTestProject(TestProject* p) {
  p->myName.Assign(u"Line 4 gateway");
  p->myComment.Set(u"K\u00fchlhaus");
  for (uint32_t i = 0; i < 3; ++i) {
    auto* item = new TestItem;
    item->myLabel.Assign(i == 0 ? u"first" : i == 1 ? u"second" : u"third");
    item->myValue = 100 + i;
    p->myItems.Append(item);
  }
  p->myInner.myFlags = 0xBEEF;
  p->mySize = 288;
}
