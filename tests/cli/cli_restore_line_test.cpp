// brovexcli's backup before every download and `restore`, in-process against
// gatewaysim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_run.h"
#include "gatewaysim/sim_harness.h"

namespace {

namespace fs = simtest::fs;

// Every download of this test program stores a backup under the local
// application data: into a folder of its own, never the user's.
class PrivateDataFolder : public ::testing::Environment {
 public:
  // Runs once before any test, because the instance is registered as a global environment; it
  // remembers whether XDG_DATA_HOME was set and to what, then points it at a fresh temporary
  // folder so every backup the tool writes lands there.
  void SetUp() override {
    const char* previous = std::getenv("XDG_DATA_HOME");
    myHadPrevious = previous != nullptr;
    if (myHadPrevious) myPrevious = previous;
    myFolder = std::make_unique<simtest::TempDir>();
    setenv("XDG_DATA_HOME", myFolder->Path().c_str(), 1);
  }
  // Puts the variable back as it was (unset when it had no value before), so the process ends with
  // the caller's environment.
  void TearDown() override {
    if (myHadPrevious)
      setenv("XDG_DATA_HOME", myPrevious.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    // The folder is released only after XDG_DATA_HOME no longer names it.
    myFolder.reset();
  }

 private:
  // Lives for the whole test program; every test's backups share it, which is why
  // CliRestore::SetUp empties the backup folder.
  std::unique_ptr<simtest::TempDir> myFolder;
  std::string myPrevious;
  // Needed apart from myPrevious because a variable set to an empty string differs from one not
  // set at all.
  bool myHadPrevious = false;
};
// Registering from a namespace-scope initializer makes the environment exist before main runs the
// tests; gtest takes ownership of the object.
const ::testing::Environment* const kPrivateData = ::testing::AddGlobalTestEnvironment(new PrivateDataFolder);

// Cli takes UTF-16 arguments, so paths are passed through this.
std::u16string W(const fs::path& path) { return path.u16string(); }

class CliRestore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts without backups.
    std::error_code ec;
    // The error_code overload keeps a missing folder, as in the first test, from throwing.
    fs::remove_all(Backups(), ec);
  }
  // Each call makes a new simulator; on failure its output is printed to show why it did not
  // start.
  void Start(const std::vector<std::string>& args = {}) {
    sim = std::make_unique<simtest::Simulator>(args);
    ASSERT_TRUE(sim->Started()) << sim->Output();
  }
  // Appends the simulator's link as --port, so an online command talks to this test's gateway and
  // not a real port.
  std::vector<std::u16string> Online(std::vector<std::u16string> args) {
    args.insert(args.end(), {u"--port", W(sim->Link())});
    return args;
  }
  // Rebuilt from the variable on each call, so it always matches the folder PrivateDataFolder set.
  static fs::path Backups() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Zel" / "brovexcfg" / "Backups"; }
  static std::vector<fs::path> BackupFiles() {
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error_code overload, a folder that does not exist yet yields an empty list instead
    // of throwing.
    for (const auto& entry : fs::directory_iterator(Backups(), ec)) files.push_back(entry.path());
    // After sorting, index 0 is the oldest backup and the last index is the newest.
    std::sort(files.begin(), files.end());  // the names sort by time
    return files;
  }
  fs::path Config() const { return sim->Root() / "cfg" / "config.cfg"; }
  // The simulator's configuration as a project with one size changed, and its image.
  std::u16string ChangedProject(std::vector<uint8_t>* image) {
    // The project is built from the simulator's own configuration, so it differs from it only in
    // the one size set below.
    const std::u16string path = W(dir / "p.gwp");
    EXPECT_EQ(Cli({u"import", W(Config()), u"-o", path}).code, kCliOk);
    EXPECT_EQ(Cli({u"set", path, u"upper.in=30"}).code, kCliOk);
    EXPECT_EQ(Cli({u"image", path, u"-o", W(dir / "p.cfg")}).code, kCliOk);
    *image = simtest::ReadBytes(dir / "p.cfg");
    return path;
  }

  // A new folder for each test, holding the project and its image.
  simtest::TempDir dir;
  std::unique_ptr<simtest::Simulator> sim;
};

}  // namespace

TEST_F(CliRestore, ADownloadIsBackedUpAndRestoreBringsTheOldConfigurationBack) {
  Start();
  const std::vector<uint8_t> previous = simtest::ReadBytes(Config());
  std::vector<uint8_t> image;
  const std::u16string project = ChangedProject(&image);
  // Without a real change, the checks below could not tell the download, the backup and the
  // restore apart.
  ASSERT_NE(image, previous);

  CliResult down = Cli(Online({u"download", project}));
  ASSERT_EQ(down.code, kCliOk) << down.err;
  EXPECT_EQ(simtest::ReadBytes(Config()), image);
  std::vector<fs::path> backups = BackupFiles();
  ASSERT_EQ(backups.size(), 1u);
  // Sixteen characters cover "config_", the eight-digit serial and the underscore after it.
  EXPECT_EQ(backups[0].filename().string().substr(0, 16), "config_0001E240_") << "named by the gateway's serial";
  EXPECT_EQ(simtest::ReadBytes(backups[0]), previous);

  // Without a name: the newest backup of the connected gateway.
  CliResult restored = Cli(Online({u"restore"}));
  ASSERT_EQ(restored.code, kCliOk) << restored.err;
  // A restore without a name reports the path of the backup it chose.
  EXPECT_EQ(restored.out, "restored " + backups[0].string() + "\n");
  EXPECT_EQ(simtest::ReadBytes(Config()), previous) << "byte for byte";
  backups = BackupFiles();
  // The restore backed up the downloaded image first, and that backup sorts after the first one.
  ASSERT_EQ(backups.size(), 2u) << "the restore backed up what it replaced";
  EXPECT_EQ(simtest::ReadBytes(backups[1]), image);

  // A named one: the download's configuration again.
  CliResult named = Cli(Online({u"restore", W(backups[1])}));
  ASSERT_EQ(named.code, kCliOk) << named.err;
  EXPECT_EQ(simtest::ReadBytes(Config()), image);
}

TEST_F(CliRestore, ABackupForOtherModulesIsRefusedBeforeAnythingIsSent) {
  Start();
  std::vector<uint8_t> image;
  const std::u16string project = ChangedProject(&image);
  ASSERT_EQ(Cli(Online({u"download", project})).code, kCliOk);
  const fs::path backup = BackupFiles().at(0);
  // The first simulator is destroyed before the next is made, so two never run at once.
  sim.reset();
  Start({"--fit-module", "upper=OMB-PNT-S"});
  const std::vector<uint8_t> before = simtest::ReadBytes(Config());
  CliResult r = Cli(Online({u"restore", W(backup)}));
  // The mismatch is found before any transfer, so the gateway's file must stay byte-identical.
  EXPECT_EQ(r.code, kCliGatewayMismatch) << r.err;
  EXPECT_NE(r.err.find("restore of " + backup.string() + " failed: The Ombrix modules fitted in the gateway do not "
                       "match"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(simtest::ReadBytes(Config()), before);
}

TEST_F(CliRestore, AGatewayWithoutBackupsHasNothingToRestore) {
  // A serial that no backup in the emptied folder carries, so the restore finds nothing for it.
  Start({"--set", "gateway.serial=00ABCDEF"});
  const std::vector<uint8_t> before = simtest::ReadBytes(Config());
  CliResult r = Cli(Online({u"restore"}));
  EXPECT_EQ(r.code, kCliFile) << r.err;
  EXPECT_EQ(r.err, "brovexcli: no backup of the gateway 00ABCDEF in " + Backups().string() + "\n");
  EXPECT_EQ(simtest::ReadBytes(Config()), before);
}

// The backup's own failure says why it failed: here the gateway cancelled the
// transfer of its config.cfg.
TEST_F(CliRestore, AFailedBackupNamesItsCause) {
  // The gateway cannot serve config.cfg, so the backup taken before the download fails.
  Start({"--unreadable-file", "config.cfg"});
  std::vector<uint8_t> image;
  const std::u16string project = ChangedProject(&image);
  CliResult r = Cli(Online({u"download", project}));
  EXPECT_EQ(r.code, kCliCommunication) << r.err;
  EXPECT_NE(r.err.find("(The gateway cancelled the file transfer."), std::string::npos) << r.err;
  // A failed backup leaves no file behind.
  EXPECT_TRUE(BackupFiles().empty());
}
