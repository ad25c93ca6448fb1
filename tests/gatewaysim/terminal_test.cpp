// The running simulator's terminal, read the way the configurator reads it: the
// literal banners and prompts, the listing, the information screens and the
// operation-mode editor. The texts are spelled out here on purpose.
#include <gtest/gtest.h>

#include <thread>

#include "gatewaysim/sim_harness.h"

using namespace simtest;

namespace {

// Banner is rule, CRLF, a space, the title, CRLF, rule, with no line end after the last rule, so
// it matches whatever follows it.
const std::string kRule(51, '-');

std::string Banner(const std::string& title) { return kRule + "\r\n " + title + "\r\n" + kRule; }

// Like the tool's wait: the first text, then the second one after it.
bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
  // Each part is searched from the end of the previous match, so parts may not overlap; an empty
  // list passes.
  size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

struct Entry {
  long long size;
  std::string name;
  // Lets EXPECT_EQ compare whole listings.
  bool operator==(const Entry& other) const { return size == other.size && name == other.name; }
};

// The tool's reading of a "dir" answer; false where it fails with its parsing error.
bool ParseListing(const std::string& text, std::vector<Entry>* entries) {
  // Walks the text space by space: the token after a run of spaces is the size, and the rest of
  // its line is the name. A token that ends its line gives no entry, and the echoed "dir" has no
  // space at all. In "dir\r\n  120 type.txt\r\n\r\n\\>", the spaces at 5 and 6 lead to size 120
  // and name type.txt, and the blank line after it returns true. Running out of spaces first
  // returns false.
  size_t pos = 0;
  auto lineEnd = [&](size_t at) { return text[at] == '\r' || text[at] == '\n'; };
  for (;;) {
    pos = text.find(' ', pos);
    if (pos == std::string::npos) return false;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) return false;
    if (lineEnd(pos)) continue;
    size_t start = pos;
    while (pos < text.size() && !lineEnd(pos) && text[pos] != ' ') ++pos;
    std::string size = text.substr(start, pos - start);
    if (pos >= text.size() || lineEnd(pos)) continue;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    start = pos;
    while (pos < text.size() && !lineEnd(pos)) ++pos;
    // A non-numeric size reads as 0 through atoll.
    entries->push_back({std::atoll(size.c_str()), text.substr(start, pos - start)});
    // Ending needs the blank line or the text's end right after a name; otherwise the next line is
    // parsed.
    if (text.compare(pos, 4, "\r\n\r\n") == 0 || pos == text.size()) return true;
  }
}

// The value after a label, up to the line end, searched from at; at moves behind it.
std::string ValueAfter(const std::string& text, const std::string& label, size_t* at) {
  size_t pos = text.find(label, *at);
  // When the label is absent, at is left alone and "<missing>" is returned, which shows up plainly
  // in a failed EXPECT_EQ.
  if (pos == std::string::npos) return "<missing>";
  pos += label.size();
  while (pos < text.size() && text[pos] == ' ') ++pos;
  // Blanks after the label are skipped: "Serial Number (Hex): 00C0FFEE\r\n" gives 00C0FFEE.
  size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string::npos) end = text.size();
  *at = end;
  return text.substr(pos, end - pos);
}

struct ModuleInfo {
  std::string name, bootloader, application, serial, mac;
};

// The tool's reading of the fieldbus information screen: upper module first.
bool ParseFieldbusScreen(const std::string& text, ModuleInfo modules[2]) {
  // Sections start after the banner; each begins with a name line, then labelled values, and ends
  // at the next rule.
  size_t at = text.find(Banner("Fieldbus System information"));
  if (at == std::string::npos) return false;
  at += Banner("Fieldbus System information").size();
  for (int section = 0; section < 2; ++section) {
    at = text.find_first_not_of("\r\n ", at);
    size_t end = text.find_first_of("\r\n", at);
    if (at == std::string::npos || end == std::string::npos) return false;
    std::string line = text.substr(at, end - at);
    // The name drops a trailing " (...)" part: rfind takes the last "(", and paren - 1 also drops
    // the space before it, so "X (Y)" gives "X"; a line starting with "(" gives an empty name.
    size_t paren = line.rfind('(');
    ModuleInfo& info = modules[section];
    info.name = paren == std::string::npos ? line : line.substr(0, paren == 0 ? 0 : paren - 1);
    info.bootloader = ValueAfter(text, "Bootloader Version:", &at);
    info.application = ValueAfter(text, "Application Version:", &at);
    info.serial = ValueAfter(text, "Serial Number (Hex):", &at);
    size_t rule = text.find(kRule, at);
    if (rule == std::string::npos) return false;
    // The MAC is read only when its label comes before the section's closing rule, so a module
    // without one keeps an empty mac instead of taking the next section's.
    size_t mac = text.find("Ethernet Mac ID (Hex):", at);
    if (mac != std::string::npos && mac < rule) info.mac = ValueAfter(text, "Ethernet Mac ID (Hex):", &at);
    // Skips the rule's dashes and line ends to reach the next section's name line.
    at = text.find_first_not_of("-\r\n ", rule);
    if (at == std::string::npos) at = text.size();
  }
  return true;
}

// The mode the editor shows after one "+": the text behind the backspaces and blanks.
std::string NextMode(Port& port) {
  // One "+" makes the editor erase the old name with backspaces and blanks and print the next one;
  // only the leading erase characters are stripped, so "\b\b  Idle" gives Idle.
  port.Send("+");
  std::string shown = port.ReadQuiet(150);
  size_t start = shown.find_first_not_of("\b ");
  return start == std::string::npos ? std::string() : shown.substr(start);
}

std::string CurrentMode(Port& port) {
  // The first CR's answer is drained so that the ReadUntil below matches the prompt shown after
  // the second CR; the mode is read from that prompt line.
  port.Send("\r");
  port.ReadQuiet(100);
  port.Send("\r");
  std::string shown = port.ReadUntil("Operation mode (+/-): ", 2000);
  // Catches the mode name, which may arrive after the prompt text.
  shown += port.ReadQuiet(100);
  size_t at = 0;
  return ValueAfter(shown, "Operation mode (+/-):", &at);
}

fs::path WriteProfile(const fs::path& folder, const std::string& text) {
  // Always profile.txt, overwritten, so error messages name it, as the refusal test expects with
  // "profile.txt:2:".
  fs::path path = folder / "profile.txt";
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
  return path;
}

}  // namespace

TEST(GatewaySimTerminal, MenusShowTheBannersAndPromptsTheToolWaitsFor) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());
  ASSERT_TRUE(port.IsOpen());
  struct Step {
    std::string keys;
    std::vector<std::string> texts;  // in this order; the last one ends the screen
  } steps[] = {
      {"\x1B", {Banner("Ombrix Brovex main menu"), ">"}},
      {"1", {Banner("Gateway System information"), "Press ESC to continue"}},
      {"\x1B" "2", {Banner("Fieldbus System information"), "Press ESC to continue"}},
      {"\x1B" "9", {Banner("Change operation mode"), "Operation mode (+/-): Normal"}},
      {"\x1B" "A", {Banner("Administration mode"), ">"}},
      {"5", {Banner("Command prompt"), "User:"}},
      {"admin\r", {"Password:"}},
      {"qrt4189\r", {Banner("Command prompt"), "\\>"}},
      {"cd \\mailbox\r", {"\\mailbox>"}},
      {"cd \\cfg\r", {"\\cfg>"}},
      {"cd ..\r", {"\\>"}},
      {"cd nowhere\r", {"Folder not found", "\\>"}},
      {"\x1B", {Banner("Ombrix Brovex main menu"), ">"}},
  };
  for (const Step& step : steps) {
    port.Send(step.keys);
    // Each step's keys go out as one write; with two or more texts, WaitFor accepts the last one
    // only after the first, so a ">" inside an earlier screen cannot end the wait.
    std::string screen = port.WaitFor(step.texts.size() > 1 ? step.texts.front() : "", step.texts.back());
    EXPECT_TRUE(InOrder(screen, step.texts)) << "keys " << step.keys << " gave:\n" << screen;
    // Nothing may follow the last text for 150 ms, so the listed text really ends each screen.
    EXPECT_EQ(port.ReadQuiet(150), "") << "more after the last text of keys " << step.keys;
  }
  // The menu's end marker comes only after the menu's banner.
  port.Send("\x1B");
  std::string menu = port.ReadUntil(">");
  // The first ">" must be the last byte read, so the menu text before the prompt holds none.
  EXPECT_EQ(menu.find('>'), menu.size() - 1);
}

// Keys are taken exactly: upper-case menu letters, CR alone as Enter, lower-case
// commands. A menu answers a key it does not offer; other screens ring the bell.
TEST(GatewaySimTerminal, WrongKeysAreAnsweredNotTaken) {
  struct Case {
    const char* what;
    std::string to;        // keys that reach the screen
    std::string until;     // the screen's last text
    std::string key;       // the wrong key
    std::string answer;    // what the gateway says to it, exactly
    std::string then;      // a right key afterwards
    std::string shows;     // what that right key brings
  } cases[] = {
      {"lower-case a in the main menu", "\x1B", ">", "a", "\r\nInvalid selection\r\n>", "A", "Administration mode"},
      {"CR in the main menu", "\x1B", ">", "\r", "\r\nInvalid selection\r\n>", "1", "Gateway System information"},
      {"6 in the administration menu", "\x1B" "A", ">", "6", "\r\nInvalid selection\r\n>", "5", "User:"},
      {"a letter on an information screen", "\x1B" "1", "Press ESC to continue", "x", "\a", "\r",
       "Gateway System information"},
      {"LF on an information screen", "\x1B" "2", "Press ESC to continue", "\n", "\a", "\r",
       "Fieldbus System information"},
      {"LF in the operation-mode editor", "\x1B" "9", "Operation mode (+/-): Normal", "\n", "\a", "\r",
       "Operation mode set to Normal."},
      {"LF after the user name", "\x1B" "A5", "User:", "admin\n", "admin\a", "\r", "Password:"},
      {"LF after a command", "\x1B" "A5admin\rqrt4189\r", "\\>", "dir\n", "dir\a", "\r", "type.txt"},
      {"an upper-case command", "\x1B" "A5admin\rqrt4189\r", "\\>", "DIR\r",
       "DIR\r\nUnknown command DIR. Type help for the commands.\r\n\\>", "dir\r", "type.txt"},
  };
  for (const Case& c : cases) {
    // Each case runs on a fresh simulator, so no state carries between cases.
    Simulator sim;
    ASSERT_TRUE(sim.Started()) << sim.Output();
    Port port(sim.Link());
    std::string screen;
    for (char key : c.to) {
      port.Send(std::string(1, key));
      // Keys go one at a time with a 60 ms quiet read each, collecting the screen as it forms.
      screen += port.ReadQuiet(60);
    }
    // Waits further only if the end text has not come yet; the drain after it leaves the read
    // below with only the answer to the wrong key.
    if (screen.find(c.until) == std::string::npos) port.ReadUntil(c.until);
    port.ReadQuiet(100);
    port.Send(c.key);
    // Compared exactly: the answer must be complete, with nothing else within 300 ms.
    EXPECT_EQ(port.ReadQuiet(300), c.answer) << c.what;
    port.Send(c.then);
    std::string shown = port.ReadUntil(c.shows);
    EXPECT_NE(shown.find(c.shows), std::string::npos) << c.what << ": " << shown;
  }
}

TEST(GatewaySimTerminal, LoginAsksAgainAfterAWrongPassword) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());
  port.Send("\x1B" "A5");
  port.ReadUntil("User:");
  port.Send("admin\r");
  port.ReadUntil("Password:");
  // Differs from the right password in its last character.
  port.Send("qrt4188\r");
  std::string refused = port.ReadUntil("User:");
  EXPECT_NE(refused.find("User:"), std::string::npos);
  EXPECT_EQ(refused.find(Banner("Command prompt")), std::string::npos);
  // The stars echoing the seven typed characters open the answer, ahead of the new User: prompt.
  EXPECT_EQ(refused.find("*******"), 0u) << "the password is echoed as stars";
  port.Send("admin\r");
  port.ReadUntil("Password:");
  port.Send("qrt4189\r");
  EXPECT_TRUE(InOrder(port.ReadUntil("\\>"), {Banner("Command prompt"), "\\>"}));
}

TEST(GatewaySimTerminal, DirectoryListingReadsTheWayTheToolReadsIt) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());
  ASSERT_TRUE(LogIn(port));

  port.Send("cd \\mailbox\r");
  port.ReadUntil("\\mailbox>");
  port.Send("dir\r");
  std::string listing = port.ReadUntil("\\mailbox>");
  std::vector<Entry> entries;
  ASSERT_TRUE(ParseListing(listing, &entries)) << listing;
  std::vector<Entry> expected;
  // Expected entries come from the dux mailbox folder, sorted by name, so the listing must match
  // in order as well as in names and sizes.
  for (const auto& file : fs::directory_iterator(DuxFolder() / "mailbox"))
    expected.push_back({(long long)fs::file_size(file.path()), file.path().filename().string()});
  std::sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  EXPECT_EQ(entries, expected);
  // The last name must be followed by the blank line and prompt that ParseListing's end test
  // relies on.
  EXPECT_NE(listing.find(expected.back().name + "\r\n\r\n\\mailbox>"), std::string::npos) << listing;

  port.Send("cd \\\r");
  port.ReadUntil("\\>");
  port.Send("dir\r");
  entries.clear();
  ASSERT_TRUE(ParseListing(port.ReadUntil("\\>"), &entries));
  // The root holds two folders and type.txt; folder sizes are not checked, only the file's.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "cfg");
  EXPECT_EQ(entries[1].name, "mailbox");
  EXPECT_EQ(entries[2], (Entry{(long long)fs::file_size(DuxFolder() / "type.txt"), "type.txt"}));
}

TEST(GatewaySimTerminal, InformationScreensShowTheProfile) {
  TempDir dir;
  // The profile leaves out the upper MAC and the lower module's versions; the test checks that the
  // upper MAC comes out empty.
  fs::path profile = WriteProfile(dir.Path(),
                                  "# a gateway with an Ethernet module below only\n"
                                  "gateway.bootloader = 2.01\n"
                                  "gateway.application = 1.10\n"
                                  "gateway.product = 3.05\n"
                                  "gateway.serial = 00C0FFEE\n"
                                  "upper.module = OMB-PDP-S\n"
                                  "upper.bootloader = 1.05\n"
                                  "upper.application = 2.10\n"
                                  "upper.serial = 0000ABCD\n"
                                  "lower.module = OMB-PNT-S\n"
                                  "lower.serial = 12345678\n"
                                  "lower.mac = 02-11-22-33-44-55\n");
  Simulator sim({"--profile", profile.string()});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());

  // As the tool does: wait for the screen, send CR, read the values from what follows.
  port.Send("\x1B" "1");
  port.ReadUntil("Press ESC to continue");
  port.Send("\r");
  std::string gateway = port.ReadUntil("Press ESC to continue");
  // One shared cursor, so the labels must appear in this order.
  size_t at = 0;
  EXPECT_EQ(ValueAfter(gateway, "Bootloader Version:", &at), "2.01");
  EXPECT_EQ(ValueAfter(gateway, "Application Version:", &at), "1.10");
  EXPECT_EQ(ValueAfter(gateway, "Product Version:", &at), "3.05");
  EXPECT_EQ(ValueAfter(gateway, "Serial Number (Hex):", &at), "00C0FFEE");

  port.Send("\x1B" "2");
  port.ReadUntil("Press ESC to continue");
  port.Send("\r");
  std::string fieldbus = port.ReadUntil("Press ESC to continue");
  ModuleInfo modules[2];
  ASSERT_TRUE(ParseFieldbusScreen(fieldbus, modules)) << fieldbus;
  EXPECT_EQ(modules[0].name, "OMB-PDP-S");
  EXPECT_EQ(modules[0].bootloader, "1.05");
  EXPECT_EQ(modules[0].application, "2.10");
  EXPECT_EQ(modules[0].serial, "0000ABCD");
  EXPECT_EQ(modules[0].mac, "");
  EXPECT_EQ(modules[1].name, "OMB-PNT-S");
  EXPECT_EQ(modules[1].serial, "12345678");
  EXPECT_EQ(modules[1].mac, "02-11-22-33-44-55");
}

TEST(GatewaySimTerminal, OperationModeEditorCyclesAndSetsModes) {
  // Three modes with Stop in force; "+" steps forward and wraps, Stop to Idle to Run to Stop, and
  // "-" steps back.
  Simulator sim({"--set", "modes=Run,Stop,Idle", "--set", "mode=Stop"});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());

  // Reading the modes as the tool does leaves the mode as it was.
  port.Send("\x1B" "9");
  port.ReadUntil("Operation mode (+/-):");
  EXPECT_EQ(CurrentMode(port), "Stop");
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) shown.push_back(NextMode(port));
  EXPECT_EQ(shown, (std::vector<std::string>{"Idle", "Run", "Stop"}));
  port.Send("-");
  // One "-" from Stop shows Run.
  EXPECT_NE(port.ReadQuiet(150).find("Run"), std::string::npos);

  // Leaving without CR keeps the mode; CR sets the one shown.
  port.Send("\x1B" "9");
  port.ReadUntil("Operation mode (+/-):");
  EXPECT_EQ(NextMode(port), "Idle");
  EXPECT_EQ(NextMode(port), "Run");
  EXPECT_EQ(CurrentMode(port), "Run");
  port.Send("\x1B" "9");
  // After CR set Run, the reopened editor starts on Run.
  EXPECT_NE(port.ReadUntil("Operation mode (+/-): Run").find("Operation mode (+/-): Run"), std::string::npos);
  EXPECT_EQ(NextMode(port), "Stop");
  // ESC leaves without CR, so the "+" to Stop is dropped and Run stays.
  port.Send("\x1B" "9");
  EXPECT_NE(port.ReadUntil("Operation mode (+/-): Run").find("Operation mode (+/-): Run"), std::string::npos);
}

TEST(GatewaySimTerminal, TranscriptHasBothDirections) {
  Simulator sim;
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(sim.Link());
  port.Send("\x1B");
  port.ReadUntil(">");
  // Read right after the prompt arrived, so the transcript must already hold both the received ESC
  // and the sent menu, written in quoted, escaped form.
  std::string log = sim.Log();
  EXPECT_NE(log.find("RX \"\\x1B\""), std::string::npos) << log;
  EXPECT_NE(log.find("TX \"\\r\\n---------------------------------------------------\\r\\n Ombrix Brovex main menu"),
            std::string::npos)
      << log;
}

TEST(GatewaySimTerminal, ServesAGivenDevice) {
  TempDir dir;
  // socat links two ptys; the gateway end goes to the simulator through --device, the host end to
  // the Port.
  Background pair({"socat", "pty,raw,echo=0,link=" + (dir / "gateway").string(),
                   "pty,raw,echo=0,link=" + (dir / "host").string()});
  // Waits up to 300 times 10 ms for both links to appear.
  for (int i = 0; i < 300 && !(fs::exists(dir / "gateway") && fs::exists(dir / "host")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Simulator sim({"--device", (dir / "gateway").string(), "--baud", "115200"});
  ASSERT_TRUE(sim.Started()) << sim.Output();
  Port port(dir / "host");
  port.Send("\x1B");
  EXPECT_TRUE(InOrder(port.ReadUntil(">"), {Banner("Ombrix Brovex main menu"), ">"}));
}

TEST(GatewaySimTerminal, RefusesBadOptionsAndProfiles) {
  TempDir dir;
  fs::path profile = WriteProfile(dir.Path(), "upper.module = OMB-EIP-S\nupper.serial = nonsense\n");
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"", "give either --link PATH or --device PATH"},
      {"--link x --drop 2", "a rate from 0 to 1"},
      {"--link x --profile " + (dir / "none.txt").string(), "cannot read profile"},
      {"--link x --profile " + profile.string(), "profile.txt:2: profile key upper.serial"},
      {"--link x --set upper.colour=red", "unknown profile key upper.colour"},
      {"--link x --fit-module middle=OMB-EIP-S", "lower=NAME or upper=NAME"},
      {"--link x --nak-block sb:1", "the gateway NAKs only blocks it receives"},
      {"--link x --silent-on lunch", "an event"},
      {"--link x --idle-status 0", "milliseconds expected"},
      {"--link x --startup-report lots", "a size in bytes"},
      {"--link x --restart-pause -5", "milliseconds expected"},
      {"--link x --mailbox-files 10000", "a count up to 9999"},
  };
  for (const Case& c : cases) {
    std::string output;
    // Every refusal exits with 2 and names the problem; the first case gives no arguments at all.
    EXPECT_EQ(RunSimulator(c.args, &output), 2) << c.args;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.args << ": " << output;
  }
  std::string usage;
  // --help succeeds and lists each load and spec-file option.
  EXPECT_EQ(RunSimulator("--help", &usage), 0);
  for (const char* flag : {"--change-spec-file", "--idle-status", "--startup-report", "--restart-pause",
                           "--mailbox-files"})
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}
