/*
 * Tests FND_Stream over memory buffers and files, plus the Adler-32 and scramble helpers, checking
 * byte layouts, where the position ends up after a failure, and the code left in
 * FND_LastErrorCode. A write-opened memory stream grows its own buffer and hands it to the caller
 * on Close, while a read-opened one reads the caller's array in place. A file opened for writing
 * replaces its target only when Close succeeds, and a failed or abandoned write leaves the old
 * file and no temporary file.
 */
#include "foundation/stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/os/os.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the stream's bytes from Data() up to Size(), so whole memory or file contents can be
// compared with an expected byte list.
Bytes Contents(const FND_Stream& s) { return Bytes(s.Data(), s.Data() + s.Size()); }

class Stream : public ::testing::Test {
 protected:
  void SetUp() override { FND_ClearLastError(); }
  // Passing -1 turns off write-failure injection even when a test stopped early at an ASSERT, so
  // an injected failure cannot leak into later tests.
  void TearDown() override { FND_OsFailWritesAfterForTesting(-1); }
};

TEST_F(Stream, MemoryWriteGrowsAndHandsItsBufferToTheCaller) {
  FND_Stream s;
  ASSERT_TRUE(s.OpenMemory(kFND_StreamWrite, 0, nullptr));
  // The stream was opened with size 0 and no buffer, so 70000 bytes force it to grow while
  // writing; the i*7 pattern wraps modulo 256, so misplaced bytes show.
  Bytes big(70000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  ASSERT_TRUE(s.Write(big.data(), big.size()));
  ASSERT_TRUE(s.WriteU32(0xA1B2C3D4));
  uint8_t* handed = nullptr;
  uint32_t size = 0;
  // This must come before Close: Close stores the buffer pointer and byte count here, and the
  // caller then owns the buffer and releases it with std::free.
  s.SetMemoryTarget(&handed, &size);
  ASSERT_TRUE(s.Close());
  // 70000 payload bytes plus the 4 bytes of WriteU32 give 70004.
  ASSERT_EQ(size, 70004u);
  EXPECT_EQ(Bytes(handed, handed + 70000), big);
  EXPECT_EQ(Bytes(handed + 70000, handed + 70004), (Bytes{0xD4, 0xC3, 0xB2, 0xA1})) << "little-endian";
  std::free(handed);
}

TEST_F(Stream, ReadOnlyMemoryIsUsedInPlaceAndReadsStopAtTheEnd) {
  const uint8_t data[] = {1, 2, 3, 4, 5};
  FND_Stream s;
  ASSERT_TRUE(s.OpenMemory(kFND_StreamRead, sizeof data, data));
  EXPECT_EQ(s.Data(), data);
  uint8_t out[8] = {};
  ASSERT_TRUE(s.Read(out, 2));
  // After 2 of the 5 bytes are read, asking for 5 more runs past the end. The call fails with
  // FILE_EOF, but it still copies the 3 remaining bytes (3, 4, 5) and leaves Position at 2.
  EXPECT_FALSE(s.Read(out, 5));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_EOF);
  EXPECT_EQ(s.Position(), 2u) << "a failed read does not move";
  EXPECT_EQ(out[0], 3) << "the bytes up to the end are copied";
  EXPECT_EQ(out[2], 5);
  s.Close();

  // A memory stream with kFND_StreamScrambled is refused with NOT_IMPLEMENTED.
  EXPECT_FALSE(s.OpenMemory(kFND_StreamRead | kFND_StreamScrambled, sizeof data, data));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_IMPLEMENTED);
}

TEST_F(Stream, Seek) {
  const uint8_t data[10] = {};
  FND_Stream s;
  ASSERT_TRUE(s.OpenMemory(kFND_StreamRead, sizeof data, data));
  struct Case {
    int origin;
    int64_t offset;
    bool ok;
    size_t position;
    uint32_t error;
  } cases[] = {
      {kFND_SeekStart, 4, true, 4, 0},
      {kFND_SeekCurrent, 3, true, 7, 0},
      {kFND_SeekEnd, -2, true, 8, 0},
      {kFND_SeekEnd, 0, true, 10, 0},
      {kFND_SeekStart, 11, false, 10, PLT_LOC_ERR_FILE_EOF},
      {3, 0, false, 10, PLT_LOC_ERR_ILLEGAL},
  };
  // All cases share one 10-byte stream, so each starts where the last one stopped: start+4 gives
  // 4, current+3 gives 7, end-2 gives 8, end+0 gives 10. Start+11 lies past the end and fails with
  // FILE_EOF at 10, and origin 3 is not a known origin, so it gives ILLEGAL.
  for (const Case& c : cases) {
    FND_ClearLastError();
    EXPECT_EQ(s.Seek(c.origin, c.offset), c.ok) << c.origin << " " << c.offset;
    EXPECT_EQ(s.Position(), c.position);
    EXPECT_EQ(FND_LastErrorCode(), c.error);
  }
}

TEST_F(Stream, CountedTextsAndSizeBlocksHaveTheirByteForms) {
  FND_Stream s;
  ASSERT_TRUE(s.OpenMemory(kFND_StreamWrite, 0, nullptr));
  ASSERT_TRUE(s.WriteAscii("ab"));
  ASSERT_TRUE(s.WriteWide(u"\u00e9Z"));
  ASSERT_TRUE(s.BeginSizeBlock());
  // Size blocks do not nest: a second Begin while one is open fails with INTERNAL and keeps the
  // open block.
  EXPECT_FALSE(s.BeginSizeBlock());
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_INTERNAL);
  ASSERT_TRUE(s.Write("xyz", 3));
  ASSERT_TRUE(s.EndSizeBlock());
  EXPECT_FALSE(s.EndSizeBlock()) << "no block open";
  EXPECT_EQ(s.Position(), s.Size());
  // A counted text is a 16-bit little-endian unit count and then its units, so "ab" becomes
  // 2,0,'a','b'. The wide text's two units take two bytes each. EndSizeBlock fills in a 32-bit
  // count of 3 ahead of "xyz", and the position is back at the end afterwards.
  EXPECT_EQ(Contents(s), (Bytes{2, 0, 'a', 'b', 2, 0, 0xE9, 0, 'Z', 0, 3, 0, 0, 0, 'x', 'y', 'z'}));

  std::string tooLong(65536, 'a');
  FND_ClearLastError();
  // 65536 characters is one more than a 16-bit count can hold (65535).
  EXPECT_FALSE(s.WriteAscii(tooLong.c_str())) << "the 16-bit count cannot hold it";
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
}

TEST_F(Stream, ReadAsciiNeedsRoomForTheTextAndOneMore) {
  for (size_t length : {126u, 127u}) {
    FND_Stream w;
    w.OpenMemory(kFND_StreamWrite | kFND_StreamRead, 0, nullptr);
    w.WriteAscii(std::string(length, 'n').c_str());
    w.Seek(kFND_SeekStart, 0);
    char name[128];
    FND_ClearLastError();
    bool ok = w.ReadAscii(name, sizeof name);
    EXPECT_EQ(ok, length == 126) << length;
    if (ok) {
      EXPECT_EQ(std::string(name), std::string(126, 'n'));
    } else {
      EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
      EXPECT_EQ(w.Position(), 0u) << "back over the length field";
    }
  }

  const uint8_t lying[] = {0xFF, 0xFF, 'a'};  // claims 65535 units, holds one
  FND_Stream r;
  r.OpenMemory(kFND_StreamRead, sizeof lying, lying);
  char* text = nullptr;
  EXPECT_FALSE(r.ReadAsciiAlloc(&text));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_EOF);
  EXPECT_EQ(text, nullptr);
}

TEST(Checksums, Adler32AndScrambling) {
  const char* text = "Wikipedia";
  EXPECT_EQ(FND_Adler32(1, text, 9), 0x11E60398u);
  // Passing the checksum of the first 4 bytes as the start value for the other 5 gives the same
  // result as one pass over all 9.
  EXPECT_EQ(FND_Adler32(FND_Adler32(1, text, 4), text + 4, 5), 0x11E60398u) << "chains";
  EXPECT_EQ(FND_Adler32(1, nullptr, 0), 1u);
  Bytes zeros(100000, 0xFF);
  // This reference reduces modulo 65521 after every byte, so any less frequent reduction in
  // FND_Adler32 must still agree over 100000 bytes of 0xFF.
  uint32_t a = 1, b = 0;  // reference without the chunked modulo
  for (uint8_t byte : zeros) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(FND_Adler32(1, zeros.data(), zeros.size()), b << 16 | a);

  Bytes image(6, 0);
  FND_Scramble(image.data(), image.size());
  // Scrambling six zero bytes gives these fixed bytes, and scrambling them again restores the
  // zeros.
  EXPECT_EQ(image, (Bytes{0x3C, 0x97, 0xE3, 0x5B, 0x40, 0x9B}));
  FND_Scramble(image.data(), image.size());
  EXPECT_EQ(image, Bytes(6, 0)) << "its own inverse";
}

class StreamFile : public Stream {
 protected:
  // Each test gets a new fixture object, so each file test works in its own TempFolder.
  TempFolder folder;
};

TEST_F(StreamFile, ScrambledFileRoundTrip) {
  std::u16string name = folder.WidePath("settings.dat");
  FND_Stream w;
  ASSERT_TRUE(w.OpenFile(name.c_str(), kFND_StreamWrite | kFND_StreamScrambled));
  ASSERT_TRUE(w.Write("\0\0\0\0", 4));
  ASSERT_TRUE(w.Close());
  // The file on disk holds the same four bytes that FND_Scramble makes from four zeros in memory;
  // reading with the scrambled flag then restores the zeros.
  EXPECT_EQ(TempFolder::ReadBytes(folder / "settings.dat"), (Bytes{0x3C, 0x97, 0xE3, 0x5B}));

  FND_Stream r;
  ASSERT_TRUE(r.OpenFile(name.c_str(), kFND_StreamRead | kFND_StreamScrambled));
  EXPECT_EQ(Contents(r), Bytes(4, 0));
}

TEST_F(StreamFile, OpenFailuresNameTheFile) {
  std::u16string missing = folder.WidePath("missing.gwp");
  FND_Stream s;
  EXPECT_FALSE(s.OpenFile(missing.c_str(), kFND_StreamRead));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_OPEN_FILE);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), missing);
  EXPECT_FALSE(s.IsOpen());

  std::filesystem::path big = folder / "big.gwp";
  TempFolder::WriteBytes(big, {});
  // Resizing past kFND_MaxFileSize makes a file that is too large without writing its bytes;
  // opening it for reading fails with FILE_TOO_LARGE.
  std::filesystem::resize_file(big, kFND_MaxFileSize + 1);
  EXPECT_FALSE(s.OpenFile(TempFolder::Wide(big).c_str(), kFND_StreamRead));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_TOO_LARGE);

  std::u16string nested = folder.WidePath("a/b/c.gwp");
  // Writing into folders that do not exist fails unless kFND_StreamCreateFolders is given.
  EXPECT_FALSE(s.OpenFile(nested.c_str(), kFND_StreamWrite));
  ASSERT_TRUE(s.OpenFile(nested.c_str(), kFND_StreamWrite | kFND_StreamCreateFolders));
  ASSERT_TRUE(s.Close());
  EXPECT_TRUE(std::filesystem::exists(folder / "a" / "b" / "c.gwp"));
}

// A save that fails part-way must leave the previous file as it was and no
// temporary file behind.
TEST_F(StreamFile, FailedWriteKeepsThePreviousFile) {
  std::filesystem::path target = folder / "project.gwp";
  const Bytes previous = {'o', 'l', 'd', ' ', 'p', 'r', 'o', 'j', 'e', 'c', 't'};
  TempFolder::WriteBytes(target, previous);
  std::u16string name = TempFolder::Wide(target);
  Bytes replacement(5000, 'n');

  // Failures are injected only after Write has succeeded, so they strike while Close commits the
  // data: at once, after one byte, and partway through the 5000. Each time the target keeps its
  // old bytes and only project.gwp stays in the folder.
  for (int64_t failAfter : {0, 1, 4096}) {
    FND_Stream s;
    ASSERT_TRUE(s.OpenFile(name.c_str(), kFND_StreamWrite));
    ASSERT_TRUE(s.Write(replacement.data(), replacement.size()));
    FND_OsFailWritesAfterForTesting(failAfter);
    FND_ClearLastError();
    EXPECT_FALSE(s.Close()) << failAfter;
    FND_OsFailWritesAfterForTesting(-1);
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_WRITE_FILE);
    EXPECT_EQ(TempFolder::ReadBytes(target), previous);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"project.gwp"}) << "temporary file removed";
  }

  {
    // Destroying an unclosed stream throws away its temporary file and leaves the target as it
    // was.
    FND_Stream abandoned;
    ASSERT_TRUE(abandoned.OpenFile(name.c_str(), kFND_StreamWrite));
    abandoned.Write(replacement.data(), replacement.size());
  }  // never closed: dropped
  EXPECT_EQ(TempFolder::ReadBytes(target), previous);
  EXPECT_EQ(folder.Names().size(), 1u);

  FND_Stream s;
  ASSERT_TRUE(s.OpenFile(name.c_str(), kFND_StreamWrite));
  ASSERT_TRUE(s.Write(replacement.data(), replacement.size()));
  ASSERT_TRUE(s.Close());
  EXPECT_EQ(TempFolder::ReadBytes(target), replacement);
  EXPECT_EQ(folder.Names().size(), 1u);
}

TEST_F(StreamFile, ReadOnlyTargetIsNotTouched) {
  std::filesystem::path target = folder / "locked.gwp";
  TempFolder::WriteBytes(target, {'k', 'e', 'e', 'p'});
  // With write permission removed, opening for writing fails at once, creating no temporary file
  // and leaving "keep" untouched.
  std::filesystem::permissions(target, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  FND_Stream s;
  EXPECT_FALSE(s.OpenFile(TempFolder::Wide(target).c_str(), kFND_StreamWrite));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_OPEN_FILE);
  EXPECT_EQ(TempFolder::ReadBytes(target), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(folder.Names().size(), 1u);
}

TEST_F(StreamFile, TwoWritersOfOneFileUseDifferentTemporaryFiles) {
  std::u16string name = folder.WidePath("settings.dat");
  FND_Stream a, b;
  ASSERT_TRUE(a.OpenFile(name.c_str(), kFND_StreamWrite));
  ASSERT_TRUE(b.OpenFile(name.c_str(), kFND_StreamWrite));
  // settings.dat does not exist yet, so the two names are the two writers' separate temporary
  // files. The later Close wins, giving 'B', and no temporary file remains.
  EXPECT_EQ(folder.Names().size(), 2u);
  a.Write("A", 1);
  b.Write("B", 1);
  ASSERT_TRUE(a.Close());
  ASSERT_TRUE(b.Close());
  EXPECT_EQ(TempFolder::ReadBytes(folder / "settings.dat"), Bytes{'B'});
  EXPECT_EQ(folder.Names().size(), 1u);
}

}  // namespace
