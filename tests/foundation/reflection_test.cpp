/*
 * Tests for the global reflection registry. Each fixture creates the registry in SetUp and
 * destroys it in TearDown, so every test starts with only the library types registered. The tests
 * cover: the order of those library types; how Find normalises names and reports misses; the
 * capacity limit; failed registrations when a named member, pointee or element type is missing;
 * and how pointer and array types are named. ReflectionVisitTest then builds a Sample compound and
 * checks that VisitWith and Fingerprint walk its selected members in order. Errors are read
 * through FND_LastErrorCode, so tests clear it before each call they check.
 */
#include "foundation/reflection.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "support/trace_capture.h"

namespace {

class ReflectionRegistryTest : public ::testing::Test {
 protected:
  // The error is cleared before Create so later error-code checks only see errors raised inside
  // the test itself.
  void SetUp() override {
    FND_ClearLastError();
    ASSERT_TRUE(FND_ReflectionRegistry::Create());
  }
  // Registered types are never deleted by the tests themselves; only an object that failed to
  // register is deleted by hand.
  void TearDown() override { FND_ReflectionRegistry::Destroy(); }
};

// Chooses which dynamic_cast the registration test uses to check each library type's class.
enum class Kind { kRaw, kString, kPointer };

TEST_F(ReflectionRegistryTest, CreateRegistersTheLibraryTypesInOrder) {
  struct Expected {
    const char* name;
    Kind kind;
    uint32_t size;
  };
  // There are 13 raw primitives at indices 0 to 12, the two string types at 13 and 14, and the 13
  // pointers at 15 to 27. That is why a pointer's pointee sits 15 places back. The size field is
  // only checked for raw entries.
  const Expected expected[] = {
      {"char", Kind::kRaw, 1},           {"unsigned char", Kind::kRaw, 1},
      {"signed char", Kind::kRaw, 1},    {"wchar_t", Kind::kRaw, 2},
      {"short", Kind::kRaw, 2},          {"unsigned short", Kind::kRaw, 2},
      {"signed short", Kind::kRaw, 2},   {"int", Kind::kRaw, 4},
      {"unsigned int", Kind::kRaw, 4},   {"signed int", Kind::kRaw, 4},
      {"bool", Kind::kRaw, 1},           {"float", Kind::kRaw, 4},
      {"double", Kind::kRaw, 8},         {"FND_String", Kind::kString, 0},
      {"FND_AsciiString", Kind::kString, 0},
      {"char *", Kind::kPointer, 0},     {"unsigned char *", Kind::kPointer, 0},
      {"signed char *", Kind::kPointer, 0}, {"wchar_t *", Kind::kPointer, 0},
      {"short *", Kind::kPointer, 0},    {"unsigned short *", Kind::kPointer, 0},
      {"signed short *", Kind::kPointer, 0}, {"int *", Kind::kPointer, 0},
      {"unsigned int *", Kind::kPointer, 0}, {"signed int *", Kind::kPointer, 0},
      {"bool *", Kind::kPointer, 0},     {"float *", Kind::kPointer, 0},
      {"double *", Kind::kPointer, 0},
  };
  ASSERT_EQ(FND_ReflectionRegistry::TypeCount(), std::size(expected));
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    FND_ReflectionType* type = FND_ReflectionRegistry::TypeAt(i);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->Name(), e.name);
    // Each type's Index is its position in the registry, so TypeAt(i)->Index() must round-trip.
    EXPECT_EQ(type->Index(), i);
    EXPECT_FALSE(type->CanCreate()) << e.name;
    switch (e.kind) {
      case Kind::kRaw: {
        auto* raw = dynamic_cast<FND_ReflectionRawType*>(type);
        ASSERT_NE(raw, nullptr) << e.name;
        EXPECT_EQ(raw->Size(), e.size) << e.name;
        break;
      }
      case Kind::kString:
        EXPECT_TRUE(dynamic_cast<FND_ReflectionStringType*>(type) ||
                    dynamic_cast<FND_ReflectionAsciiStringType*>(type))
            << e.name;
        break;
      case Kind::kPointer: {
        auto* pointer = dynamic_cast<FND_ReflectionPointerType*>(type);
        ASSERT_NE(pointer, nullptr) << e.name;
        // The pointee is the primitive of the same name, found by index 15 places back.
        EXPECT_EQ(pointer->Pointee(), FND_ReflectionRegistry::TypeAt(i - 15)) << e.name;
        EXPECT_FALSE(pointer->IsOwning()) << e.name;
        EXPECT_FALSE(pointer->IsUntracked()) << e.name;
        break;
      }
    }
  }
}

// A second Create fails with PLT_LOC_ERR_INTERNAL, but it does not reset the registry: the count
// and existing lookups survive.
TEST_F(ReflectionRegistryTest, CreateTwiceIsAnInternalErrorAndKeepsTheRegistry) {
  uint32_t count = FND_ReflectionRegistry::TypeCount();
  EXPECT_FALSE(FND_ReflectionRegistry::Create());
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);
  EXPECT_EQ(FND_ReflectionRegistry::TypeCount(), count);
  EXPECT_NE(FND_ReflectionRegistry::Find("int"), nullptr);
}

// Registration strips prefixes too, so "struct Specblock" is stored as "Specblock". Lookups drop
// leading const/class/struct/enum words in any order. They keep inner ones, like the const in
// "Box<const int>", and they are exact about spaces and case. "constSpecblock" is not split
// because no space follows the prefix.
TEST_F(ReflectionRegistryTest, FindNormalisesLeadingPrefixesOnly) {
  auto* specblock = FND_NewReflectionType<FND_ReflectionCompoundType>("struct Specblock");
  auto* templated = FND_NewReflectionType<FND_ReflectionRawType>("Box<const int>", 4);
  ASSERT_NE(specblock, nullptr);
  ASSERT_NE(templated, nullptr);
  EXPECT_STREQ(specblock->Name(), "Specblock");
  struct Case {
    const char* name;
    const FND_ReflectionType* found;
  };
  const Case cases[] = {
      {"Specblock", specblock},
      {"const class Specblock", specblock},
      {"enum struct const Specblock", specblock},
      {"const Box<const int>", templated},
      {"Specblock ", nullptr},
      {" Specblock", nullptr},
      {"specblock", nullptr},
      {"constSpecblock", nullptr},
      {"Box<int>", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    FND_ClearLastError();
    // With the optional flag set, a miss sets PLT_LOC_ERR_NOT_FOUND. A hit leaves the cleared code
    // at 0.
    EXPECT_EQ(FND_ReflectionRegistry::Find(c.name, true), c.found) << '"' << c.name << '"';
    EXPECT_EQ(FND_LastErrorCode(), c.found ? 0u : PLT_LOC_ERR_NOT_FOUND) << '"' << c.name << '"';
  }
}

// An optional lookup fails silently. A default lookup sets a different error code, stores the name
// as the error detail and writes exactly one trace line. That line holds the code and the name in
// parentheses, including its trailing space.
TEST_F(ReflectionRegistryTest, AMissingTypeIsTracedWithItsNameUnlessOptional) {
  TraceCapture trace;
  EXPECT_EQ(FND_ReflectionRegistry::Find("Specblock ", true), nullptr);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
  EXPECT_TRUE(trace.lines.empty());

  EXPECT_EQ(FND_ReflectionRegistry::Find("Specblock "), nullptr);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_TYPE_NOT_RECOGNIZED_FOR_REFLECTION);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), u"Specblock ");
  ASSERT_EQ(trace.lines.size(), 1u);
  EXPECT_EQ(trace.lines[0], u"ERROR: 80000016 (Specblock )\n");
}

// Duplicate names are both registered with consecutive indices. Find returns the one with the
// lower index.
TEST_F(ReflectionRegistryTest, ANameRegisteredTwiceIsFoundAsTheFirst) {
  uint32_t count = FND_ReflectionRegistry::TypeCount();
  auto* first = FND_NewReflectionType<FND_ReflectionRawType>("Twice", 1);
  auto* second = FND_NewReflectionType<FND_ReflectionRawType>("Twice", 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(FND_ReflectionRegistry::TypeCount(), count + 2);
  EXPECT_EQ(second->Index(), count + 1);
  EXPECT_EQ(FND_ReflectionRegistry::Find("Twice"), first);
}

TEST_F(ReflectionRegistryTest, The257thTypeStaysOutside) {
  char name[32];
  // Each filler is named after the count at the time it is made, e.g. "Filler40" when 40 types
  // exist. So every name is unique until the registry is full.
  while (FND_ReflectionRegistry::TypeCount() < kFND_ReflectionCapacity) {
    FND_Format(name, sizeof name, "Filler%u", FND_ReflectionRegistry::TypeCount());
    ASSERT_NE(FND_NewReflectionType<FND_ReflectionRawType>(name, 1), nullptr);
  }
  EXPECT_TRUE(FND_ReflectionRegistry::Find("Filler255")->IsRegistered());

  // The object is built with new rather than FND_NewReflectionType, because that helper returns
  // nullptr when registration fails. Building it directly keeps the unregistered object available
  // for inspection; its Index is the capacity value itself.
  auto* overflow = new FND_ReflectionRawType("Overflow", 1);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_TOO_MANY_TYPES);
  EXPECT_FALSE(overflow->IsRegistered());
  EXPECT_EQ(overflow->Index(), kFND_ReflectionCapacity);
  EXPECT_EQ(FND_ReflectionRegistry::TypeCount(), kFND_ReflectionCapacity);
  EXPECT_EQ(FND_ReflectionRegistry::Find("Overflow", true), nullptr);
  delete overflow;  // outside the registry, so ours to delete

  FND_ClearLastError();
  EXPECT_EQ(FND_NewReflectionType<FND_ReflectionCompoundType>("Overflow"), nullptr);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_TOO_MANY_TYPES);
}

// None of the three failed registrations below may change the type count; only the Record
// registered first adds to it.
TEST_F(ReflectionRegistryTest, AMissingMemberPointeeOrElementTypeFailsTheRegistration) {
  uint32_t count = FND_ReflectionRegistry::TypeCount();
  auto* record = FND_NewReflectionType<FND_ReflectionCompoundType>("Record");
  ASSERT_NE(record, nullptr);
  ++count;

  FND_ClearLastError();
  // A member whose type name is unknown is rejected, the name is stored as the error detail, and
  // the compound keeps no member.
  EXPECT_FALSE(record->AddMember("Nope", "myNope", 0));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_TYPE_NOT_RECOGNIZED_FOR_REFLECTION);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), u"Nope");
  EXPECT_EQ(record->MemberCount(), 0u);

  FND_ClearLastError();
  // The name argument here is the pointee's name; no type called "Nope" exists, so the pointer
  // type is not created.
  EXPECT_EQ(FND_NewReflectionType<FND_ReflectionPtrToType<int>>("Nope"), nullptr);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_TYPE_NOT_RECOGNIZED_FOR_REFLECTION);

  FND_ClearLastError();
  EXPECT_EQ((FND_NewReflectionType<FND_ReflectionGrowingArrayType<int, 4>>("Nope")), nullptr);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_TYPE_NOT_RECOGNIZED_FOR_REFLECTION);

  EXPECT_EQ(FND_ReflectionRegistry::TypeCount(), count);
}

struct Specblock {
  int mySize;
};

TEST_F(ReflectionRegistryTest, PointerAndArrayTypesAreNamedAfterTheirTargets) {
  // The targets must be registered before the pointer and array types that name them, since those
  // look their targets up by name.
  ASSERT_NE(FND_NewReflectionType<FND_ReflectionCompoundType>("Specblock"), nullptr);
  ASSERT_NE(FND_NewReflectionType<FND_ReflectionRawType>("FND_StaticString<512>", 1024), nullptr);
  auto* pointer = FND_NewReflectionType<FND_ReflectionPtrToType<Specblock>>(
      "const class Specblock", kFND_PointerOwning);
  auto* blocks =
      FND_NewReflectionType<FND_ReflectionGrowingArrayType<Specblock*, 16>>("Specblock *");
  auto* texts = FND_NewReflectionType<FND_ReflectionGrowingArrayType<FND_StaticString<512>, 4>>(
      "FND_StaticString<512>");
  ASSERT_NE(pointer, nullptr);
  ASSERT_NE(blocks, nullptr);
  ASSERT_NE(texts, nullptr);
  EXPECT_STREQ(pointer->Name(), "Specblock *");
  EXPECT_TRUE(pointer->IsOwning());
  EXPECT_STREQ(blocks->Name(), "FND_GrowingArray<Specblock *,16>");
  EXPECT_EQ(blocks->Element(), pointer);
  EXPECT_STREQ(texts->Name(), "FND_GrowingArray<FND_StaticString<512>,4>");
  EXPECT_EQ(FND_ReflectionRegistry::Find("FND_GrowingArray<Specblock *,16>"), blocks);
}

// Runs without the fixture, so no registry exists. Building a type then sets PLT_LOC_ERR_INTERNAL
// and leaves it unregistered, and lookups return nullptr.
TEST(ReflectionRegistryLifetime, TypesNeedARegistryAndDestroyIsRepeatable) {
  FND_ClearLastError();
  FND_ReflectionRawType orphan("Orphan", 1);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);
  EXPECT_FALSE(orphan.IsRegistered());
  EXPECT_EQ(FND_ReflectionRegistry::Find("int", true), nullptr);

  ASSERT_TRUE(FND_ReflectionRegistry::Create());
  EXPECT_TRUE(FND_ReflectionRegistry::IsCreated());
  // Destroy may be called again after the registry is gone; afterwards the count reads 0.
  FND_ReflectionRegistry::Destroy();
  FND_ReflectionRegistry::Destroy();
  EXPECT_FALSE(FND_ReflectionRegistry::IsCreated());
  EXPECT_EQ(FND_ReflectionRegistry::TypeCount(), 0u);
}

// ---- Visit -----------------------------------------------------------------

struct Leaf {
  int16_t myShort;
};

// SetUp registers the members in declaration order, which is the order Visit reports them.
// myFileOnly carries kFND_SelectFile, so it is only visited when the mask includes that bit.
struct Sample {
  int32_t myInt = 0;
  FND_String myText;
  FND_AsciiString myAscii;
  int32_t* myNumber = nullptr;
  FND_GrowingArray<int16_t, 4> myShorts;
  Leaf myLeaf = {};
  int32_t myFileOnly = 0;
};

// Records one visitor callback. The defaulted == lets whole call lists be compared, and operator<<
// prints them in gtest failure messages.
struct Call {
  const void* data;
  uint32_t size;
  std::string type;
  bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.data << ", " << c.size << ", " << c.type << "}";
}

class ReflectionVisitTest : public ReflectionRegistryTest {
 protected:
  void SetUp() override {
    ReflectionRegistryTest::SetUp();
    auto* leaf = FND_NewReflectionType<FND_ReflectionCompoundType>("Leaf");
    ASSERT_NE(leaf, nullptr);
    ASSERT_TRUE(leaf->AddMember("short", "myShort", offsetof(Leaf, myShort)));
    // This registers the array type "FND_GrowingArray<short,4>" from the element name "short" and
    // capacity 4. It must exist before Sample names it as a member type.
    ASSERT_NE((FND_NewReflectionType<FND_ReflectionGrowingArrayType<int16_t, 4>>("short")), nullptr);
    mySample = FND_NewReflectionType<FND_ReflectionCompoundType>("Sample");
    ASSERT_NE(mySample, nullptr);
    ASSERT_TRUE(mySample->AddMember("int", "myInt", offsetof(Sample, myInt)));
    ASSERT_TRUE(mySample->AddMember("FND_String", "myText", offsetof(Sample, myText)));
    ASSERT_TRUE(mySample->AddMember("FND_AsciiString", "myAscii", offsetof(Sample, myAscii)));
    ASSERT_TRUE(mySample->AddMember("int *", "myNumber", offsetof(Sample, myNumber)));
    ASSERT_TRUE(mySample->AddMember("FND_GrowingArray<short,4>", "myShorts",
                                    offsetof(Sample, myShorts)));
    ASSERT_TRUE(mySample->AddMember("Leaf", "myLeaf", offsetof(Sample, myLeaf)));
    ASSERT_TRUE(
        mySample->AddMember("int", "myFileOnly", offsetof(Sample, myFileOnly), kFND_SelectFile));
  }

  void Fill() {
    myValue.myInt = 7;
    ASSERT_TRUE(myValue.myText.Set(u"Hi"));
    ASSERT_TRUE(myValue.myAscii.Set("abc"));
    myValue.myNumber = &myNumber;
    ASSERT_TRUE(myValue.myShorts.Resize(2));
    myValue.myShorts[0] = 1;
    myValue.myShorts[1] = 2;
    myValue.myLeaf.myShort = 3;
    myValue.myFileOnly = 4;
  }

  // The callback returns false on call number stopAt + 1. With stopAt 0, the first call already
  // stops the walk; the default SIZE_MAX never stops it. VisitWith's own result is passed back
  // through result when one is given.
  std::vector<Call> VisitAll(uint32_t mask, size_t stopAt = SIZE_MAX, bool* result = nullptr) {
    std::vector<Call> calls;
    bool ok = FND_ReflectionRegistry::VisitWith(
        mySample, &myValue, mask, [&](const void* data, uint32_t size, const FND_ReflectionType* t) {
          calls.push_back({data, size, t->Name()});
          return calls.size() <= stopAt;
        });
    if (result) *result = ok;
    return calls;
  }

  // The Sample compound under test, the instance it visits, and the int that myValue.myNumber
  // points at once Fill has run.
  FND_ReflectionCompoundType* mySample = nullptr;
  Sample myValue;
  int32_t myNumber = 99;
};

TEST_F(ReflectionVisitTest, VisitReportsEveryLeafOfTheSelectedMembersInOrder) {
  Fill();
  const Sample& v = myValue;
  // Compounds and arrays are reported at their own address with size 0, before their contents.
  // "Hi" gives 4 bytes as two 2-byte UTF-16 units, and "abc" gives 3. The pointer is reported as
  // the int it points at, not as the pointer field.
  const std::vector<Call> common = {
      {&v, 0, "Sample"},
      {&v.myInt, 4, "int"},
      {v.myText.Text(), 4, "FND_String"},
      {v.myAscii.Text(), 3, "FND_AsciiString"},
      {&myNumber, 4, "int"},
      {&v.myShorts, 0, "FND_GrowingArray<short,4>"},
      {&v.myShorts[0], 2, "short"},
      {&v.myShorts[1], 2, "short"},
      {&v.myLeaf, 0, "Leaf"},
      {&v.myLeaf.myShort, 2, "short"},
  };
  std::vector<Call> withFileOnly = common;
  withFileOnly.push_back({&v.myFileOnly, 4, "int"});
  struct Case {
    uint32_t mask;
    const std::vector<Call>& calls;
  };
  // Visit adds 0x02, so members with every flag set are visited even by mask 0.
  const Case cases[] = {{kFND_SelectFingerprint, common},
                        {kFND_SelectUndo, common},
                        {0, common},
                        {kFND_SelectFile, withFileOnly}};
  for (const Case& c : cases) {
    EXPECT_EQ(VisitAll(c.mask), c.calls) << "mask " << c.mask;
    EXPECT_EQ(FND_ReflectionRegistry::CurrentMask(), c.mask | kFND_SelectVisit);
  }
}

TEST_F(ReflectionVisitTest, NullTextsAndPointersAndEmptyArraysReportNoData) {
  // Without Fill, the empty texts and the null pointer produce no call at all. The empty array
  // still reports itself with size 0 but has no elements to report.
  const std::vector<Call> expected = {
      {&myValue, 0, "Sample"},
      {&myValue.myInt, 4, "int"},
      {&myValue.myShorts, 0, "FND_GrowingArray<short,4>"},
      {&myValue.myLeaf, 0, "Leaf"},
      {&myValue.myLeaf.myShort, 2, "short"},
  };
  EXPECT_EQ(VisitAll(kFND_SelectFingerprint), expected);
}

TEST_F(ReflectionVisitTest, AFalseAnswerStopsTheWalk) {
  Fill();
  bool ok = true;
  // False for the structure itself: no member is visited.
  EXPECT_EQ(VisitAll(kFND_SelectFingerprint, 0, &ok).size(), 1u);
  EXPECT_FALSE(ok);
  // False for the text: nothing after it.
  std::vector<Call> calls = VisitAll(kFND_SelectFingerprint, 2, &ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls.back().type, "FND_String");
}

TEST_F(ReflectionVisitTest, FingerprintIsAdlerOverTheVisitedBytes) {
  Fill();
  uint32_t adler = 1;
  // The expected value starts from 1 and folds in each visited call's bytes in visit order. A
  // result other than 1 shows that some bytes were actually hashed.
  for (const Call& c : VisitAll(kFND_SelectFingerprint)) adler = FND_Adler32(adler, c.data, c.size);
  uint32_t fingerprint =
      FND_ReflectionRegistry::Fingerprint(mySample, &myValue, kFND_SelectFingerprint);
  EXPECT_EQ(fingerprint, adler);
  EXPECT_NE(fingerprint, 1u);

  myValue.myFileOnly = 5;  // not part of the fingerprint
  EXPECT_EQ(FND_ReflectionRegistry::Fingerprint(mySample, &myValue, kFND_SelectFingerprint),
            fingerprint);
  // Changing the int behind the pointer changes the fingerprint, because the walk follows the
  // pointer to its target.
  myNumber = 100;  // reached through the pointer
  EXPECT_NE(FND_ReflectionRegistry::Fingerprint(mySample, &myValue, kFND_SelectFingerprint),
            fingerprint);
}

}  // namespace
