// Spec files: the key-ordered grammar, range texts, bounds on counts, the file
// name look-up, copy/compare/take-over and loading from a data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/text.h"
#include "gateway/model/spec_file.h"
#include "model_test_support.h"

namespace {

// Wraps the text parser so each case can hand it a std::string; callers that do not check how far
// the parse read leave consumed as null.
class SpecText : public ModelTest {
 protected:
  // Parses text and expects it read to the end.
  bool Parse(const std::string& text, SpecFile* file, size_t* consumed = nullptr) {
    // The size goes with the pointer, so the parse is bounded by the string's length, which the
    // cases that end text without a line feed depend on.
    return ParseSpecText(text.data(), text.size(), file, consumed);
  }
};

// Builds one entry's key lines in the order the parser looks them up: offset, info, command,
// position, size, default value and option name, each ended by CR LF. The alternatives text is
// appended as given and must carry its own NbrOfOptions line.
std::string Block(const std::string& offset, const std::string& info, const std::string& command,
                  const std::string& position, const std::string& size, const std::string& defaultValue,
                  const std::string& name, const std::string& alternatives) {
  return "ConfigFileOffset=" + offset + "\r\nMessageInfo=" + info + "\r\nMessageCommand=" + command +
         "\r\nMessagePosition=" + position + "\r\nMessageSize=" + size + "\r\nDefaultValue=" + defaultValue +
         "\r\nOptionName=" + name + "\r\n" + alternatives;
}

// Two entries: the first has two alternatives with mailbox lines, so its range follows its largest
// value, 1. The second has none, so its range follows its message size of 2.
const std::string kTwoBlocks =
    "NbrOfEntries=2\r\n" +
    Block("0", "16386", "148", "0", "1", "0", "Run/idle header",
          "NbrOfOptions=2\r\nOptionAlt1=Disabled\r\nOptionAltValue1=0\r\nOptionAltMailbox1=RUN_IDLE_OFF\r\n"
          "OptionAlt2=Enabled\r\nOptionAltValue2=1\r\nOptionAltMailbox2=RUN_IDLE_ON\r\n") +
    Block("1", "16386", "4", "0", "2", "1000", "Offline timeout (ms)", "NbrOfOptions=0\r\n");

TEST_F(SpecText, ReadsBlocksAndAlternativesInKeyOrder) {
  SpecFile f;
  size_t consumed = 0;
  // Clearing the last error first lets the case show that a full, well-formed parse sets no error
  // code at all.
  FND_ClearLastError();
  ASSERT_TRUE(Parse(kTwoBlocks, &f, &consumed));
  EXPECT_EQ(consumed, kTwoBlocks.size());
  EXPECT_EQ(FND_LastErrorCode(), 0u) << "no missing key, and a missing mailbox line is no error";
  ASSERT_EQ(f.Count(), 2u);
  // Block returns a pointer; it is dereferenced only after the count assertion has passed.
  const Specblock& a = *f.Block(0);
  EXPECT_EQ(a.myConfigFileOffset, 0u);
  EXPECT_EQ(a.myMessageInfo, 16386u);
  EXPECT_EQ(a.myMessageCommand, 148u);
  EXPECT_EQ(a.myMessageSize, 1u);
  EXPECT_EQ(Narrow(a.myOptionName.Text()), "Run/idle header");
  ASSERT_EQ(a.myAlts.Count(), 2u);
  EXPECT_EQ(Narrow(a.myAlts[1]->myName.Text()), "Enabled");
  EXPECT_EQ(a.myAlts[1]->myValue, 1u);
  EXPECT_EQ(Narrow(a.myAlts[1]->myMailbox.Text()), "RUN_IDLE_ON");
  // The range is not read from the text. The parser derives it, here from the largest alternative
  // value, 1.
  EXPECT_STREQ(a.myRange.Text(), "0..1");
  const Specblock& b = *f.Block(1);
  EXPECT_EQ(b.myConfigFileOffset, 1u);
  EXPECT_EQ(b.myDefaultValue, 1000u);
  EXPECT_EQ(b.myAlts.Count(), 0u);
  // No alternatives, so the range comes from message size 2: 2^16 - 1 = 65535.
  EXPECT_STREQ(b.myRange.Text(), "0..65535");
}

TEST_F(SpecText, AlternativesWithoutMailboxLinesHaveEmptyMailboxes) {
  // Lines end in LF alone here. Alternatives 1 and 3 have no mailbox line, and the later keys are
  // still found in their places.
  const std::string text =
      "NbrOfEntries=1\n" + Block("0", "16386", "5", "0", "1", "4", "Baud rate",
                                 "NbrOfOptions=3\nOptionAlt1=Slow\nOptionAltValue1=4\nOptionAlt2=Mid\n"
                                 "OptionAltValue2=1\nOptionAltMailbox2=MID\nOptionAlt3=Fast\nOptionAltValue3=9\n");
  SpecFile f;
  ASSERT_TRUE(Parse(text, &f));
  ASSERT_EQ(f.Count(), 1u);
  const Specblock& b = *f.Block(0);
  ASSERT_EQ(b.myAlts.Count(), 3u);
  const char* names[] = {"Slow", "Mid", "Fast"};
  const char* mailboxes[] = {"", "MID", ""};
  const uint32_t values[] = {4, 1, 9};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Narrow(b.myAlts[i]->myName.Text()), names[i]);
    EXPECT_EQ(Narrow(b.myAlts[i]->myMailbox.Text()), mailboxes[i]);
    EXPECT_EQ(b.myAlts[i]->myValue, values[i]);
  }
  EXPECT_STREQ(b.myRange.Text(), "0..9") << "0 to the largest value, whatever the order";
}

// With no alternatives, sizes 1, 2 and 4 give the full unsigned range of that width. Sizes 3 and 0
// fall outside those widths and give "0..0".
TEST_F(SpecText, RangeTextWithoutAlternativesFollowsTheMessageSize) {
  const std::pair<uint32_t, const char*> cases[] = {
      {1, "0..255"}, {2, "0..65535"}, {4, "0..4294967295"}, {3, "0..0"}, {0, "0..0"}};
  for (const auto& [size, range] : cases) {
    Specblock b;
    b.myMessageSize = size;
    SetSpecblockRange(&b);
    EXPECT_STREQ(b.myRange.Text(), range) << size;
  }
  // With an alternative present, its value decides the range even though the message size is 0:
  // 0xFFFFFFF0 is 4294967280.
  Specblock big;
  // The block takes the pointer into myAlts; the case never deletes it itself.
  auto* alt = new SpecblockAlternative();
  alt->myValue = 0xFFFFFFF0u;
  big.myAlts.Append(alt);
  SetSpecblockRange(&big);
  EXPECT_STREQ(big.myRange.Text(), "0..4294967280");
}

// Traces: "7x" reads 7 and "12abc" reads 12, since digits stop at the first non-digit. "0x4002"
// reads 0, stopping at the 'x'. "-1" wraps to 0xFFFFFFFF. An empty value reads 0, and leading
// spaces before "2" are skipped. Names, alternative names and mailboxes keep their first 31 of 40
// characters.
TEST_F(SpecText, ValuesAreCutTo31CharactersAndNumbersReadAsDecimal) {
  const std::string forty(40, 'N');
  const std::string text = "NbrOfEntries=1\r\n" +
                           Block("7x", "0x4002", "-1", "", "  2", "99999999999999999999999", forty,
                                 "NbrOfOptions=1\r\nOptionAlt1=" + forty + "\r\nOptionAltValue1=12abc\r\n"
                                 "OptionAltMailbox1=" + forty + "\r\n");
  SpecFile f;
  ASSERT_TRUE(Parse(text, &f));
  const Specblock& b = *f.Block(0);
  EXPECT_EQ(Narrow(b.myOptionName.Text()), forty.substr(0, 31));
  EXPECT_EQ(Narrow(b.myAlts[0]->myName.Text()), forty.substr(0, 31));
  EXPECT_EQ(Narrow(b.myAlts[0]->myMailbox.Text()), forty.substr(0, 31));
  EXPECT_EQ(b.myConfigFileOffset, 7u);
  EXPECT_EQ(b.myMessageInfo, 0u) << "decimal only";
  EXPECT_EQ(b.myMessageCommand, 0xFFFFFFFFu);
  EXPECT_EQ(b.myMessagePosition, 0u);
  EXPECT_EQ(b.myMessageSize, 2u);
  EXPECT_EQ(b.myAlts[0]->myValue, 12u);
}

TEST_F(SpecText, AMissingLineLeavesItsFieldEmptyAndTheParseGoesOn) {
  // MessagePosition is missing: its lookup meets "MessageSize=" and stops after
  // that "="; every later lookup then starts inside a value and meets the value
  // glued to the next key ("1DefaultValue"), so the rest of the block reads empty.
  const std::string text =
      "NbrOfEntries=1\nConfigFileOffset=3\nMessageInfo=16386\nMessageCommand=9\nMessageSize=1\n"
      "DefaultValue=5\nOptionName=Mode\nNbrOfOptions=1\nOptionAlt1=On\nOptionAltValue1=7\n";
  SpecFile f;
  FND_ClearLastError();
  ASSERT_TRUE(Parse(text, &f));
  // A missing key sets the not-found code, yet the parse still returns true and the block keeps
  // whatever was read before the fault.
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_FOUND);
  const Specblock& b = *f.Block(0);
  EXPECT_EQ(b.myConfigFileOffset, 3u);
  EXPECT_EQ(b.myMessageCommand, 9u);
  EXPECT_EQ(b.myMessagePosition, 0u);
  EXPECT_EQ(b.myMessageSize, 0u);
  EXPECT_EQ(b.myDefaultValue, 0u);
  EXPECT_EQ(Narrow(b.myOptionName.Text()), "") << "its lookup met the DefaultValue line";
  // The NbrOfOptions lookup also starts inside a value, so no alternatives are read.
  EXPECT_EQ(b.myAlts.Count(), 0u);
}

// Spec files come from the gateway as well as from the data folder, and an
// editor may leave the last line without its line feed.
TEST_F(SpecText, AValueRunningToTheEndOfTheTextIsAValue) {
  // The last line has no line end. The same text ended by CR LF serves as the reference for the
  // open endings below.
  const std::string lines =
      "NbrOfEntries=1\r\n" + Block("0", "16386", "5", "0", "1", "4", "Baud rate",
                                   "NbrOfOptions=2\r\nOptionAlt1=Slow\r\nOptionAltValue1=4\r\n"
                                   "OptionAlt2=Fast\r\nOptionAltValue2=9");
  SpecFile ended;
  ASSERT_TRUE(Parse(lines + "\r\n", &ended));
  ASSERT_EQ(ended.Count(), 1u);
  ASSERT_EQ(ended.Block(0)->myAlts.Count(), 2u);
  EXPECT_EQ(ended.Block(0)->myAlts[1]->myValue, 9u);
  EXPECT_STREQ(ended.Block(0)->myRange.Text(), "0..9");
  // No ending and a lone CR must both give a file equal to the CR LF one, with every byte counted
  // as consumed.
  for (const std::string& ending : {std::string(), std::string("\r")}) {
    SpecFile open;
    size_t consumed = 0;
    FND_ClearLastError();
    ASSERT_TRUE(Parse(lines + ending, &open, &consumed));
    EXPECT_TRUE(open.Equals(ended)) << "ending in " << ending.size() << " carriage returns";
    EXPECT_EQ(consumed, lines.size() + ending.size());
    EXPECT_EQ(FND_LastErrorCode(), 0u) << "the optional mailbox line at the end is no error";
  }

  SpecFile count;
  // Only the count line, with no line end: the file still gets two blocks, and their missing keys
  // leave them empty.
  ASSERT_TRUE(Parse("NbrOfEntries=2", &count));
  EXPECT_EQ(count.Count(), 2u) << "a count alone: its blocks read empty";
}

// The keys of an alternative carry its number in decimal: one, two and three digits.
TEST_F(SpecText, AlternativeKeysCountInDecimal) {
  // 120 alternatives make the keys run to one, two and three digits. Each value is 3n, and every
  // tenth alternative has a mailbox line.
  std::string alternatives = "NbrOfOptions=120\r\n";
  for (int n = 1; n <= 120; ++n) {
    const std::string k = std::to_string(n);
    alternatives += "OptionAlt" + k + "=Alt " + k + "\r\nOptionAltValue" + k + "=" + std::to_string(3 * n) + "\r\n";
    if (n % 10 == 0) alternatives += "OptionAltMailbox" + k + "=MB" + k + "\r\n";
  }
  const std::string text = "NbrOfEntries=1\r\n" + Block("0", "1", "1", "0", "2", "0", "Many", alternatives);
  SpecFile f;
  size_t consumed = 0;
  FND_ClearLastError();
  ASSERT_TRUE(Parse(text, &f, &consumed));
  EXPECT_EQ(FND_LastErrorCode(), 0u) << "every key found";
  EXPECT_EQ(consumed, text.size());
  ASSERT_EQ(f.Count(), 1u);
  ASSERT_EQ(f.Block(0)->myAlts.Count(), 120u);
  // Spot checks sit at the digit-count boundaries 9/10 and 99/100, plus the first and last.
  for (uint32_t n : {1u, 9u, 10u, 11u, 99u, 100u, 120u}) {
    SCOPED_TRACE(n);
    const SpecblockAlternative& alt = *f.Block(0)->myAlts[n - 1];
    EXPECT_EQ(Narrow(alt.myName.Text()), "Alt " + std::to_string(n));
    EXPECT_EQ(alt.myValue, 3 * n);
    EXPECT_EQ(Narrow(alt.myMailbox.Text()), n % 10 == 0 ? "MB" + std::to_string(n) : "");
  }
}

TEST_F(SpecText, EmptyAndNegativeCountsGiveNoBlocks) {
  // An empty text, a zero, negative or non-numeric count, a different key and a text without '='
  // all mean zero blocks and a successful parse.
  const char* texts[] = {"", "NbrOfEntries=0\r\n", "NbrOfEntries=-3\r\n", "NbrOfEntries=x\r\n",
                         "Other=1\r\n", "NbrOfEntries=0", "no equals sign at all"};
  for (const char* text : texts) {
    SpecFile f;
    // A block is placed in the file first, so the case shows that the parse empties the file
    // before it reads.
    AddBlock(&f, NewBlock(1, 0, 1, 0));
    EXPECT_TRUE(Parse(text, &f)) << text;
    EXPECT_EQ(f.Count(), 0u) << text;
  }
}

// Six entries exceed the limit of five. The parse fails with the illegal code and leaves the file
// empty, dropping the block that was there before.
TEST_F(SpecText, MoreThanFiveBlocksAreRefused) {
  std::string text = "NbrOfEntries=6\r\n";
  for (int i = 0; i < 6; ++i) text += Block("0", "16386", "1", "0", "1", "0", "X", "NbrOfOptions=0\r\n");
  SpecFile f;
  AddBlock(&f, NewBlock(1, 0, 1, 0));
  FND_ClearLastError();
  EXPECT_FALSE(Parse(text, &f));
  EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_ILLEGAL);
  EXPECT_EQ(f.Count(), 0u);
  // The same file object is reused after the failure. Five entries with no entry lines give five
  // empty blocks.
  EXPECT_TRUE(Parse("NbrOfEntries=5\r\n", &f)) << "five is the most, missing blocks read empty";
  EXPECT_EQ(f.Count(), 5u);
}

TEST_F(SpecText, HugeAlternativeCountsAreBounded) {
  // A count of two billion alternatives is capped at kSpecMaxAlternatives. The second entry's keys
  // were never written, so it reads empty, and the consumed count still covers the whole text.
  const std::string text =
      "NbrOfEntries=2\n" + Block("0", "1", "1", "0", "1", "0", "A", "NbrOfOptions=2000000000\n");
  SpecFile f;
  size_t consumed = 0;
  ASSERT_TRUE(Parse(text, &f, &consumed));
  ASSERT_EQ(f.Count(), 2u);
  EXPECT_EQ(f.Block(0)->myAlts.Count(), kSpecMaxAlternatives);
  EXPECT_EQ(f.Block(1)->myAlts.Count(), 0u);
  EXPECT_EQ(consumed, text.size());
}

TEST_F(SpecText, EveryShippedFileParsesWithoutAMissingKey) {
  // Goes through every entry in the shipped data folder's mailbox directory. Each file must parse
  // without error and be read to its end. Each must hold at least one block with size 1, 2 or 4
  // and a non-empty name, and the sizes of its blocks may add up to at most 20 bytes. Exactly 12
  // files are expected.
  const std::filesystem::path mailbox = std::filesystem::u8path(ShippedDataFolder()) / "mailbox";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(mailbox)) {
    SCOPED_TRACE(entry.path().filename().string());
    // The raw file bytes go to the parser with their count; no terminator is added.
    std::vector<uint8_t> bytes = TempFolder::ReadBytes(entry.path());
    SpecFile f;
    size_t consumed = 0;
    FND_ClearLastError();
    ASSERT_TRUE(ParseSpecText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &f, &consumed));
    EXPECT_EQ(FND_LastErrorCode(), 0u);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_GE(f.Count(), 1u);
    size_t valueBytes = 0;
    for (const Specblock* b : f.myBlocks) {
      EXPECT_TRUE(b->myMessageSize == 1 || b->myMessageSize == 2 || b->myMessageSize == 4);
      EXPECT_NE(b->myOptionName.Text()[0], 0);
      valueBytes += b->myMessageSize;
    }
    EXPECT_LE(valueBytes, 20u);
    ++files;
  }
  EXPECT_EQ(files, 12);
}

// The names are built as "0x", the module type and the fieldbus type as four hex digits each, then
// "Spec". The preferred name also adds "-V" and the version's high byte. For example, 0x0201 and
// 0x0091 with version 0x0200 give "0x02010091Spec-V2.dat", and version 0x01FF gives "-V1".
TEST(SpecFileNames, PreferTheVersionedNameThenThePlainOne) {
  char preferred[kSpecFileNameSize];
  char plain[kSpecFileNameSize];
  SpecFileNames(0x0101, 5, 0x0100, preferred, plain);
  EXPECT_STREQ(preferred, "0x01010005Spec-V1.dat");
  EXPECT_STREQ(plain, "0x01010005Spec.dat");
  SpecFileNames(0x0201, 0x0091, 0x0200, preferred, plain);
  EXPECT_STREQ(preferred, "0x02010091Spec-V2.dat");
  EXPECT_STREQ(plain, "0x02010091Spec.dat");
  SpecFileNames(0x0101, 0x009D, 0x01FF, preferred, plain);
  EXPECT_STREQ(preferred, "0x0101009dSpec-V1.dat") << "module type upper-case, fieldbus type lower-case";

  const char* listing[] = {"0x02010091Spec.dat", "0x02010091Spec-V1.dat", "0x02010091Spec-V2.dat",
                           "0x01010090Spec.dat", "other.dat"};
  struct Case {
    uint32_t count, moduleType, fieldbusType, version;
    const char* expected;
  };
  // FindSpecFile searches only the first count entries of the listing. With count 2, the -V2 name
  // at index 2 is out of reach, so the plain file is chosen. With version 0x0300 no -V3 is listed,
  // so the plain name is used. Fieldbus type 0x05 matches nothing and gives null.
  const Case cases[] = {
      {5, 0x0201, 0x91, 0x0200, "0x02010091Spec-V2.dat"},
      {5, 0x0201, 0x91, 0x01FF, "0x02010091Spec-V1.dat"},
      {2, 0x0201, 0x91, 0x0200, "0x02010091Spec.dat"},  // no -V2 listed: the plain file
      {1, 0x0201, 0x91, 0x0300, "0x02010091Spec.dat"},
      {5, 0x0101, 0x90, 0x0200, "0x01010090Spec.dat"},
      {5, 0x0101, 0x05, 0x0000, nullptr},
  };
  for (const Case& c : cases) {
    const char* found = FindSpecFile(listing, c.count, c.moduleType, c.fieldbusType, c.version);
    if (c.expected == nullptr)
      EXPECT_EQ(found, nullptr);
    else
      EXPECT_STREQ(found, c.expected);
  }
}

// A file of three blocks for the copy, compare and take-over tests.
void FillThree(SpecFile* f) {
  AddBlock(f, NewBlock(148, 0, 1, 0, {{u"Disabled", 0}, {u"Enabled", 1}}));
  AddBlock(f, NewBlock(36, 0, 2, 0, {{u"Enabled", 0}, {u"Disabled", 1}}));
  AddBlock(f, NewBlock(4, 0, 4, 1000));
  f->myBlocks[0]->myAlts[0]->myMailbox.Assign(u"OFF");
}

TEST(SpecFileOwnership, CopyIsDeepAndEqual) {
  SpecFile a;
  FillThree(&a);
  SpecFile b;
  // b starts with a different block, so CopyFrom has to replace what is there rather than append
  // to it.
  AddBlock(&b, NewBlock(9, 9, 1, 9));
  ASSERT_TRUE(b.CopyFrom(a));
  EXPECT_TRUE(b.Equals(a));
  // Different pointers at the block level and the alternative level show the copy is deep.
  // Emptying a afterwards must not touch b's mailbox text.
  EXPECT_NE(b.myBlocks[0], a.myBlocks[0]);
  EXPECT_NE(b.myBlocks[0]->myAlts[0], a.myBlocks[0]->myAlts[0]);
  a.Empty();
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(Narrow(b.myBlocks[0]->myAlts[0]->myMailbox.Text()), "OFF") << "the copy owns its own";
  // Copying a file onto itself returns true and keeps its three blocks.
  EXPECT_TRUE(b.CopyFrom(b));
  EXPECT_EQ(b.Count(), 3u);
}

TEST(SpecFileOwnership, CompareLooksAtEveryField) {
  using Change = void (*)(SpecFile*);
  // Each lambda changes exactly one field of b, or removes one alternative or block. Equals must
  // then report a difference, so every field takes part in the comparison.
  const Change changes[] = {
      [](SpecFile* f) { f->myBlocks[1]->myConfigFileOffset = 5; },
      [](SpecFile* f) { f->myBlocks[1]->myDefaultValue = 5; },
      [](SpecFile* f) { f->myBlocks[1]->myMessageCommand = 5; },
      [](SpecFile* f) { f->myBlocks[1]->myMessageInfo = 5; },
      [](SpecFile* f) { f->myBlocks[1]->myMessagePosition = 5; },
      [](SpecFile* f) { f->myBlocks[1]->myMessageSize = 5; },
      [](SpecFile* f) { f->myBlocks[1]->myOptionName.Assign(u"Other"); },
      [](SpecFile* f) { f->myBlocks[1]->myRange.Assign("0..2"); },
      [](SpecFile* f) { f->myBlocks[0]->myAlts[0]->myMailbox.Assign(u"ON"); },
      [](SpecFile* f) { f->myBlocks[0]->myAlts[1]->myName.Assign(u"On"); },
      [](SpecFile* f) { f->myBlocks[0]->myAlts[1]->myValue = 2; },
      [](SpecFile* f) { f->myBlocks[0]->myAlts.RemoveAt(1); },
      [](SpecFile* f) { f->myBlocks.RemoveAt(2); },
  };
  for (Change change : changes) {
    SpecFile a, b;
    FillThree(&a);
    FillThree(&b);
    EXPECT_TRUE(a.Equals(b));
    // Removed items would leak; keep them for the file's destructor.
    SpecblockAlternative* alt = b.myBlocks[0]->myAlts[1];
    Specblock* last = b.myBlocks[2];
    change(&b);
    EXPECT_FALSE(a.Equals(b));
    // The kept pointers go back into the arrays so b's destructor frees them; their order no
    // longer matters once the comparison is done.
    if (b.myBlocks.Count() == 2) b.myBlocks.Append(last);
    if (b.myBlocks[0]->myAlts.Count() == 1) b.myBlocks[0]->myAlts.Append(alt);
  }
}

TEST(SpecFileOwnership, TakeOverMovesTheBlocksWhateverTheCounts) {
  // The pairs cover an empty target, an empty source, and each side larger than the other,
  // including 20 blocks on either side.
  const uint32_t counts[][2] = {{0, 3}, {3, 0}, {2, 3}, {3, 1}, {20, 2}, {2, 20}};
  for (const auto& c : counts) {
    SpecFile target, source;
    for (uint32_t i = 0; i < c[0]; ++i) AddBlock(&target, NewBlock(100 + i, 0, 1, 0));
    for (uint32_t i = 0; i < c[1]; ++i) AddBlock(&source, NewBlock(i, 0, 1, 0));
    Specblock* first = c[1] > 0 ? source.myBlocks[0] : nullptr;
    ASSERT_TRUE(target.TakeOver(source));
    EXPECT_EQ(source.Count(), 0u);
    ASSERT_EQ(target.Count(), c[1]);
    if (first != nullptr) {
      // The same block object now sits in the target: the blocks are moved, not copied, and their
      // order is kept, as the command values 0, 1, 2 show.
      EXPECT_EQ(target.myBlocks[0], first);
    }
    for (uint32_t i = 0; i < c[1]; ++i) EXPECT_EQ(target.Block(i)->myMessageCommand, i);
    // Still a sound array: it grows again.
    AddBlock(&target, NewBlock(7, 0, 1, 0));
  }
}

class SpecLoad : public ModelTest {};

TEST_F(SpecLoad, ATypeWithoutAFileGetsAnEmptySpecFile) {
  SpecFile f;
  AddBlock(&f, NewBlock(1, 0, 1, 0));
  // No spec file exists for fieldbus type 5, so the load succeeds with an empty file and removes
  // the block added before.
  ASSERT_TRUE(LoadSpecFile(ShippedDataFolder().c_str(), 0x0101, 5, 0, &f));
  EXPECT_EQ(f.Count(), 0u);
  // 144 is 0x90. The same type with version 0x0200 and version 0x01FF reads different files, so
  // the version's high byte decides whether the -V2 name is taken.
  ASSERT_TRUE(LoadSpecFile(ShippedDataFolder().c_str(), 0x0101, 144, 0x0200, &f));
  EXPECT_EQ(f.Count(), 4u) << "CC-Link version 2 file";
  ASSERT_TRUE(LoadSpecFile(ShippedDataFolder().c_str(), 0x0101, 144, 0x01FF, &f));
  EXPECT_EQ(f.Count(), 1u) << "a version 1.FF module never takes the -V2 file";
}

TEST_F(SpecLoad, FailuresLeaveTheFileAsItWas) {
  ScratchData data;
  // Fieldbus type 131 is 0x83, so this file is found, and its count of six makes the parse fail.
  data.Write("mailbox/0x01010083Spec.dat", "NbrOfEntries=6\r\n");  // refused: six blocks
  // 132 is 0x84. The directory under the file's name is used after the failure loop.
  std::filesystem::create_directories(data.Path() / "mailbox" / "0x01010084Spec.dat");  // a folder is no file
  ScratchData empty;
  // The second scratch folder loses its mailbox directory, so the listing cannot be read.
  std::filesystem::remove(empty.Path() / "mailbox");
  struct Case {
    std::string folder;
    uint32_t fieldbusType;
    uint32_t error;
  };
  const Case cases[] = {
      {data.Folder(), 131, PLT_LOC_ERR_ILLEGAL},
      {empty.Folder(), 131, PLT_LOC_ERR_FAILED_TO_ACCESS_DIRECTORY},
      {std::string(600, 'x'), 131, PLT_LOC_ERR_PATH_TOO_COMPLEX},
  };
  for (const Case& c : cases) {
    SpecFile f;
    FillThree(&f);
    SpecFile before;
    // A deep copy is taken before the load, so the file can be compared after each failure and
    // shown to be unchanged.
    ASSERT_TRUE(before.CopyFrom(f));
    FND_ClearLastError();
    EXPECT_FALSE(LoadSpecFile(c.folder.c_str(), 0x0101, c.fieldbusType, 0, &f));
    EXPECT_EQ(FND_LastErrorCode(), c.error);
    EXPECT_TRUE(f.Equals(before));
  }
  SpecFile f;
  FillThree(&f);
  // The directory named like the file for 0x84 is not chosen, so the load finds nothing and
  // succeeds with an empty file.
  EXPECT_TRUE(LoadSpecFile(data.Folder().c_str(), 0x0101, 132, 0, &f));
  EXPECT_EQ(f.Count(), 0u) << "a folder named like the file is not taken for it";
  // A listed file that cannot be opened (where the system has links).
  std::error_code ec;
  // 148 is 0x94. The link points at a path that does not exist. The error_code overload keeps
  // create_symlink from throwing where links cannot be made, and the case is then skipped.
  std::filesystem::create_symlink(data.Path() / "nowhere", data.Path() / "mailbox" / "0x01010094Spec.dat", ec);
  if (!ec) {
    // f was emptied by the load above, so this gives it three blocks again, and a failed load must
    // leave all three.
    FillThree(&f);
    FND_ClearLastError();
    EXPECT_FALSE(LoadSpecFile(data.Folder().c_str(), 0x0101, 148, 0, &f));
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_FAILED_TO_OPEN_FILE);
    EXPECT_EQ(f.Count(), 3u);
  }
}

}  // namespace
