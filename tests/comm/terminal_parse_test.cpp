/*
 * Feeds fixed screen texts straight into the terminal parsers for folder listings, the restart
 * report and the gateway and fieldbus information screens. It also drives scripted links through
 * the waiting and screen-reading loops, checking their results, error codes and the quiet window
 * each read asked for. MessageLink only keeps the gateway message that the restart judge sets.
 * BurstLink answers each 9-byte read request with the next scripted burst and records the window
 * found in bytes 5 and 6, so the windows used by the fast timing can be compared with exact
 * expected sequences. The parameterised suites build each test's name from its case description
 * with CaseName and print that description on failure.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "gateway/comm/gateway_info.h"
#include "gateway/comm/terminal.h"

namespace {

// Only the gateway message matters to the judge; the line is never used.
class MessageLink : public CNX_Link {
 public:
  // Any exchange fails, so a judge that tried to use the line would make the case fail.
  bool Exchange(const uint8_t*, uint32_t, uint8_t*, uint32_t*) override { return false; }
  bool CancelRequested() override { return false; }
  void SetGatewayMessage(const char16_t* text) override {
    myMessage = text;
    ++myMessages;
  }
  // Returns the previous drain setting, as std::exchange yields the old value.
  bool SetDrainAllowed(bool allowed) override { return std::exchange(myDrain, allowed); }

  std::u16string myMessage;
  int myMessages = 0;
  bool myDrain = true;
};

using Entries = std::vector<std::pair<std::string, int64_t>>;

// Test names and failure output from each case's description.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  // Characters that are not letters or digits become underscores, so "no space at all" becomes
  // no_space_at_all. The cast to unsigned char keeps isalnum defined for bytes above 127.
  for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

std::string Line(const std::string& size, const std::string& name) {
  std::string padded = size;
  while (padded.size() < 10) padded.insert(padded.begin(), ' ');
  return " " + padded + " " + name + "\r\n";
}

// A listing whose text is exactly one full 2048-byte read, closed inside it or cut behind a name.
std::string FullRead(bool closed) {
  std::string text = "dir\r\n";
  const std::string end = closed ? "\r\n\r\n\\mailbox>" : "";
  // Lines are added while 52 bytes of room remain for the final partial line and the end text.
  for (int i = 0; text.size() + 52 + end.size() < 2048; ++i) text += Line("100", "file" + std::to_string(i) + ".dat");
  // The first 12 bytes of a line with no name, that is a leading space, the padded size and its
  // separator, are left without their CRLF.
  text += Line("100", "").substr(0, 12);
  // The name "last" is padded with x so that the text, including any end text, is exactly 2048
  // bytes long. Without an end, the text stops inside that name.
  text += "last" + std::string(2048 - text.size() - end.size() - 4, 'x') + end;
  return text;
}

struct ListingCase {
  const char* what;
  std::string text;
  uint32_t code;  // 0: parses
  Entries entries;
};
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.what; }

class DirListing : public testing::TestWithParam<ListingCase> {};

TEST_P(DirListing, ParsesOrFailsWithItsCode) {
  const ListingCase& c = GetParam();
  CNX_DirList list;
  FND_ClearLastError();
  // A failing case must record the code as the last error and leave the list empty.
  bool ok = CNX_ParseDirListing(c.text.data(), uint32_t(c.text.size()), &list);
  if (c.code == 0) {
    ASSERT_TRUE(ok) << std::hex << FND_LastErrorCode();
    ASSERT_EQ(list.Count(), c.entries.size());
    for (uint32_t i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list[i].myName, c.entries[i].first);
      EXPECT_EQ(list[i].mySize, c.entries[i].second);
    }
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(FND_LastErrorCode(), c.code);
    EXPECT_EQ(list.Count(), 0u);
  }
  // The list is freed on both paths, because a failed parse may still have given it storage.
  CNX_FreeDirList(&list);
}

// Two files with sizes 327 and 1252 after the echoed command; each case adds its own ending.
const std::string kTwoFiles = "dir\r\n" + Line("327", "0x01010010Spec.dat") + Line("1252", "0x01010090Spec-V2.dat");

INSTANTIATE_TEST_SUITE_P(
    Cases, DirListing,
    testing::Values(
        ListingCase{"closed by an empty line",
                    kTwoFiles + "\r\n\\mailbox>",
                    0,
                    {{"0x01010010Spec.dat", 327}, {"0x01010090Spec-V2.dat", 1252}}},
        ListingCase{"folders, a line without a name, a name with spaces",
                    "dir\r\n Files:\r\n" + Line("<DIR>", "cfg") + Line("2100", "type file.txt") + "\r\n",
                    0,
                    {{"cfg", 0}, {"type file.txt", 2100}}},
        ListingCase{"sizes are 32-bit and sign-extended",
                    Line("-5", "a") + Line("4294967295", "b") + Line("2147483648", "c") + "\r\n",
                    0,
                    {{"a", -5}, {"b", -1}, {"c", -2147483648LL}}},
        ListingCase{"text ending right behind a name",
                    "dir\r\n" + Line("7", "a.dat") + "  12 b.dat",
                    0,
                    {{"a.dat", 7}, {"b.dat", 12}}},
        ListingCase{"folder prompt instead of the empty line", kTwoFiles + "\\mailbox>", 7, {}},
        ListingCase{"a full read without its end", FullRead(false), 7, {}},
        ListingCase{"no space at all", "dir\r\n\\>", 7, {}}, ListingCase{"empty text", "", 7, {}},
        ListingCase{"only a size before the text ends", "dir\r\n   42", 7, {}},
        ListingCase{"name of 1022 bytes", Line("1", std::string(1022, 'n')) + "\r\n", 0, {{std::string(1022, 'n'), 1}}},
        ListingCase{"name of 1023 bytes",
                    Line("1", "a") + Line("1", std::string(1023, 'n')) + "\r\n",
                    PLT_LOC_ERR_BUFFER_TOO_SMALL,
                    {}}),
    CaseName<ListingCase>);

TEST(DirListingFixture, OnlyAFullReadEndingBehindANameIsRefused) {
  // Both variants must fill exactly one 2048-byte read, or the refusal would not be about a full
  // read.
  EXPECT_EQ(FullRead(true).size(), 2048u);
  EXPECT_EQ(FullRead(false).size(), 2048u);
  CNX_DirList list;
  std::string closed = FullRead(true);
  ASSERT_TRUE(CNX_ParseDirListing(closed.data(), uint32_t(closed.size()), &list));
  EXPECT_GT(list.Count(), 40u);
  // The closed variant keeps the padded final name, which starts with "last".
  EXPECT_EQ(std::string(list[list.Count() - 1].myName).substr(0, 4), "last");
  CNX_FreeDirList(&list);
  // One byte short of a full read, a text ending behind a name is complete.
  std::string cut = FullRead(false);
  // Dropping the last x makes the text 2047 bytes, so a text ending behind a name is accepted
  // again.
  ASSERT_TRUE(CNX_ParseDirListing(cut.data(), uint32_t(cut.size() - 1), &list));
  EXPECT_GT(list.Count(), 40u);
  CNX_FreeDirList(&list);
}

const std::string kReportHead =
    "reboot\r\nRestarting the gateway...\r\n\r\nOmbrix Brovex gateway, bootloader 1.00, application 1.07\r\n"
    "Upper network: OMB-EIP-S\r\nLower network: OMB-COP-S\r\n";
// The marker closes the report; without it the case fails with code 5, whatever came before.
const std::string kMarker = "\r\nPress ESC to enter configuration interface\r\n";
// The text between this line and the marker is the gateway's own error report.
const std::string kVerifying = "Verifying file system and generating configuration.....";

struct ReportCase {
  const char* what;
  std::string text;
  uint32_t code;  // 0: success
  std::u16string message;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.what; }

class RestartReport : public testing::TestWithParam<ReportCase> {};

TEST_P(RestartReport, IsJudged) {
  const ReportCase& c = GetParam();
  MessageLink link;
  FND_ClearLastError();
  bool ok = CNX_JudgeRestartReport(link, c.text.data(), uint32_t(c.text.size()));
  EXPECT_EQ(ok, c.code == 0);
  if (c.code != 0) {
    EXPECT_EQ(FND_LastErrorCode(), c.code);
  }
  // The message is set exactly once for the gateway-report code, and never for success or the
  // other failures.
  EXPECT_EQ(link.myMessages, c.code == kCNX_ErrGatewayReport ? 1 : 0);
  EXPECT_EQ(link.myMessage, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestartReport,
    testing::Values(
        ReportCase{"modules ok", kReportHead + "Both Ombrix modules are OK. Exchanging data\r\n" + kMarker, 0, u""},
        ReportCase{"the gateway's own text", kReportHead + kVerifying + "\r\nNo configuration found\r\n" + kMarker, 6,
                   u"No configuration found"},
        ReportCase{
            "several lines, trimmed at both ends",
            kReportHead + kVerifying + " \r\n\r\n  Lower module OMB-COP-S\r\nexpected OMB-DPV1-S  \r\n" + kMarker, 6,
            u"Lower module OMB-COP-S\r\nexpected OMB-DPV1-S"},
        ReportCase{"8-bit text widened", kReportHead + kVerifying + "\r\nFehler \xE9\r\n" + kMarker, 6,
                   u"Fehler \u00E9"},
        ReportCase{"nothing between", kReportHead + kVerifying + kMarker, 6, u""},
        ReportCase{"neither verdict", kReportHead + kMarker, 5, u""},
        ReportCase{"no marker", kReportHead + kVerifying + "\r\nNo configuration found\r\n", 5, u""}),
    CaseName<ReportCase>);

const std::string kGatewayScreen =
    "\r\n---------------------------------------------------\r\n Gateway System information\r\n"
    "---------------------------------------------------\r\n"
    " Bootloader Version:    1.00\r\n"
    " Application Version:   2.10\r\n"
    " Product Version:       1.07\r\n"
    " Serial Number (Hex):   0001E240\r\n"
    "\r\nPress ESC to continue";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  // Only the first occurrence is replaced. The text is returned unchanged when from is absent.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(GatewayScreen, ParsesVersionsAndSerial) {
  CNX_GatewayInfo info{};
  ASSERT_TRUE(CNX_ParseGatewayInfo(kGatewayScreen.data(), uint32_t(kGatewayScreen.size()), &info));
  // "1.00" gives 0x0100: the major number goes in the high byte and the minor number in the low
  // byte, so "2.10" gives 0x020A, because 10 is 0x0A.
  EXPECT_EQ(info.myBootloaderVersion, 0x0100u);
  EXPECT_EQ(info.myApplicationVersion, 0x020Au);
  EXPECT_EQ(info.myProductVersion, 0x0107u);
  // The serial number is read as hexadecimal text.
  EXPECT_EQ(info.mySerialNumber, 0x0001E240u);
}

TEST(GatewayScreen, FailsWithSevenWhenAValueCannotBeRead) {
  const std::string valueAtEnd = kGatewayScreen.substr(0, kGatewayScreen.find("0001E240"));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"label missing", Replace(kGatewayScreen, "Product Version:", "Product version:")},
      {"labels out of order", Replace(Replace(kGatewayScreen, "Application Version:", "Product Version:X"),
                                      " Product Version:       1.07", " Application Version:   1.07")},
      {"value ends the text", valueAtEnd},
      {"value of 1023 characters", Replace(kGatewayScreen, "0001E240", std::string(1023, '1'))},
      {"empty text", ""},
  };
  for (const auto& [what, text] : cases) {
    CNX_GatewayInfo info{1, 2, 3, 4};
    FND_ClearLastError();
    EXPECT_FALSE(CNX_ParseGatewayInfo(text.data(), uint32_t(text.size()), &info)) << what;
    EXPECT_EQ(FND_LastErrorCode(), uint32_t(kCNX_ErrTerminalParsing)) << what;
    // On failure the parser must leave the output alone, so the serial number set beforehand stays
    // 4.
    EXPECT_EQ(info.mySerialNumber, 4u) << what;
  }
  // 1014 zeros followed by the 8 digits make 1022 characters, which still parse and give the same
  // value. One more character fails, as in the 1023 case above.
  std::string longest = Replace(kGatewayScreen, "0001E240", std::string(1014, '0') + "0001E240");
  CNX_GatewayInfo info{};
  EXPECT_TRUE(CNX_ParseGatewayInfo(longest.data(), uint32_t(longest.size()), &info));
  EXPECT_EQ(info.mySerialNumber, 0x0001E240u);
}

std::string Section(const std::string& line, const std::string& mac, const std::string& serial) {
  std::string text = line +
                     "\r\n Bootloader Version:    1.02\r\n Application Version:   2.10\r\n"
                     " Serial Number (Hex):   " +
                     serial + "\r\n";
  // A section without a MAC omits the line, and the parsed MAC is then empty.
  if (!mac.empty()) text += " Ethernet Mac ID (Hex): " + mac + "\r\n";
  return text + "---------------------------------------------------\r\n";
}

std::string FieldbusScreen(const std::string& upper, const std::string& lower) {
  return "\r\n---------------------------------------------------\r\n Fieldbus System information\r\n"
         "---------------------------------------------------\r\n" +
         upper + lower + "\r\nPress ESC to continue";
}

std::string Narrow(const char16_t* text) {
  std::string out;
  // Each UTF-16 unit is cut to one byte, which is enough for the ASCII the cases compare.
  for (; *text; ++text) out += char(*text);
  return out;
}

struct FieldbusCase {
  const char* what;
  std::string text;
  std::string upperName, upperMac, lowerName, lowerMac;
};
void PrintTo(const FieldbusCase& c, std::ostream* os) { *os << c.what; }

class FieldbusScreenCase : public testing::TestWithParam<FieldbusCase> {};

TEST_P(FieldbusScreenCase, GivesUpperThenLowerModule) {
  const FieldbusCase& c = GetParam();
  CNX_ModuleInfo modules[2];
  ASSERT_TRUE(CNX_ParseFieldbusInfo(c.text.data(), uint32_t(c.text.size()), modules))
      << std::hex << FND_LastErrorCode();
  // The upper module comes first on the screen but is stored at index 1, and the lower module at
  // index 0.
  EXPECT_EQ(Narrow(modules[1].myName.Text()), c.upperName);
  EXPECT_EQ(Narrow(modules[1].myMac.Text()), c.upperMac);
  EXPECT_EQ(Narrow(modules[0].myName.Text()), c.lowerName);
  EXPECT_EQ(Narrow(modules[0].myMac.Text()), c.lowerMac);
  for (const CNX_ModuleInfo& m : modules) {
    EXPECT_EQ(m.myBootloaderVersion, 0x0102u);
    EXPECT_EQ(m.myApplicationVersion, 0x020Au);
  }
  // Each section keeps its own serial number: 00BC614F for the upper module and 00BC614E for the
  // lower one.
  EXPECT_EQ(modules[1].mySerialNumber, 0x00BC614Fu);
  EXPECT_EQ(modules[0].mySerialNumber, 0x00BC614Eu);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldbusScreenCase,
    testing::Values(
        FieldbusCase{"upper shows a MAC",
                     FieldbusScreen(Section("OMB-EIP-S (slave)", "02-00-00-BC-61-4F", "00BC614F"),
                                    Section("OMB-COP-S (slave)", "", "00BC614E")),
                     "OMB-EIP-S", "02-00-00-BC-61-4F", "OMB-COP-S", ""},
        FieldbusCase{"only the lower shows one",
                     FieldbusScreen(Section("Module X (master)", "", "00BC614F"),
                                    Section("Module Y (slave)", "02-00-00-BC-61-4E", "00BC614E")),
                     "Module X", "", "Module Y", "02-00-00-BC-61-4E"},
        FieldbusCase{"no tail, two tails",
                     FieldbusScreen(Section("Plain name", "", "00BC614F"), Section("A (b) (c)", "", "00BC614E")),
                     "Plain name", "", "A (b)", ""},
        FieldbusCase{"tail only", FieldbusScreen(Section("(x)", "", "00BC614F"), Section("B(y)", "", "00BC614E")), "",
                     "", "", ""}),
    CaseName<FieldbusCase>);

TEST(FieldbusScreen, FailsWithSevenWhenASectionCannotBeRead) {
  std::string good = FieldbusScreen(Section("OMB-EIP-S (slave)", "02-00-00-BC-61-4F", "00BC614F"),
                                    Section("OMB-COP-S (slave)", "", "00BC614E"));
  // The text is cut right before the last rule, which is the one that closes the lower module's
  // section.
  std::string noClosingRule = good.substr(0, good.rfind("---------------------------------------------------"));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no banner", Replace(good, "Fieldbus System information", "Gateway System information")},
      {"no rule after the lower module", noClosingRule},
      {"module line runs to the end", good.substr(0, good.find("OMB-EIP-S (slave)") + 10)},
      {"serial label missing", Replace(good, "Serial Number (Hex):   00BC614E", "Serial:   00BC614E")},
      {"module line of 1024 characters", Replace(good, "OMB-EIP-S (slave)", std::string(1024, 'M'))},
  };
  for (const auto& [what, text] : cases) {
    CNX_ModuleInfo modules[2];
    FND_ClearLastError();
    EXPECT_FALSE(CNX_ParseFieldbusInfo(text.data(), uint32_t(text.size()), modules)) << what;
    EXPECT_EQ(FND_LastErrorCode(), uint32_t(kCNX_ErrTerminalParsing)) << what;
  }
}

}  // namespace

namespace {

// Answers each read request with the next burst of a screen; an exhausted
// script is a quiet line. Records every read's quiet window.
class BurstLink : public CNX_Link {
 public:
  explicit BurstLink(std::vector<std::string> bursts) : myBursts(std::move(bursts)) {}
  bool Exchange(const uint8_t* frame, uint32_t n, uint8_t* answer, uint32_t* answerLength) override {
    // Frames of type 0 send text, and a single zero byte acknowledges them without using a burst.
    if (frame[0] == 0) {
      *answerLength = 1;
      answer[0] = 0;
      return true;
    }
    // Only 9-byte read requests are served, and other frames fail the exchange.
    if (n != 9) return false;
    // Only the low 16 bits of the little-endian window are recorded, which is enough for the
    // windows the cases expect.
    myWindows.push_back(uint32_t(frame[5]) | uint32_t(frame[6]) << 8);
    std::string burst = myNext < myBursts.size() ? myBursts[myNext++] : std::string();
    answer[0] = 0;
    std::memcpy(answer + 1, burst.data(), burst.size());
    *answerLength = uint32_t(burst.size() + 1);
    return true;
  }
  bool CancelRequested() override { return false; }
  void SetGatewayMessage(const char16_t*) override {}
  bool SetDrainAllowed(bool allowed) override { return allowed; }

  std::vector<std::string> myBursts;
  size_t myNext = 0;
  std::vector<uint32_t> myWindows;
};

struct WaitCase {
  const char* what;
  std::vector<std::string> bursts;
  const char* second;
  std::vector<uint32_t> fastWindows;  // the quiet window of each read
};

std::ostream& operator<<(std::ostream& out, const WaitCase& c) { return out << c.what; }

class FastWaitFor : public testing::TestWithParam<WaitCase> {};

// The fast timing ends a screen once its text closes what came and the line
// settled; text that also occurs inside screens waits out the rest of a window,
// so no part of the screen is left over for the next step.
TEST_P(FastWaitFor, EndsWhenTheScreenHasEnded) {
  const WaitCase& c = GetParam();
  BurstLink link(c.bursts);
  CNX_SetStrictTiming(false);
  EXPECT_TRUE(CNX_WaitFor(link, 500, kCNX_MainMenuBanner, c.second));
  // All scripted bursts must be read, so nothing is left for the next step.
  EXPECT_EQ(link.myNext, c.bursts.size()) << "every burst of the screen consumed";
  EXPECT_EQ(link.myWindows, c.fastWindows);
}

const std::string kMenuHead = std::string(kCNX_MainMenuBanner) + "\r\n 1  Gateway -> information\r\n";

INSTANTIATE_TEST_SUITE_P(
    Screens, FastWaitFor,
    testing::Values(
        WaitCase{"prompt on its own line", {kMenuHead + "\r\n>"}, ">", {kCNX_SettleMs}},
        WaitCase{"prompt in a later burst", {kMenuHead, "\r\n>"}, ">",
                 {kCNX_SettleMs, kCNX_PassMs - kCNX_SettleMs, kCNX_SettleMs}},
        WaitCase{"arrow inside the menu, then a pause",
                 {std::string(kCNX_MainMenuBanner) + "\r\n 1  Gateway ->", " information\r\n\r\n>"},
                 ">",
                 {kCNX_SettleMs, kCNX_PassMs - kCNX_SettleMs, kCNX_SettleMs}},
        WaitCase{"marker with text behind it", {kMenuHead + "Press ESC to continue\r\n"}, kCNX_PressEsc,
                 {kCNX_SettleMs, kCNX_PassMs - kCNX_SettleMs}},
        WaitCase{"folder prompt", {kMenuHead + "\\mailbox>"}, "\\mailbox>", {kCNX_SettleMs}},
        WaitCase{"folder prompt for any prompt", {kMenuHead + "\r\n\\cfg>"}, ">", {kCNX_SettleMs}}),
    CaseName<WaitCase>);

}  // namespace

namespace {

uint32_t Sum(const std::vector<uint32_t>& windows) {
  uint32_t sum = 0;
  for (uint32_t w : windows) sum += w;
  return sum;
}

// A silent line: the fast timing's settle reads give up after exactly the
// quiet time of the strict timing's windows, never later.
TEST(FastTiming, GivesUpAfterTheStrictQuietTime) {
  for (bool strict : {true, false}) {
    CNX_SetStrictTiming(strict);
    BurstLink waitLink({});
    // With a budget of 100, WaitFor gives up after windows adding up to 1000 ms.
    EXPECT_FALSE(CNX_WaitFor(waitLink, 100, "", ">"));
    BurstLink screenLink({});
    char text[64];
    uint32_t n = 0;
    // A silent screen read succeeds with no text, while the wait and the listing fail.
    EXPECT_TRUE(CNX_ReadScreen(screenLink, 500, kCNX_GatewayInfoBanner, kCNX_PressEsc, text, sizeof text, &n));
    EXPECT_EQ(n, 0u);
    BurstLink listLink({});
    CNX_DirList list;
    EXPECT_FALSE(CNX_ListDir(listLink, "\\mailbox", &list));
    // The switch is reset before the expectations, so a failed check cannot leave strict timing
    // on.
    CNX_SetStrictTiming(false);
    EXPECT_EQ(Sum(waitLink.myWindows), 1000u) << strict;
    EXPECT_EQ(Sum(screenLink.myWindows), 500u) << strict;
    EXPECT_EQ(Sum(listLink.myWindows), 500u) << strict;
    for (const auto* windows : {&waitLink.myWindows, &screenLink.myWindows, &listLink.myWindows})
      for (uint32_t w : *windows) EXPECT_LE(w, strict ? 500u : kCNX_SettleMs) << strict;
  }
}

struct ScreenCase {
  const char* what;
  std::vector<std::string> bursts;
  size_t consumed;  // bursts read before the screen was taken as ended
  std::vector<uint32_t> fastWindows;
};

std::ostream& operator<<(std::ostream& out, const ScreenCase& c) { return out << c.what; }

class FastScreenRead : public testing::TestWithParam<ScreenCase> {};

// An information screen drawn again: it ends with its hint behind its banner,
// and only there; the strict timing reads it in one 500 ms window.
TEST_P(FastScreenRead, EndsAtTheHintBehindTheBanner) {
  const ScreenCase& c = GetParam();
  std::string expected;
  for (size_t i = 0; i < c.consumed; ++i) expected += c.bursts[i];
  // The buffer is one byte short of a 2048-byte read.
  char text[2047];
  uint32_t n = 0;
  BurstLink link(c.bursts);
  CNX_SetStrictTiming(false);
  // In fast timing the text read must be exactly the consumed bursts joined together.
  ASSERT_TRUE(CNX_ReadScreen(link, 500, kCNX_GatewayInfoBanner, kCNX_PressEsc, text, sizeof text, &n));
  EXPECT_EQ(std::string(text, n), expected);
  EXPECT_EQ(link.myWindows, c.fastWindows);

  // In strict timing one 500 ms read takes only the first burst.
  BurstLink strictLink({c.bursts[0]});
  CNX_SetStrictTiming(true);
  ASSERT_TRUE(CNX_ReadScreen(strictLink, 500, kCNX_GatewayInfoBanner, kCNX_PressEsc, text, sizeof text, &n));
  CNX_SetStrictTiming(false);
  EXPECT_EQ(strictLink.myWindows, (std::vector<uint32_t>{500}));
  EXPECT_EQ(std::string(text, n), c.bursts[0]);
}

const std::string kInfoHead = "\r\n" + std::string(kCNX_GatewayInfoBanner) + "\r\n Bootloader Version:    1.00\r\n";
// Sixteen settle windows and the 20 ms that make them 500 ms of quiet.
std::vector<uint32_t> QuietTail() {
  // With these 16 windows plus the remainder, the quiet time adds up to exactly 500 ms.
  std::vector<uint32_t> windows(16, kCNX_SettleMs);
  windows.push_back(500 - 16 * kCNX_SettleMs);
  return windows;
}
std::vector<uint32_t> Then(std::vector<uint32_t> head, const std::vector<uint32_t>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FastScreenRead,
    testing::Values(
        ScreenCase{"whole in one read", {kInfoHead + kCNX_PressEsc}, 1, {kCNX_SettleMs}},
        ScreenCase{"in bursts", {kInfoHead, " Serial Number (Hex):   0001E240\r\n\r\n", kCNX_PressEsc}, 3,
                   {kCNX_SettleMs, kCNX_SettleMs, kCNX_SettleMs}},
        ScreenCase{"a hint left from before the banner", {kCNX_PressEsc, kInfoHead + kCNX_PressEsc}, 2,
                   {kCNX_SettleMs, kCNX_SettleMs}},
        ScreenCase{"text behind the hint waits out the quiet time",
                   {kInfoHead + kCNX_PressEsc + "\r\n"}, 1, Then({kCNX_SettleMs}, QuietTail())}),
    CaseName<ScreenCase>);

// "Waiting for host..." with the transfer's first request right behind it:
// the request is the caller's, so no further window is waited.
TEST(FastWaitForRest, HandsOverWhatFollowsWithoutAnotherWindow) {
  BurstLink link({"config\r\nWaiting for host...C"});
  CNX_SetStrictTiming(false);
  char rest[64];
  uint32_t restLength = 0;
  // "C" is the first byte of the transfer after the waiting text. It goes back to the caller in
  // rest, and is not treated as more screen text.
  ASSERT_TRUE(CNX_WaitForRest(link, 500, "", kCNX_WaitingForHost, rest, sizeof rest, &restLength));
  EXPECT_EQ(std::string(rest, restLength), "C");
  // Only the first settle window is used, since no further window is waited.
  EXPECT_EQ(link.myWindows, (std::vector<uint32_t>{kCNX_SettleMs}));
}

}  // namespace
