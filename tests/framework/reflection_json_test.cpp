/*
 * Tests PLT_ReflectionToJson, which walks a registered reflection type and writes its members by
 * their registered names into compact JSON. Strings are escaped and written as UTF-8, and nested
 * compounds become objects. Lists and fixed raw arrays become JSON arrays, and the select mask
 * drops members outside it.
 */
#include "framework/reflection_json.h"

#include <gtest/gtest.h>

#include "support/test_records.h"

namespace {

class ReflectionJson : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegisterTestTypes(&types)); }
  void TearDown() override { FND_ReflectionRegistry::Destroy(); }
  TestTypes types;
};

TEST_F(ReflectionJson, MembersByTheirRegisteredNames) {
  TestProject p;
  FillTestProject(&p);
  p.myComment.Set(u"Quote \" and \\ and\nline, K\u00fchlhaus \U0001F600");
  // The list is trimmed to one item so the expected text stays short, and the dropped items are
  // deleted before shrinking.
  for (uint32_t i = 1; i < p.myItems.Count(); ++i) delete p.myItems[i];
  p.myItems.Resize(1);
  std::string json = PLT_ReflectionToJson(types.project, &p, kFND_SelectFile, 0);
  EXPECT_EQ(json,
            "{\"myName\":\"Line 4 gateway\","
            "\"myComment\":\"Quote \\\" and \\\\ and\\nline, K\xC3\xBChlhaus \xF0\x9F\x98\x80\","
            "\"myItems\":[{\"myLabel\":\"first\",\"myValue\":100}],"
            "\"myInner\":{\"myFlags\":48879},"
            "\"mySize\":288}");

  EXPECT_EQ(PLT_ReflectionToJson(types.project, &p, kFND_SelectUndo, 0).find("mySize"), std::string::npos)
      << "a member outside the mask is left out";

  // A fresh record shows each empty form: an empty string gives "", an unset comment gives null
  // and an empty list gives [].
  TestProject empty;
  EXPECT_EQ(PLT_ReflectionToJson(types.project, &empty, kFND_SelectFile, 0),
            "{\"myName\":\"\",\"myComment\":null,\"myItems\":[],\"myInner\":{\"myFlags\":0},\"mySize\":0}");
}

TEST(ReflectionJsonRaw, FixedArraysAndNegativeNumbers) {
  ASSERT_TRUE(FND_ReflectionRegistry::Create());
  struct Record {
    int32_t myOffset;
    uint8_t myMac[6];
    bool myEnabled;
    uint32_t myValues[2];
  };
  auto* type = FND_NewReflectionType<FND_ReflectionCompoundType>("Record");
  // The raw types are named like C array types and given their byte sizes. The writer prints them
  // as element arrays: 6 bytes give six numbers and 8 bytes give two 32-bit numbers.
  ASSERT_TRUE(FND_NewReflectionType<FND_ReflectionRawType>("unsigned char [6]", 6));
  ASSERT_TRUE(FND_NewReflectionType<FND_ReflectionRawType>("unsigned int [2]", 8));
  ASSERT_TRUE(type->AddMember("int", "myOffset", offsetof(Record, myOffset)) &&
              type->AddMember("unsigned char [6]", "myMac", offsetof(Record, myMac)) &&
              type->AddMember("bool", "myEnabled", offsetof(Record, myEnabled)) &&
              type->AddMember("unsigned int [2]", "myValues", offsetof(Record, myValues)));
  // Negative -7 keeps its sign, mac bytes print as unsigned (0xAB as 171), and 4000000000 prints
  // unsigned even though it is past the int32 range.
  Record r{-7, {0, 1, 2, 0xAB, 0xCD, 0xEF}, true, {4000000000u, 5}};
  EXPECT_EQ(PLT_ReflectionToJson(type, &r, kFND_SelectAll, 0),
            "{\"myOffset\":-7,\"myMac\":[0,1,2,171,205,239],\"myEnabled\":true,\"myValues\":[4000000000,5]}");
  // The registry is global, so this test creates it and destroys it itself.
  FND_ReflectionRegistry::Destroy();
}

}  // namespace
