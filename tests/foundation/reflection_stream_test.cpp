/*
 * Tests the binary stream format of the reflection registry. SetUp creates the registry and
 * registers types by name, and TearDown destroys it. Records are then written to and read from
 * memory streams by type name and selection mask. Expected images are built by hand with Bytes or
 * kGolden and compared byte for byte, and reads run on an exact heap copy so that a read past the
 * end is caught. The tests cover the version word and the legacy form, member tables sent once per
 * stream, masked members, shared, owning and untracked pointers with back-references, growing
 * arrays, and malformed input, each time checking the last-error code.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/reflection.h"
#include "foundation/stream.h"
#include "foundation/strings.h"

namespace {

using ByteVector = std::vector<uint8_t>;

// Builds stream images by hand, field by field, little-endian.
class Bytes {
 public:
  Bytes& U8(uint8_t v) { return Raw({v}); }
  Bytes& U16(uint16_t v) { return Raw({uint8_t(v), uint8_t(v >> 8)}); }
  Bytes& U32(uint32_t v) {
    return Raw({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
  // A name is a 16-bit length followed by its characters without a terminator, so "myId" becomes
  // 04 00 'm' 'y' 'I' 'd'.
  Bytes& Name(const char* text) {
    U16(uint16_t(std::strlen(text)));
    for (const char* p = text; *p; ++p) U8(uint8_t(*p));
    return *this;
  }
  // Every other builder ends up here and appends the bytes in the order given.
  Bytes& Raw(std::initializer_list<uint8_t> bytes) {
    v.insert(v.end(), bytes);
    return *this;
  }
  Bytes& Add(const Bytes& other) {
    v.insert(v.end(), other.v.begin(), other.v.end());
    return *this;
  }
  // A member's size block: its 32-bit length, then the member.
  Bytes& Sized(const Bytes& member) { return U32(uint32_t(member.v.size())).Add(member); }

  // The image built so far. Tests compare it with what Write produces or pass it to Read.
  ByteVector v;
};

// ---- test records ----------------------------------------------------------

struct Inner {
  // The default is non-zero, so a member that was never read can be told apart from one read as 0.
  uint8_t myFlag = 0x5A;
  uint16_t myWord = 0;
};

// The fields are registered in this order, which is the order of the names in the kGolden member
// table.
struct Golden {
  int32_t myValue = 0;
  FND_String myName;
  FND_GrowingArray<int16_t, 4> myList;
  Inner myInner;
};

// Two members of one compound type, so a test can see that Inner's table goes only with the first
// of them.
struct Pair {
  Inner myFirst;
  Inner mySecond;
};

// SetUp registers these with no selection, with kFND_SelectFile, and with kFND_SelectStream, in
// that order.
struct Masked {
  int32_t myAlways = 0;
  int32_t myFileOnly = 0;
  int32_t myStreamBit = 0;
};

// Registered under three names, Node, Block and Leaf, each with its own pointer kind.
struct Item {
  int32_t myId = 0;
};

// Node is shared (back-references allowed), Block owning, Leaf untracked.
struct Mixed {
  Item* myNode = nullptr;
  Item* myBlock = nullptr;
  Item* myLeaf = nullptr;
  Item* myNodeToo = nullptr;
  // The members are registered in field order, which the hand-built tables in the pointer tests
  // follow.
  Item* myBlockToo = nullptr;
};

struct Owner {
  FND_GrowingArray<Item*, 4> myBlocks;
  FND_GrowingArray<int32_t, 4> myInts;
  FND_AsciiString myAscii;
  // Deleting every pointer in myBlocks means that a read which leaves a freed or duplicated object
  // in the array shows up as a double delete or a leak under ASan.
  ~Owner() {
    for (Item* item : myBlocks) delete item;
  }
};

// Records the stream state it sees; one byte in the stream.
class ProbeType : public FND_ReflectionType {
 public:
  // Registered as "Probe". It takes up one raw byte in the stream.
  ProbeType() : FND_ReflectionType("Probe") {}
  bool Visit(const void* address, FND_ReflectionVisitor& visitor) const override {
    return visitor.OnData(address, 1, this);
  }
  // Read and Write both record the registry state before they move the byte, so the test sees what
  // a custom type sees in the middle of a stream.
  bool Read(FND_Stream& stream, void* address) const override {
    Observe();
    return stream.Read(address, 1);
  }
  bool Write(FND_Stream& stream, const void* address) const override {
    Observe();
    return stream.Write(address, 1);
  }
  // Records the version and mask of the active stream, then tries to start a second WriteObject on
  // a fresh memory stream while the first one is still open. The test expects that inner write to
  // fail with the illegal-reentry error.
  void Observe() const {
    seenVersion = FND_ReflectionRegistry::StreamVersion();
    seenMask = FND_ReflectionRegistry::CurrentMask();
    uint8_t byte = 0;
    FND_Stream nested;
    nested.OpenMemory(kFND_StreamWrite, 0, nullptr);
    nestedWrite = FND_ReflectionRegistry::WriteObject(nested, this, &byte, 0);
    nestedError = FND_LastErrorCode();
  }
  // These are mutable because Read and Write are const. nestedWrite starts true, so reading false
  // afterwards shows that the nested call ran and failed.
  mutable uint32_t seenVersion = 0, seenMask = 0, nestedError = 0;
  mutable bool nestedWrite = true;
};

class ReflectionStreamTest : public ::testing::Test {
 protected:
  // Each array and pointer type is registered before the compound member that names it as a
  // string. For example, "FND_GrowingArray<short,4>" names the short array with step 4, and "Node
  // *" names the pointer to Node.
  void SetUp() override {
    FND_ClearLastError();
    ASSERT_TRUE(FND_ReflectionRegistry::Create());
    auto* inner = Compound("Inner");
    ASSERT_TRUE(inner->AddMember("unsigned char", "myFlag", offsetof(Inner, myFlag)));
    ASSERT_TRUE(inner->AddMember("unsigned short", "myWord", offsetof(Inner, myWord)));
    ASSERT_NE((FND_NewReflectionType<FND_ReflectionGrowingArrayType<int16_t, 4>>("short")), nullptr);
    auto* golden = Compound("Golden");
    ASSERT_TRUE(golden->AddMember("int", "myValue", offsetof(Golden, myValue)));
    ASSERT_TRUE(golden->AddMember("FND_String", "myName", offsetof(Golden, myName)));
    ASSERT_TRUE(golden->AddMember("FND_GrowingArray<short,4>", "myList", offsetof(Golden, myList)));
    ASSERT_TRUE(golden->AddMember("Inner", "myInner", offsetof(Golden, myInner)));
    auto* pair = Compound("Pair");
    ASSERT_TRUE(pair->AddMember("Inner", "myFirst", offsetof(Pair, myFirst)));
    ASSERT_TRUE(pair->AddMember("Inner", "mySecond", offsetof(Pair, mySecond)));
    auto* masked = Compound("Masked");
    ASSERT_TRUE(masked->AddMember("int", "myAlways", offsetof(Masked, myAlways)));
    ASSERT_TRUE(masked->AddMember("int", "myFileOnly", offsetof(Masked, myFileOnly), kFND_SelectFile));
    ASSERT_TRUE(
        masked->AddMember("int", "myStreamBit", offsetof(Masked, myStreamBit), kFND_SelectStream));

    // Node, Block and Leaf share Item's layout. Only the pointer types registered for them differ.
    for (const char* name : {"Node", "Block", "Leaf"})
      ASSERT_TRUE(Compound(name)->AddMember("int", "myId", offsetof(Item, myId)));
    ASSERT_NE(FND_NewReflectionType<FND_ReflectionPtrToType<Item>>("Node", kFND_PointerShared), nullptr);
    ASSERT_NE(FND_NewReflectionType<FND_ReflectionPtrToType<Item>>("Block", kFND_PointerOwning), nullptr);
    ASSERT_NE(FND_NewReflectionType<FND_ReflectionPtrToType<Item>>("Leaf", kFND_PointerUntracked), nullptr);
    auto* mixed = Compound("Mixed");
    ASSERT_TRUE(mixed->AddMember("Node *", "myNode", offsetof(Mixed, myNode)));
    ASSERT_TRUE(mixed->AddMember("Block *", "myBlock", offsetof(Mixed, myBlock)));
    ASSERT_TRUE(mixed->AddMember("Leaf *", "myLeaf", offsetof(Mixed, myLeaf)));
    ASSERT_TRUE(mixed->AddMember("Node *", "myNodeToo", offsetof(Mixed, myNodeToo)));
    ASSERT_TRUE(mixed->AddMember("Block *", "myBlockToo", offsetof(Mixed, myBlockToo)));

    // The array of Block pointers that Owner's myBlocks names. Its elements follow the owning
    // rules for back-references.
    ASSERT_NE((FND_NewReflectionType<FND_ReflectionGrowingArrayType<Item*, 4>>("Block *")), nullptr);
    ASSERT_NE((FND_NewReflectionType<FND_ReflectionGrowingArrayType<int32_t, 4>>("int")), nullptr);
    auto* owner = Compound("Owner");
    ASSERT_TRUE(owner->AddMember("FND_GrowingArray<Block *,4>", "myBlocks", offsetof(Owner, myBlocks)));
    ASSERT_TRUE(owner->AddMember("FND_GrowingArray<int,4>", "myInts", offsetof(Owner, myInts)));
    ASSERT_TRUE(owner->AddMember("FND_AsciiString", "myAscii", offsetof(Owner, myAscii)));
  }
  // Destroying the registry lets each test, and any SetUp called again inside a test, start with
  // no registrations.
  void TearDown() override { FND_ReflectionRegistry::Destroy(); }

  // Uses EXPECT_NE because a gtest ASSERT cannot be used in a function that returns a value.
  static FND_ReflectionCompoundType* Compound(const char* name) {
    auto* type = FND_NewReflectionType<FND_ReflectionCompoundType>(name);
    EXPECT_NE(type, nullptr) << name;
    return type;
  }

  // Writes one record to a memory stream opened without a buffer and returns its bytes. The
  // default mask selects members for files.
  static ByteVector Write(const char* typeName, const void* record, uint32_t mask = kFND_SelectFile) {
    FND_Stream s;
    EXPECT_TRUE(s.OpenMemory(kFND_StreamWrite, 0, nullptr));
    EXPECT_TRUE(FND_ReflectionRegistry::WriteObject(s, FND_ReflectionRegistry::Find(typeName), record,
                                                    mask));
    // The bytes are copied into the vector before Close, so the result does not depend on the
    // stream's buffer.
    ByteVector out(s.Data(), s.Data() + s.Size());
    s.Close();
    return out;
  }

  // Reads from an exact copy of the bytes, so that ASan sees any read past them.
  static bool Read(const ByteVector& bytes, const char* typeName, void* record,
                   uint32_t mask = kFND_SelectFile) {
    // Clearing the error first means the code a test checks afterwards comes from this read only.
    FND_ClearLastError();
    // One spare byte means malloc never gets a request for 0 bytes for an empty image. Only
    // bytes.size() bytes are handed to the stream.
    auto* copy = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    FND_Stream s;
    EXPECT_TRUE(s.OpenMemory(kFND_StreamRead, bytes.size(), copy));
    bool ok = FND_ReflectionRegistry::ReadObject(s, FND_ReflectionRegistry::Find(typeName), record,
                                                 mask);
    s.Close();
    std::free(copy);
    // After every read, successful or not, the registry must report no active stream, so a failed
    // read cannot leave stream state behind.
    EXPECT_EQ(FND_ReflectionRegistry::StreamVersion(), kFND_ReflectionNoStream);
    return ok;
  }

  // These values match the kGolden bytes field for field.
  static void FillGolden(Golden& g) {
    g.myValue = 0x11223344;
    ASSERT_TRUE(g.myName.Set(u"Hi"));
    ASSERT_TRUE(g.myList.Resize(2));
    g.myList[0] = 5;
    g.myList[1] = -2;
    g.myInner = {0xAB, 0x0102};
  }
};

// Written from the format description, not by the writer.
const uint8_t kGolden[] = {
    0x01, 0x00, 0x00, 0x00,                             // stream format version
    0x04, 0x00,                                         // "Golden" member table: 4 names
    0x07, 0x00, 'm', 'y', 'V', 'a', 'l', 'u', 'e',      //
    0x06, 0x00, 'm', 'y', 'N', 'a', 'm', 'e',           //
    0x06, 0x00, 'm', 'y', 'L', 'i', 's', 't',           //
    0x07, 0x00, 'm', 'y', 'I', 'n', 'n', 'e', 'r',      //
    0x04, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11,     // myValue
    0x07, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00,           // myName: present, 2 units
    'H', 0x00, 'i', 0x00,                               //
    0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,     // myList: 2 elements
    0x05, 0x00, 0xFE, 0xFF,                             //
    0x1D, 0x00, 0x00, 0x00,                             // myInner: first "Inner", so its table
    0x02, 0x00,                                         //
    0x06, 0x00, 'm', 'y', 'F', 'l', 'a', 'g',           //
    0x06, 0x00, 'm', 'y', 'W', 'o', 'r', 'd',           //
    0x01, 0x00, 0x00, 0x00, 0xAB,                       // then its value
    0x02, 0x00, 0x00, 0x00, 0x02, 0x01,                 //
};
// Each member value is preceded by its 32-bit length. myName is 7 bytes (presence 1, count 2, two
// UTF-16 units 4). myInner is 0x1D = 29 bytes: an 18-byte member table for the first Inner, then
// entries of 5 and 6 bytes.
const ByteVector kGoldenBytes(std::begin(kGolden), std::end(kGolden));

TEST_F(ReflectionStreamTest, WriteObjectProducesTheGoldenBytes) {
  Golden g;
  FillGolden(g);
  EXPECT_EQ(Write("Golden", &g), kGoldenBytes);
  // kFND_ReflectionNoStream outside a stream shows that the write cleared its stream state.
  EXPECT_EQ(FND_ReflectionRegistry::StreamVersion(), kFND_ReflectionNoStream);
}

TEST_F(ReflectionStreamTest, ReadObjectOfTheGoldenBytesGivesTheRecord) {
  Golden g;
  ASSERT_TRUE(Read(kGoldenBytes, "Golden", &g));
  EXPECT_EQ(g.myValue, 0x11223344);
  EXPECT_TRUE(g.myName.Equals(u"Hi"));
  ASSERT_EQ(g.myList.Count(), 2u);
  EXPECT_EQ(g.myList[0], 5);
  EXPECT_EQ(g.myList[1], -2);
  EXPECT_EQ(g.myInner.myFlag, 0xAB);
  EXPECT_EQ(g.myInner.myWord, 0x0102);
}

// myInner's table goes only with myFirst, so its size is 0x1D against 0x0B (a 5-byte and a 6-byte
// entry) for mySecond. The second Write repeats the table, which shows that the record of types
// already described lasts for one stream only.
TEST_F(ReflectionStreamTest, AMemberTableIsWrittenOncePerStreamAndAgainInTheNext) {
  Pair p;
  p.myFirst = {1, 0x0302};
  p.mySecond = {4, 0x0605};
  const ByteVector expected = {
      0x01, 0x00, 0x00, 0x00,                                       //
      0x02, 0x00,                                                   //
      0x07, 0x00, 'm', 'y', 'F', 'i', 'r', 's', 't',                //
      0x08, 0x00, 'm', 'y', 'S', 'e', 'c', 'o', 'n', 'd',           //
      0x1D, 0x00, 0x00, 0x00,                                       // myFirst with the table
      0x02, 0x00,                                                   //
      0x06, 0x00, 'm', 'y', 'F', 'l', 'a', 'g',                     //
      0x06, 0x00, 'm', 'y', 'W', 'o', 'r', 'd',                     //
      0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x02, 0x03,  //
      0x0B, 0x00, 0x00, 0x00,                                       // mySecond: value only
      0x01, 0x00, 0x00, 0x00, 0x04, 0x02, 0x00, 0x00, 0x00, 0x05, 0x06,  //
  };
  EXPECT_EQ(Write("Pair", &p), expected);
  EXPECT_EQ(Write("Pair", &p), expected) << "caches are cleared after each stream";
  Pair back;
  ASSERT_TRUE(Read(expected, "Pair", &back));
  EXPECT_EQ(back.mySecond.myFlag, 4);
  EXPECT_EQ(back.mySecond.myWord, 0x0605);
}

TEST_F(ReflectionStreamTest, TheMaskChoosesTheMembersStoredAndRead) {
  Masked m{1, 2, 3};
  // The undo mask leaves out the file-only member; 0x01 is added to every stream.
  ByteVector undo = Write("Masked", &m, kFND_SelectUndo);
  Bytes expected;
  expected.U32(1).U16(2).Name("myAlways").Name("myStreamBit");
  expected.Sized(Bytes().U32(1)).Sized(Bytes().U32(3));
  EXPECT_EQ(undo, expected.v);

  // Reading a file image under the undo mask shows that the reader leaves unselected members alone
  // too, not only the writer.
  ByteVector file = Write("Masked", &m, kFND_SelectFile);
  Masked back{7, 8, 9};
  ASSERT_TRUE(Read(file, "Masked", &back, kFND_SelectUndo));
  EXPECT_EQ(back.myAlways, 1);
  EXPECT_EQ(back.myFileOnly, 8) << "not selected: skipped by its length";
  EXPECT_EQ(back.myStreamBit, 3);
  ASSERT_TRUE(Read(file, "Masked", &back, kFND_SelectFile));
  EXPECT_EQ(back.myFileOnly, 2);
}

// Writing with mask 0x100 shows the probe 0x101 and the current version. The probe's nested
// WriteObject fails with the illegal-reentry error, while the outer write still succeeds: a
// version word followed by the one byte.
TEST_F(ReflectionStreamTest, ACustomTypeSeesTheStreamStateAndCannotNestAStream) {
  auto* probe = FND_NewReflectionType<ProbeType>();
  ASSERT_NE(probe, nullptr);
  uint8_t value = 0x42;
  ByteVector bytes = Write("Probe", &value, 0x100);
  EXPECT_EQ(bytes, (ByteVector{0x01, 0x00, 0x00, 0x00, 0x42}));
  EXPECT_EQ(probe->seenVersion, kFND_ReflectionVersionCurrent);
  EXPECT_EQ(probe->seenMask, 0x101u);
  EXPECT_FALSE(probe->nestedWrite);
  EXPECT_EQ(probe->nestedError, PLT_LOC_ERR_ILLEGAL_REENTRY);

  // The legacy flag: no version word, and the stream is version 0.
  FND_ReflectionRegistry::SetLegacyNames(true);
  uint8_t back = 0;
  // With legacy names set, the image is only the byte 0x17, with no version word, and the probe
  // sees the legacy version.
  EXPECT_TRUE(Read(ByteVector{0x17}, "Probe", &back));
  FND_ReflectionRegistry::SetLegacyNames(false);
  EXPECT_EQ(back, 0x17);
  EXPECT_EQ(probe->seenVersion, kFND_ReflectionVersionLegacy);
}

// Setting the low byte of the version word to 2 makes the read fail before any member, so myValue
// keeps its 0.
TEST_F(ReflectionStreamTest, OnlyVersionOneIsRead) {
  Golden g;
  ByteVector bytes = kGoldenBytes;
  bytes[0] = 2;
  EXPECT_FALSE(Read(bytes, "Golden", &g));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_UNSUPPORTED_VERSION);
  EXPECT_EQ(g.myValue, 0) << "nothing read";
}

// ---- evolution: names, not positions, identify data ------------------------

TEST_F(ReflectionStreamTest, ARecordWhoseTypeGainedAMemberLoadsAndTheNewMemberKeepsItsDefault) {
  // Written by a build whose "Inner" had only myWord.
  FND_ReflectionRegistry::Destroy();
  // The registry is rebuilt with an Inner that has only myWord and one record is written. SetUp
  // then restores the full types, so the read meets a stream table without myFlag.
  ASSERT_TRUE(FND_ReflectionRegistry::Create());
  ASSERT_TRUE(Compound("Inner")->AddMember("unsigned short", "myWord", offsetof(Inner, myWord)));
  Inner old{0x11, 0x2233};
  ByteVector bytes = Write("Inner", &old);
  FND_ReflectionRegistry::Destroy();
  SetUp();

  Inner now;
  ASSERT_TRUE(Read(bytes, "Inner", &now));
  EXPECT_EQ(now.myWord, 0x2233);
  EXPECT_EQ(now.myFlag, 0x5A);
}

// The table names myGone, which Inner lacks. Its 5-byte entry is passed over by its length, and
// myFlag after it is still found, so the order of the stream's table, not the type's member order,
// decides which entry belongs to which member.
TEST_F(ReflectionStreamTest, AnEntryTheReaderDoesNotKnowIsSkippedByItsLength) {
  Bytes b;
  b.U32(1).U16(3).Name("myWord").Name("myGone").Name("myFlag");
  b.Sized(Bytes().U16(0x0BEE)).Sized(Bytes().Raw({1, 2, 3, 4, 5})).Sized(Bytes().U8(0x77));
  Inner in;
  ASSERT_TRUE(Read(b.v, "Inner", &in));
  EXPECT_EQ(in.myWord, 0x0BEE);
  EXPECT_EQ(in.myFlag, 0x77);
}

// The legacy form has no version word and no shared table. It is a 16-bit entry count followed by
// a name and a sized value for each entry, and nested compounds repeat that shape. Entries may
// come in any order, and unknown names are skipped.
TEST_F(ReflectionStreamTest, ALegacyStreamIsReadEntryByEntry) {
  Bytes innerValue;  // the legacy form names its members in every value
  innerValue.U16(1).Name("myWord").Sized(Bytes().U16(0x1234));
  Bytes b;  // no version word
  b.U16(5);
  b.Name("myList").Sized(Bytes().U32(1).U16(7));
  b.Name("myGone").Sized(Bytes().Raw({0xAA, 0xBB, 0xCC}));
  b.Name("myValue").Sized(Bytes().U32(0x12345678));
  b.Name("myInner").Sized(innerValue);
  b.Name("myName").Sized(Bytes().U8(1).U16(1).U16('Z'));

  FND_ReflectionRegistry::SetLegacyNames(true);
  Golden g;
  bool ok = Read(b.v, "Golden", &g);
  FND_ReflectionRegistry::SetLegacyNames(false);
  ASSERT_TRUE(ok);
  EXPECT_EQ(g.myValue, 0x12345678);
  EXPECT_TRUE(g.myName.Equals(u"Z"));
  ASSERT_EQ(g.myList.Count(), 1u);
  EXPECT_EQ(g.myList[0], 7);
  EXPECT_EQ(g.myInner.myWord, 0x1234);
  EXPECT_EQ(g.myInner.myFlag, 0x5A) << "absent: keeps its value";

  // A legacy entry that reaches beyond the end.
  Bytes cut;
  // The entry claims 10 bytes but only 2 follow, so the read fails with end of file instead of
  // skipping past the buffer.
  cut.U16(1).Name("myGone").U32(10).Raw({1, 2});
  FND_ReflectionRegistry::SetLegacyNames(true);
  Golden h;
  EXPECT_FALSE(Read(cut.v, "Golden", &h));
  FND_ReflectionRegistry::SetLegacyNames(false);
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_EOF);
}

// A bool may hold only false or true; a file holding another byte (e.g. from
// a damaged or foreign file) reads as true instead of making an invalid bool.
TEST_F(ReflectionStreamTest, AnyNonZeroTruthByteReadsAsTrue) {
  struct Flags {
    bool myOn = false;
  };
  ASSERT_TRUE(Compound("Flags")->AddMember("bool", "myOn", offsetof(Flags, myOn)));
  for (uint8_t stored : {uint8_t(0), uint8_t(1), uint8_t(0x7F), uint8_t(0xFF)}) {
    Bytes b;
    b.U32(1).U16(1).Name("myOn").Sized(Bytes().U8(stored));
    Flags f;
    // f starts with the opposite truth value, so a passing check proves that the read wrote it.
    f.myOn = stored == 0;  // the read must change it
    ASSERT_TRUE(Read(b.v, "Flags", &f)) << int(stored);
    uint8_t held;
    // memcpy reads the bool's byte without converting through bool, so the check sees exactly the
    // byte that was stored.
    std::memcpy(&held, &f.myOn, 1);
    EXPECT_EQ(held, stored != 0 ? 1 : 0) << int(stored);
    ByteVector again = Write("Flags", &f);
    EXPECT_EQ(again.back(), held) << "written back as 0 or 1";
  }
}

// ---- pointers --------------------------------------------------------------
// ---- pointers --------------------------------------------------------------

TEST_F(ReflectionStreamTest, TwoPointersToOneObjectAreWrittenOnceAndReadBackShared) {
  // Pointer tags: -1 is null, -2 is a new object followed by its contents, and a non-negative
  // value is a back-reference to that index in the object table. The first Node carries its member
  // table, and myNodeToo then writes index 0.
  Item item{42};
  Mixed m;
  m.myNode = &item;
  m.myNodeToo = &item;
  Bytes item42;
  item42.U16(1).Name("myId").Sized(Bytes().U32(42));  // first "Node": with its table
  Bytes expected;
  expected.U32(1).U16(5).Name("myNode").Name("myBlock").Name("myLeaf").Name("myNodeToo").Name(
      "myBlockToo");
  expected.Sized(Bytes().I32(-2).Add(item42));
  expected.Sized(Bytes().I32(-1)).Sized(Bytes().I32(-1));
  expected.Sized(Bytes().I32(0));
  expected.Sized(Bytes().I32(-1));
  ByteVector bytes = Write("Mixed", &m);
  EXPECT_EQ(bytes, expected.v);

  Mixed back;
  ASSERT_TRUE(Read(bytes, "Mixed", &back));
  ASSERT_NE(back.myNode, nullptr);
  EXPECT_EQ(back.myNode, back.myNodeToo);
  EXPECT_EQ(back.myNode->myId, 42);
  delete back.myNode;
}

TEST_F(ReflectionStreamTest, PointersOfDifferentTypesToOneAddressAreSeparateObjects) {
  // One address seen as three pointee types: an object table entry matches
  // its type too, so none of them becomes a back-reference.
  Item item{5};
  Mixed m;
  m.myNode = &item;
  m.myBlock = &item;
  m.myLeaf = &item;
  ByteVector bytes = Write("Mixed", &m);
  Mixed back;
  ASSERT_TRUE(Read(bytes, "Mixed", &back));
  // Three distinct addresses after the read mean that three objects were created, each with myId
  // 5.
  std::set<Item*> created = {back.myNode, back.myBlock, back.myLeaf};
  EXPECT_EQ(created.size(), 3u);
  for (Item* i : created) {
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->myId, 5);
  }
  for (Item* i : created) delete i;
}

// The object table is indexed in the order objects are finished: what a pointee
// refers to comes before the pointee.
struct Chain {
  Chain* myNext = nullptr;
  int32_t* myValue = nullptr;
  int32_t* myAlias = nullptr;
};

// Tail's int is finished first and takes index 0, and tail takes index 1, so head's myAlias writes
// back-reference 0.
TEST_F(ReflectionStreamTest, ObjectsReachedInsideAPointeeTakeTheLowerIndexes) {
  auto* chain = Compound("Chain");
  ASSERT_NE(FND_NewReflectionType<FND_ReflectionPtrToType<Chain>>("Chain"), nullptr);
  ASSERT_TRUE(chain->AddMember("Chain *", "myNext", offsetof(Chain, myNext)));
  ASSERT_TRUE(chain->AddMember("int *", "myValue", offsetof(Chain, myValue)));
  ASSERT_TRUE(chain->AddMember("int *", "myAlias", offsetof(Chain, myAlias)));
  int32_t shared = 9;
  Chain tail;
  tail.myValue = &shared;
  Chain head;
  head.myNext = &tail;
  head.myAlias = &shared;  // written after tail: the int is object 0, tail object 1

  Bytes tailBytes;  // "Chain" table already sent by head
  // Tail's entries are a null myNext, a new int written as its raw four bytes with no table, and a
  // null myAlias.
  tailBytes.Sized(Bytes().I32(-1)).Sized(Bytes().I32(-2).U32(9)).Sized(Bytes().I32(-1));
  Bytes expected;
  expected.U32(1).U16(3).Name("myNext").Name("myValue").Name("myAlias");
  expected.Sized(Bytes().I32(-2).Add(tailBytes));
  expected.Sized(Bytes().I32(-1));
  expected.Sized(Bytes().I32(0));
  ByteVector bytes = Write("Chain", &head);
  EXPECT_EQ(bytes, expected.v);

  Chain back;
  ASSERT_TRUE(Read(bytes, "Chain", &back));
  ASSERT_NE(back.myNext, nullptr);
  // After the read, head's alias points at the very int created inside tail.
  EXPECT_EQ(back.myAlias, back.myNext->myValue);
  EXPECT_EQ(*back.myAlias, 9);
  delete back.myNext->myValue;
  delete back.myNext;
}

TEST_F(ReflectionStreamTest, BackReferencesAreCheckedForOwnershipTypeAndRange) {
  // Member order: myNode, myBlock, myLeaf, myNodeToo, myBlockToo.
  auto table = [] {
    Bytes b;
    b.U32(1).U16(5).Name("myNode").Name("myBlock").Name("myLeaf").Name("myNodeToo").Name(
        "myBlockToo");
    return b;
  };
  // Builds a new-object entry: tag -2, then the one-member table if the argument is non-null (the
  // type's first object), then the sized myId.
  auto newItem = [](const char* typeFirstTime, int32_t id) {
    Bytes b;
    b.I32(-2);
    if (typeFirstTime) b.U16(1).Name("myId");
    return b.Sized(Bytes().I32(id));
  };
  Bytes null = Bytes().I32(-1);
  struct Case {
    const char* what;
    std::vector<Bytes> members;
    uint32_t error;  // 0: read succeeds
  };
  // Only a back-reference from a shared pointer to an object of the same type, inside the table,
  // is accepted. An owning reader, a Block target read as Node, index 1 when there is one object,
  // tag -3, and a back-reference through the untracked Leaf each fail, the last with the internal
  // error.
  const Case cases[] = {
      {"shared, same type", {newItem("Node", 1), null, null, Bytes().I32(0), null}, 0},
      {"owning", {null, newItem("Block", 1), null, null, Bytes().I32(0)},
       PLT_LOC_ERR_FAILED_TO_READ_FILE},
      {"another type", {null, newItem("Block", 1), null, Bytes().I32(0), null},
       PLT_LOC_ERR_FAILED_TO_READ_FILE},
      {"beyond the table", {newItem("Node", 1), null, null, Bytes().I32(1), null},
       PLT_LOC_ERR_FAILED_TO_READ_FILE},
      {"tag -3", {Bytes().I32(-3), null, null, null, null}, PLT_LOC_ERR_FAILED_TO_READ_FILE},
      {"untracked", {newItem("Node", 1), null, Bytes().I32(0), null, null}, PLT_LOC_ERR_INTERNAL},
  };
  for (const Case& c : cases) {
    Bytes b = table();
    for (const Bytes& member : c.members) b.Sized(member);
    Mixed m;
    bool ok = Read(b.v, "Mixed", &m);
    EXPECT_EQ(ok, c.error == 0) << c.what;
    EXPECT_EQ(FND_LastErrorCode(), c.error) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(m.myNode, m.myNodeToo) << c.what;
    }
    // No case ends with myBlockToo set.
    EXPECT_EQ(m.myBlockToo, nullptr) << c.what;
    // The set removes the duplicate pointer of the shared case, so each created object is deleted
    // once. Deleting nullptr does nothing.
    std::set<Item*> created = {m.myNode, m.myBlock, m.myLeaf, m.myNodeToo, m.myBlockToo};
    for (Item* item : created) delete item;
  }
}

// The writer gives the same object twice through owning pointers as a
// back-reference, as it must; such a record is itself faulty and cannot be read.
TEST_F(ReflectionStreamTest, AnObjectOwnedTwiceCannotBeReadBack) {
  Item item{3};
  Mixed m;
  m.myBlock = &item;
  m.myBlockToo = &item;
  Mixed back;
  EXPECT_FALSE(Read(Write("Mixed", &m), "Mixed", &back));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_READ_FILE);
  // The first object was created and kept in myBlock, so the test deletes it.
  EXPECT_EQ(back.myBlockToo, nullptr);
  delete back.myBlock;
}

// ---- growing arrays --------------------------------------------------------

Bytes OwnerPrefix(uint32_t count) {
  // Starts an Owner image whose table names only myBlocks, followed by a length word and the
  // array's element count.
  Bytes b;
  b.U32(1).U16(1).Name("myBlocks");
  return b.U32(0xFFFF).U32(count);  // the length of a mapped member is not used
}

// Each case writes one complete Block object, then a second element that fails. The count shows
// how many elements stay in the array, and ~Owner deletes them all.
TEST_F(ReflectionStreamTest, AFailedElementLeavesTheCompleteOnesAndEveryCreatedObjectInTheArray) {
  Bytes first;
  first.I32(-2).U16(1).Name("myId").Sized(Bytes().I32(10));
  struct Case {
    const char* what;
    Bytes rest;
    uint32_t count;  // kept afterwards
    uint32_t error;
  };
  const Case cases[] = {
      // The second object was created before its contents ran out: the array keeps it.
      {"truncated object", Bytes().I32(-2).U32(4).Raw({1, 2}), 2, PLT_LOC_ERR_FILE_EOF},
      {"truncated tag", Bytes().Raw({0xFE, 0xFF}), 1, PLT_LOC_ERR_FILE_EOF},
      {"owning back-reference", Bytes().I32(0).I32(-1), 1, PLT_LOC_ERR_FAILED_TO_READ_FILE},
  };
  for (const Case& c : cases) {
    Bytes b = OwnerPrefix(3);
    b.Add(first).Add(c.rest);
    Owner o;
    EXPECT_FALSE(Read(b.v, "Owner", &o)) << c.what;
    EXPECT_EQ(FND_LastErrorCode(), c.error) << c.what;
    ASSERT_EQ(o.myBlocks.Count(), c.count) << c.what;
    EXPECT_EQ(o.myBlocks[0]->myId, 10) << c.what;
    for (Item* item : o.myBlocks) EXPECT_NE(item, nullptr) << c.what;
  }  // ~Owner deletes what the array holds; ASan reports a leak or double delete
}

struct Inners {
  FND_GrowingArray<Inner, 4> myInners;
};

// A record array sends Inner's table once, before its first element, and each element is then its
// sized members. The second element's myWord length says 2 but only 1 byte follows, so that
// element is dropped and the count ends at 1.
TEST_F(ReflectionStreamTest, AFailedRecordElementIsDroppedWithTheElementsAfterIt) {
  ASSERT_NE((FND_NewReflectionType<FND_ReflectionGrowingArrayType<Inner, 4>>("Inner")), nullptr);
  ASSERT_TRUE(
      Compound("Inners")->AddMember("FND_GrowingArray<Inner,4>", "myInners", offsetof(Inners, myInners)));
  Bytes b;
  b.U32(1).U16(1).Name("myInners").U32(0).U32(3);
  b.U16(2).Name("myFlag").Name("myWord").Sized(Bytes().U8(1)).Sized(Bytes().U16(0x0202));
  b.Sized(Bytes().U8(3)).U32(2).U8(4);  // the second element's word is cut
  Inners in;
  EXPECT_FALSE(Read(b.v, "Inners", &in));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_EOF);
  ASSERT_EQ(in.myInners.Count(), 1u);
  EXPECT_EQ(in.myInners[0].myFlag, 1);
  EXPECT_EQ(in.myInners[0].myWord, 0x0202);
}

// ---- malformed streams -----------------------------------------------------

TEST_F(ReflectionStreamTest, EveryTruncationOfAStreamFailsWithEndOfFile) {
  // Every prefix of the golden image, from empty up to one byte short, must fail with end of file
  // and no other error.
  for (size_t size = 0; size < kGoldenBytes.size(); ++size) {
    Golden g;
    ByteVector cut(kGoldenBytes.begin(), kGoldenBytes.begin() + ptrdiff_t(size));
    EXPECT_FALSE(Read(cut, "Golden", &g)) << size;
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_EOF) << size;
  }
}

// The presence byte before a text must be 0 or 1. FND_String refuses 2 and 0xFF, and
// FND_AsciiString refuses 2.
TEST_F(ReflectionStreamTest, APresenceByteOtherThanZeroOrOneIsRefused) {
  struct Case {
    const char* type;
    const char* member;
    uint8_t presence;
  };
  const Case cases[] = {{"Golden", "myName", 2}, {"Golden", "myName", 0xFF}, {"Owner", "myAscii", 2}};
  for (const Case& c : cases) {
    Bytes b;
    b.U32(1).U16(1).Name(c.member).Sized(Bytes().U8(c.presence).U16(1).U16('x'));
    Golden g;
    Owner o;
    // Picks the record that matches the type name; the other record is left as it is.
    void* record = std::strcmp(c.type, "Golden") == 0 ? static_cast<void*>(&g) : &o;
    EXPECT_FALSE(Read(b.v, c.type, record)) << c.member << " " << int(c.presence);
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_READ_FILE);
  }
  // Presence 0 frees a text that was there.
  Golden g;
  // Presence 0 with no further bytes sets the text back to null.
  ASSERT_TRUE(g.myName.Set(u"old"));
  Bytes b;
  b.U32(1).U16(1).Name("myName").Sized(Bytes().U8(0));
  ASSERT_TRUE(Read(b.v, "Golden", &g));
  EXPECT_EQ(g.myName.Text(), nullptr);
}

// Each image claims a count far beyond the bytes that follow. The read must fail with end of file
// and leave myList holding its single 9 and myName null, which shows that nothing was resized or
// allocated because of the claim.
TEST_F(ReflectionStreamTest, HugeCountsAreRefusedBeforeAnythingIsAllocated) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool legacy;
  };
  const Case cases[] = {
      {"array count", Bytes().U32(1).U16(1).Name("myList").U32(8).U32(0xFFFFFFFF).U32(0), false},
      {"raw elements", Bytes().U32(1).U16(1).Name("myList").U32(8).U32(3).Raw({1, 0, 2, 0, 3}),
       false},
      {"member table", Bytes().U32(1).U16(0xFFFF).Name("myValue"), false},
      {"text", Bytes().U32(1).U16(1).Name("myName").U32(5).U8(1).U16(0xFFFF).U16('a'), false},
      {"member name", Bytes().U32(1).U16(1).U16(0xFFFF).Raw({'m', 'y'}), false},
      {"legacy entries", Bytes().U16(0xFFFF).Name("myValue").U32(4).U32(1), true},
      {"skip", Bytes().U32(1).U16(1).Name("myGone").U32(0xFFFFFFFF).U32(1), false},
  };
  for (const Case& c : cases) {
    Golden g;
    ASSERT_TRUE(g.myList.Resize(1));
    g.myList[0] = 9;
    FND_ReflectionRegistry::SetLegacyNames(c.legacy);
    EXPECT_FALSE(Read(c.bytes.v, "Golden", &g)) << c.what;
    FND_ReflectionRegistry::SetLegacyNames(false);
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_EOF) << c.what;
    ASSERT_EQ(g.myList.Count(), 1u) << c.what;
    EXPECT_EQ(g.myList[0], 9) << c.what;
    EXPECT_EQ(g.myName.Text(), nullptr) << c.what;
  }
}

// A table (or a legacy value) that names a plain member twice: the later
// value wins, texts and arrays included (their first values are freed).
TEST_F(ReflectionStreamTest, AMemberNamedTwiceTakesTheLaterPlainValue) {
  Bytes current;
  // Six table names map to three members, each named twice. In both forms the second value
  // replaces the first.
  current.U32(1).U16(6).Name("myValue").Name("myName").Name("myList").Name("myValue").Name("myName").Name("myList");
  current.Sized(Bytes().U32(1)).Sized(Bytes().U8(1).U16(1).U16('A')).Sized(Bytes().U32(2).U16(1).U16(2));
  current.Sized(Bytes().U32(2)).Sized(Bytes().U8(1).U16(1).U16('B')).Sized(Bytes().U32(1).U16(3));
  Bytes legacy;
  legacy.U16(4);
  legacy.Name("myValue").Sized(Bytes().U32(1)).Name("myName").Sized(Bytes().U8(1).U16(1).U16('A'));
  legacy.Name("myValue").Sized(Bytes().U32(2)).Name("myName").Sized(Bytes().U8(1).U16(1).U16('B'));
  for (bool isLegacy : {false, true}) {
    Golden g;
    FND_ReflectionRegistry::SetLegacyNames(isLegacy);
    bool ok = Read(isLegacy ? legacy.v : current.v, "Golden", &g);
    FND_ReflectionRegistry::SetLegacyNames(false);
    ASSERT_TRUE(ok) << isLegacy;
    EXPECT_EQ(g.myValue, 2) << isLegacy;
    EXPECT_TRUE(g.myName.Equals(u"B")) << isLegacy;
    // The legacy image names only myValue and myName, so there is no list to check.
    if (isLegacy) continue;
    ASSERT_EQ(g.myList.Count(), 1u);
    EXPECT_EQ(g.myList[0], 3);
  }
}

// An owning pointer named twice keeps the object of its first entry; the
// second entry is skipped, so no object is overwritten and lost.
TEST_F(ReflectionStreamTest, AMemberNamedTwiceIsReadOnce) {
  Bytes current;
  current.U32(1).U16(2).Name("myBlock").Name("myBlock");
  current.Sized(Bytes().I32(-2).U16(1).Name("myId").Sized(Bytes().I32(1)));
  // The second entry's object has no table, because Block's table went with the first entry.
  current.Sized(Bytes().I32(-2).Sized(Bytes().I32(2)));
  // The legacy form names the members in every value.
  Bytes legacy;
  legacy.U16(2);
  legacy.Name("myBlock").Sized(Bytes().I32(-2).U16(1).Name("myId").Sized(Bytes().I32(1)));
  legacy.Name("myBlock").Sized(Bytes().I32(-2).U16(1).Name("myId").Sized(Bytes().I32(2)));
  for (bool isLegacy : {false, true}) {
    Mixed m;
    FND_ReflectionRegistry::SetLegacyNames(isLegacy);
    bool ok = Read(isLegacy ? legacy.v : current.v, "Mixed", &m);
    FND_ReflectionRegistry::SetLegacyNames(false);
    ASSERT_TRUE(ok) << isLegacy;
    ASSERT_NE(m.myBlock, nullptr);
    // myId 1 shows that the first entry's object is the one kept, in both forms.
    EXPECT_EQ(m.myBlock->myId, 1) << isLegacy;
    delete m.myBlock;
  }
}

}  // namespace
