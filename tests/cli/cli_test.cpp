// The command-line tool, run in-process on real files.
#include "cli.h"
#include "cli_run.h"

#include <gtest/gtest.h>

#include "framework/summary.h"

#include <string>
#include <vector>

#include "gateway/pages/config_pages.h"
#include "gateway/pages/network_options.h"
#include "support/temp_folder.h"

namespace {

// The lines of the project part of `show --json` that carry one of the keys.
std::vector<std::string> ProjectLines(const std::string& json, const std::vector<std::string>& keys) {
  // Collects lines in order until the first "\"image\"" text, so only the project part of the JSON
  // is scanned.
  std::vector<std::string> lines;
  size_t end = json.find("\"image\"");
  size_t at = 0;
  while (at < end) {
    size_t next = json.find('\n', at);
    if (next == std::string::npos) next = json.size();
    std::string line = json.substr(at, next - at);
    for (const std::string& key : keys)
      if (line.find("\"" + key + "\":") != std::string::npos) lines.push_back(line);
    // Steps past the newline so the next line starts on its first character.
    at = next + 1;
  }
  return lines;
}

// Each test gets its own TempFolder; P turns a file name in it into the UTF-16 path Cli takes.
class BrovexCli : public ::testing::Test {
 protected:
  std::u16string P(const std::string& name) { return folder.WidePath(name); }
  TempFolder folder;
};

// For each pair, new writes a project, image writes it as config.cfg, import reads that back, and
// the two projects must show the same types, sizes and options.
TEST_F(BrovexCli, NewImageImportShowReproducesTypesSizesAndOptions) {
  struct Case {
    std::u16string upper, lower;
  } cases[] = {
      {u"PROFIBUS DP-V1 master", u"23"},  // CC-Link version 2 by index, with its option blocks
      {u"ethernet/ip", u"CANopen slave"},
      {u"AS-Interface master version 2", u"INTERBUS slave"},
  };
  const std::vector<std::string> keys = {"myFieldbusType", "myModuleType",  "myIoDataIn",    "myIoDataOut",
                                         "myParamDataIn",  "myParamDataOut", "myFieldbusSpecific"};
  for (const Case& c : cases) {
    CliResult made = Cli({u"new", u"-o", P("a.gwp"), u"--upper", c.upper, u"--lower", c.lower});
    ASSERT_EQ(made.code, kCliOk) << made.err;
    ASSERT_EQ(Cli({u"image", P("a.gwp"), u"-o", P("config.cfg")}).code, kCliOk);
    // Every image is 288 bytes, whatever the network types.
    EXPECT_EQ(TempFolder::ReadBytes(folder / "config.cfg").size(), 288u);
    CliResult imported = Cli({u"import", P("config.cfg"), u"-o", P("b.gwp")});
    ASSERT_EQ(imported.code, kCliOk) << imported.err;

    CliResult original = Cli({u"show", P("a.gwp"), u"--json"});
    CliResult roundTrip = Cli({u"show", P("b.gwp"), u"--json"});
    ASSERT_EQ(original.code, kCliOk);
    std::vector<std::string> expected = ProjectLines(original.out, keys);
    // Each key is expected twice, once for each of the two module sides.
    EXPECT_EQ(expected.size(), 2 * keys.size());
    EXPECT_EQ(ProjectLines(roundTrip.out, keys), expected) << std::string(c.upper.begin(), c.upper.end());
    // The JSON keys are the member names, with the array index written inside the brackets.
    EXPECT_NE(roundTrip.out.find("\"myMod[ 1 ]\": {"), std::string::npos) << "keys are the member names";
    EXPECT_NE(roundTrip.out.find("\"valid\": true"), std::string::npos);
  }
}

TEST_F(BrovexCli, TextShowNamesTypesAndOptions) {
  ASSERT_EQ(Cli({u"new", u"-o", P("p.gwp"), u"--lower", u"EtherNet/IP"}).code, kCliOk);
  CliResult shown = Cli({u"show", P("p.gwp")});
  ASSERT_EQ(shown.code, kCliOk);
  EXPECT_NE(shown.out.find("Lower network: EtherNet/IP"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Run/idle header"), std::string::npos) << "the option blocks of the spec file";
}

// Each listed side is one new accepts, and a listed fixed size is what new sets.
TEST_F(BrovexCli, TypesListsWhatNewAcceptsWithItsSidesAndFixedSizes) {
  // Checks the text and JSON lists against what new accepts: type 6 is upper-only and type 16 fits
  // both sides.
  CliResult text = Cli({u"types"});
  ASSERT_EQ(text.code, kCliOk) << text.err;
  EXPECT_NE(text.out.find(" 0  PROFIBUS DP-V1 master                upper        in 512, out 512, total 1024; fixed: "
                          "in 512, out 512\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("16  EtherNet/IP                          upper,lower  in 512"), std::string::npos);
  CliResult json = Cli({u"types", u"--json"});
  ASSERT_EQ(json.code, kCliOk) << json.err;
  EXPECT_NE(json.out.find("{\"index\": 6, \"name\": \"DeviceNet master\", \"upper\": true, \"lower\": false"),
            std::string::npos)
      << json.out;
  struct Case {
    const char16_t* side;
    const char16_t* type;
    int code;
  } cases[] = {
      {u"--upper", u"6", kCliOk}, {u"--lower", u"6", kCliValue}, {u"--lower", u"16", kCliOk}, {u"--upper", u"11", kCliValue},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Cli({u"new", u"-o", P("t.gwp"), c.side, c.type}).code, c.code) << std::string(c.type, c.type + std::char_traits<char16_t>::length(c.type));
  // Type 0 lists fixed in and out sizes of 512, and the project new makes must carry them.
  ASSERT_EQ(Cli({u"new", u"-o", P("m.gwp"), u"--upper", u"0"}).code, kCliOk);
  CliResult shown = Cli({u"show", P("m.gwp"), u"--json"});
  EXPECT_NE(shown.out.find("\"myIoDataIn\": 512"), std::string::npos) << "the fixed size the list gives";
  // types takes no argument, so an extra word is a usage error.
  EXPECT_EQ(Cli({u"types", u"extra"}).code, kCliUsage);
}

// Each case must give its exit code and a message containing its text on stderr; afterwards no
// output exists and the inputs are unchanged.
TEST_F(BrovexCli, BadInputGivesAMessageAndItsExitCode) {
  TempFolder::WriteBytes(folder / "notes.gwp", {'h', 'e', 'l', 'l', 'o'});
  // One hundred zero bytes are shorter than the 288-byte image, so import and restore both refuse
  // the file.
  TempFolder::WriteBytes(folder / "short.cfg", std::vector<uint8_t>(100, 0));
  struct Case {
    std::vector<std::u16string> args;
    int code;
    std::string message;
  } cases[] = {
      {{}, kCliUsage, "Usage"},
      {{u"frob"}, kCliUsage, "unknown command"},
      {{u"new"}, kCliUsage, "-o FILE is required"},
      {{u"new", u"-o"}, kCliUsage, "needs a value"},
      {{u"new", u"-o", P("x.gwp"), u"--fast"}, kCliUsage, "unknown option --fast"},
      {{u"show", P("x.gwp"), u"-o", P("y")}, kCliUsage, "go together"},
      {{u"show", P("x.gwp"), u"--html"}, kCliUsage, "go together"},
      {{u"new", u"-o", P("x.gwp"), u"--html"}, kCliUsage, "does not belong"},
      {{u"new", u"-o", P("x.gwp"), u"--upper", u"Token Ring"}, kCliValue, "unknown network type"},
      {{u"new", u"-o", P("x.gwp"), u"--upper", u"29"}, kCliValue, "unknown network type"},
      {{u"new", u"-o", P("x.gwp"), u"--lower", u"0"}, kCliValue, "cannot be used on the lower network"},
      {{u"show", P("missing.gwp")}, kCliFile, "cannot open"},
      {{u"show", P("notes.gwp")}, kCliFile, "cannot open"},
      {{u"import", P("short.cfg"), u"-o", P("x.gwp")}, kCliFile, "not a usable configuration image"},
      // The online commands refuse these before any port is opened.
      {{u"upload"}, kCliUsage, "-o FILE is required"},
      {{u"download"}, kCliUsage, "one input file expected"},
      {{u"info", u"--set", u"Normal"}, kCliUsage, "option --set does not belong"},
      {{u"show", P("x.gwp"), u"--strict-timing"}, kCliUsage, "option --strict-timing does not belong"},
      {{u"mode", u"--set", u"Sixteen letters!"}, kCliValue, "1 to 15 characters"},
      {{u"info", u"--port", u"COM0"}, kCliValue, "no such COM number"},
      {{u"info", u"--port", u"gateway"}, kCliValue, "expected COMn, a device path or a gateway serial number"},
      {{u"info", u"--baud", u"fast"}, kCliValue, "not a line speed"},
      {{u"download", P("missing.gwp"), u"--port", u"COM1"}, kCliFile, "cannot open"},
      {{u"restore", P("short.cfg"), u"--port", u"COM1"}, kCliFile, "is not a gateway configuration (288 bytes)"},
      {{u"restore", P("short.cfg"), P("short.cfg")}, kCliUsage, "one input file expected"},
      // An output that cannot be written is refused before any work, and never over an input.
      {{u"upload", u"-o", P("missing/x.gwp"), u"--port", u"COM1"}, kCliWrite, "missing does not exist"},
      {{u"new", u"-o", P("missing/x.gwp")}, kCliWrite, "missing does not exist"},
      {{u"image", P("short.cfg"), u"-o", P("")}, kCliWrite, "it is a folder"},
      {{u"image", P("notes.gwp"), u"-o", P("notes.gwp")}, kCliWrite, "would replace the input"},
      {{u"import", P("short.cfg"), u"-o", P("./short.cfg")}, kCliWrite, "would replace the input"},
      {{u"show", P("notes.gwp"), u"--summary", u"--html", u"-o", P("x/../notes.gwp")}, kCliWrite,
       "would replace the input"},
  };
  // All cases run against one folder, so a command that wrongly wrote x.gwp would show up in the
  // checks after the loop.
  for (const Case& c : cases) {
    CliResult r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // x.gwp is the output in several failing cases; it must never appear.
  EXPECT_FALSE(std::filesystem::exists(folder / "x.gwp")) << "no failed command leaves a file";
  EXPECT_EQ(TempFolder::ReadBytes(folder / "notes.gwp"), std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(TempFolder::ReadBytes(folder / "short.cfg"), std::vector<uint8_t>(100, 0));
}

// A --dux pointing at a missing folder must stop import with a startup error before anything is
// written.
TEST_F(BrovexCli, ImportWithoutItsDataFolderWritesNothing) {
  ASSERT_EQ(Cli({u"new", u"-o", P("p.gwp"), u"--upper", u"EtherNet/IP", u"--lower", u"23"}).code, kCliOk);
  ASSERT_EQ(Cli({u"image", P("p.gwp"), u"-o", P("config.cfg")}).code, kCliOk);
  CliResult r = Cli({u"import", P("config.cfg"), u"-o", P("x.gwp"), u"--dux", P("Dxu")});
  EXPECT_EQ(r.code, kCliStartup) << r.err;
  EXPECT_NE(r.err.find("the data folder " + (folder / "Dxu").string() + " is missing"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(folder / "x.gwp"));
  // Without --dux the same import succeeds with the data folder beside the program.
  EXPECT_EQ(Cli({u"import", P("config.cfg"), u"-o", P("x.gwp")}).code, kCliOk) << "the one beside the program";
}

// Strips leading spaces and one trailing comma, so "    \"myIoDataIn\": 34," becomes
// "\"myIoDataIn\": 34"; a line of only spaces becomes empty.
std::string Trimmed(const std::string& line) {
  size_t first = line.find_first_not_of(' ');
  std::string t = first == std::string::npos ? "" : line.substr(first);
  if (!t.empty() && t.back() == ',') t.pop_back();
  return t;
}

// Text show must list each row with its number, value, range, item list and disabled mark; the
// summary and the HTML report are checked after it.
TEST_F(BrovexCli, ShowPrintsThePagesWithRangesItemsAndDisabledRows) {
  ASSERT_EQ(Cli({u"new", u"-o", P("p.gwp"), u"--upper", u"PROFIBUS DP-V1 slave"}).code, kCliOk);
  ASSERT_EQ(Cli({u"set", P("p.gwp"), u"upper.in=1", u"lower.type=CANopen slave"}).code, kCliOk);
  CliResult shown = Cli({u"show", P("p.gwp")});
  ASSERT_EQ(shown.code, kCliOk) << shown.err;
  for (const char* expected : {
           "Project\n  [Project]\n    Project name (1101): \n",
           "Upper network: PROFIBUS DP-V1 slave\n  [Network type]\n    Network type (1301): PROFIBUS DP-V1 slave\n",
           "    Cyclic I/O data input size (bytes) (1302): 1  range 0..244\n",
           "    DP-V1 acyclic data input size (bytes) (1304): 0  range 0..511\n",
           "    Control/status word (1307): Disabled  (disabled)\n      items: Disabled = 0; Enabled = 1\n",
           "    Offline detection (1411, option.0): Standard\n      items: Standard = 1; Error control = 2\n",
       })
    EXPECT_NE(shown.out.find(expected), std::string::npos) << expected << "\n" << shown.out;

  CliResult summary = Cli({u"show", P("p.gwp"), u"--summary"});
  ASSERT_EQ(summary.code, kCliOk);
  // The summary must begin with its title line, at position 0.
  EXPECT_EQ(summary.out.find("brovexcfg: Configuration\n  Project name: \n"), 0u) << summary.out;
  EXPECT_NE(summary.out.find("  Offline source: Standard\n"), std::string::npos) << "spec-file names in the summary";
  // The upper network is listed before the lower one.
  EXPECT_LT(summary.out.find("Upper network: PROFIBUS"), summary.out.find("Lower network: CANopen"));
  // --summary does not combine with --json.
  EXPECT_EQ(Cli({u"show", P("p.gwp"), u"--summary", u"--json"}).code, kCliUsage);

  // The configurator's report, with its logo beside it.
  ASSERT_EQ(Cli({u"show", P("p.gwp"), u"--summary", u"--html", u"-o", P("report.html")}).code, kCliOk);
  std::vector<uint8_t> report = TempFolder::ReadBytes(folder / "report.html");
  ASSERT_GT(report.size(), 100u);
  // The report starts with the bytes FF FE, the UTF-16 little-endian byte order mark.
  EXPECT_EQ(report[0], 0xFF);
  EXPECT_EQ(report[1], 0xFE);
  // The report writes logo.gif beside it, exactly kPLT_LogoGifSize bytes long.
  EXPECT_EQ(TempFolder::ReadBytes(folder / "logo.gif").size(), kPLT_LogoGifSize);
}

TEST_F(BrovexCli, SetRefusesWithTheAllowedValuesAndLeavesTheFileAlone) {
  ASSERT_EQ(Cli({u"new", u"-o", P("p.gwp"), u"--upper", u"PROFIBUS DP-V1 slave", u"--lower", u"EtherNet/IP"}).code,
            kCliOk);
  const std::vector<uint8_t> before = TempFolder::ReadBytes(folder / "p.gwp");
  struct Case {
    std::vector<std::u16string> edits;
    int code;
    std::string message;
  } cases[] = {
      {{u"upper.out=245"}, kCliValue, "the allowed range is 0..244"},
      {{u"name=Line 4", u"upper.in=300"}, kCliValue, "upper.in=300: refused, the allowed range is 0..244"},
      {{u"upper.in=-1"}, kCliValue, "0..244"},
      {{u"upper.offline=2"}, kCliValue, "allowed: Clear (set data to 0) (0), Freeze (keep last data) (1)"},
      {{u"lower.type=PROFIBUS DP-V1 master"}, kCliValue, "refused, allowed: CANopen slave (5)"},
      {{u"lower.option.1=On"}, kCliValue, "allowed: Disabled (0), Enabled (1)"},
      {{u"upper.in=1", u"upper.control-status=1"}, kCliValue, "upper.control-status: the row is disabled"},
      {{u"lower.in=0", u"lower.out=509", u"lower.option.1=1"}, kCliValue, "lower.option.1: the row is disabled"},
      {{u"upper.ucmm-timeout=2000"}, kCliValue, "no such row"},
      {{u"upper.option.0=1"}, kCliValue, "no such row"},
      {{u"name=" + std::u16string(32, u'x')}, kCliValue, "longer than 31 characters"},
      {{u"upper.frob=1"}, kCliUsage, "unknown field"},
      {{u"1302=1"}, kCliUsage, "needs upper.1302 or lower.1302"},
      {{u"name"}, kCliUsage, "not FIELD=VALUE"},
      {{}, kCliUsage, "at least one FIELD=VALUE"},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> args = {u"set", P("p.gwp")};
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    CliResult r = Cli(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(TempFolder::ReadBytes(folder / "p.gwp"), before) << "byte-identical after " << r.err;
  }
}

// Applies the same edits to a DuxConfig through ConfigViewModel and expects set's project to show
// the same stored values.
TEST_F(BrovexCli, SetGivesTheProjectTheModelMakesFromTheSameEdits) {
  ASSERT_EQ(Cli({u"new", u"-o", P("p.gwp"), u"--upper", u"EtherNet/IP", u"--lower", u"23"}).code, kCliOk);
  CliResult set = Cli({u"set", P("p.gwp"), u"lower.option.0=Enabled", u"lower.stations=3", u"lower.option.2=4",
                    u"upper.1441=Enabled", u"upper.out=30", u"upper.control-status=1", u"lower.system-area=1",
                    u"upper.offline=Freeze (keep last data)", u"name=Line 4", u"reboot-after-disconnect=1",
                    u"1103=2.1"});
  ASSERT_EQ(set.code, kCliOk) << set.err;

  std::string dux = (TestProgramFolder() / "Dux").string();
  DuxConfig model;
  // The lower side is set before the upper, with the same types as new above: 23 below and 16
  // (EtherNet/IP) above.
  ASSERT_TRUE(model.SelectNetworkType(kSideLower, 23, dux.c_str()));
  ASSERT_TRUE(model.SelectNetworkType(kSideUpper, 16, dux.c_str()));
  ConfigViewModel view(&model, dux.c_str());
  // block selects a row by option-block index through FindBlockRow; otherwise row is a row id for
  // FindRow.
  struct Edit {
    uint32_t node;
    bool block;
    uint32_t row, value;
  } edits[] = {
      {kNodeLower, true, 0, 1},   {kNodeLower, false, kRowOccupiedStations, 3}, {kNodeLower, true, 2, 4},
      {kNodeUpper, false, kRowRunIdleHeader, 1}, {kNodeUpper, false, kRowIoSizeOut, 30},
      {kNodeUpper, false, kRowControlStatus, 1}, {kNodeLower, false, kRowCcLinkSystemArea, 1},
      {kNodeUpper, false, kRowOffline, 1},
  };
  for (const Edit& e : edits) {
    ConfigPage page;
    ASSERT_TRUE(view.BuildPage(e.node, &page));
    const PageRow* row = e.block ? page.FindBlockRow(e.row) : page.FindRow(e.row);
    ASSERT_NE(row, nullptr) << e.row;
    // EditValue goes through the page's row, so the model applies the same checks and follows the
    // same dependent values as set.
    ASSERT_TRUE(view.EditValue(page, *row, e.value)) << e.row;
  }
  // Entered sizes are not always what the model stores: upper.out=30 is stored as 34 here.
  EXPECT_EQ(model.myMod[kSideLower].myIoDataIn, 136u);
  EXPECT_EQ(model.myMod[kSideUpper].myIoDataOut, 34u);

  // The name, version and reboot flag are not edited in the model, so their expected lines are
  // written out directly.
  std::vector<std::string> expected = {"\"myProjectName\": \"Line 4\"", "\"myProjectVersion\": \"2.1\""};
  // The expected order is project texts, then the lower side's fields, then the upper side's, then
  // the reboot flag, the order ProjectLines must find them in the JSON.
  for (int side : {kSideLower, kSideUpper}) {
    const ModConfig& m = model.myMod[side];
    std::string specific;
    // The values are joined with commas and no spaces, the way the JSON's one-line array must
    // read.
    for (unsigned v : m.myFieldbusSpecific) specific += (specific.empty() ? "" : ",") + std::to_string(v);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"myControlStatus", std::to_string(m.myControlStatus)},
             {"myFieldbusSpecific", "[" + specific + "]"},
             {"myFreezeClear", std::to_string(m.myFreezeClear)},
             {"myIoDataIn", std::to_string(m.myIoDataIn)},
             {"myIoDataOut", std::to_string(m.myIoDataOut)},
             {"myParamDataIn", std::to_string(m.myParamDataIn)},
             {"myParamDataOut", std::to_string(m.myParamDataOut)},
             {"myCcLinkSystemAreaMode", std::to_string(m.myCcLinkSystemAreaMode)},
             {"myRealtimeHeader", std::to_string(m.myRealtimeHeader)},
         })
      expected.push_back("\"" + key + "\": " + value);
  }
  expected.push_back("\"myRebootAfterDisconnect\": 1");
  CliResult json = Cli({u"show", P("p.gwp"), u"--json"});
  std::vector<std::string> lines = ProjectLines(
      json.out, {"myProjectName", "myProjectVersion", "myControlStatus", "myFieldbusSpecific", "myFreezeClear",
                 "myIoDataIn", "myIoDataOut", "myParamDataIn", "myParamDataOut", "myCcLinkSystemAreaMode",
                 "myRealtimeHeader", "myRebootAfterDisconnect"});
  // Lines are trimmed so the comparison does not depend on indentation or trailing commas.
  for (std::string& line : lines) line = Trimmed(line);
  EXPECT_EQ(lines, expected);
}

// Setting texts and then clearing them, with version back to 1.0, must give a file byte-identical
// to a fresh project, so no old text stays in it.
TEST_F(BrovexCli, TextsEditedBackLeaveNoTraceInTheFile) {
  ASSERT_EQ(Cli({u"new", u"-o", P("fresh.gwp"), u"--lower", u"EtherNet/IP"}).code, kCliOk);
  ASSERT_EQ(Cli({u"new", u"-o", P("p.gwp"), u"--lower", u"EtherNet/IP"}).code, kCliOk);
  ASSERT_EQ(Cli({u"set", P("p.gwp"), u"name=ConfidentialPlantX", u"creator=Somebody Else",
                 u"version=0.99-secret", u"description=Line 4, valve block beside the furnace"})
                .code,
            kCliOk);
  ASSERT_EQ(Cli({u"set", P("p.gwp"), u"name=", u"creator=", u"version=1.0", u"description="}).code, kCliOk);
  EXPECT_EQ(TempFolder::ReadBytes(folder / "p.gwp"), TempFolder::ReadBytes(folder / "fresh.gwp"));
}

// Each command's --help must succeed, start with its own usage line and list every exit code from
// kCliOk to kCliVerifyMismatch.
TEST_F(BrovexCli, EveryCommandHasHelp) {
  for (const char16_t* command :
       {u"new", u"show", u"map", u"set", u"image", u"import", u"types", u"info", u"upload", u"download", u"mode",
        u"restore"}) {
    CliResult r = Cli({command, u"--help"});
    EXPECT_EQ(r.code, kCliOk);
    EXPECT_EQ(r.out.find("Usage: brovexcli " + std::string(command, command + std::char_traits<char16_t>::length(command))), 0u);
    // Each code must start a line indented by two spaces and be followed by a space, so "1" does
    // not match inside "10".
    for (int code = kCliOk; code <= kCliVerifyMismatch; ++code)
      EXPECT_NE(r.out.find("\n  " + std::to_string(code) + " "), std::string::npos) << "each command's exit codes";
  }
  // The general help must list the same exit codes.
  CliResult help = Cli({u"--help"});
  EXPECT_EQ(help.code, kCliOk);
  for (int code = kCliOk; code <= kCliVerifyMismatch; ++code)
    EXPECT_NE(help.out.find("\n  " + std::to_string(code) + " "), std::string::npos) << "exit code " << code;
}

}  // namespace
