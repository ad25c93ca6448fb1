// The command-line tool, run in-process on real files.
#include "cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

struct Result {
  int code;
  std::string out, err;
};

Result Cli(std::vector<std::u16string> args) {
  Result r;
  r.code = RunBrovexCli(args, &r.out, &r.err);
  return r;
}

// The lines of the project part of `show --json` that carry one of the keys.
std::vector<std::string> ProjectLines(const std::string& json, const std::vector<std::string>& keys) {
  std::vector<std::string> lines;
  size_t end = json.find("\"image\"");
  size_t at = 0;
  while (at < end) {
    size_t next = json.find('\n', at);
    if (next == std::string::npos) next = json.size();
    std::string line = json.substr(at, next - at);
    for (const std::string& key : keys)
      if (line.find("\"" + key + "\":") != std::string::npos) lines.push_back(line);
    at = next + 1;
  }
  return lines;
}

class BrovexCli : public ::testing::Test {
 protected:
  std::u16string P(const std::string& name) { return folder.WidePath(name); }
  TempFolder folder;
};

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
    Result made = Cli({u"new", u"-o", P("a.gwp"), u"--upper", c.upper, u"--lower", c.lower});
    ASSERT_EQ(made.code, kCliOk) << made.err;
    ASSERT_EQ(Cli({u"image", P("a.gwp"), u"-o", P("config.cfg")}).code, kCliOk);
    EXPECT_EQ(TempFolder::ReadBytes(folder / "config.cfg").size(), 288u);
    Result imported = Cli({u"import", P("config.cfg"), u"-o", P("b.gwp")});
    ASSERT_EQ(imported.code, kCliOk) << imported.err;

    Result original = Cli({u"show", P("a.gwp"), u"--json"});
    Result roundTrip = Cli({u"show", P("b.gwp"), u"--json"});
    ASSERT_EQ(original.code, kCliOk);
    std::vector<std::string> expected = ProjectLines(original.out, keys);
    EXPECT_EQ(expected.size(), 2 * keys.size());
    EXPECT_EQ(ProjectLines(roundTrip.out, keys), expected) << std::string(c.upper.begin(), c.upper.end());
    EXPECT_NE(roundTrip.out.find("\"myMod[ 1 ]\": {"), std::string::npos) << "keys are the member names";
    EXPECT_NE(roundTrip.out.find("\"valid\": true"), std::string::npos);
  }
}

TEST_F(BrovexCli, TextShowNamesTypesAndOptions) {
  ASSERT_EQ(Cli({u"new", u"-o", P("p.gwp"), u"--lower", u"EtherNet/IP"}).code, kCliOk);
  Result shown = Cli({u"show", P("p.gwp")});
  ASSERT_EQ(shown.code, kCliOk);
  EXPECT_NE(shown.out.find("Lower network: EtherNet/IP"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Run/idle header"), std::string::npos) << "the option blocks of the spec file";
}

TEST_F(BrovexCli, BadInputGivesAMessageAndItsExitCode) {
  TempFolder::WriteBytes(folder / "notes.gwp", {'h', 'e', 'l', 'l', 'o'});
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
      {{u"show", P("x.gwp"), u"-o", P("y")}, kCliUsage, "does not belong"},
      {{u"new", u"-o", P("x.gwp"), u"--upper", u"Token Ring"}, kCliValue, "unknown network type"},
      {{u"new", u"-o", P("x.gwp"), u"--upper", u"29"}, kCliValue, "unknown network type"},
      {{u"new", u"-o", P("x.gwp"), u"--lower", u"0"}, kCliValue, "cannot be used on the lower network"},
      {{u"show", P("missing.gwp")}, kCliFile, "cannot open"},
      {{u"show", P("notes.gwp")}, kCliFile, "cannot open"},
      {{u"import", P("short.cfg"), u"-o", P("x.gwp")}, kCliFile, "not a usable configuration image"},
  };
  for (const Case& c : cases) {
    Result r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "x.gwp")) << "no failed command leaves a file";
}

TEST_F(BrovexCli, EveryCommandHasHelp) {
  for (const char16_t* command : {u"new", u"show", u"image", u"import"}) {
    Result r = Cli({command, u"--help"});
    EXPECT_EQ(r.code, kCliOk);
    EXPECT_EQ(r.out.find("Usage: brovexcli " + std::string(command, command + std::char_traits<char16_t>::length(command))), 0u);
  }
  EXPECT_EQ(Cli({u"--help"}).code, kCliOk);
}

}  // namespace
