// The online commands, run in-process against gatewaysim on a pty that --port
// names by its device path.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_run.h"
#include "gatewaysim/sim_harness.h"
#include "support/temp_folder.h"

namespace {

namespace fs = simtest::fs;

// Cli takes its arguments as UTF-16 strings, so every path handed to it goes through this
// conversion.
std::u16string W(const fs::path& path) { return path.u16string(); }

// The lines of the project part of `show --json` that carry one of the keys.
std::vector<std::string> ProjectLines(const std::string& json, const std::vector<std::string>& keys) {
  std::vector<std::string> lines;
  // Only the text before the first "image" key is scanned, so keys inside the image part are never
  // counted. If there is no such key, find gives npos and the loop runs to the end of the string.
  size_t end = json.find("\"image\"");
  for (size_t at = 0; at < end && at < json.size();) {
    size_t next = json.find('\n', at);
    if (next == std::string::npos) next = json.size();
    std::string line = json.substr(at, next - at);
    for (const std::string& key : keys)
      if (line.find("\"" + key + "\":") != std::string::npos) lines.push_back(line);
    // When the last line has no newline, next is json.size(), so at passes the size and the loop
    // stops.
    at = next + 1;
  }
  return lines;
}

// The test below expects each of these keys on exactly two lines of `show --json`, one for each
// module.
const std::vector<std::string> kTypeAndSizeKeys = {"myFieldbusType", "myModuleType",   "myIoDataIn",
                                                   "myIoDataOut",    "myParamDataIn",  "myParamDataOut",
                                                   "myFieldbusSpecific"};

// Each test calls Start before Online, Config or FittingProject, because all three read sim.
// Replacing sim with a new simulator is how a test moves to a differently set-up gateway.
class CliOnline : public ::testing::Test {
 protected:
  // A simulator with args, and the --port option that reaches it.
  void Start(const std::vector<std::string>& args = {}) {
    // Assigning to sim destroys any earlier simulator before this one is kept.
    sim = std::make_unique<simtest::Simulator>(args);
    // A failed ASSERT inside a helper returns only from Start, not from the test that called it;
    // the test then fails on the recorded failure.
    ASSERT_TRUE(sim->Started()) << sim->Output();
  }
  std::vector<std::u16string> Online(std::vector<std::u16string> args) {
    // The port goes after the command's own arguments, so `{u"download", project}` becomes
    // `download project --port <link>`.
    args.insert(args.end(), {u"--port", W(sim->Link())});
    return args;
  }
  // This is the gateway's stored configuration inside the simulator. Download tests compare its
  // bytes before and after a run, and import reads it to build a matching project.
  fs::path Config() const { return sim->Root() / "cfg" / "config.cfg"; }
  // A project made from the simulator's own configuration: it fits the fitted modules.
  std::u16string FittingProject() {
    std::u16string path = W(dir / "fits.gwp");
    CliResult imported = Cli({u"import", W(Config()), u"-o", path});
    // EXPECT rather than ASSERT, because the function must still return a path when the import
    // fails.
    EXPECT_EQ(imported.code, kCliOk) << imported.err;
    return path;
  }

  simtest::TempDir dir;
  std::unique_ptr<simtest::Simulator> sim;
};

TEST_F(CliOnline, InfoPrintsTheProfilesValuesUpperModuleFirst) {
  // Each value set here is distinctive enough to be found in the printed output.
  Start({"--set", "gateway.bootloader=1.02", "--set", "gateway.application=2.10", "--set", "gateway.serial=00ABCDEF",
         "--set", "upper.serial=0001E241", "--set", "upper.mac=02-00-00-01-E2-41", "--set", "lower.application=3.01"});
  // The user's settings are neither read nor written.
  const char* previous = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  std::string kept = previous != nullptr ? previous : "";
  // Any settings file the command wrote would land under the temporary folder, where the check at
  // the end looks for it.
  setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  CliResult r = Cli(Online({u"info"}));
  // The environment is restored before any ASSERT, so a failing check cannot leave XDG_DATA_HOME
  // pointing at a deleted folder.
  if (previous != nullptr)
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(r.code, kCliOk) << r.err;
  EXPECT_EQ(r.out,
            "Gateway\n"
            "  Bootloader version: 1.02\n"
            "  Application version: 2.10\n"
            "  Product version: 1.00\n"
            "  Serial number: 00ABCDEF\n"
            "Upper module: OMB-EIP-S\n"
            "  Bootloader version: 1.02\n"
            "  Application version: 2.10\n"
            "  Serial number: 0001E241\n"
            "  MAC address: 02-00-00-01-E2-41\n"
            "Lower module: OMB-COP-S\n"
            "  Bootloader version: 1.02\n"
            "  Application version: 3.01\n"
            "  Serial number: 00BC614E\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(dir / "Zel" / "brovexcfg" / "settings.dat"));
}

TEST_F(CliOnline, UploadGivesTheSimulatorsConfigurationAndWritesOnlyOnSuccess) {
  Start();
  CliResult up = Cli(Online({u"upload", u"-o", W(dir / "up.gwp")}));
  ASSERT_EQ(up.code, kCliOk) << up.err;
  // The reference project is imported from the same configuration file the simulator serves, so an
  // upload should give the same type and size lines.
  ASSERT_EQ(Cli({u"import", W(Config()), u"-o", W(dir / "expected.gwp")}).code, kCliOk);
  std::vector<std::string> expected =
      ProjectLines(Cli({u"show", W(dir / "expected.gwp"), u"--json"}).out, kTypeAndSizeKeys);
  // This guards the comparison below: two empty lists would also compare equal.
  EXPECT_EQ(expected.size(), 2 * kTypeAndSizeKeys.size());
  EXPECT_EQ(ProjectLines(Cli({u"show", W(dir / "up.gwp"), u"--json"}).out, kTypeAndSizeKeys), expected);
  EXPECT_NE(Cli({u"show", W(dir / "up.gwp")}).out.find("Upper network: EtherNet/IP"), std::string::npos);

  // The image names the module that was there before the new one was fitted.
  sim.reset();
  Start({"--fit-module", "upper=OMB-PNT-S"});
  CliResult refused = Cli(Online({u"upload", u"-o", W(dir / "refused.gwp")}));
  EXPECT_EQ(refused.code, kCliGatewayMismatch) << "not the gateway's own report: " << refused.err;
  EXPECT_NE(refused.err.find("does not match the fitted Ombrix modules"), std::string::npos) << refused.err;
  // A refused upload must not leave a partial project behind.
  EXPECT_FALSE(fs::exists(dir / "refused.gwp"));
}

TEST_F(CliOnline, UploadOfUnusableGatewayFilesNamesTheFile) {
  struct Case {
    // The content replaces the file after the simulator has started. An empty vector makes the
    // file zero bytes long.
    const char* file;  // under the simulator's root
    std::vector<uint8_t> content;
    std::string message;
  } cases[] = {
      {"cfg/config.cfg", std::vector<uint8_t>(100, 0x11), "config.cfg on the gateway does not have the size"},
      {"cfg/config.cfg", {}, "(\\cfg\\config.cfg: 0 bytes)"},
      {"type.txt", {}, "type.txt on the gateway is empty or damaged"},
      {"type.txt", {'g', 'a', 'r', 'b', 'l', 'e', 'd'}, "(\\type.txt)"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh simulator, so a file damaged in one case does not carry over into the
    // next.
    sim.reset();
    Start();
    simtest::WriteBytes(sim->Root() / c.file, c.content);
    CliResult r = Cli(Online({u"upload", u"-o", W(dir / "up.gwp")}));
    // The code is the communication one, not the gateway-mismatch one, even when the damaged file
    // is type.txt.
    EXPECT_EQ(r.code, kCliCommunication) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find("upload failed: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.file << ": " << r.err;
    // Every case writes to the same output name, so this checks that no case ever creates it.
    EXPECT_FALSE(fs::exists(dir / "up.gwp"));
  }
}

TEST_F(CliOnline, DownloadLeavesTheProjectsImageWithTheProgressInOrder) {
  Start();
  ASSERT_EQ(Cli(Online({u"upload", u"-o", W(dir / "p.gwp")})).code, kCliOk);
  // The edits change module sizes and the name, so the rendered image must differ from what the
  // gateway stores. The check two lines below confirms that.
  ASSERT_EQ(Cli({u"set", W(dir / "p.gwp"), u"upper.in=30", u"lower.out=8", u"name=Line 4"}).code, kCliOk);
  // The image command renders the project to configuration bytes; after the download, the gateway
  // must hold exactly these bytes.
  ASSERT_EQ(Cli({u"image", W(dir / "p.gwp"), u"-o", W(dir / "p.cfg")}).code, kCliOk);
  const std::vector<uint8_t> image = simtest::ReadBytes(dir / "p.cfg");
  ASSERT_NE(simtest::ReadBytes(Config()), image) << "the edits change the image";

  std::vector<uint32_t> steps;
  std::vector<std::string> texts;
  CliConsole console;
  // The callback records every progress report in the order the download makes them.
  console.progress = [&](uint32_t percent, const std::string& text) {
    steps.push_back(percent);
    texts.push_back(text);
  };
  CliResult down = Cli(Online({u"download", W(dir / "p.gwp")}), &console);
  ASSERT_EQ(down.code, kCliOk) << down.err;
  EXPECT_EQ(simtest::ReadBytes(Config()), image);
  // Backup and read-back show their own texts at the percentages around them.
  steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
  EXPECT_EQ(steps, (std::vector<uint32_t>{5, 10, 20, 30, 40, 50, 60, 75, 100}));
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"Downloading the configuration...",
                                             "Backing up the gateway's configuration...",
                                             "Downloading the configuration...", "Waiting for the gateway to restart...",
                                             "Checking the configuration stored in the gateway...",
                                             "Finished successfully."}));
  // The console callback receives the progress; nothing is written to the captured out or err
  // streams.
  EXPECT_EQ(down.out + down.err, "") << "the progress goes to the console only";
}

TEST_F(CliOnline, DownloadFailuresGiveTheirExitCodeAndText) {
  // The same text is given to the simulator as its startup error and expected back verbatim after
  // "download failed: ".
  const std::string report = "Upper module OMB-EIP-S reports a faulty configuration (code 17)";
  struct Case {
    std::vector<std::string> sim;
    int code;
    std::string message;
    // This is true when the gateway's configuration bytes must be unchanged after the failure.
    bool configKept;
  } cases[] = {
      {{"--fit-module", "upper=OMB-PNT-S"}, kCliGatewayMismatch, "do not match the network types", true},
      {{"--change-spec-file", "upper"}, kCliGatewayMismatch, "description files in the gateway differ", true},
      {{"--startup-error", report}, kCliGatewayReport, "download failed: " + report + "\n", false},
      // A boot log longer than the tool's read buffer still gives the gateway's own verdict.
      {{"--startup-report", "6144", "--startup-error", report}, kCliGatewayReport, "download failed: " + report + "\n",
       false},
      {{"--silent-on", "login"}, kCliCommunication, "download failed: The gateway does not answer", true},
      // File-transfer faults name what happened instead of an unknown error.
      {{"--can-block", "config:1"}, kCliCommunication, "download failed: The gateway cancelled the file transfer",
       true},
      {{"--nak-block", "config:1", "--nak-count", "40"}, kCliCommunication,
       "download failed: The file transfer failed: a data block was still not received correctly", true},
      // Without a backup nothing is sent; what the gateway stores is read back.
      {{"--unreadable-file", "config.cfg"}, kCliCommunication,
       "download failed: The configuration in the gateway could not be read for its backup, so nothing was sent",
       true},
      {{"--store-altered"}, kCliVerifyMismatch,
       "download failed: The gateway restarted, but the configuration it stores differs from the one that was sent",
       false},
  };
  for (const Case& c : cases) {
    sim.reset();
    // Each case starts its own simulator with that case's faults, so the faults never accumulate
    // across cases.
    Start(c.sim);
    const std::vector<uint8_t> before = simtest::ReadBytes(Config());
    // The project is imported from this simulator's configuration. It therefore fits the gateway
    // unless the case fits a different module or changes a description file.
    CliResult r = Cli(Online({u"download", FittingProject()}));
    EXPECT_EQ(r.code, c.code) << c.sim[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.sim[0] << ": " << r.err;
    // For the startup-error and altered-store cases the configuration was written before the
    // failure showed, so the bytes differ from before.
    EXPECT_EQ(simtest::ReadBytes(Config()) == before, c.configKept) << c.sim[0];
  }
}

TEST_F(CliOnline, CtrlCCancelsTheDownloadBeforeAnythingIsSent) {
  Start();
  const std::u16string project = FittingProject();
  // Without an edit a download would write identical bytes, and the unchanged-config check at the
  // end would prove nothing.
  ASSERT_EQ(Cli({u"set", project, u"upper.in=30"}).code, kCliOk);
  const std::vector<uint8_t> before = simtest::ReadBytes(Config());
  CliConsole console;
  // Delivered on the job's thread, as a terminal's Ctrl-C may be.
  console.progress = [](uint32_t percent, const std::string&) {
    // Progress 5 is the first step reported in the download sequence, before the backup.
    // std::raise delivers the signal synchronously on the calling thread.
    if (percent == 5) std::raise(SIGINT);
  };
  CliResult r = Cli(Online({u"download", project}), &console);
  EXPECT_EQ(r.code, kCliCancelled) << r.err;
  EXPECT_EQ(simtest::ReadBytes(Config()), before);
  // std::signal returns the previous handler. Getting SIG_DFL back shows that Cli reinstalled the
  // default once the run ended, and this call leaves the default in place.
  auto handler = std::signal(SIGINT, SIG_DFL);
  EXPECT_EQ(handler, SIG_DFL) << "Ctrl-C is the program's own again";
}

TEST_F(CliOnline, CtrlCInTheRestartWaitSaysTheConfigurationWasSent) {
  // The simulator does not answer after its restart, so the download is still waiting when
  // progress reaches 75.
  Start({"--silent-on", "reboot"});
  const std::u16string project = FittingProject();
  ASSERT_EQ(Cli({u"set", project, u"upper.in=30"}).code, kCliOk);
  const std::vector<uint8_t> before = simtest::ReadBytes(Config());
  CliConsole console;
  console.progress = [](uint32_t percent, const std::string&) {
    if (percent == 75) std::raise(SIGINT);
  };
  CliResult r = Cli(Online({u"download", project}), &console);
  EXPECT_EQ(r.code, kCliCancelled) << r.err;
  EXPECT_NE(r.err.find("download failed: cancelled; Cancelled after the configuration was sent"), std::string::npos)
      << r.err;
  // The cancel came after the transfer, so the new configuration is already stored.
  EXPECT_NE(simtest::ReadBytes(Config()), before) << "the new configuration is in the gateway";
}

TEST_F(CliOnline, ModeListsCurrentFirstAndSetChangesIt) {
  Start({"--set", "modes=Normal,Transparent,Service", "--set", "mode=Transparent"});
  // The list starts at the current mode and wraps around the offered order. With offered modes
  // Normal, Transparent, Service and current Transparent, that gives Transparent, Service, Normal.
  const std::string initial = "* Transparent\n  Service\n  Normal\n";
  CliResult listed = Cli(Online({u"mode"}));
  ASSERT_EQ(listed.code, kCliOk) << listed.err;
  EXPECT_EQ(listed.out, initial);
  // Listing twice gives the same output, which shows that listing does not change the mode.
  EXPECT_EQ(Cli(Online({u"mode"})).out, initial) << "listing leaves the mode as it was";

  CliResult refused = Cli(Online({u"mode", u"--set", u"Turbo"}));
  EXPECT_EQ(refused.code, kCliModeNotSet) << refused.err;
  EXPECT_NE(refused.err.find("cannot set the operation mode Turbo: the gateway does not offer it; it offers "
                             "Transparent, Service, Normal and keeps Transparent"),
            std::string::npos)
      << refused.err;
  // After the refusal the mode and the list are still the initial ones.
  EXPECT_EQ(Cli(Online({u"mode"})).out, initial);

  CliResult set = Cli(Online({u"mode", u"--set", u"Service"}));
  ASSERT_EQ(set.code, kCliOk) << set.err;
  // With Service current, the same wrap-around gives Service, Normal, Transparent.
  EXPECT_EQ(Cli(Online({u"mode"})).out, "* Service\n  Normal\n  Transparent\n");
}

TEST(CliOnlinePorts, PortsThatDoNotExistFailWithTheConnectionCode) {
  simtest::TempDir dir;
  const char* folder = std::getenv("BROVEX_COM_FOLDER");
  // The text "(none)" stands for an unset variable, so the comparison after the loop also catches
  // a variable that Cli set but did not clear.
  const std::string before = folder != nullptr ? folder : "(none)";
  // A device path, and a gateway serial number that no USB device has.
  for (const std::u16string& port : {W(dir / "no-such-tty"), std::u16string(u"7E57AB1E")}) {
    CliResult r = Cli({u"info", u"--port", port});
    EXPECT_EQ(r.code, kCliConnection) << r.err;
    EXPECT_NE(r.err.find("cannot open the connection"), std::string::npos) << r.err;
  }
  folder = std::getenv("BROVEX_COM_FOLDER");
  EXPECT_EQ(folder != nullptr ? folder : "(none)", before);
}

// README's command block for the simulator, run in order as written; only the
// build folder and /tmp are this test's own.
TEST(CliReadme, TheSimulatorBlockRunsAsWritten) {
  // GATEWAYSIM_DUX is a build-time path; README.md is taken from two folders above it.
  const fs::path readme = fs::path(GATEWAYSIM_DUX).parent_path().parent_path() / "README.md";
  const std::vector<uint8_t> bytes = simtest::ReadBytes(readme);
  const std::string text(bytes.begin(), bytes.end());
  const size_t section = text.find("### With `brovexcli`");
  ASSERT_NE(section, std::string::npos);
  // The command block is the first sh fence after the section heading; start + 6 skips the
  // "```sh\n" opening.
  const size_t start = text.find("```sh\n", section);
  ASSERT_NE(start, std::string::npos);
  const size_t end = text.find("```", start + 6);
  // If no closing fence is found, end is npos and the block runs to the end of the file.
  std::string block = text.substr(start + 6, end - start - 6);
  simtest::TempDir dir;
  auto replace = [&block](const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not replaced again. This matters when the temporary folder lies under /tmp/.
    for (size_t at = block.find(from); at != std::string::npos; at = block.find(from, at + to.size()))
      block.replace(at, from.size(), to);
  };
  // /tmp first: the build folder may itself lie below /tmp.
  replace("/tmp/", dir.Path().string() + "/");
  replace("build/native/tools/gatewaysim/gatewaysim", GATEWAYSIM_PATH);
  replace("build/native/stage/brovexcli", BROVEXCLI_PATH);
  std::string output;
  // With set -e, the shell stops at the first failing README command. The trap kills the last
  // background job, the one $! names, when the shell exits.
  EXPECT_EQ(simtest::RunShell("set -e; trap 'kill $! 2>/dev/null' EXIT\n" + block, 120, &output), 0) << block << output;
  // The block's mode listing must show Normal as the current mode.
  EXPECT_NE(output.find("* Normal"), std::string::npos) << output;
}

// The program copied without one of its own folders says which one, by the
// path as this system writes it, with the code the general help gives for it.
TEST(CliOnlinePorts, AMissingOwnFolderIsNamedWithTheHelpsCode) {
  std::string help;
  // RunShell returns the program's exit status, which is compared with the CLI's own codes.
  ASSERT_EQ(simtest::RunShell(std::string(BROVEXCLI_PATH) + " --help", 60, &help), kCliOk);
  EXPECT_NE(help.find("  5   the tool's own files (languages, data folder) are missing"), std::string::npos) << help;
  struct Case {
    const char* left;  // the folder not copied
    const char* command;
    std::string message;
  } cases[] = {
      {"Dux", "new -o a.gwp --upper 16", "the data folder "},
      {"Dux", "upload -o a.gwp --port COM1", "the data folder "},
      {"Languages", "show a.gwp", "the language folder "},
      {"Languages", "info --port COM1", "the language folder "},
  };
  for (const Case& c : cases) {
    simtest::TempDir dir;
    // Every data folder except the one under test is copied next to the program.
    for (const char* data : {"Dux", "Languages"})
      if (std::string(data) != c.left) fs::copy(TestProgramFolder() / data, dir / data, fs::copy_options::recursive);
    // The binary is copied alone, so it runs from the temporary folder without the staged folders
    // beside it.
    fs::copy_file(BROVEXCLI_PATH, dir / "brovexcli");
    std::string output;
    // The command runs from inside the folder, so the relative name a.gwp would be created there.
    EXPECT_EQ(simtest::RunShell("cd " + dir.Path().string() + " && ./brovexcli " + c.command, 60, &output),
              kCliStartup)
        << c.command << ": " << output;
    // The message names the full path of the missing folder as this system writes it.
    EXPECT_NE(output.find(c.message + (dir / c.left).string() + " is missing"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dir / "a.gwp"));
  }
}

// Linux names are bytes: one that is not UTF-8 is refused by its name, never
// taken as an empty one.
TEST(CliOnlinePorts, ANameThatIsNotUtf8IsRefusedByItsBytes) {
  simtest::TempDir dir;
  std::string output;
  // printf with \377 gives a name whose second byte is 0xFF, which is not valid UTF-8. The double
  // quotes keep it as one argument.
  const std::string name = "\"$(printf 'a\\377.gwp')\"";
  EXPECT_EQ(simtest::RunShell("cd " + dir.Path().string() + " && " + BROVEXCLI_PATH + " new -o " + name, 60, &output),
            kCliFile)
      << output;
  // The refused byte is shown escaped as \xff in the message.
  EXPECT_NE(output.find("a\\xff.gwp: the name is not valid UTF-8"), std::string::npos) << output;
  // show is refused with the same code, which proves the unreadable name is not taken as an empty
  // one.
  EXPECT_EQ(simtest::RunShell("cd " + dir.Path().string() + " && " + BROVEXCLI_PATH + " show " + name, 60, &output),
            kCliFile)
      << output;
  // The folder stays empty, so no file was created under the raw name or under any altered one.
  EXPECT_TRUE(fs::is_empty(dir.Path())) << "nothing written under any name";
}

// The program itself, copied without its Connections folder.
TEST(CliOnlinePorts, WithoutAPluginOfflineWorksAndOnlineSaysWhy) {
  simtest::TempDir dir;
  const fs::path staged = TestProgramFolder();
  // Only the data and language folders are copied, leaving the program without its Connections
  // folder.
  for (const char* data : {"Dux", "Languages"})
    fs::copy(staged / data, dir / data, fs::copy_options::recursive);
  fs::copy_file(BROVEXCLI_PATH, dir / "brovexcli");
  const std::string program = (dir / "brovexcli").string();
  const std::string project = (dir / "a.gwp").string();
  std::string output;
  EXPECT_EQ(simtest::RunShell(program + " new -o " + project + " --upper 16", 60, &output), kCliOk) << output;
  EXPECT_EQ(simtest::RunShell(program + " show " + project + " --summary", 60, &output), kCliOk) << output;
  EXPECT_NE(output.find("Upper network: EtherNet/IP"), std::string::npos) << output;
  // The online command fails with the connection code and says that no serial plug-in was found.
  EXPECT_EQ(simtest::RunShell(program + " info --port COM1", 60, &output), kCliConnection) << output;
  EXPECT_NE(output.find("no serial connection plug-in"), std::string::npos) << output;
}

}  // namespace
