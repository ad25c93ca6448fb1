// `brovexcli diff` with the gateway as an operand, in-process against
// gatewaysim on a pty: it says what a diff against the uploaded project says,
// and after a download of the project the two are equal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_run.h"
#include "gatewaysim/sim_harness.h"
#include "support/temp_folder.h"

namespace {

namespace fs = simtest::fs;

// EtherNet/IP above CANopen: the simulator's modules.
std::u16string Project() { return (TestProgramFolder() / "fixtures" / "diff" / "a.gwp").u16string(); }

class CliDiffOnline : public ::testing::Test {
 protected:
  void Start() {
    sim = std::make_unique<simtest::Simulator>();
    ASSERT_TRUE(sim->Started()) << sim->Output();
  }
  std::vector<std::u16string> Online(std::vector<std::u16string> args) {
    args.insert(args.end(), {u"--port", sim->Link().u16string()});
    return args;
  }

  simtest::TempDir dir;
  std::unique_ptr<simtest::Simulator> sim;
};

TEST_F(CliDiffOnline, TheGatewayAgreesWithItsUploadedProjectUntilADownloadMakesThemEqual) {
  Start();
  const std::u16string uploaded = (dir / "up.gwp").u16string();
  CliResult gateway = Cli(Online({u"diff", Project(), u"--gateway"}));
  ASSERT_EQ(Cli(Online({u"upload", u"-o", uploaded})).code, kCliOk);
  CliResult file = Cli({u"diff", Project(), uploaded});
  EXPECT_EQ(gateway.code, kCliDifferent) << gateway.err;
  EXPECT_EQ(file.code, kCliDifferent) << file.err;
  EXPECT_EQ(gateway.out, file.out);
  // The simulator's first configuration has small areas and its modules' identity.
  for (const char* line : {"Upper network: EtherNet/IP > General > Implicit I/O data input size (bytes): 20 -> 16\n",
                           "Lower network module: CANopen slave > Serial number: 00000000 -> 00BC614E\n"})
    EXPECT_NE(gateway.out.find(line), std::string::npos) << gateway.out;

  // The gateway as the first operand is the old side.
  CliResult first = Cli(Online({u"diff", u"--gateway", Project(), u"--json"}));
  CliResult firstFile = Cli({u"diff", uploaded, Project(), u"--json"});
  EXPECT_EQ(first.code, kCliDifferent) << first.err;
  EXPECT_EQ(first.out, firstFile.out);
  EXPECT_NE(first.out.find("\"old\": \"16\", \"new\": \"20\""), std::string::npos) << first.out;

  ASSERT_EQ(Cli(Online({u"download", Project()})).code, kCliOk);
  CliResult equal = Cli(Online({u"diff", Project(), u"--gateway"}));
  EXPECT_EQ(equal.code, kCliOk) << equal.err;
  EXPECT_EQ(equal.out, "");
}

TEST_F(CliDiffOnline, AGatewayThatCannotBeReadEndsWithTheUploadsFailure) {
  Start();
  simtest::WriteBytes(sim->Root() / "cfg" / "config.cfg", std::vector<uint8_t>(100, 0x11));
  CliResult r = Cli(Online({u"diff", u"--gateway", Project()}));
  EXPECT_EQ(r.code, kCliCommunication) << r.err;
  EXPECT_NE(r.err.find("upload failed: "), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
