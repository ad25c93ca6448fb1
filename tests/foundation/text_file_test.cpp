/*
 * Tests FND_TextFile, which reads a whole file or memory block into lines on Open, serves them
 * through LineAt or ReadLine, collects lines with AddLine and writes them all at Close. The read
 * tests cover line splitting, byte-order-mark detection, strict UTF-8 decoding, ReadLine flags and
 * capacity limits. The write tests check the mark and CRLF endings each encoding produces, and
 * that a file opened only for reading is never written. The free helpers for file existence,
 * deletion and registry lookup are checked for their error codes, detail text and traced output.
 */
#include "foundation/text_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/os/os.h"
#include "support/temp_folder.h"
#include "support/trace_capture.h"

namespace {

using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::u16string>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Copies every stored line through LineAt, from index 0 to LineCount()-1.
Lines AllLines(const FND_TextFile& file) {
  Lines lines;
  for (uint32_t i = 0; i < file.LineCount(); ++i) lines.emplace_back(file.LineAt(i));
  return lines;
}

std::u16string Read(FND_TextFile& file, size_t capacity, uint32_t flags) {
  // The buffer is one unit longer than the capacity and filled with '#', so a write past the limit
  // or a missing terminator shows. ReadLine returns the number of units stored, which must be
  // below the capacity with a zero right after it.
  std::vector<char16_t> buffer(capacity + 1, u'#');
  size_t n = file.ReadLine(buffer.data(), capacity, flags);
  EXPECT_LT(n, capacity);
  EXPECT_EQ(buffer[n], 0) << "terminated";
  return std::u16string(buffer.data(), n);
}

class TextFile : public ::testing::Test {
 protected:
  void SetUp() override { FND_ClearLastError(); }
  void TearDown() override { FND_OsFailWritesAfterForTesting(-1); }

  // Writes the bytes to a file in the fixture's folder and returns its UTF-16 path; repeated calls
  // with the default name overwrite t.txt.
  std::u16string File(const std::string& bytes, const char* name = "t.txt") {
    TempFolder::WriteBytes(myFolder / name, ToBytes(bytes));
    return myFolder.WidePath(name);
  }
  Bytes Contents(const char* name = "t.txt") { return TempFolder::ReadBytes(myFolder / name); }

  TempFolder myFolder;
};

TEST_F(TextFile, SplitsAtCrLfAndCrLfPairs) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"\xEF\xBB\xBF" "a\r\nb\r\n", {u"a", u"b"}},
      {"\xEF\xBB\xBF" "a\r\nb", {u"a", u"b"}},
      {"a\rb\nc\r\n\r\nd", {u"a", u"b", u"c", u"", u"d"}},
      {"\n\r", {u"", u""}},  // LF CR is two breaks
      {"\n", {u""}},
      {"", {}},
      {"a\0b\nc"s, {u"a"}},  // the text ends at its first zero
  };
  // CR, LF and CRLF each end one line, a final break adds no empty line, and a file with no bytes
  // has no lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    FND_TextFile file;
    ASSERT_TRUE(file.Open(File(c.bytes).c_str(), kFND_TextEncodingDetect, kFND_TextFileRead));
    EXPECT_EQ(AllLines(file), c.lines);
  }
}

TEST_F(TextFile, DetectionLooksOnlyForMarksAndFileAndMemoryAgree) {
  struct Case {
    std::string bytes;
    int open;
    int detected;
    Lines lines;
  } cases[] = {
      {"\xEF\xBB\xBF" "h\xC3\xA9", 5, 2, {u"h\u00e9"}},
      {"\xFE\xFF\x00h\x00\xE9"s, 5, 4, {u"h\u00e9"}},
      {"\xFF\xFEh\x00\xE9\x00"s, 5, 3, {u"h\u00e9"}},
      {"\xFF\xFE\x00\x00" "A"s, 5, 0, {u"\u00ff\u00fe"}},  // not UTF-16: read as bytes up to the zero
      {"\xFF\xFE", 5, 0, {u"\u00ff\u00fe"}},  // the two appended zeros count as "followed by 00 00"
      {"\xEF\xBB", 5, 0, {u"\u00ef\u00bb"}},
      {"\xC3\xA9", 5, 0, {u"\u00c3\u00a9"}},
      {"\xFF\xFE" "A", 5, 3, {}},  // odd last byte ignored
      {"\xFE\xFF\x00" "A\x00"s, 5, 4, {u"A"}},
      {"\xEF\xBB\xBF" "a", 2, 2, {u"\ufeffa"}},  // explicit: the mark is text
      {"\xFF\xFE" "A\x00"s, 0, 0, {u"\u00ff\u00fe" "A"}},
      {"A\x00\xE9\x00"s, 1, 1, {u"A\u00e9"}},
  };
  // Each row is read from a file and again through OpenMemory, and both must give the same
  // encoding and lines. Bytes without a recognised mark are read as encoding 0, one unit per byte,
  // so the C3 A9 row stays as two units instead of being decoded as UTF-8.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    FND_TextFile file;
    ASSERT_TRUE(file.Open(File(c.bytes).c_str(), c.open, kFND_TextFileRead));
    EXPECT_EQ(file.Encoding(), c.detected);
    EXPECT_EQ(AllLines(file), c.lines);
    FND_TextFile memory;
    ASSERT_TRUE(memory.OpenMemory(c.bytes.data(), c.bytes.size(), c.open));
    EXPECT_EQ(memory.Encoding(), c.detected);
    EXPECT_EQ(AllLines(memory), c.lines);
  }
}

TEST_F(TextFile, MalformedUtf8FailsTheOpenAndLeavesTheObjectEmpty) {
  const std::string cases[] = {
      "ok\n\x80",                     // continuation byte without lead
      "\xEF\xBB\xBF" "a\xC3",         // lead byte at the end
      "\xC3" "A",                     // continuation missing
      "\xE2\x82",                     // three-byte sequence cut short
      "\xE2\x82" "A",
      "\xF0\x9F\x98\x80",             // four-byte sequences are not ours
      "\xFF",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes);
    FND_TextFile file;
    // Two lines are loaded first, so the failed Open must also drop content held from before.
    ASSERT_TRUE(file.OpenMemory("x\ny", 3, kFND_TextEncoding8Bit));
    FND_ClearLastError();
    EXPECT_FALSE(file.Open(File(bytes).c_str(), kFND_TextEncodingUtf8, kFND_TextFileRead));
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_CONVERT_TEXT);
    EXPECT_EQ(file.LineCount(), 0u);
  }
}

TEST_F(TextFile, ReadLineFlagsApplyInOrder) {
  struct Case {
    std::string text;
    uint32_t flags;
    Lines results;
  } cases[] = {
      {"  a // b  \n\n", 0, {u"  a // b  ", u""}},
      {" \t a b \n", kFND_ReadLineTrimLeading, {u"a b "}},
      {"  a b \t \n", kFND_ReadLineTrimTrailing, {u"  a b"}},
      {"a // b\n//c\nhttp://x\n", kFND_ReadLineStripComment, {u"a ", u"", u"http:"}},
      {"  key = v  // note \n", 0x0E, {u"key = v"}},
      // Only skipped lines left: empty result without end-of-file.
      {"\n  \n // c\nx\n \t\n", 0x0F, {u"x", u""}},
      {"\n// only a comment\nk\\tv // c\n", kFND_ReadLineLanguageFile, {u"k\tv "}},
      {"\\0a\\nb\\tc\\x\\\\\\", kFND_ReadLineEscapes, {u"\0a\nb\tc\\x\\\\\\"s}},
      {"\\0a\\nb", 0, {u"\\0a\\nb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FND_TextFile file;
    ASSERT_TRUE(file.OpenMemory(c.text.data(), c.text.size(), kFND_TextEncoding8Bit));
    FND_ClearLastError();
    // No error may be set while expected lines are read; one more read then returns an empty text
    // with FILE_EOF.
    for (const std::u16string& expected : c.results) EXPECT_EQ(Read(file, 64, c.flags), expected);
    EXPECT_EQ(FND_LastErrorCode(), 0u);
    EXPECT_EQ(Read(file, 64, c.flags), u"");
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_EOF);
  }
}

TEST_F(TextFile, ReadLineStoresAtMostCapacityMinusOneSourceUnits) {
  struct Case {
    const char* line;
    size_t capacity;
    uint32_t flags;
    std::u16string expected;
  } cases[] = {
      {"abcdef", 4, 0, u"abc"},
      {"abcdef", 7, 0, u"abcdef"},
      {"abcdef", 1, 0, u""},
      {"a\\nbc", 4, kFND_ReadLineEscapes, u"a\n"},     // the pair uses two of the three
      {"ab\\ncd", 4, kFND_ReadLineEscapes, u"ab"},     // half a pair is not copied
      {"a\\qb", 4, kFND_ReadLineEscapes, u"a\\q"},
  };
  // Capacity limits source units, not output units. With capacity 4, "a\nbc" stores three source
  // units, 'a' plus the two-unit pair, which gives "a" and a line feed. In "ab\ncd" the third unit
  // would be only half of a pair, so it stops at "ab".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FND_TextFile file;
    ASSERT_TRUE(file.AddLine(std::u16string(c.line, c.line + strlen(c.line)).c_str()));
    EXPECT_EQ(Read(file, c.capacity, c.flags), c.expected);
  }
  FND_TextFile file;
  file.AddLine(u"first");
  file.AddLine(u"second");
  // Capacity 0 with no buffer still uses up "first", so the next read returns "second".
  EXPECT_EQ(file.ReadLine(nullptr, 0, 0), 0u) << "capacity 0 still takes the line";
  EXPECT_EQ(Read(file, 16, 0), u"second");
}

TEST_F(TextFile, EndOfLinesIsRecordedAndTraced) {
  TraceCapture trace;
  FND_TextFile file;
  ASSERT_TRUE(file.OpenMemory("\n\n", 2, kFND_TextEncoding8Bit));
  // Skipping both empty lines leaves nothing to return, but this is neither an error nor traced;
  // the next plain read at the end sets FILE_EOF and traces one line.
  EXPECT_EQ(Read(file, 8, kFND_ReadLineSkipEmpty), u"");
  EXPECT_EQ(FND_LastErrorCode(), 0u);
  EXPECT_TRUE(trace.lines.empty());
  EXPECT_EQ(Read(file, 8, 0), u"");
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_EOF);
  ASSERT_EQ(trace.lines.size(), 1u);
  EXPECT_EQ(trace.lines[0], u"ERROR: 8000000c\n");
}

TEST_F(TextFile, CloseWritesMarkAndCrLfLinesAndCutsTheOldRest) {
  struct Case {
    int encoding;
    Lines lines;
    std::string bytes;
  } cases[] = {
      {3, {u"x", u"y"}, "\xFF\xFEx\0\r\0\n\0y\0\r\0\n\0"s},
      {4, {u"x"}, "\xFE\xFF\0x\0\r\0\n"s},
      {1, {u"x"}, "x\0\r\0\n\0"s},
      {0, {u"\u0141", u"\u00e9"}, "A\r\n\xE9\r\n"},  // the low byte of each unit
      {2, {u"\u00e9\u20ac", u"", u"\u007f\u0080\u07ff\u0800\uffff"},
       "\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC\r\n\r\n\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\r\n"},
      {3, {}, "\xFF\xFE"},
      {0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // The file starts with 100 'z' bytes. Nothing changes until Close, which writes any mark, each
    // line with CRLF, and cuts off the old bytes. In the 8-bit row U+0141 keeps its low byte 0x41,
    // 'A'. An empty line list still gets the FF FE mark.
    std::u16string name = File(std::string(100, 'z'));
    FND_TextFile file;
    ASSERT_TRUE(file.Open(name.c_str(), c.encoding, kFND_TextFileWrite));
    for (const std::u16string& line : c.lines) ASSERT_TRUE(file.AddLine(line.c_str()));
    EXPECT_EQ(Contents(), ToBytes(std::string(100, 'z'))) << "nothing is written before Close";
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Contents(), ToBytes(c.bytes));
  }
}

TEST_F(TextFile, EveryEncodingRoundTrips) {
  const Lines narrow = {u"Gr\u00f6\u00dfe \u00ff", u"", u" tab\tend ", u"\\t // kept"};
  Lines wide = narrow;
  wide.push_back(u"\u0800\uffff\u07ff\u20ac\U0001F600");  // a surrogate pair travels as two units
  for (int encoding = 0; encoding <= 4; ++encoding) {
    SCOPED_TRACE(encoding);
    // Encoding 0 keeps only low bytes, so it gets only lines whose units fit in one byte; the
    // others also carry units above 0xFF.
    const Lines& lines = encoding == 0 ? narrow : wide;
    std::u16string name = myFolder.WidePath("round.txt");
    FND_TextFile file;
    ASSERT_TRUE(file.Open(name.c_str(), encoding, kFND_TextFileWrite));
    for (const std::u16string& line : lines) file.AddLine(line.c_str());
    ASSERT_TRUE(file.Close());

    // An explicit encoding reads a mark as text (U+FEFF) instead of skipping it.
    Lines explicitLines = lines;
    if (encoding >= kFND_TextEncodingUtf8) explicitLines[0] = u"\ufeff" + explicitLines[0];
    ASSERT_TRUE(file.Open(name.c_str(), encoding, kFND_TextFileRead));
    EXPECT_EQ(AllLines(file), explicitLines);
    if (encoding != kFND_TextEncodingUtf16Le) {  // no mark to find
      ASSERT_TRUE(file.Open(name.c_str(), kFND_TextEncodingDetect, kFND_TextFileRead));
      // Detection finds the mark that was written and gives back the same encoding.
      EXPECT_EQ(file.Encoding(), encoding);
      EXPECT_EQ(AllLines(file), lines);
    }
  }
}

TEST_F(TextFile, ReadingAndWritingKeepsTheDetectedEncoding) {
  // The file starts with an FE FF mark and one LF-ended line. Opened for both reading and writing,
  // the rewrite keeps that form and mark, keeps the line that was read, appends the formatted line
  // and ends every line with CRLF.
  std::u16string name = File("\xFE\xFF\0a\0\n"s);
  {
    FND_TextFile file;
    ASSERT_TRUE(file.Open(name.c_str(), kFND_TextEncodingDetect, kFND_TextFileRead | kFND_TextFileWrite));
    EXPECT_EQ(Read(file, 8, 0), u"a");
    file.AddFormattedLine(u"%d-%ls", 7, u"b");
  }  // the destructor closes and so writes
  EXPECT_EQ(Contents(), ToBytes("\xFE\xFF\0a\0\r\0\n\0" "7\0-\0b\0\r\0\n"s));
}

TEST_F(TextFile, CloseFailures) {
  FND_TextFile file;
  ASSERT_TRUE(file.Open(File("").c_str(), kFND_TextEncodingDetect, kFND_TextFileWrite));
  file.AddLine(u"a");
  // The empty file has no mark, so the encoding stays undetected and Close cannot pick a form: it
  // fails with ILLEGAL and the collected lines are dropped.
  EXPECT_FALSE(file.Close()) << "detection has no form to write";
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL);
  EXPECT_EQ(file.LineCount(), 0u);

  ASSERT_TRUE(file.Open(File("").c_str(), kFND_TextEncodingUtf8, kFND_TextFileWrite));
  file.AddLine(u"abc");
  // Writes fail after 4 bytes, so Close reports FAILED_TO_WRITE_FILE.
  FND_OsFailWritesAfterForTesting(4);
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_WRITE_FILE);

  std::u16string name = File("keep\n");
  ASSERT_TRUE(file.Open(name.c_str(), kFND_TextEncoding8Bit, kFND_TextFileRead));
  file.AddLine(u"not written");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(Contents(), ToBytes("keep\n")) << "a file opened for reading only is never written";
}

TEST_F(TextFile, OpenFailuresLeaveTheObjectEmpty) {
  TraceCapture trace;
  FND_TextFile file;
  file.AddLine(u"old");
  std::u16string missing = myFolder.WidePath("missing.txt");
  EXPECT_FALSE(file.Open(missing.c_str(), kFND_TextEncodingDetect, kFND_TextFileRead));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_OPEN_FILE);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), missing);
  // The trace holds the error code and, in parentheses, the path that failed.
  EXPECT_EQ(trace.lines.back(), u"ERROR: 80000009 (" + missing + u")\n");
  EXPECT_EQ(file.LineCount(), 0u);

  // A folder path cannot be opened as a text file.
  EXPECT_FALSE(file.Open(myFolder.Path().u16string().c_str(), kFND_TextEncodingDetect, kFND_TextFileRead));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_OPEN_FILE) << "a folder";

  std::u16string big = File("");
  // Resizing past kFND_TextFileMaxSize without writing data makes the open fail with
  // FILE_TOO_LARGE and the path as detail.
  std::filesystem::resize_file(myFolder / "t.txt", kFND_TextFileMaxSize + 1);
  EXPECT_FALSE(file.Open(big.c_str(), kFND_TextEncoding8Bit, kFND_TextFileRead));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FILE_TOO_LARGE);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), big);
}

TEST_F(TextFile, EightBitNamesAreWidenedAndDetected) {
  File("\xFF\xFEh\0i\0"s, "narrow.txt");
  std::string name = (myFolder / "narrow.txt").string();
  FND_TextFile file;
  // The narrow-path overload with default arguments detects the UTF-16LE mark; FND_FileExists and
  // FND_DeleteFile also take narrow paths.
  ASSERT_TRUE(file.Open(name.c_str()));
  EXPECT_EQ(file.Encoding(), kFND_TextEncodingUtf16LeBom);
  EXPECT_EQ(AllLines(file), Lines{u"hi"});
  EXPECT_TRUE(FND_FileExists(name.c_str()));
  EXPECT_TRUE(FND_DeleteFile(name.c_str()));
  EXPECT_FALSE(FND_FileExists(name.c_str()));

  std::string longest(kFND_TextFileMaxAsciiName, 'n');
  // A name of exactly kFND_TextFileMaxAsciiName characters gets as far as opening and fails only
  // because no such file exists; one character more is refused with PATH_TOO_COMPLEX.
  EXPECT_FALSE(file.Open(longest.c_str()));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_OPEN_FILE) << "511 characters still pass";
  EXPECT_FALSE(file.Open((longest + "n").c_str()));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_PATH_TOO_COMPLEX);
}

TEST_F(TextFile, FormattedLinesUpToTheBufferSize) {
  FND_TextFile file;
  // A field width of kFND_TextFileFormatSize-1 fills the buffer with its terminator. A width equal
  // to the size leaves no room, so the call fails with BUFFER_TOO_SMALL but still adds a line.
  EXPECT_TRUE(file.AddFormattedLine(u"%*d", int(kFND_TextFileFormatSize - 1), 1));
  EXPECT_EQ(FND_LastErrorCode(), 0u);
  EXPECT_FALSE(file.AddFormattedLine(u"%*d", int(kFND_TextFileFormatSize), 1));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
  ASSERT_EQ(file.LineCount(), 2u);
  EXPECT_EQ(std::u16string(file.LineAt(0)).size(), kFND_TextFileFormatSize - 1);
  EXPECT_EQ(std::u16string(file.LineAt(1)), u"") << "an empty line takes the place of the long one";
}

TEST_F(TextFile, FileExistsDeleteAndRegistry) {
  TraceCapture trace;
  std::u16string name = File("x");
  std::u16string folder = myFolder.Path().u16string();
  EXPECT_TRUE(FND_FileExists(name.c_str()));
  // A folder is not a file: FileExists gives false with NOT_FOUND and the path as detail, but
  // traces nothing.
  EXPECT_FALSE(FND_FileExists(folder.c_str()));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), folder);
  EXPECT_TRUE(trace.lines.empty()) << "asking is not a failure";

  EXPECT_TRUE(FND_DeleteFile(name.c_str()));
  EXPECT_FALSE(FND_FileExists(name.c_str()));
  // Deleting a file that is already gone fails with FAILED_TO_READ_FILE and the path; that failure
  // is the only traced line.
  EXPECT_FALSE(FND_DeleteFile(name.c_str()));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_READ_FILE);
  EXPECT_EQ(std::u16string(FND_LastErrorDetail()), name);
  EXPECT_EQ(trace.lines.size(), 1u);

  char16_t value[16];
  // The size passed is sizeof value, which is 32 bytes for the 16 units. A missing key gives
  // ILLEGAL.
  uint32_t size = sizeof value;
  EXPECT_FALSE(FND_ReadMachineRegistryValue(u"SOFTWARE\\NoSuchKey\\ForTextFileTests", u"x", value, &size));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL);
}

}  // namespace
