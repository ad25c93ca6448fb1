// `brovexcli diff` on checked-in projects and the images made from them.
// fixtures/diff/a.gwp: `new --upper EtherNet/IP --lower "CANopen slave"`, then
// `set "name=Press line"`; b.gwp: a copy of it with `set "name=Press line, new"
// upper.in=32 "upper.offline=Freeze (keep last data)" upper.option.0=Disabled
// "lower.option.0=Error control" lower.control-status=Enabled
// reboot-after-disconnect=Enabled`.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_run.h"
#include "support/temp_folder.h"

namespace {

// Checked-in projects are found beside the test program rather than in the working directory.
std::u16string Fixture(const std::string& name) {
  return (TestProgramFolder() / "fixtures" / "diff" / name).u16string();
}

// The project name differs as well: it never reaches the gateway.
const char* const kChanges =
    "Brovex gateway > General > Restart gateway after disconnecting: Disabled -> Enabled\n"
    "Upper network: EtherNet/IP > General > Implicit I/O data input size (bytes): 20 -> 32\n"
    "Upper network: EtherNet/IP > General > Offline behaviour: Clear (set data to 0) -> Freeze (keep last data)\n"
    "Upper network: EtherNet/IP > Network-specific options > Modbus address mode: Enabled -> Disabled\n"
    "Lower network: CANopen slave > General > Control/status word: Disabled -> Enabled\n"
    "Lower network: CANopen slave > Network-specific options > Offline detection: Standard -> Error control\n";

// Each test gets its own TempFolder, and P names a file inside it as a wide path.
class CliDiff : public ::testing::Test {
 protected:
  std::u16string P(const std::string& name) { return folder.WidePath(name); }
  TempFolder folder;
};

// The text form gives one line per changed setting: gateway general first, then the upper network,
// then the lower network. JSON carries the same six entries as field, old and new, and swapping
// the operands swaps the old and new values. kCliDifferent signals a difference while stderr stays
// empty.
TEST_F(CliDiff, ListsExactlyTheChangedSettingsAsTextAndJson) {
  CliResult text = Cli({u"diff", Fixture("a.gwp"), Fixture("b.gwp")});
  EXPECT_EQ(text.code, kCliDifferent) << text.err;
  // An exact match, so any extra, missing or reordered line fails the test.
  EXPECT_EQ(text.out, kChanges);
  EXPECT_EQ(text.err, "");

  CliResult json = Cli({u"diff", Fixture("a.gwp"), Fixture("b.gwp"), u"--json"});
  EXPECT_EQ(json.code, kCliDifferent) << json.err;
  EXPECT_EQ(json.out,
            "[\n"
            "  {\"field\": \"Brovex gateway > General > Restart gateway after disconnecting\", \"old\": \"Disabled\", "
            "\"new\": \"Enabled\"},\n"
            "  {\"field\": \"Upper network: EtherNet/IP > General > Implicit I/O data input size (bytes)\", \"old\": "
            "\"20\", \"new\": \"32\"},\n"
            "  {\"field\": \"Upper network: EtherNet/IP > General > Offline behaviour\", \"old\": \"Clear (set data to "
            "0)\", \"new\": \"Freeze (keep last data)\"},\n"
            "  {\"field\": \"Upper network: EtherNet/IP > Network-specific options > Modbus address mode\", \"old\": "
            "\"Enabled\", \"new\": \"Disabled\"},\n"
            "  {\"field\": \"Lower network: CANopen slave > General > Control/status word\", \"old\": \"Disabled\", "
            "\"new\": \"Enabled\"},\n"
            "  {\"field\": \"Lower network: CANopen slave > Network-specific options > Offline detection\", \"old\": "
            "\"Standard\", \"new\": \"Error control\"}\n"
            "]\n");

  CliResult reversed = Cli({u"diff", Fixture("b.gwp"), Fixture("a.gwp")});
  EXPECT_EQ(reversed.code, kCliDifferent);
  EXPECT_NE(reversed.out.find("Restart gateway after disconnecting: Enabled -> Disabled\n"), std::string::npos)
      << reversed.out;
}

// Either operand may be an image: a project and the image it makes are the
// same configuration, and an image read back stands for its project.
TEST_F(CliDiff, EqualConfigurationsExitZeroWhateverTheirForm) {
  // The images come from the tool's own image command, so each pair compares a project against
  // what that command makes of it. The two suffixes cover an image named either way.
  ASSERT_EQ(Cli({u"image", Fixture("a.gwp"), u"-o", P("a.cfg")}).code, kCliOk);
  ASSERT_EQ(Cli({u"image", Fixture("b.gwp"), u"-o", P("b.bin")}).code, kCliOk);
  struct Case {
    std::u16string a, b;
    int code;
    std::string out;
  } cases[] = {
      {Fixture("a.gwp"), Fixture("a.gwp"), kCliOk, ""},
      {Fixture("a.gwp"), P("a.cfg"), kCliOk, ""},
      {P("a.cfg"), Fixture("a.gwp"), kCliOk, ""},
      {P("a.cfg"), P("b.bin"), kCliDifferent, kChanges},  // an image whatever its name
      {Fixture("a.gwp"), P("b.bin"), kCliDifferent, kChanges},
  };
  // Equal pairs must exit kCliOk with no text. A differing pair gives exactly the six lines of
  // kChanges, whichever operand is the image.
  for (const Case& c : cases) {
    CliResult r = Cli({u"diff", c.a, c.b});
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // JSON output for an equal pair is an empty array, not empty output.
  CliResult json = Cli({u"diff", Fixture("a.gwp"), P("a.cfg"), u"--json"});
  EXPECT_EQ(json.code, kCliOk);
  EXPECT_EQ(json.out, "[]\n");
}

TEST_F(CliDiff, RefusesWhatItCannotReadOrUnderstand) {
  // These five bytes of text make a file that exists but is no project, which gives "cannot open";
  // a missing file gives "cannot read".
  TempFolder::WriteBytes(folder / "notes.gwp", {'h', 'e', 'l', 'l', 'o'});
  const std::u16string a = Fixture("a.gwp");
  // The cases check these rules: exactly two operands, with --gateway counting as one and allowed
  // only once; port options only beside --gateway; --json as the only output option; and no -o.
  struct Case {
    std::vector<std::u16string> args;
    int code;
    std::string message;
  } cases[] = {
      {{u"diff", a, P("notes.gwp")}, kCliFile, "cannot open"},
      {{u"diff", P("missing.gwp"), a}, kCliFile, "cannot read"},
      {{u"diff", a}, kCliUsage, "two operands expected"},
      {{u"diff", a, a, a}, kCliUsage, "two operands expected"},
      {{u"diff", a, a, u"--gateway"}, kCliUsage, "two operands expected"},
      {{u"diff", u"--gateway", u"--gateway"}, kCliUsage, "one of the two operands only"},
      {{u"diff", a, a, u"--port", u"COM1"}, kCliUsage, "PORT options belong to --gateway"},
      {{u"diff", a, a, u"--strict-timing"}, kCliUsage, "PORT options belong to --gateway"},
      {{u"diff", a, a, u"--summary"}, kCliUsage, "--json only"},
      {{u"diff", a, a, u"-o", P("x")}, kCliUsage, "does not belong"},
      // A file operand is read before the port is looked at.
      {{u"diff", P("notes.gwp"), u"--gateway", u"--port", u"COM9999"}, kCliFile, "cannot open"},
  };
  // Every refusal writes its reason to stderr and nothing to stdout.
  for (const Case& c : cases) {
    CliResult r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << c.message << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Both the general help and the diff help must list exit code 12 with its meaning, and the general
// help must also show the diff synopsis.
TEST_F(CliDiff, HelpListsTheDifferentExitCode) {
  for (const std::vector<std::u16string>& args : {std::vector<std::u16string>{u"--help"}, {u"diff", u"--help"}}) {
    CliResult r = Cli(args);
    EXPECT_EQ(r.code, kCliOk);
    EXPECT_NE(r.out.find("  12  the compared configurations differ\n"), std::string::npos) << r.out;
  }
  EXPECT_NE(Cli({u"--help"}).out.find("  diff A B [--json] [PORT]"), std::string::npos);
}

}  // namespace
