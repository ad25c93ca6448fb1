/*
 * Drives the terminal-level gateway commands against a simulated gateway: moving between screen
 * states, logging in, changing and listing folders, and restarting. Each test checks the results
 * and error codes, and some also check the keys that reached the line. The simulator's transcript
 * records received keys on RX lines, and Received pulls them out from a marked offset so that one
 * step's keys can be compared on their own. SimGateway options inject faults such as silence after
 * a given command, a changed password, startup errors or very full mailboxes. QuickRestartLink
 * wraps the simulator's link so that a restart's read budget is used up without waiting out the
 * real time. Strict timing is a global switch, so each test that sets it puts it back to false.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "comm_support.h"
#include "foundation/error.h"
#include "gateway/comm/terminal.h"

using commtest::SimGateway;
namespace fs = std::filesystem;

namespace {

// The keys the gateway received from transcript offset from on, escaped as the transcript writes them.
std::string Received(const SimGateway& gateway, size_t from) {
  // Only the log written after offset from is scanned, so keys sent by earlier steps stay out of
  // the result.
  std::istringstream lines(gateway.sim.Log().substr(from));
  std::string line, keys;
  while (std::getline(lines, line)) {
    size_t rx = line.find(" RX \"");
    // The keys are the text between the opening quote and the line's last character. For the line
    // t RX "ab": rx is 1, the substring starts at 6 and has length 9 - 1 - 6 = 2, which gives ab.
    // Lines with no key text between the quotes are skipped.
    if (rx != std::string::npos && line.size() > rx + 6) keys += line.substr(rx + 5, line.size() - rx - 6);
  }
  return keys;
}

// The whole login sequence in the transcript's escaped form, with its backslashes kept literal so
// it compares directly with Received.
const char* kLoginKeys = "\\x1BA5admin\\rqrt4189\\r";

std::vector<std::pair<std::string, int64_t>> Entries(const CNX_DirList& list) {
  std::vector<std::pair<std::string, int64_t>> entries;
  // Keeps the parser's order, so comparing with FilesIn also checks that the listing comes sorted
  // by name.
  for (const CNX_DirEntry& e : list) entries.emplace_back(e.myName, e.mySize);
  return entries;
}

std::vector<std::pair<std::string, int64_t>> FilesIn(const fs::path& folder) {
  std::vector<std::pair<std::string, int64_t>> entries;
  for (const auto& entry : fs::directory_iterator(folder))
    entries.emplace_back(entry.path().filename().string(), int64_t(fs::file_size(entry.path())));
  // Sorted by name, because directory_iterator gives no fixed order.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Shortens the reads after "reboot" to 1 ms so that the read budget, not the clock, is what runs out.
class QuickRestartLink : public CNX_Link {
 public:
  explicit QuickRestartLink(CNX_Link& inner) : myInner(inner) {}
  bool Exchange(const uint8_t* frame, uint32_t n, uint8_t* answer, uint32_t* answerLength) override {
    // The 8-byte frame of type 0 carrying "reboot" and a CR marks the point from which reads are
    // shortened.
    if (n == 8 && std::memcmp(frame, "\0reboot\r", 8) == 0) myRebooted = true;
    // Everything before the reboot, and any frame that is not a 9-byte type-1 read, goes through
    // unchanged.
    if (!myRebooted || n != 9 || frame[0] != 1) return myInner.Exchange(frame, n, answer, answerLength);
    ++myReadsAfterReboot;
    uint8_t quick[9];
    std::memcpy(quick, frame, 5);
    const uint8_t oneMs[4] = {1, 0, 0, 0};
    // Bytes 5 to 8 carry the read's window as a little-endian count, here replaced by 1. The first
    // five bytes of the frame are kept.
    std::memcpy(quick + 5, oneMs, 4);
    return myInner.Exchange(quick, 9, answer, answerLength);
  }
  bool CancelRequested() override { return myInner.CancelRequested(); }
  void SetGatewayMessage(const char16_t* text) override { myInner.SetGatewayMessage(text); }
  bool SetDrainAllowed(bool allowed) override { return myInner.SetDrainAllowed(allowed); }

  bool myRebooted = false;
  int myReadsAfterReboot = 0;

 private:
  CNX_Link& myInner;
};

}  // namespace

TEST(TerminalGoTo, EveryStateIsReachedOrRefused) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  // Every state from 0 to 8 except 5 is reached in turn, and the run ends back at state 0.
  for (int state : {0, 1, 2, 3, 4, 6, 7, 8, 0}) EXPECT_TRUE(CNX_GoTo(gateway.link, state)) << state;
  for (int state : {5, 9, 42, -1}) {
    int64_t exchanges = gateway.link.myExchanges;
    FND_ClearLastError();
    EXPECT_FALSE(CNX_GoTo(gateway.link, state)) << state;
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_NOT_IMPLEMENTED) << state;
    // A refused state is rejected before any exchange, so the link's exchange count stays the
    // same.
    EXPECT_EQ(gateway.link.myExchanges, exchanges) << "nothing goes on the line for state " << state;
  }
}

TEST(TerminalGoTo, LoginFromAnyScreenSendsItsKeysInOrder) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  for (int from : {-1, 1, 4, 7, 8}) {
    // -1 stands for logging in from whatever screen Open left, with no GoTo first.
    if (from >= 0) {
      ASSERT_TRUE(CNX_GoTo(gateway.link, from)) << from;
    }
    size_t mark = gateway.sim.Log().size();
    ASSERT_TRUE(CNX_LogIn(gateway.link)) << from;
    EXPECT_EQ(Received(gateway, mark), kLoginKeys) << "from state " << from;
  }
}

TEST(TerminalGoTo, MainMenuDrawnOnlyAfterTheSecondEscIsAccepted) {
  // The menu stays silent for 700 ms, so the first ESC gets no answer and exactly one more ESC is
  // needed before it is drawn.
  SimGateway gateway({"--silent-on", "menu", "--silent-ms", "700"});
  ASSERT_TRUE(gateway.Open());
  size_t mark = gateway.sim.Log().size();
  EXPECT_TRUE(CNX_GoTo(gateway.link, 0)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(Received(gateway, mark), "\\x1B\\x1B");
}

TEST(TerminalGoTo, LoginThatIsNotAnsweredTimesOut) {
  const std::vector<std::vector<std::string>> faults = {
      {"--silent-on", "admin"},     // nothing after "A"
      {"--set", "password=other"},  // "Login incorrect" instead of the prompt
  };
  for (const auto& args : faults) {
    SimGateway gateway(args);
    ASSERT_TRUE(gateway.Open());
    FND_ClearLastError();
    // Both faults end in a timeout: one because nothing follows after the user name, and one
    // because the wrong password leaves the prompt unanswered.
    EXPECT_FALSE(CNX_LogIn(gateway.link)) << args[1];
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_COMM_TIMEOUT) << args[1];
  }
}

TEST(TerminalFolders, ListingsShowTheGatewaysFilesWithTheirSizes) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  ASSERT_TRUE(CNX_LogIn(gateway.link));

  ASSERT_TRUE(CNX_ChangeDir(gateway.link, "\\mailbox"));
  CNX_DirList list;
  ASSERT_TRUE(CNX_ListDir(gateway.link, "\\mailbox", &list)) << std::hex << FND_LastErrorCode();
  // The listing must match the files shipped in the simulator's data folder, names and byte sizes
  // alike.
  std::vector<std::pair<std::string, int64_t>> shipped = FilesIn(fs::path(GATEWAYSIM_DUX) / "mailbox");
  ASSERT_FALSE(shipped.empty());
  EXPECT_EQ(Entries(list), shipped);
  CNX_FreeDirList(&list);

  ASSERT_TRUE(CNX_ChangeDir(gateway.link, "\\"));
  ASSERT_TRUE(CNX_ListDir(gateway.link, "\\", &list));
  std::vector<std::pair<std::string, int64_t>> root = {
      {"cfg", 0}, {"mailbox", 0}, {"type.txt", int64_t(fs::file_size(fs::path(GATEWAYSIM_DUX) / "type.txt"))}};
  EXPECT_EQ(Entries(list), root);
  CNX_FreeDirList(&list);

  // An empty folder lists nothing, and that is no failure.
  fs::remove(gateway.sim.Root() / "cfg" / "config.cfg");
  ASSERT_TRUE(CNX_ChangeDir(gateway.link, "\\cfg"));
  ASSERT_TRUE(CNX_ListDir(gateway.link, "\\cfg", &list)) << std::hex << FND_LastErrorCode();
  EXPECT_EQ(list.Count(), 0u);
}

// 200 files make a listing of about 5 KB, more than one read holds.
TEST(TerminalFolders, AFullMailboxIsListedWhole) {
  SimGateway gateway({"--mailbox-files", "200"});
  ASSERT_TRUE(gateway.Open());
  ASSERT_TRUE(CNX_LogIn(gateway.link));
  ASSERT_TRUE(CNX_ChangeDir(gateway.link, "\\mailbox"));
  CNX_DirList list;
  ASSERT_TRUE(CNX_ListDir(gateway.link, "\\mailbox", &list)) << std::hex << FND_LastErrorCode();
  std::vector<std::pair<std::string, int64_t>> all = FilesIn(gateway.sim.Root() / "mailbox");
  // The mailbox holds the shipped files on top of the 200 generated ones, so there are more than
  // 200.
  ASSERT_GT(all.size(), 200u);
  EXPECT_EQ(Entries(list), all);
  CNX_FreeDirList(&list);
}

TEST(TerminalFolders, MissingFolderAndSilentListingFail) {
  {
    SimGateway gateway;
    ASSERT_TRUE(gateway.Open());
    ASSERT_TRUE(CNX_LogIn(gateway.link));
    FND_ClearLastError();
    EXPECT_FALSE(CNX_ChangeDir(gateway.link, "\\nothere"));
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_COMM_TIMEOUT);
    // A 300-character folder name is refused as too long for the buffer.
    EXPECT_FALSE(CNX_ChangeDir(gateway.link, std::string(300, 'x').c_str()));
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_BUFFER_TOO_SMALL);
  }
  {
    SimGateway gateway({"--silent-on", "dir"});
    ASSERT_TRUE(gateway.Open());
    ASSERT_TRUE(CNX_LogIn(gateway.link));
    CNX_DirList list;
    FND_ClearLastError();
    EXPECT_FALSE(CNX_ListDir(gateway.link, "\\", &list));
    // When the line stays silent after dir, the empty text counts as a parsing failure, and the
    // list is left empty.
    EXPECT_EQ(FND_LastErrorCode(), uint32_t(kCNX_ErrTerminalParsing));
    EXPECT_EQ(list.Count(), 0u);
  }
  {
    // About 75 KB without its prompt in the first 64 KiB: a listing that does not end.
    SimGateway gateway({"--mailbox-files", "3000"});
    ASSERT_TRUE(gateway.Open());
    ASSERT_TRUE(CNX_LogIn(gateway.link) && CNX_ChangeDir(gateway.link, "\\mailbox"));
    CNX_DirList list;
    FND_ClearLastError();
    EXPECT_FALSE(CNX_ListDir(gateway.link, "\\mailbox", &list));
    EXPECT_EQ(FND_LastErrorCode(), uint32_t(kCNX_ErrTerminalParsing));
    EXPECT_EQ(list.Count(), 0u);
  }
}

TEST(TerminalRestart, ModulesOkSucceeds) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  EXPECT_TRUE(CNX_RestartAndWait(gateway.link)) << std::hex << FND_LastErrorCode();
  // A restart whose modules report OK sets no gateway message.
  EXPECT_TRUE(gateway.link.myGatewayMessage.empty());
  EXPECT_NE(gateway.sim.Log().find("event reboot"), std::string::npos);
}

TEST(TerminalRestart, StartupErrorGivesSixWithTheGatewaysText) {
  const std::string report = "Lower module OMB-COP-S does not match the configuration (OMB-DPV1-S)";
  SimGateway gateway({"--startup-error", report});
  ASSERT_TRUE(gateway.Open());
  FND_ClearLastError();
  EXPECT_FALSE(CNX_RestartAndWait(gateway.link));
  EXPECT_EQ(FND_LastErrorCode(), uint32_t(kCNX_ErrGatewayReport));
  EXPECT_EQ(gateway.link.myGatewayMessage, commtest::ToUtf16(report));
}

TEST(TerminalRestart, SilentStartFails) {
  {
    SimGateway gateway({"--silent-on", "login"});
    ASSERT_TRUE(gateway.Open());
    FND_ClearLastError();
    EXPECT_FALSE(CNX_RestartAndWait(gateway.link));
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_COMM_TIMEOUT);
    // Without a login prompt the reboot command is never sent.
    EXPECT_EQ(gateway.sim.Log().find("event reboot"), std::string::npos) << "no reboot without the prompt";
  }
  // Both timings give up after the same quiet time: 1000 windows of 100 ms,
  // or as many settle windows as add up to it.
  for (bool strict : {true, false}) {
    SimGateway gateway({"--silent-on", "reboot"});
    ASSERT_TRUE(gateway.Open());
    QuickRestartLink link(gateway.link);
    // Each pass resets strict timing right after the restart, so a failed expectation cannot carry
    // the setting into later tests.
    CNX_SetStrictTiming(strict);
    FND_ClearLastError();
    EXPECT_FALSE(CNX_RestartAndWait(link));
    CNX_SetStrictTiming(false);
    EXPECT_EQ(FND_LastErrorCode(), uint32_t(kCNX_ErrStartupProblem));
    EXPECT_TRUE(link.myRebooted);
    // Each read is charged in units where a 100 ms pass costs 10, and the budget is 10000. Strict:
    // cost = 10, so reads = (10000 + 9) / 10 = 1000. Fast: the charge is 10 * kCNX_SettleMs /
    // kCNX_PassMs, rounded down, and the reads are rounded up to cover the whole budget.
    const int64_t cost = 10 * (strict ? kCNX_PassMs : kCNX_SettleMs) / kCNX_PassMs;
    EXPECT_EQ(link.myReadsAfterReboot, (10000 + cost - 1) / cost) << "strict " << strict;
  }
}

// The report slides through a window: its length is no failure, the read budget stays the bound.
TEST(TerminalRestart, LongOrPausedReportsAreJudged) {
  const std::string head = "first line of a long report";
  const std::string tail = "last line of a long report";
  // More than 6000 characters of error text, with recognisable first and last lines.
  const std::string longError = head + " " + std::string(6000, 'x') + " " + tail;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    uint32_t code;  // 0: success
    std::string message;
  } cases[] = {
      {"6 KB of boot log, then the modules are OK", {"--startup-report", "6144"}, 0, ""},
      {"6 KB of boot log, then an error", {"--startup-report", "6144", "--startup-error", "Lower module: bad size"},
       kCNX_ErrGatewayReport, "Lower module: bad size"},
      {"a verdict after 1.5 s of quiet", {"--restart-pause", "1500"}, 0, ""},
      {"an error longer than the window", {"--startup-error", longError}, kCNX_ErrGatewayReport, ""},
  };
  for (const Case& c : cases) {
    SimGateway gateway(c.args);
    ASSERT_TRUE(gateway.Open()) << c.what;
    FND_ClearLastError();
    bool ok = CNX_RestartAndWait(gateway.link);
    // The flag and the error code are checked first, so the message checks only run for cases that
    // must fail.
    EXPECT_EQ(ok, c.code == 0) << c.what << ": " << std::hex << FND_LastErrorCode();
    if (c.code == 0) continue;
    EXPECT_EQ(FND_LastErrorCode(), c.code) << c.what;
    const std::u16string& message = gateway.link.myGatewayMessage;
    if (!c.message.empty()) {
      EXPECT_EQ(message, commtest::ToUtf16(c.message)) << c.what;
    } else {
      // Its beginning and its newest bytes with an ellipsis between them.
      EXPECT_EQ(message.substr(0, head.size()), commtest::ToUtf16(head)) << c.what;
      ASSERT_GE(message.size(), tail.size()) << c.what;
      EXPECT_EQ(message.substr(message.size() - tail.size()), commtest::ToUtf16(tail)) << c.what;
      EXPECT_NE(message.find(u"x ... x"), std::u16string::npos) << c.what;
      // The kept message holds the head, " ... " and the newest tail, and stays under 4096
      // characters even though the report is over 6000.
      EXPECT_LT(message.size(), 4096u) << c.what;
    }
  }
}
