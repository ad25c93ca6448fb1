// "type.txt": header, the digit before the records, seven-field records, yes/no
// fields, bounds, the look-up and the shipped file.
#include <gtest/gtest.h>

#include <string>

#include "gateway/model/dux_config.h"
#include "gateway/model/type_text.h"
#include "model_test_support.h"

namespace {

// One TypeText serves every parse within a case. The header-fault loop checks that a parse leaves
// no records from the case before.
class TypeTextTest : public ModelTest {
 protected:
  bool Parse(const std::string& text) { return ParseTypeText(text.data(), text.size(), &types); }
  TypeText types;
};

// Star lines and a comment without digits come before "Format=1". Its 1 is the first digit after
// the version value, and the records begin after it.
const std::string kHeader = "*****\r\nProductVersion=2.05;\r\n*****\r\n* comment without digits\r\nFormat=1\r\n";

TEST_F(TypeTextTest, ReadsTheHeaderAndRecordsAfterTheMarkerDigit) {
  FND_ClearLastError();
  ASSERT_TRUE(Parse(kHeader + "0005;0201;OMB-PDP-M;Process image;Process image;yes;no;\r\n"
                              "009D;0101;OMB-X;I/O;Param;NO;Yes;\r\n"));
  EXPECT_EQ(FND_LastErrorCode(), 0u);
  EXPECT_STREQ(types.myProductVersion, "2.05");
  ASSERT_EQ(types.myRecords.Count(), 2u);
  const TypeDescription& a = types.myRecords[0];
  EXPECT_EQ(a.myFieldbusType, 5u);
  EXPECT_EQ(a.myModuleType, 0x0201u);
  EXPECT_STREQ(a.myModuleName, "OMB-PDP-M");
  EXPECT_STREQ(a.myIoDataName, "Process image");
  EXPECT_TRUE(a.myFixedSize);
  EXPECT_FALSE(a.myUseControlStatus);
  const TypeDescription& b = types.myRecords[1];
  EXPECT_EQ(b.myFieldbusType, 0x9Du);
  EXPECT_STREQ(b.myParamDataName, "Param");
  EXPECT_FALSE(b.myFixedSize) << "NO";
  EXPECT_TRUE(b.myUseControlStatus) << "Yes";
}

TEST_F(TypeTextTest, HeaderFaultsFailTheParse) {
  struct Case {
    const char* text;
    uint32_t error;
  };
  // An empty text, and a header whose ProductVersion has no '=', fail with the buffer code. A
  // misspelled or lengthened key, or one preceded by a space on its line, fails as not found.
  const Case cases[] = {
      {"", PLT_LOC_ERR_BUFFER_TOO_SMALL},
      {"*****\r\nProductVersion 1.00;\r\n", PLT_LOC_ERR_BUFFER_TOO_SMALL},
      {"*****\r\nProductVersio=1.00;\r\n1\r\n0005;0201;a;b;c;yes;no;", PLT_LOC_ERR_NOT_FOUND},
      {"ProductVersionX=1;", PLT_LOC_ERR_NOT_FOUND},
      {" ProductVersion=1;", PLT_LOC_ERR_NOT_FOUND},
  };
  for (const Case& c : cases) {
    FND_ClearLastError();
    EXPECT_FALSE(Parse(c.text)) << c.text;
    EXPECT_EQ(FND_LastErrorCode(), c.error) << c.text;
    EXPECT_EQ(types.myRecords.Count(), 0u);
  }
}

TEST_F(TypeTextTest, FieldsSkipLineEndsAndAreCut) {
  const std::string long70(70, 'L');
  // Line ends inside a field are skipped: "00\r\n25" reads 0x25, "01\n01" reads 0x0101, and
  // "y\r\nes" reads yes. The version keeps 15 characters and the names keep 63 of 70.
  ASSERT_TRUE(Parse("ProductVersion=123456789012345678;7\r\n00\r\n25;01\n01;" + long70 + ";" + long70 +
                    ";P;y\r\nes;no;"));
  EXPECT_STREQ(types.myProductVersion, "123456789012345") << "15 characters kept";
  ASSERT_EQ(types.myRecords.Count(), 1u);
  const TypeDescription& r = types.myRecords[0];
  EXPECT_EQ(r.myFieldbusType, 0x25u);
  EXPECT_EQ(r.myModuleType, 0x0101u);
  EXPECT_EQ(std::string(r.myModuleName), long70.substr(0, 63));
  EXPECT_EQ(std::string(r.myIoDataName), long70.substr(0, 63));
  EXPECT_TRUE(r.myFixedSize);
}

TEST_F(TypeTextTest, FlagsOtherThanYesOrNoReadFalseAndAreReported) {
  // Each field is neither yes nor no. Trailing spaces count against it too, so the flag reads
  // false and the incorrect-string code is set, yet the parse still succeeds.
  const char* fields[] = {"maybe", "", "yess", "yes                 "};
  for (const char* field : fields) {
    FND_ClearLastError();
    ASSERT_TRUE(Parse(std::string("ProductVersion=1;1 0005;0101;m;i;p;") + field + ";no;"));
    ASSERT_EQ(types.myRecords.Count(), 1u);
    EXPECT_FALSE(types.myRecords[0].myFixedSize) << field;
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INCORRECT_STRING) << field;
  }
  // 16 characters are compared; 17 are too long even when they look right.
  ASSERT_TRUE(Parse(std::string("ProductVersion=1;1 0005;0101;m;i;p;yes;") + std::string(17, 'n') + ";"));
  EXPECT_FALSE(types.myRecords[0].myUseControlStatus);
}

TEST_F(TypeTextTest, ACutOffRecordIsDroppedAndRecordsAreBounded) {
  // The second record lacks its closing ';', so it is dropped and only the first remains.
  ASSERT_TRUE(Parse("ProductVersion=1;1\r\n0005;0101;m;i;p;no;no;\r\n0010;0101;m;i;p;no;no"));
  EXPECT_EQ(types.myRecords.Count(), 1u);
  ASSERT_TRUE(Parse("ProductVersion=1;"));
  EXPECT_EQ(types.myRecords.Count(), 0u) << "no digit, no records";
  std::string many = "ProductVersion=1;1\r\n";
  // 300 identical records are capped at kTypeTextMaxRecords without failing the parse.
  for (int i = 0; i < 300; ++i) many += "0005;0101;m;i;p;no;no;\r\n";
  ASSERT_TRUE(Parse(many));
  EXPECT_EQ(types.myRecords.Count(), kTypeTextMaxRecords);
}

TEST_F(TypeTextTest, TheFirstRecordOfATypeWins) {
  // Both records share fieldbus type 5 and module type 0x0101; the look-up returns the first one
  // in the text.
  ASSERT_TRUE(Parse("ProductVersion=1;1 0005;0101;first;i;p;no;no;0005;0101;second;i;p;yes;yes;"));
  const TypeDescription* found = FindTypeDescription(types, 5, 0x0101);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->myModuleName, "first");
  EXPECT_EQ(FindTypeDescription(types, 5, 0x0201), nullptr);
}

TEST_F(TypeTextTest, TheShippedFileCoversTheCatalogueCleanly) {
  FND_ClearLastError();
  ASSERT_TRUE(LoadTypeText(ShippedDataFolder().c_str(), &types));
  EXPECT_EQ(FND_LastErrorCode(), 0u);
  EXPECT_STREQ(types.myProductVersion, "1.00");
  EXPECT_EQ(types.myRecords.Count(), 26u);
  // Every entry in the network type catalogue must have a record in the shipped file. Its I/O and
  // parameter names must fit in 31 characters.
  for (uint32_t i = 0; i < kNetworkTypeCount; ++i) {
    const NetworkType& e = NetworkTypeCatalogue()[i];
    const TypeDescription* r = FindTypeDescription(types, e.myFieldbusType, e.myModuleType);
    ASSERT_NE(r, nullptr) << e.myName.Key();
    EXPECT_LE(std::string(r->myIoDataName).size(), 31u);
    EXPECT_LE(std::string(r->myParamDataName).size(), 31u);
  }
}

TEST_F(TypeTextTest, LoadingADescriptionCutsNamesTo31Characters) {
  ScratchData data;
  const std::string forty(40, 'n');
  // Fieldbus type 32 is 0x20, which matches this record. The 40-character I/O name is cut to 31
  // when copied into the config, and "YES" reads true.
  data.Write("type.txt", "ProductVersion=1;1\r\n0020;0101;m;" + forty + ";Short;YES;no;\r\n");
  NetworkTypeConfig config;
  ResetNetworkTypeConfig(&config);
  ASSERT_TRUE(LoadTypeDescription(data.Folder().c_str(), 32, 0x0101, &config));
  EXPECT_EQ(Narrow(config.myIoDataName.Text()), forty.substr(0, 31));
  EXPECT_EQ(Narrow(config.myParamDataName.Text()), "Short");
  EXPECT_TRUE(config.myFixedSize);
  EXPECT_FALSE(config.myUseControlStatus);

  // The byte snapshot shows that a failed load leaves the config untouched. It is checked both for
  // a type that has no record and for a folder without type.txt.
  const std::string before = Bytes(config);
  FND_ClearLastError();
  EXPECT_FALSE(LoadTypeDescription(data.Folder().c_str(), 33, 0x0101, &config));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
  EXPECT_EQ(Bytes(config), before);
  ScratchData none;
  FND_ClearLastError();
  EXPECT_FALSE(LoadTypeDescription(none.Folder().c_str(), 32, 0x0101, &config));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_OPEN_FILE);
  EXPECT_EQ(Bytes(config), before);
}

}  // namespace
