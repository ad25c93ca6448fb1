// An upload from a gateway whose own spec file cannot be taken over: the
// simulator serves a copy of the data folder with such a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli.h"
#include "cli_run.h"
#include "gatewaysim/sim_harness.h"
#include "support/temp_folder.h"

namespace {

namespace fs = simtest::fs;

std::u16string W(const fs::path& path) { return path.u16string(); }

// One 1-byte option block per entry; the image holds five values per side.
std::vector<uint8_t> SpecFileWithBlocks(int count) {
  std::string text = "NbrOfEntries=" + std::to_string(count) + "\r\n";
  for (int i = 0; i < count; ++i)
    text += "ConfigFileOffset=" + std::to_string(i) +
            "\r\nMessageInfo=16386\r\nMessageCommand=1\r\nMessagePosition=0\r\nMessageSize=1\r\n"
            "DefaultValue=0\r\nOptionName=Option " + std::to_string(i) + "\r\nNbrOfOptions=0\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(CliSpecFile, AnUploadThatWouldDropOptionsIsRefusedAndTheProjectKept) {
  simtest::TempDir dir;
  const fs::path dux = dir / "Dux";
  fs::copy(simtest::DuxFolder(), dux, fs::copy_options::recursive);
  simtest::WriteBytes(dux / "mailbox" / "0x01010083Spec.dat", SpecFileWithBlocks(6));  // the upper module's
  simtest::Simulator sim({"--dux", dux.string()});
  ASSERT_TRUE(sim.Started()) << sim.Output();

  const fs::path project = dir / "line4.gwp";
  ASSERT_EQ(Cli({u"new", u"-o", W(project), u"--upper", u"EtherNet/IP", u"--lower", u"CANopen slave"}).code, kCliOk);
  ASSERT_EQ(Cli({u"set", W(project), u"name=Line 4"}).code, kCliOk);
  const std::vector<uint8_t> before = simtest::ReadBytes(project);

  CliResult r = Cli({u"upload", u"-o", W(project), u"--port", W(sim.Link())});
  EXPECT_EQ(r.code, kCliGatewayReport) << r.err;
  EXPECT_NE(r.err.find("upload failed: A network description file holds more option blocks"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("(Upper network: 0x01010083Spec.dat)"), std::string::npos) << r.err;
  EXPECT_EQ(simtest::ReadBytes(project), before);
}

// A shipped spec file whose option has a value size no image can carry: the
// project is made, but its image is refused naming side, option and size.
TEST(CliSpecFile, AnImageWithAnOptionOfAnUnusableSizeNamesSideAndOption) {
  simtest::TempDir dir;
  for (const char* data : {"Dux", "Languages"})
    fs::copy(TestProgramFolder() / data, dir / data, fs::copy_options::recursive);
  fs::copy_file(BROVEXCLI_PATH, dir / "brovexcli");
  const fs::path spec = dir / "Dux" / "mailbox" / "0x01010083Spec.dat";  // EtherNet/IP
  std::vector<uint8_t> bytes = simtest::ReadBytes(spec);
  std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find("MessageSize=2");
  ASSERT_NE(at, std::string::npos);
  text[at + 12] = '3';
  simtest::WriteBytes(spec, std::vector<uint8_t>(text.begin(), text.end()));

  const std::string program = "cd " + dir.Path().string() + " && ./brovexcli ";
  std::string output;
  ASSERT_EQ(simtest::RunShell(program + "new -o p.gwp --upper EtherNet/IP", 60, &output), kCliOk) << output;
  EXPECT_EQ(simtest::RunShell(program + "image p.gwp -o c.cfg", 60, &output), kCliValue) << output;
  EXPECT_NE(output.find("the project does not make a valid image: An option of the network description file"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("(upper network, option 0 \"Modbus address mode\": 3 bytes)"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(dir / "c.cfg"));
}

}  // namespace
