// `brovexcli map` on checked-in projects: the CSV equals the expected files
// and agrees with the model the mapping view draws; the text and JSON forms;
// the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "application.h"
#include "cli.h"
#include "cli_run.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/headless_host.h"
#include "gateway/pages/address_map.h"
#include "support/temp_folder.h"

namespace {

// An EtherNet/IP slave with run/idle header and control word above a
// PROFIBUS slave with parameter data; an AS-i master whose live list and
// valid data list travel in a CANopen slave's input; a crafted record.
const char* const kProjects[] = {"ethernet-ip-profibus", "asi-master-canopen", "crafted-sizes"};

// Mapping fixtures live beside the test program, each as a .gwp project with its expected .csv.
std::filesystem::path Fixture(const std::string& name) { return TestProgramFolder() / "fixtures" / "mapping" / name; }

// Bytes are taken as they are, with no newline translation, so the CSV is compared byte for byte.
std::string ReadText(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes = TempFolder::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Returns the fields between separators in order: "a,,b" gives a, an empty field and b. A
// separator at the very end adds no empty field, so text ending in a newline gives no empty last
// line.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

// Holds the scratch path for the folder source set in Core, whose lambda captures nothing and so
// reads the path from here.
std::string gScratch;

// The tool's application core, for what a person does in the configurator.
class Core {
 public:
  // Every special folder, whatever its number, is answered with the scratch folder, and the source
  // reports success only when the copy's count equals the path's length. The application gets the
  // headless host only when PLT_Initialise returned 1.
  Core() {
    gScratch = myScratch.Path().string();
    PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
      return FND_TextCopy(out, capacity, gScratch.c_str()) == gScratch.size();
    });
    PLT_Application* created = nullptr;
    myOk = PLT_Initialise(u"", Application::Create, &created) == 1;
    myApp = static_cast<Application*>(created);
    if (myOk) myApp->SetUiHost(&myHost);
  }
  // Shuts the application down before removing the folder source. myScratch is declared first and
  // so is destroyed last, after the host, which keeps the folder in place through shutdown.
  ~Core() {
    PLT_Shutdown(myApp);
    PLT_SetSpecialFolderSourceForTesting(nullptr);
  }
  bool Ok() const { return myOk; }
  Application& App() { return *myApp; }

 private:
  TempFolder myScratch;
  PLT_HeadlessHost myHost;
  Application* myApp = nullptr;
  bool myOk = false;
};

// The CSV must first equal the checked-in file. Then the same project is opened in the application
// core and its address map is built, to check the CSV against the model the view draws.
TEST(BrovexCliMap, CsvOfEachProjectIsTheExpectedFileAndTheModelsRuns) {
  for (const char* name : kProjects) {
    SCOPED_TRACE(name);
    const std::u16string project = TempFolder::Wide(Fixture(std::string(name) + ".gwp"));
    CliResult csv = Cli({u"map", project, u"--csv"});
    ASSERT_EQ(csv.code, kCliOk) << csv.err;
    EXPECT_EQ(csv.out, ReadText(Fixture(std::string(name) + ".csv")));

    // Every line names a run of the map the view draws, and together they
    // cover each area's used bytes in order.
    Core core;
    ASSERT_TRUE(core.Ok());
    ASSERT_TRUE(core.App().OpenFile(project.c_str()));
    AddressMap map;
    BuildAddressMap(core.App().Project(), &map);
    // For each area, next holds the byte where the following run must start, beginning at 0.
    uint32_t next[kMapAreaCount] = {};
    std::vector<std::string> lines = Split(csv.out, '\n');
    ASSERT_FALSE(lines.empty());
    for (size_t i = 1; i < lines.size(); ++i) {
      std::vector<std::string> f = Split(lines[i], ',');
      ASSERT_EQ(f.size(), 9u) << lines[i];
      uint32_t area = 0;
      // Finds the area whose side and direction match the line; running past the last area means
      // the CSV names an area the map lacks.
      while (area < kMapAreaCount && !(f[0] == (map.myAreas[area].mySide == kSideUpper ? "upper" : "lower") &&
                                        f[1] == (map.myAreas[area].myInput ? "input" : "output")))
        ++area;
      ASSERT_LT(area, kMapAreaCount) << lines[i];
      const uint32_t first = uint32_t(std::stoul(f[4])), last = uint32_t(std::stoul(f[5]));
      // Base 16 accepts an optional 0x prefix, so the hex fields must equal the decimal ones.
      EXPECT_EQ(std::stoul(f[2], nullptr, 16), first);
      EXPECT_EQ(std::stoul(f[3], nullptr, 16), last);
      EXPECT_EQ(first, next[area]) << lines[i];
      // Every byte of the run must carry the run's kind in the map, and the capacity bound keeps
      // the index inside myKinds.
      for (uint32_t b = first; b <= last && b < kMapAreaCapacity; ++b)
        ASSERT_EQ(map.myAreas[area].myKinds[b], std::stoul(f[7])) << lines[i] << " byte " << b;
      next[area] = last + 1;
    }
    // Runs 0-1 and 2-15 leave next at 16, which must equal the area's used count, so the runs
    // cover the used bytes with no gap or overlap.
    for (uint32_t area = 0; area < kMapAreaCount; ++area) EXPECT_EQ(next[area], map.myAreas[area].myUsed) << area;
  }
}

TEST(BrovexCliMap, TextAndJsonForms) {
  const std::u16string project = TempFolder::Wide(Fixture("ethernet-ip-profibus.gwp"));
  CliResult text = Cli({u"map", project});
  ASSERT_EQ(text.code, kCliOk) << text.err;
  // Areas side by side as the view places them: upper input beside lower output.
  EXPECT_NE(text.out.find("Upper network: EtherNet/IP                  Lower network: PROFIBUS DP-V1 slave\n"
                          "Input area: 30 bytes (512)                  Output area: 18 bytes (512)\n"
                          "0000  CCIIIIIIIIIIIIII                      0000  CCIIIIIIIIIIIIII\n"
                          "0010  IIIIIIIIPPPPPP..                      0010  II..............\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("0000  HHHHCCIIIIIIIIII"), std::string::npos) << "header, then the control word";

  CliResult json = Cli({u"map", project, u"--json"});
  ASSERT_EQ(json.code, kCliOk) << json.err;
  // JSON lists each area with its index, size and used bytes, and each run with the same fields as
  // a CSV line plus its content. The upper output's first four bytes are the run/idle header, kind
  // 4.
  EXPECT_NE(json.out.find("{\"index\": 2, \"network\": \"upper\", \"area\": \"output\", \"title\": \"Upper network: "
                          "EtherNet/IP\", \"size\": 512, \"used\": 40}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"network\": \"upper\", \"area\": \"output\", \"firstHex\": \"0x000\", \"lastHex\": "
                          "\"0x003\", \"first\": 0, \"last\": 3, \"bytes\": 4, \"kind\": 4, \"content\": \"Run/idle "
                          "header\"}"),
            std::string::npos);

  // The crafted sizes stay inside the areas in every form.
  CliResult crafted = Cli({u"map", TempFolder::Wide(Fixture("crafted-sizes.gwp"))});
  ASSERT_EQ(crafted.code, kCliOk) << crafted.err;
  // One output area reports all 512 bytes used, and row 0x1F0, the area's last, is parameter data,
  // so the 0xFFFFFFFF sizes end at the area's edge.
  EXPECT_NE(crafted.out.find("Output area: 512 bytes (512)"), std::string::npos) << crafted.out;
  EXPECT_NE(crafted.out.find("01F0  PPPPPPPPPPPPPPPP"), std::string::npos);
}

// map takes exactly one file and at most one of --csv or --json; --summary and -o are refused, and
// so is --csv outside map.
TEST(BrovexCliMap, RefusalsGiveAMessageAndTheirExitCode) {
  TempFolder folder;
  const std::u16string project = TempFolder::Wide(Fixture("asi-master-canopen.gwp"));
  struct Case {
    std::vector<std::u16string> args;
    int code;
    std::string message;
  } cases[] = {
      {{u"map"}, kCliUsage, "one input file expected"},
      {{u"map", project, u"--csv", u"--json"}, kCliUsage, "exclude each other"},
      {{u"map", project, u"--summary"}, kCliUsage, "--summary does not belong"},
      {{u"map", project, u"-o", folder.WidePath("x.csv")}, kCliUsage, "does not belong"},
      {{u"show", project, u"--csv"}, kCliUsage, "--csv does not belong"},
      {{u"map", folder.WidePath("missing.gwp")}, kCliFile, "cannot open"},
  };
  // Each refusal exits with its own code, names its reason on stderr and prints nothing to stdout.
  for (const Case& c : cases) {
    CliResult r = Cli(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

// Writes the projects into ./mapping (run by hand with
// --gtest_also_run_disabled_tests, then check them in with their CSV).
TEST(BrovexCliMap, DISABLED_WriteFixtures) {
  // Writes into a mapping folder under the working directory rather than a temporary one, so the
  // files remain to be checked in.
  std::filesystem::path out = std::filesystem::current_path() / "mapping";
  std::filesystem::create_directories(out);
  auto path = [&](const char* name) { return TempFolder::Wide(out / (std::string(name) + ".gwp")); };
  const std::u16string a = path(kProjects[0]), b = path(kProjects[1]), c = path(kProjects[2]);
  ASSERT_EQ(Cli({u"new", u"-o", a, u"--upper", u"EtherNet/IP", u"--lower", u"PROFIBUS DP-V1 slave"}).code, kCliOk);
  // The settings go through the tool's set command, the way a person enters them.
  ASSERT_EQ(Cli({u"set", a, u"name=Packaging line 3", u"upper.option.1=Enabled", u"upper.control-status=Enabled",
                 u"upper.in=24", u"upper.out=32", u"upper.param-in=6", u"upper.param-out=4",
                 u"lower.control-status=Enabled", u"lower.in=40", u"lower.out=18", u"lower.param-in=10"})
                .code,
            kCliOk);
  ASSERT_EQ(
      Cli({u"new", u"-o", b, u"--upper", u"AS-Interface master version 2", u"--lower", u"CANopen slave"}).code,
      kCliOk);
  ASSERT_EQ(Cli({u"set", b, u"name=Conveyor sensors", u"upper.live-list=Enabled", u"upper.valid-data-list=Enabled",
                 u"lower.control-status=Enabled", u"lower.in=64", u"lower.out=32", u"lower.param-in=16"})
                .code,
            kCliOk);
  // What no page lets anyone enter: a run/idle header in an output of 2 bytes
  // and parameter sizes of 0xFFFFFFFF.
  ASSERT_EQ(Cli({u"new", u"-o", c, u"--upper", u"EtherNet/IP", u"--lower", u"PROFIBUS DP-V1 slave"}).code, kCliOk);
  ASSERT_EQ(Cli({u"set", c, u"name=Crafted sizes", u"upper.option.1=Enabled"}).code, kCliOk);
  // The crafted sizes bypass set: the project is opened in the application core, the upper model's
  // fields are overwritten, and the file is saved again.
  Core core;
  ASSERT_TRUE(core.Ok());
  ASSERT_TRUE(core.App().OpenFile(c.c_str()));
  ModConfig& upper = core.App().Project().myMod[kSideUpper];
  upper.myIoDataOut = 2;
  upper.myParamDataIn = 0xFFFFFFFF;
  upper.myParamDataOut = 0xFFFFFFFF;
  ASSERT_TRUE(core.App().SaveFile(c.c_str()));
}

}  // namespace
