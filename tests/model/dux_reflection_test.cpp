// Registration of the project record types (order, names, members) and the
// record's trip through the project file and undo snapshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/config_file.h"
#include "foundation/reflection.h"
#include "foundation/stream.h"
#include "gateway/model/dux_config.h"
#include "gateway/model/dux_reflection.h"
#include "model_test_support.h"

namespace {

// Each test starts from a registry that holds only what Create provides plus the compound
// "PLT_Config" root. RegisterDuxConfigTypes fills in the root's members and adds every further
// type after it.
class ProjectTypes : public ModelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FND_ReflectionRegistry::Create());
    // Read before the root is added, so the root sits at index firstIndex. The order test can then
    // list exactly the types from the root onward.
    firstIndex = FND_ReflectionRegistry::TypeCount();
    root = FND_NewReflectionType<FND_ReflectionCompoundType>("PLT_Config");
    ASSERT_NE(root, nullptr);
  }
  // Pairs with the Create in SetUp. The conflict test destroys and recreates the registry
  // mid-test, so this then destroys the second one.
  void TearDown() override { FND_ReflectionRegistry::Destroy(); }

  // Returns the member names in registry order. An unknown type name gives an empty list because
  // the loop checks for null first. The cast assumes the named type is a compound.
  static std::vector<std::string> MemberNames(const char* type) {
    auto* compound = static_cast<FND_ReflectionCompoundType*>(FND_ReflectionRegistry::Find(type));
    std::vector<std::string> names;
    for (uint32_t i = 0; compound != nullptr && i < compound->MemberCount(); ++i)
      names.push_back(compound->Member(i).myName);
    return names;
  }

  // Serializes with mask, as an undo snapshot does.
  std::vector<uint8_t> Snapshot(const DuxConfig& config, uint32_t mask) {
    FND_Stream out;
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    // The write stream starts with no buffer of its own. SetMemoryTarget has it report the buffer
    // it grows and the byte count through buffer and size, which are read only after Close.
    EXPECT_TRUE(out.OpenMemory(kFND_StreamWrite, 0, nullptr));
    out.SetMemoryTarget(&buffer, &size);
    EXPECT_TRUE(FND_ReflectionRegistry::WriteObject(out, root, &config, mask));
    EXPECT_TRUE(out.Close());
    // The bytes are copied out, and then the buffer is released here with std::free, so the
    // snapshot is an independent vector.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
  }
  // A read stream over the caller's bytes. A failed open only records an expectation, while the
  // ReadObject result is returned so truncation tests can expect false.
  bool Restore(const std::vector<uint8_t>& bytes, DuxConfig* config, uint32_t mask) {
    FND_Stream in;
    EXPECT_TRUE(in.OpenMemory(kFND_StreamRead, bytes.size(), bytes.data()));
    return FND_ReflectionRegistry::ReadObject(in, root, config, mask);
  }

  // Registry index of the root type, set in SetUp.
  uint32_t firstIndex = 0;
  FND_ReflectionCompoundType* root = nullptr;
};

// The whole tail of the registry is compared, so both the set of types and their order are
// checked. That is the root plus 19 new types.
TEST_F(ProjectTypes, AreRegisteredInOrderWithTheirExactNames) {
  ASSERT_TRUE(RegisterDuxConfigTypes(root));
  const std::vector<std::string> expected = {
      "PLT_Config", "FND_StaticString<16>", "FND_StaticString<128>", "FND_StaticString<32>",
      "FND_StaticString<64>", "FND_StaticAsciiString<256>", "unsigned char [6]", "unsigned int [5]",
      "unsigned char [16]", "ModConfig", "SpecblockAlternative", "SpecblockAlternative *",
      "FND_GrowingArray<SpecblockAlternative *,16>", "Specblock", "Specblock *", "FND_GrowingArray<Specblock *,16>",
      "SpecFile", "NetworkTypeConfig", "SpecFile *", "NetworkTypeConfig *"};
  std::vector<std::string> names;
  for (uint32_t i = firstIndex; i < FND_ReflectionRegistry::TypeCount(); ++i)
    names.push_back(FND_ReflectionRegistry::TypeAt(i)->Name());
  EXPECT_EQ(names, expected);

  // Each array element is its own member, named with the index and the spaces exactly as written
  // here.
  EXPECT_EQ(MemberNames("PLT_Config"),
            (std::vector<std::string>{"myProjectName", "myProjectCreator", "myProjectDescription", "myProjectVersion",
                                      "myMod[ 0 ]", "myMod[ 1 ]", "mySpecFile[ 0 ]", "mySpecFile[ 1 ]",
                                      "myNwTypeCfg[ 0 ]", "myNwTypeCfg[ 1 ]", "myProductVersion",
                                      "myRebootAfterDisconnect", "mySerialNumber", "myNativeVersion",
                                      "myJavaVersion"}));
  EXPECT_EQ(MemberNames("ModConfig"),
            (std::vector<std::string>{
                "myBlVersion", "myControlStatus", "myEtnMacId", "myFieldbusSpecific", "myFieldbusType",
                "myFreezeClear", "myIoDataIn", "myIoDataOut", "myMasterConfigMode", "myMasterLiveList",
                "myMasterUcmmTimeout", "myModuleType", "myParamDataIn", "myParamDataOut", "mySerialNumber",
                "mySwVersion", "myHasMacId", "myMasterEnabled", "myCcLinkSystemAreaMode", "myCcLinkDiagLocation",
                "myAsiValidDataList", "myRealtimeHeader"}));
  EXPECT_EQ(MemberNames("SpecblockAlternative"), (std::vector<std::string>{"myMailbox", "myName", "myValue"}));
  EXPECT_EQ(MemberNames("Specblock"),
            (std::vector<std::string>{"myAlts", "myConfigFileOffset", "myDefaultValue", "myMessageCommand",
                                      "myMessageInfo", "myMessagePosition", "myMessageSize", "myOptionName",
                                      "myRange"}));
  EXPECT_EQ(MemberNames("SpecFile"), (std::vector<std::string>{"myBlocks"}));
  EXPECT_EQ(MemberNames("NetworkTypeConfig"),
            (std::vector<std::string>{"myIoDataName", "myParamDataName", "myFixedSize", "myUseControlStatus"}));
  // All four pointer types must own their targets. The truncated-undo test relies on this, because
  // the record's destructor frees whatever was read before a failure.
  for (const char* pointer : {"SpecblockAlternative *", "Specblock *", "SpecFile *", "NetworkTypeConfig *"}) {
    auto* type = static_cast<FND_ReflectionPointerType*>(FND_ReflectionRegistry::Find(pointer));
    ASSERT_NE(type, nullptr) << pointer;
    EXPECT_TRUE(type->IsOwning()) << pointer;
  }
  auto* sizes = static_cast<FND_ReflectionRawType*>(FND_ReflectionRegistry::Find("FND_StaticString<128>"));
  // 256 is twice the template argument 128, so the raw size counts bytes rather than characters.
  EXPECT_EQ(sizes->Size(), 256u);
}

TEST_F(ProjectTypes, ReuseMatchingStringTypesAndRefuseConflicts) {
  // A raw type under the same name with size 64 matches what registration would create, so it is
  // reused and only 18 types are added.
  ASSERT_NE(FND_NewReflectionType<FND_ReflectionRawType>("FND_StaticString<32>", 64), nullptr);
  const uint32_t before = FND_ReflectionRegistry::TypeCount();
  ASSERT_TRUE(RegisterDuxConfigTypes(root));
  EXPECT_EQ(FND_ReflectionRegistry::TypeCount() - before, 18u) << "one of the 19 was there already";
  FND_ClearLastError();
  // A second registration into the same registry fails because its types now exist. The error code
  // is cleared first so the check sees this call's code.
  EXPECT_FALSE(RegisterDuxConfigTypes(root));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ALREADY_EXISTS);
  // A null root is refused.
  EXPECT_FALSE(RegisterDuxConfigTypes(nullptr));

  // A fresh registry in which "unsigned int [5]" is pre-registered with size 5. Unlike the
  // matching 64 above, this clashes, and registration fails with the same error.
  FND_ReflectionRegistry::Destroy();
  ASSERT_TRUE(FND_ReflectionRegistry::Create());
  root = FND_NewReflectionType<FND_ReflectionCompoundType>("PLT_Config");
  ASSERT_NE(FND_NewReflectionType<FND_ReflectionRawType>("unsigned int [5]", 5), nullptr);
  FND_ClearLastError();
  EXPECT_FALSE(RegisterDuxConfigTypes(root));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ALREADY_EXISTS);
}

// Something in every stored field, and spec files on both sides.
void FillProject(DuxConfig* p) {
  ASSERT_TRUE(p->SelectNetworkType(kSideLower, 10));  // Modbus RTU: three blocks
  ASSERT_TRUE(p->SelectNetworkType(kSideUpper, 23));  // CC-Link version 2: four blocks
  p->myProjectName.Assign(u"Line 4 gateway");
  p->myProjectCreator.Assign(u"K\u00fchn");
  p->myProjectDescription.Assign(u"Press shop, hall 2");
  p->myProjectVersion.Assign(u"2.3");
  p->myMod[kSideLower].myFieldbusSpecific[1] = 7;
  p->myMod[kSideUpper].myEtnMacId[5] = 0x42;
  p->myMod[kSideUpper].myMasterEnabled = true;
  p->myMod[kSideUpper].myRealtimeHeader = 1;
  p->myProductVersion = 0x0105;
  p->myRebootAfterDisconnect = 1;
  p->mySerialNumber = 0xA1B2C3D4;
  p->myNativeVersion = 3;
  p->myJavaVersion = 4;
  p->myImageBytesH[0] = 0x99;  // the image fields stay out of the file
}

TEST_F(ProjectTypes, AProjectFileReplacesTheBlocksOfTheRecordItIsReadInto) {
  ASSERT_TRUE(RegisterDuxConfigTypes(root));
  DuxConfig source;
  FillProject(&source);
  TempFolder folder;
  const std::u16string path = folder.WidePath("project.gwp");
  ASSERT_TRUE(FND_WriteProjectFile(path.c_str(), 1, root, &source, kFND_SelectFile));

  // The target first holds other network types and is reset. This shows that reading replaces its
  // blocks with the source's instead of keeping or adding to them.
  DuxConfig target;
  ASSERT_TRUE(target.SelectNetworkType(kSideLower, 26));
  ASSERT_TRUE(target.SelectNetworkType(kSideUpper, 6));
  target.Reset(0, false);
  // Version 1 and kFND_SelectFile must match the values used by the write.
  ASSERT_TRUE(FND_ReadProjectFile(path.c_str(), 1, root, &target, kFND_SelectFile));
  for (int side : {kSideLower, kSideUpper}) {
    EXPECT_TRUE(target.mySpecFile[side].Equals(source.mySpecFile[side]));
    EXPECT_EQ(Bytes(target.myNwTypeCfg[side]), Bytes(source.myNwTypeCfg[side]));
  }
  // The counts 3 and 4 come from the source's network types, not the target's earlier ones.
  EXPECT_EQ(target.mySpecFile[kSideLower].Count(), 3u);
  EXPECT_EQ(target.mySpecFile[kSideUpper].Count(), 4u);
  EXPECT_EQ(target.myMod[kSideLower].myFieldbusSpecific[1], 7u);
  EXPECT_EQ(target.myMod[kSideUpper].myEtnMacId[5], 0x42);
  EXPECT_EQ(Narrow(target.myProjectDescription.Text()), "Press shop, hall 2");
  // The second unit of the creator name is non-ASCII, so this shows 16-bit text survives the file,
  // which Narrow alone would not reveal.
  EXPECT_EQ(target.myProjectCreator.Text()[1], u'\u00fc');
  EXPECT_EQ(target.mySerialNumber, 0xA1B2C3D4u);
  // Zero because the image bytes are not part of the file selection, so the target's own value is
  // left as it was.
  EXPECT_EQ(target.myImageBytesH[0], 0);
  EXPECT_EQ(FND_ReflectionRegistry::Fingerprint(root, &target, kFND_SelectFingerprint),
            FND_ReflectionRegistry::Fingerprint(root, &source, kFND_SelectFingerprint));
}

TEST_F(ProjectTypes, UndoSnapshotsRestoreAndBrokenOnesLeakNothing) {
  ASSERT_TRUE(RegisterDuxConfigTypes(root));
  DuxConfig source;
  FillProject(&source);
  // Undo selection, unlike the file test.
  const std::vector<uint8_t> snapshot = Snapshot(source, kFND_SelectUndo);
  DuxConfig target;
  FillProject(&target);
  // The target is filled and then reset, so the restore has to overwrite existing content.
  target.Reset(1, false);
  ASSERT_TRUE(Restore(snapshot, &target, kFND_SelectUndo));
  // A second snapshot that is byte-identical to the first shows the restore lost nothing the undo
  // selection covers.
  EXPECT_EQ(Snapshot(target, kFND_SelectUndo), snapshot);
  // Cut anywhere inside the upper spec file: the read fails, the blocks read so
  // far belong to the record and its destructor frees them (the sanitizer build
  // would report a leak).
  for (size_t cut = snapshot.size() / 2; cut < snapshot.size(); cut += 97) {
    DuxConfig broken;
    // The cast to long is for the iterator arithmetic.
    std::vector<uint8_t> part(snapshot.begin(), snapshot.begin() + long(cut));
    EXPECT_FALSE(Restore(part, &broken, kFND_SelectUndo));
  }
}

TEST_F(ProjectTypes, ReadingDropsNullEntriesAndTerminatesTexts) {
  ASSERT_TRUE(RegisterDuxConfigTypes(root));
  DuxConfig source;
  FillProject(&source);
  SpecFile& spec = source.mySpecFile[kSideLower];
  // A null block at index 1 makes the list hold four entries, with the original third block moving
  // to index 3.
  ASSERT_TRUE(spec.myBlocks.InsertAt(nullptr, 1));
  ASSERT_TRUE(spec.myBlocks[0]->myAlts.InsertAt(nullptr, 0));
  Specblock* last = spec.myBlocks[3];
  // Both texts and the project name are filled to their last unit with no terminator. Reading
  // keeps one unit for the terminator, so each length comes back one below the full buffer.
  std::memset(last->myRange.myText, 'x', sizeof last->myRange.myText);
  for (char16_t& unit : last->myOptionName.myText) unit = u'y';
  for (char16_t& unit : source.myProjectName.myText) unit = u'z';
  const std::vector<uint8_t> snapshot = Snapshot(source, kFND_SelectFile);

  DuxConfig target;
  ASSERT_TRUE(Restore(snapshot, &target, kFND_SelectFile));
  const SpecFile& read = target.mySpecFile[kSideLower];
  // The null block is dropped, so only three remain and the old index 3 becomes Block(2).
  ASSERT_EQ(read.Count(), 3u);
  EXPECT_EQ(read.Block(0)->myAlts.Count(), 0u) << "the numeric block had only the null alternative";
  EXPECT_EQ(read.Block(1)->myAlts.Count(), 8u);
  EXPECT_EQ(read.Block(2)->myRange.Length(), 255u);
  EXPECT_EQ(read.Block(2)->myOptionName.Length(), 31u);
  EXPECT_EQ(target.myProjectName.Length(), 31u);
}

}  // namespace
