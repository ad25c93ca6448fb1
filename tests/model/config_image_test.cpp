// The configuration image: golden bytes at the offsets of the layout table,
// short buffers, bad block sizes, the value checks and fixed sizes of Parse,
// and Build/Parse round trips over the whole catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gateway/model/config_image.h"
#include "gateway/model/dux_config.h"
#include "model_test_support.h"

namespace {

using Image = std::vector<uint8_t>;

// The expected image, written independently of the code under test.
class Golden {
 public:
  // Every byte starts at zero, so any offset that GoldenImage does not set, such as 20..31, 50..63
  // or 198..211, is expected to be zero in the built image.
  Golden() : bytes(kConfigImageSize, 0) {}
  // Writes the low 8*size bits of value most significant byte first: Be(104, 4, 0x11223344) stores
  // 11 22 33 44 at 104..107, and Be(8, 2, 0x00050001) would store only 00 01. There is no bounds
  // check, so offset + size must stay within kConfigImageSize.
  Golden& Be(size_t offset, size_t size, uint32_t value) {
    for (size_t k = 0; k < size; ++k) bytes[offset + k] = uint8_t(value >> (8 * (size - 1 - k)));
    return *this;
  }
  // Copies the bytes unchanged, for the byte arrays that travel without any byte-order conversion.
  Golden& Raw(size_t offset, const unsigned char* data, size_t size) {
    std::memcpy(bytes.data() + offset, data, size);
    return *this;
  }
  Image bytes;
};

// Fills the array with seed + 3*i, kept to 8 bits, so neighbouring bytes differ and each seed
// gives its own sequence. Seed 0x10 gives 10 13 16 19 ..., so a shifted, truncated or swapped copy
// shows up in a comparison.
template <size_t N>
void Pattern(unsigned char (&bytes)[N], unsigned char seed) {
  for (size_t i = 0; i < N; ++i) bytes[i] = uint8_t(seed + 3 * i);
}

// Builds into a larger buffer prefilled with 0xEE. It checks that the builder reported exactly
// kConfigImageSize bytes and left everything after them at 0xEE, so a write beyond the image fails
// the test. The size check applies even when the build itself fails. The result is cut to
// kConfigImageSize, and ok, when given, receives the builder's result.
Image Build(const DuxConfig& config, bool* ok = nullptr) {
  Image image(kConfigImageBufferSize, 0xEE);
  size_t written = 0;
  bool built = BuildConfigImage(config, image.data(), image.size(), &written);
  if (ok != nullptr) *ok = built;
  EXPECT_EQ(written, kConfigImageSize);
  for (size_t i = kConfigImageSize; i < image.size(); ++i) EXPECT_EQ(image[i], 0xEE) << "byte " << i;
  image.resize(kConfigImageSize);
  return image;
}

// Each byte becomes two upper-case hex digits and a space, so two bytes give "12 34 " with a
// trailing space, and b holds those three characters plus the terminator. A range running past the
// end of the image yields a shorter string instead of reading outside it.
std::string Hex(const Image& image, size_t offset, size_t size) {
  std::string s;
  char b[4];
  for (size_t i = offset; i < offset + size && i < image.size(); ++i) {
    std::snprintf(b, sizeof b, "%02X ", image[i]);
    s += b;
  }
  return s;
}

class ConfigImage : public ModelTest {
 protected:
  // A project with a distinct value in every field of the layout: upper
  // CC-Link with a 2-byte and a 4-byte block, lower EtherNet/IP with its header.
  void FillGoldenProject() {
    ModConfig& up = config.myMod[kSideUpper];
    ModConfig& low = config.myMod[kSideLower];
    // Both sides start value-initialised, so every field not set below is zero and any nonzero
    // byte in the image can be traced to one assignment here.
    up = {};
    low = {};
    up.myFieldbusType = 144;
    up.myModuleType = 0x0101;
    up.mySwVersion = 0x0200;
    up.myIoDataIn = 0x1234;
    up.myIoDataOut = 0x0102;
    up.myParamDataIn = 0x0103;
    up.myParamDataOut = 0x0104;
    up.myFreezeClear = 0x00050001;  // only the low 16 bits travel
    up.myControlStatus = 0x0106;
    up.myMasterLiveList = 0x0107;
    up.myMasterConfigMode = 0x0108;
    up.myCcLinkSystemAreaMode = 1;
    up.myCcLinkDiagLocation = 1;
    up.myMasterUcmmTimeout = 0x0109;
    up.myBlVersion = 0x010A;
    up.mySerialNumber = 0x11223344;
    Pattern(up.myEtnMacId, 0xA0);
    up.myFieldbusSpecific[0] = 0xBEEF;
    up.myFieldbusSpecific[1] = 0xCAFEF00D;
    up.myFieldbusSpecific[2] = 0x77;  // no block: not written
    // The upper spec file is emptied and given exactly two blocks, of 2 and 4 bytes. That places
    // myFieldbusSpecific[0] and [1] at 192 and 194 and leaves [2] with no place in the image.
    config.mySpecFile[kSideUpper].Empty();
    AddBlock(&config.mySpecFile[kSideUpper], NewBlock(10, 0, 2, 0));
    AddBlock(&config.mySpecFile[kSideUpper], NewBlock(11, 0, 4, 0));

    low.myFieldbusType = 131;
    low.myModuleType = 0x0101;
    low.mySwVersion = 0x0103;
    low.myIoDataIn = 0x0201;
    low.myIoDataOut = 0x0202;
    low.myParamDataIn = 0x0203;
    low.myParamDataOut = 0x0204;
    low.myFreezeClear = 0x0205;
    low.myControlStatus = 0x0206;
    low.myMasterLiveList = 0x0207;  // the lower side's master fields are not in the image
    low.myRealtimeHeader = 1;
    low.myBlVersion = 0x020A;
    low.mySerialNumber = 0x55667788;
    Pattern(low.myEtnMacId, 0xB0);
    low.myFieldbusSpecific[0] = 1;
    low.myFieldbusSpecific[1] = 0x1234;
    config.mySpecFile[kSideLower].Empty();
    // The lower side gets a 1-byte and a 2-byte block, so its values land at 240 and at 241..242.
    AddBlock(&config.mySpecFile[kSideLower], NewBlock(148, 0, 1, 0));
    AddBlock(&config.mySpecFile[kSideLower], NewBlock(36, 0, 2, 0));

    // Only the low 16 bits, 0x0301, are expected in the image, at 160.
    config.myImageWord = 0x00010301;
    Pattern(config.myImageBytesA, 0x10);
    Pattern(config.myImageBytesB, 0x20);
    Pattern(config.myImageBytesC, 0x30);
    Pattern(config.myImageBytesD, 0x40);
    Pattern(config.myImageBytesE, 0x50);
    Pattern(config.myImageBytesF, 0x60);
    Pattern(config.myImageBytesG, 0x70);
    Pattern(config.myImageBytesH, 0x80);
    Pattern(config.myImageBytesI, 0x90);
    config.myRebootAfterDisconnect = 1;
    config.myJavaVersion = 0x0302;
    config.myNativeVersion = 0x0303;
    config.mySerialNumber = 0xDEADBEEF;
    config.myProductVersion = 0x0105;
  }

  // The hand-written layout runs as follows. Upper sizes and control words sit at 0..15 and
  // CC-Link words at 16..19. Lower sizes are at 32..43 and the network words start at 48. The
  // upper master timeout is at 80. Each side has an identity block, at 96 and 128, holding
  // myBlVersion, software version, module type, fieldbus type, serial number and MAC. The product
  // block is at 160, upper option values start at 192 and lower ones at 240. The raw byte arrays
  // fill the spaces between.
  Image GoldenImage() const {
    const ModConfig& up = config.myMod[kSideUpper];
    const ModConfig& low = config.myMod[kSideLower];
    Golden g;
    // Freeze/clear is written as 0x0001, the low half of 0x00050001.
    g.Be(0, 2, 0x1234).Be(2, 2, 0x0102).Be(4, 2, 0x0103).Be(6, 2, 0x0104).Be(8, 2, 0x0001).Be(10, 2, 0x0106);
    g.Be(12, 2, 0x0107).Be(14, 2, 0x0108);
    g.Be(16, 2, 1).Be(18, 2, 1);  // CC-Link system area and diagnostics location
    // The lower side's master live list, config mode and timeout have no offsets here, which is
    // why the round trip compares master fields on the upper side only.
    g.Be(32, 2, 0x0201).Be(34, 2, 0x0202).Be(36, 2, 0x0203).Be(38, 2, 0x0204).Be(40, 2, 0x0205).Be(42, 2, 0x0206);
    g.Raw(44, config.myImageBytesA, 4);
    g.Be(48, 2, 0x0100);  // EtherNet/IP header on
    // Offset 66 holds myRebootAfterDisconnect.
    g.Raw(64, config.myImageBytesB, 2).Be(66, 2, 1).Raw(68, config.myImageBytesC, 12);
    g.Be(80, 2, 0x0109).Raw(82, config.myImageBytesD, 14);
    g.Be(96, 2, 0x010A).Be(98, 2, 0x0200).Be(100, 2, 0x0101).Be(102, 2, 144).Be(104, 4, 0x11223344);
    g.Raw(108, up.myEtnMacId, 6).Raw(114, config.myImageBytesE, 14);
    g.Be(128, 2, 0x020A).Be(130, 2, 0x0103).Be(132, 2, 0x0101).Be(134, 2, 131).Be(136, 4, 0x55667788);
    g.Raw(140, low.myEtnMacId, 6).Raw(146, config.myImageBytesF, 14);
    // The product version at 170..171 is what ReadImageProductVersion reads.
    g.Be(160, 2, 0x0301).Be(162, 2, 0x0302).Be(164, 2, 0x0303).Be(166, 4, 0xDEADBEEF).Be(170, 2, 0x0105);
    g.Raw(172, config.myImageBytesG, 20);
    g.Be(192, 2, 0xBEEF).Be(194, 4, 0xCAFEF00D);  // then 14 zero bytes
    g.Raw(212, config.myImageBytesH, 28);
    // Lower values: 1 in one byte at 240, then 0x1234 in two bytes at 241.
    g.Be(240, 1, 1).Be(241, 2, 0x1234);
    g.Raw(260, config.myImageBytesI, 28);
    return g.bytes;
  }

  DuxConfig config;
};

TEST_F(ConfigImage, BuildWritesEveryFieldAtItsOffsetBigEndian) {
  FillGoldenProject();
  bool ok = false;
  const Image image = Build(config, &ok);
  EXPECT_TRUE(ok);
  // These spot checks give a readable failure before the byte-by-byte comparison below.
  EXPECT_EQ(Hex(image, 0, 2), "12 34 ");
  EXPECT_EQ(Hex(image, 16, 4), "00 01 00 01 ");
  EXPECT_EQ(Hex(image, 192, 20), "BE EF CA FE F0 0D 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ");
  const Image golden = GoldenImage();
  for (size_t i = 0; i < kConfigImageSize; ++i) EXPECT_EQ(image[i], golden[i]) << "offset " << i;
  uint32_t version = 0;
  ASSERT_TRUE(ReadImageProductVersion(image.data(), image.size(), &version));
  EXPECT_EQ(version, 0x0105u);
  // The version occupies 170..171, so 171 bytes are one short and the read fails.
  EXPECT_FALSE(ReadImageProductVersion(image.data(), 171, &version));
}

TEST_F(ConfigImage, NetworkWordsByFieldbusType) {
  struct Case {
    uint32_t fieldbusType, moduleType, version;
    uint32_t header, ccSystem, ccDiag, asi;
    uint32_t word0, word1;
  };
  // Each row sets the lower side's type, module, version and flags and gives the words expected at
  // 48 and 50. The header shows as 0x0100 only for 101, 131 and 148; a header value of 5 still
  // gives 0x0100, and 131 with header 0 gives nothing. Type 144 gives 1. Type 145 gives 1 at
  // version 0x0200 but 0 at 0x0107. Type 132 gives nothing although its flags are set, and word1
  // is 0 in every row.
  const Case cases[] = {
      {101, 0x0101, 0, 1, 1, 1, 1, 0x0100, 0},  {131, 0x0101, 0, 0, 1, 1, 1, 0, 0},
      {148, 0x0101, 0, 5, 0, 0, 0, 0x0100, 0},  {144, 0x0101, 0x0200, 1, 1, 0, 1, 1, 0},
      {145, 0x0201, 0x0200, 1, 1, 1, 1, 1, 0},  {145, 0x0201, 0x0107, 1, 1, 1, 1, 0, 0},
      {132, 0x0101, 0, 1, 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // Type 145 occurs twice, so the version is part of the trace to tell its rows apart.
    SCOPED_TRACE(testing::Message() << c.fieldbusType << " v" << c.version);
    ModConfig& m = config.myMod[kSideLower];
    m.myFieldbusType = c.fieldbusType;
    m.myModuleType = c.moduleType;
    m.mySwVersion = c.version;
    m.myRealtimeHeader = c.header;
    m.myCcLinkSystemAreaMode = c.ccSystem;
    m.myCcLinkDiagLocation = c.ccDiag;
    m.myAsiValidDataList = c.asi;
    // The same config is reused: each row overwrites only these lower-side fields, and everything
    // else stays at the fixture's defaults.
    const Image image = Build(config);
    Golden words;
    words.Be(48, 2, c.word0).Be(50, 2, c.word1);
    // Comparing all 16 bytes from 48 also catches any other byte written in 52..63.
    EXPECT_EQ(Hex(image, 48, 16), Hex(words.bytes, 48, 16));
  }
}

TEST_F(ConfigImage, ABadBlockSizeFailsTheBuildButKeepsEveryOffset) {
  FillGoldenProject();
  // Block 1 gets 3 bytes, a size the builder refuses. A third 1-byte block with value 0x55 follows
  // it, showing that nothing after the bad block is written either.
  config.mySpecFile[kSideUpper].myBlocks[1]->myMessageSize = 3;
  AddBlock(&config.mySpecFile[kSideUpper], NewBlock(12, 0, 1, 0));
  config.myMod[kSideUpper].myFieldbusSpecific[2] = 0x55;
  FND_ClearLastError();
  bool ok = true;
  const Image image = Build(config, &ok);
  EXPECT_FALSE(ok);
  // The detail names the side and the option index, then the quoted option name and the size; the
  // name itself is not checked.
  EXPECT_EQ(FND_LastErrorCode(), kImageErrBlockSize);
  const std::u16string detail = FND_LastErrorDetail();
  EXPECT_EQ(detail.find(u"upper network, option 1 \""), 0u) << "names side and option";
  EXPECT_NE(detail.find(u"\": 3 bytes"), std::u16string::npos);
  Image golden = GoldenImage();
  for (size_t i = 194; i < 212; ++i) golden[i] = 0;  // the side's values end at the bad block
  // The rest matches the golden image, including the upper value at 192..193 before the bad block
  // and every section from 212 on, so a failed block does not shift later offsets.
  EXPECT_EQ(image, golden);
}

TEST_F(ConfigImage, OnlyFiveBlocksHaveValues) {
  // Seven 4-byte blocks but only five values. Five values × 4 bytes from 240 end at 259, with the
  // fifth value 0x05050505 at 256..259; blocks 5 and 6 would reach 267 but are not written.
  for (uint32_t i = 0; i < 7; ++i) AddBlock(&config.mySpecFile[kSideLower], NewBlock(i, 0, 4, 0));
  for (uint32_t i = 0; i < 5; ++i) config.myMod[kSideLower].myFieldbusSpecific[i] = 0x01010101 * (i + 1);
  bool ok = false;
  const Image image = Build(config, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Hex(image, 256, 4), "05 05 05 05 ");
  EXPECT_EQ(Hex(image, 260, 4), "00 00 00 00 ") << "the raw block after the area is untouched";
}

TEST_F(ConfigImage, AShortBufferSkipsWhatDoesNotFit) {
  FillGoldenProject();
  Image buffer(200, 0xEE);  // exactly this long, so a write past it shows
  size_t written = 0;
  FND_ClearLastError();
  // 200 bytes hold everything up to 192, but the upper value area runs 192..211 and does not fit,
  // so it is skipped whole. The call fails with the buffer error and reports 192 bytes written.
  EXPECT_FALSE(BuildConfigImage(config, buffer.data(), buffer.size(), &written));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(written, 192u);
  const Image golden = GoldenImage();
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 192, golden.begin()));
  // The last 8 bytes keep their 0xEE, showing that the area that only partly fits was not started.
  EXPECT_EQ(Hex(buffer, 192, 8), "EE EE EE EE EE EE EE EE ");
}

// Parse reads into a record that held another project.
class ConfigParse : public ConfigImage {
 protected:
  // Each call destroys the previous record and returns a newly constructed default one, so a
  // reference taken from an earlier call must not be used afterwards.
  DuxConfig& Fresh() {
    target = std::make_unique<DuxConfig>();
    return *target;
  }
  std::unique_ptr<DuxConfig> target;
};

TEST_F(ConfigParse, AShortImageParsesWhatItHasAndKeepsTheRest) {
  ScratchData data;
  data.CopyShipped("type.txt");
  // The upper spec file written here has two blocks of 2 and 4 bytes, matching the golden
  // project's upper blocks, so the values at 192 and 194 can be read back.
  data.Write("mailbox/0x01010090Spec-V2.dat",
             "NbrOfEntries=2\r\nConfigFileOffset=0\r\nMessageInfo=16386\r\nMessageCommand=10\r\nMessagePosition=0\r\n"
             "MessageSize=2\r\nDefaultValue=0\r\nOptionName=A\r\nNbrOfOptions=0\r\nConfigFileOffset=2\r\n"
             "MessageInfo=16386\r\nMessageCommand=11\r\nMessagePosition=0\r\nMessageSize=4\r\nDefaultValue=0\r\n"
             "OptionName=B\r\nNbrOfOptions=0\r\n");
  data.CopyShipped("mailbox/0x01010083Spec.dat");
  FillGoldenProject();
  const Image image = Build(config);
  DuxConfig& t = Fresh();
  // Nonzero seeds show which fields the parse overwrites and which it leaves alone.
  t.myImageBytesH[0] = 0x5A;
  t.myMod[kSideLower].myFieldbusSpecific[0] = 9;
  t.myMod[kSideLower].myFieldbusSpecific[4] = 9;
  size_t consumed = 0;
  FND_ClearLastError();
  // Unlike Build, Parse reads each value that fits within the 200 bytes, including the upper
  // values at 192..197, and reports all 200 consumed. It still fails with the buffer error, and
  // fields beyond 200 stay as they were.
  EXPECT_FALSE(ParseConfigImage(image.data(), 200, &t, data.Folder().c_str(), &consumed));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(consumed, 200u);
  EXPECT_EQ(t.myMod[kSideUpper].myIoDataIn, 0x1234u);
  EXPECT_EQ(t.myProductVersion, 0x0105u);
  EXPECT_EQ(t.myMod[kSideUpper].myFieldbusSpecific[0], 0xBEEFu) << "192..193 are inside the 200 bytes";
  EXPECT_EQ(t.myMod[kSideUpper].myFieldbusSpecific[1], 0xCAFEF00Du) << "194..197 too";
  EXPECT_EQ(t.myImageBytesH[0], 0x5A) << "not read, unchanged";
  EXPECT_EQ(t.myMod[kSideLower].myFieldbusSpecific[0], 9u) << "240 is beyond the 200 bytes";
  EXPECT_EQ(t.myMod[kSideLower].myFieldbusSpecific[4], 0u) << "no block, no value";
  EXPECT_EQ(t.myMod[kSideUpper].myCcLinkSystemAreaMode, 1u) << "the words were read";
}

TEST_F(ConfigParse, OnlyWholeImagesAreImported) {
  FillGoldenProject();
  Image image = Build(config);
  // One extra byte lets a length one past the image be passed without reading outside the vector.
  image.push_back(0);
  // Zero, a partial length, and lengths one short and one over are all refused with the not-valid
  // error. The record stays at its defaults: 20 bytes in, product version 0.
  for (size_t length : {size_t(0), size_t(200), size_t(287), size_t(289)}) {
    DuxConfig& t = Fresh();
    FND_ClearLastError();
    EXPECT_FALSE(ImportConfigImage(image.data(), length, &t, ShippedDataFolder().c_str())) << length;
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_CFG_NOT_VALID);
    EXPECT_EQ(t.myMod[kSideUpper].myIoDataIn, 20u);
    EXPECT_EQ(t.myProductVersion, 0u);
  }
  // Null data is refused even with the whole length and no folder.
  EXPECT_FALSE(ImportConfigImage(nullptr, 288, &Fresh(), nullptr));
}

// Without its data folder an import would zero every option value and lose
// the area names: it is refused and the project stays as it was.
TEST_F(ConfigParse, AMissingDataFolderIsRefusedBeforeTheProjectIsTouched) {
  FillGoldenProject();
  const Image image = Build(config);
  TempFolder scratch;
  // A file named Dux makes the default folder's path exist, but not as a folder.
  TempFolder::WriteBytes(scratch / "Dux", {'x'});  // a file, not a folder
  const std::string missing = Utf8(scratch / "Dxu"), file = Utf8(scratch / "Dux");
  // The default data folder is "Dux" beside the program; here that is the file.
  const std::string program = Utf8(scratch / "brovexcli");
  struct Case {
    const char* folder;
    bool besideProgram;
  } cases[] = {{missing.c_str(), false}, {file.c_str(), false}, {nullptr, true}};
  for (const Case& c : cases) {
    DuxConfig& t = Fresh();
    // Selecting entry 23 loads a spec file with blocks, so the checks below show the import did
    // not empty it.
    ASSERT_TRUE(t.SelectNetworkType(kSideUpper, 23));
    t.myMod[kSideUpper].myFieldbusSpecific[0] = 1;
    // Snapshot of the upper side's raw bytes, for an exact comparison after the refused import.
    const std::string upperBefore = Bytes(t.myMod[kSideUpper]);
    if (c.besideProgram) {
      ASSERT_TRUE(PLT_SetProgramFolderFromPath(program.c_str()));
    }
    FND_ClearLastError();
    EXPECT_FALSE(ImportConfigImage(image.data(), image.size(), &t, c.folder));
    if (c.besideProgram) {
      char path[4096];
      // The program folder is restored from the module's own path right after the call, so later
      // tests find the shipped data beside the program again.
      ASSERT_TRUE(FND_OsModulePath(path, sizeof path));
      ASSERT_TRUE(PLT_SetProgramFolderFromPath(path));
    }
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND) << (c.folder ? c.folder : "beside the program");
    // The import is refused before any change: the upper side is byte for byte the same, keeps its
    // spec blocks, and the product version is still 0.
    EXPECT_EQ(Bytes(t.myMod[kSideUpper]), upperBefore);
    EXPECT_GT(t.mySpecFile[kSideUpper].Count(), 0u);
    EXPECT_EQ(t.myProductVersion, 0u);
  }
}

// Five values per side: a sixth option block could only be dropped, so the
// image is refused with the side and the file named.
TEST_F(ConfigParse, ASpecFileWithMoreBlocksThanTheSideHoldsIsRefused) {
  FillGoldenProject();
  const Image image = Build(config);
  ScratchData data;
  data.CopyShipped("type.txt");
  data.CopyShipped("mailbox/0x01010090Spec-V2.dat");
  // Six blocks is one more than the five values a side holds; each block gets its own config file
  // offset, 0..5.
  std::string six = "NbrOfEntries=6\r\n";
  for (int i = 0; i < 6; ++i)
    six += "ConfigFileOffset=" + std::to_string(i) +
           "\r\nMessageInfo=16386\r\nMessageCommand=1\r\nMessagePosition=0\r\nMessageSize=1\r\n"
           "DefaultValue=0\r\nOptionName=X\r\nNbrOfOptions=0\r\n";
  data.Write("mailbox/0x01010083Spec.dat", six);
  DuxConfig& t = Fresh();
  size_t consumed = 0;
  FND_ClearLastError();
  // The lower spec file is loaded while parsing, so the parse fails with kSpecErrUnusable, naming
  // the side and the file. It has consumed 192 bytes at that point, before any option value.
  EXPECT_FALSE(ParseConfigImage(image.data(), image.size(), &t, data.Folder().c_str(), &consumed));
  EXPECT_EQ(FND_LastErrorCode(), kSpecErrUnusable);
  EXPECT_EQ(Narrow(FND_LastErrorDetail()), "Lower network: 0x01010083Spec.dat");
  EXPECT_EQ(consumed, 192u) << "no value was read";
  // Import refuses for the same reason.
  EXPECT_FALSE(ImportConfigImage(image.data(), image.size(), &Fresh(), data.Folder().c_str()));
  EXPECT_EQ(FND_LastErrorCode(), kSpecErrUnusable);
}

// The mend: the fixed-size decision follows the side's new type.
TEST_F(ConfigParse, FixedSizesFollowTheTypeInTheImage) {
  ASSERT_TRUE(config.SelectNetworkType(kSideLower, 1));  // PROFIBUS slave, sizes free
  config.myMod[kSideLower].myIoDataIn = 100;
  config.myMod[kSideLower].myIoDataOut = 50;
  ASSERT_TRUE(config.SelectNetworkType(kSideUpper, 25));  // AS-Interface v2: fixed 312/312
  // The image carries a free-size lower type with 100/50 and a fixed-size upper type.
  const Image image = Build(config);

  DuxConfig& t = Fresh();
  ASSERT_TRUE(t.SelectNetworkType(kSideLower, 2));  // INTERBUS slave
  ASSERT_TRUE(t.SelectNetworkType(kSideUpper, 25));
  // Flags as an earlier project could have left them: the opposite of the image's types.
  t.myNwTypeCfg[kSideLower].myFixedSize = true;
  t.myNwTypeCfg[kSideUpper].myFixedSize = false;
  t.myMod[kSideUpper].myIoDataIn = 0;
  Image upper10 = image;
  upper10[1] = 10;  // upper myIoDataIn 10 in the image
  // Import takes the fixed-size flag from each side's type in the image, not from the record's
  // stale flags. The lower side keeps the image's 100/50 and becomes free. The upper side gets its
  // fixed 312/312 whatever input size the image held.
  ASSERT_TRUE(ImportConfigImage(upper10.data(), upper10.size(), &t, ShippedDataFolder().c_str()));
  EXPECT_EQ(t.myMod[kSideLower].myIoDataIn, 100u);
  EXPECT_EQ(t.myMod[kSideLower].myIoDataOut, 50u);
  EXPECT_FALSE(t.myNwTypeCfg[kSideLower].myFixedSize);
  EXPECT_EQ(t.myMod[kSideUpper].myIoDataIn, 312u);
  EXPECT_EQ(t.myMod[kSideUpper].myIoDataOut, 312u);
  EXPECT_TRUE(t.myNwTypeCfg[kSideUpper].myFixedSize);
}

TEST_F(ConfigParse, ValuesTheBlocksCannotHoldBecomeTheirDefaults) {
  ASSERT_TRUE(config.SelectNetworkType(kSideLower, 10));  // Modbus RTU: 2-byte timeout, baud 0..7, format 0..3
  ASSERT_TRUE(config.SelectNetworkType(kSideUpper, 23));  // CC-Link v2: 0..1, 1..4, cycles {1,2,4,8}, baud 0..4
  config.myMod[kSideLower].myFieldbusSpecific[0] = 300;
  config.myMod[kSideLower].myFieldbusSpecific[1] = 9;   // beyond the range 0..7
  config.myMod[kSideLower].myFieldbusSpecific[2] = 2;
  config.myMod[kSideUpper].myFieldbusSpecific[0] = 1;
  config.myMod[kSideUpper].myFieldbusSpecific[1] = 3;
  config.myMod[kSideUpper].myFieldbusSpecific[2] = 3;   // in 0..8 but no alternative
  config.myMod[kSideUpper].myFieldbusSpecific[3] = 4;
  const Image image = Build(config);
  DuxConfig& t = Fresh();
  ASSERT_TRUE(ImportConfigImage(image.data(), image.size(), &t, ShippedDataFolder().c_str()));
  // Expected after import, lower side: 300 fits the 2-byte timeout, 9 is outside 0..7 and becomes
  // its default 4, and 2 stays. Upper side: 3 is no alternative and becomes 1, and the others
  // stay. Indexes without a block come back 0.
  const unsigned int lower[5] = {300, 4, 2, 0, 0};
  const unsigned int upper[5] = {1, 3, 1, 4, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t.myMod[kSideLower].myFieldbusSpecific[i], lower[i]) << i;
    EXPECT_EQ(t.myMod[kSideUpper].myFieldbusSpecific[i], upper[i]) << i;
  }
}

TEST_F(ConfigParse, MissingDataAndBadBlockSizes) {
  FillGoldenProject();
  const Image image = Build(config);
  // An empty folder: no type.txt and no spec files.
  ScratchData nothing;
  DuxConfig& t = Fresh();
  ASSERT_TRUE(t.SelectNetworkType(kSideUpper, 23));
  t.myNwTypeCfg[kSideLower].myIoDataName.Assign(u"old name");
  EXPECT_TRUE(ImportConfigImage(image.data(), image.size(), &t, nothing.Folder().c_str()))
      << "a side without files gets an empty spec file and default names";
  // Both sides get empty spec files and the lower names fall back to their defaults. The upper
  // value becomes 0 for want of a block. The image's words, such as the lower header, are still
  // applied.
  EXPECT_EQ(t.mySpecFile[kSideUpper].Count(), 0u);
  EXPECT_EQ(Narrow(t.myNwTypeCfg[kSideLower].myIoDataName.Text()), "I/O data");
  EXPECT_EQ(t.myMod[kSideUpper].myFieldbusSpecific[0], 0u);
  EXPECT_EQ(t.myMod[kSideLower].myRealtimeHeader, 1u);

  ScratchData badSize;
  badSize.CopyShipped("type.txt");
  // One lower block of 3 bytes, a size the parser cannot read.
  badSize.Write("mailbox/0x01010083Spec.dat",
                "NbrOfEntries=1\r\nConfigFileOffset=0\r\nMessageInfo=16386\r\nMessageCommand=1\r\n"
                "MessagePosition=0\r\nMessageSize=3\r\nDefaultValue=0\r\nOptionName=A\r\nNbrOfOptions=0\r\n");
  DuxConfig& u = Fresh();
  size_t consumed = 0;
  FND_ClearLastError();
  // Parsing reads the raw bytes at 212..239 and stops at the lower values at 240. So myImageBytesH
  // is read, myImageBytesI at 260 stays 0, and the network words are not applied, leaving the
  // lower header 0 although the image holds 1.
  EXPECT_FALSE(ParseConfigImage(image.data(), image.size(), &u, badSize.Folder().c_str(), &consumed));
  EXPECT_EQ(FND_LastErrorCode(), kImageErrBlockSize);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), u"lower network, option 0 \"A\": 3 bytes");
  EXPECT_EQ(consumed, 240u) << "parsing ends at the lower side's values";
  EXPECT_EQ(u.myImageBytesH[1], config.myImageBytesH[1]);
  EXPECT_EQ(u.myImageBytesI[1], 0);
  EXPECT_EQ(u.myMod[kSideLower].myRealtimeHeader, 0u) << "the words are not applied";
}

// Build then Parse: every field of the layout comes back, for each catalogue
// type on each side it may take, with options set.
class RoundTrip : public ConfigParse {
 protected:
  // Sets each side's options to values the parse gives back unchanged. Sizes are set only where
  // normalisation keeps them. They are skipped on fixed-size types and on a master module of
  // fieldbus type 5, whose sizes come from the catalogue, as the normalisation tests show for 5
  // with 0x0201.
  void SetOptions(DuxConfig* p, int side, uint32_t seed) {
    ModConfig& m = p->myMod[side];
    const SpecFile& spec = p->mySpecFile[side];
    if (!p->myNwTypeCfg[side].myFixedSize && !(IsMasterModuleType(m.myModuleType) && m.myFieldbusType == 5)) {
      m.myIoDataIn = 10 + seed;
      m.myIoDataOut = 11 + seed;
      m.myParamDataIn = 3;
      m.myParamDataOut = 5;
    }
    m.myFreezeClear = 1;
    m.myControlStatus = 1;
    m.myBlVersion = 0x0100 + seed;
    m.mySerialNumber = 0x10000000u + seed;
    Pattern(m.myEtnMacId, uint8_t(seed));
    // Each flag is set only for the types that keep it: 144 for the CC-Link words, and 145 from
    // version 0x0200 for the valid data list. Otherwise parsing could clear it and break the
    // comparison.
    m.myRealtimeHeader = KeepsRealtimeHeader(m.myFieldbusType) ? 1 : 0;
    m.myCcLinkSystemAreaMode = m.myFieldbusType == 144 ? 1 : 0;
    m.myCcLinkDiagLocation = m.myFieldbusType == 144 ? 1 : 0;
    m.myAsiValidDataList = m.myFieldbusType == 145 && m.mySwVersion >= 0x0200 ? 1 : 0;
    // Master fields are set only on the upper side, the only side whose master fields are in the
    // image.
    if (side == kSideUpper) {
      m.myMasterLiveList = 1;
      m.myMasterConfigMode = 2;
      m.myMasterUcmmTimeout = 5000;
    }
    // The last alternative, or a value inside a numeric range.
    for (uint32_t i = 0; i < spec.Count(); ++i) {
      const Specblock& b = *spec.Block(i);
      // Blocks without alternatives get 100 + i, so block 0 gets 100 and block 2 gets 102.
      m.myFieldbusSpecific[i] = b.myAlts.Count() > 0 ? b.myAlts[b.myAlts.Count() - 1]->myValue : 100 + i;
    }
  }

  // Builds an image from a source with upperEntry above and lowerEntry below, every field set from
  // the entries. It then parses the image into a fresh record and checks that the record rebuilds
  // the same bytes and holds the same fields.
  void Check(uint32_t upperEntry, uint32_t lowerEntry) {
    SCOPED_TRACE(testing::Message() << "upper " << upperEntry << ", lower " << lowerEntry);
    DuxConfig source;
    ASSERT_TRUE(source.SelectNetworkType(kSideUpper, upperEntry));
    ASSERT_TRUE(source.SelectNetworkType(kSideLower, lowerEntry));
    SetOptions(&source, kSideUpper, upperEntry);
    SetOptions(&source, kSideLower, 40 + lowerEntry);
    source.myImageWord = 0x0200 + upperEntry;
    Pattern(source.myImageBytesA, 1);
    Pattern(source.myImageBytesB, 2);
    Pattern(source.myImageBytesC, 3);
    Pattern(source.myImageBytesD, 4);
    Pattern(source.myImageBytesE, 5);
    Pattern(source.myImageBytesF, 6);
    Pattern(source.myImageBytesG, 7);
    Pattern(source.myImageBytesH, 8);
    Pattern(source.myImageBytesI, 9);
    source.myRebootAfterDisconnect = 1;
    source.myJavaVersion = 0x0104;
    source.myNativeVersion = 0x0203;
    source.mySerialNumber = 0x87654321;
    // Seeds built from 40 + lowerEntry and 0x0100 + lowerEntry keep the two sides and the product
    // fields apart.
    source.myProductVersion = 0x0100 + lowerEntry;
    bool built = false;
    const Image image = Build(source, &built);
    ASSERT_TRUE(built);

    DuxConfig& t = Fresh();
    // The target first takes a different upper type, so the parse must replace its spec file,
    // names and flags rather than find them already right.
    ASSERT_TRUE(t.SelectNetworkType(kSideUpper, (upperEntry + 11) % kNetworkTypeCount));
    size_t consumed = 0;
    ASSERT_TRUE(ParseConfigImage(image.data(), image.size(), &t, ShippedDataFolder().c_str(), &consumed));
    EXPECT_EQ(consumed, kConfigImageSize);
    // Rebuilding compares every byte, including the zero gaps, so it also catches a field read
    // into the wrong place.
    EXPECT_EQ(Build(t), image) << "the parsed project builds the same bytes";

    EXPECT_EQ(0, std::memcmp(t.myImageBytesA, source.myImageBytesA, sizeof source.myImageBytesA));
    EXPECT_EQ(0, std::memcmp(t.myImageBytesI, source.myImageBytesI, sizeof source.myImageBytesI));
    EXPECT_EQ(t.myImageWord, source.myImageWord);
    EXPECT_EQ(t.myRebootAfterDisconnect, 1u);
    EXPECT_EQ(t.myJavaVersion, source.myJavaVersion);
    EXPECT_EQ(t.myNativeVersion, source.myNativeVersion);
    EXPECT_EQ(t.mySerialNumber, source.mySerialNumber);
    EXPECT_EQ(t.myProductVersion, source.myProductVersion);
    for (int side : {kSideLower, kSideUpper}) {
      SCOPED_TRACE(side == kSideUpper ? "upper" : "lower");
      const ModConfig& a = source.myMod[side];
      const ModConfig& b = t.myMod[side];
      EXPECT_EQ(b.myFieldbusType, a.myFieldbusType);
      EXPECT_EQ(b.myModuleType, a.myModuleType);
      EXPECT_EQ(b.mySwVersion, a.mySwVersion);
      EXPECT_EQ(b.myIoDataIn, a.myIoDataIn);
      EXPECT_EQ(b.myIoDataOut, a.myIoDataOut);
      EXPECT_EQ(b.myParamDataIn, a.myParamDataIn);
      EXPECT_EQ(b.myParamDataOut, a.myParamDataOut);
      EXPECT_EQ(b.myFreezeClear, a.myFreezeClear);
      EXPECT_EQ(b.myControlStatus, a.myControlStatus);
      EXPECT_EQ(b.myBlVersion, a.myBlVersion);
      EXPECT_EQ(b.mySerialNumber, a.mySerialNumber);
      EXPECT_EQ(0, std::memcmp(b.myEtnMacId, a.myEtnMacId, sizeof a.myEtnMacId));
      EXPECT_EQ(0, std::memcmp(b.myFieldbusSpecific, a.myFieldbusSpecific, sizeof a.myFieldbusSpecific));
      EXPECT_EQ(b.myRealtimeHeader, a.myRealtimeHeader);
      EXPECT_EQ(b.myCcLinkSystemAreaMode, a.myCcLinkSystemAreaMode);
      EXPECT_EQ(b.myCcLinkDiagLocation, a.myCcLinkDiagLocation);
      EXPECT_EQ(b.myAsiValidDataList, a.myAsiValidDataList);
      EXPECT_EQ(b.myHasMacId, a.myHasMacId);
      EXPECT_EQ(b.myMasterEnabled, a.myMasterEnabled);
      // The lower side's master fields are not in the image, so they are compared on the upper
      // side only.
      if (side == kSideUpper) {
        EXPECT_EQ(b.myMasterLiveList, a.myMasterLiveList);
        EXPECT_EQ(b.myMasterConfigMode, a.myMasterConfigMode);
        EXPECT_EQ(b.myMasterUcmmTimeout, a.myMasterUcmmTimeout);
      }
      // Spec files and names must come back as loaded for the source, compared by content and by
      // raw bytes.
      EXPECT_TRUE(t.mySpecFile[side].Equals(source.mySpecFile[side]));
      EXPECT_EQ(Bytes(t.myNwTypeCfg[side]), Bytes(source.myNwTypeCfg[side]));
    }
  }
};

TEST_F(RoundTrip, EveryCatalogueTypeOnEachOfItsSides) {
  // Slaves take turns on the other side so that both sides see many types.
  std::vector<uint32_t> slaves;
  // slaves collects, in catalogue order, the entries whose module type is not a master.
  for (uint32_t e = 0; e < kNetworkTypeCount; ++e)
    if (!IsMasterModuleType(NetworkTypeCatalogue()[e].myModuleType)) slaves.push_back(e);
  // Every entry goes on the upper side while the slaves take turns below. Each slave entry also
  // goes on the lower side, with the entry five further on, wrapping, above it.
  for (uint32_t e = 0; e < kNetworkTypeCount; ++e) {
    Check(e, slaves[e % slaves.size()]);
    if (!IsMasterModuleType(NetworkTypeCatalogue()[e].myModuleType)) Check((e + 5) % kNetworkTypeCount, e);
  }
}

}  // namespace
