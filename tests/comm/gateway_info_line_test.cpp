/*
 * Checks the readers of the gateway's information screens and its operation modes against a
 * simulated gateway (SimGateway), which is started with command-line style options that set its
 * values or make it misbehave. DrainWatch sits between a reader and the simulator's plug-in link
 * and notes whether the idle drain was allowed when any request went out. Most tests expect that
 * it never was, and that the link's drain is allowed again once the call returns, on success and
 * on failure alike. Failures are checked through FND_LastErrorCode, which is cleared first so that
 * an earlier code cannot pass. ReadModes, Names and Narrow turn the mode lists into plain strings
 * for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm_support.h"
#include "foundation/error.h"
#include "gateway/comm/gateway_info.h"
#include "gateway/comm/terminal.h"

using commtest::SimGateway;

namespace {

// Notes whether the idle drain was ever allowed while a request went out.
class DrainWatch : public CNX_Link {
 public:
  // Holds a reference, so the wrapped PluginLink must outlive this object; in each test the
  // wrapper is declared after the gateway in the same scope.
  explicit DrainWatch(commtest::PluginLink& inner) : myInner(inner) {}
  bool Exchange(const uint8_t* frame, uint32_t n, uint8_t* answer, uint32_t* answerLength) override {
    // The drain flag is sampled before the request is forwarded, so it shows the state the request
    // went out under; once set, myDrainSeen stays true.
    if (myInner.myDrain) myDrainSeen = true;
    return myInner.Exchange(frame, n, answer, answerLength);
  }
  // The remaining calls pass straight through, so the wrapper changes nothing that the readers
  // see.
  bool CancelRequested() override { return myInner.CancelRequested(); }
  void SetGatewayMessage(const char16_t* text) override { myInner.SetGatewayMessage(text); }
  bool SetDrainAllowed(bool allowed) override { return myInner.SetDrainAllowed(allowed); }

  bool myDrainSeen = false;

 private:
  commtest::PluginLink& myInner;
};

std::string Narrow(const char16_t* text) {
  std::string out;
  // Keeps only the low byte of each UTF-16 unit, which is enough for the ASCII texts these tests
  // compare.
  for (; *text; ++text) out += char(*text);
  return out;
}

std::vector<std::string> Names(const CNX_OperationModeList& list) {
  std::vector<std::string> names;
  for (const CNX_OperationMode& mode : list) names.push_back(Narrow(mode.myText));
  return names;
}

// A failed read is recorded as a failed expectation rather than ending the test; the names and
// current mode returned are then whatever the list and the mode hold.
std::vector<std::string> ReadModes(CNX_Link& link, std::string* current) {
  CNX_OperationModeList list;
  CNX_OperationMode mode{};
  EXPECT_TRUE(CNX_ReadOperationModes(link, &list, &mode)) << std::hex << FND_LastErrorCode();
  *current = Narrow(mode.myText);
  return Names(list);
}

}  // namespace

TEST(GatewayInfoLine, GatewayScreenGivesTheProfilesValues) {
  SimGateway gateway({"--set", "gateway.bootloader=1.02", "--set", "gateway.application=2.10", "--set",
                      "gateway.product=3.01", "--set", "gateway.serial=00ABCDEF"});
  ASSERT_TRUE(gateway.Open());
  DrainWatch link(gateway.link);
  CNX_GatewayInfo info{};
  ASSERT_TRUE(CNX_ReadGatewayInfo(link, &info)) << std::hex << FND_LastErrorCode();
  // Versions pack the major and minor parts into one value: 1.02 gives 0x0102, and 2.10 gives
  // 0x020A with the minor 10 taking one byte. The serial is read as hex text, so 00ABCDEF gives
  // 0x00ABCDEF.
  EXPECT_EQ(info.myBootloaderVersion, 0x0102u);
  EXPECT_EQ(info.myApplicationVersion, 0x020Au);
  EXPECT_EQ(info.myProductVersion, 0x0301u);
  EXPECT_EQ(info.mySerialNumber, 0x00ABCDEFu);
  // The reader must have kept the drain off for every request it sent and allowed it again
  // afterwards.
  EXPECT_FALSE(link.myDrainSeen);
  EXPECT_TRUE(gateway.link.myDrain);
}

TEST(GatewayInfoLine, FieldbusScreenGivesBothModules) {
  struct Case {
    std::vector<std::string> args;
    std::string upper, upperMac, lower, lowerMac;
  };
  // Index 1 of the result is the upper module and index 0 the lower one. The first case uses the
  // simulator's default fitting, where only the upper module has a MAC. The second case swaps the
  // modules and gives the lower one a MAC, so the side without a MAC must come back with empty
  // text.
  const std::vector<Case> cases = {
      {{}, "OMB-EIP-S", "02-00-00-BC-61-4F", "OMB-COP-S", ""},
      {{"--upper", "OMB-COP-S", "--lower", "OMB-EIP-S", "--set", "lower.mac=02-00-00-00-00-07"},
       "OMB-COP-S",
       "",
       "OMB-EIP-S",
       "02-00-00-00-00-07"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The same versions and serials are added to both cases, so the numeric checks below are the
    // same whatever modules are fitted.
    args.insert(args.end(), {"--set", "upper.application=2.10", "--set", "lower.bootloader=1.07", "--set",
                             "upper.serial=00BC614F", "--set", "lower.serial=00000001"});
    SimGateway gateway(args);
    ASSERT_TRUE(gateway.Open());
    DrainWatch link(gateway.link);
    CNX_ModuleInfo modules[2];
    ASSERT_TRUE(CNX_ReadFieldbusInfo(link, modules)) << std::hex << FND_LastErrorCode();
    EXPECT_EQ(Narrow(modules[1].myName.Text()), c.upper);
    EXPECT_EQ(Narrow(modules[1].myMac.Text()), c.upperMac);
    EXPECT_EQ(modules[1].myApplicationVersion, 0x020Au);
    EXPECT_EQ(modules[1].mySerialNumber, 0x00BC614Fu);
    EXPECT_EQ(Narrow(modules[0].myName.Text()), c.lower);
    EXPECT_EQ(Narrow(modules[0].myMac.Text()), c.lowerMac);
    EXPECT_EQ(modules[0].myBootloaderVersion, 0x0107u);
    EXPECT_EQ(modules[0].mySerialNumber, 0x00000001u);
    EXPECT_FALSE(link.myDrainSeen);
    EXPECT_TRUE(gateway.link.myDrain);
  }
}

TEST(GatewayInfoLine, SilentScreensTimeOutAndGiveTheDrainBack) {
  for (const char* event : {"gateway-info", "fieldbus-info"}) {
    // With --silent-on naming each screen's event in turn, each reader must fail with the timeout
    // code and still hand the drain back.
    SimGateway gateway({"--silent-on", event});
    ASSERT_TRUE(gateway.Open());
    FND_ClearLastError();
    CNX_GatewayInfo info{};
    CNX_ModuleInfo modules[2];
    // Both outputs are declared on every pass, although only one reader runs, chosen by the event
    // name.
    bool ok = std::string(event) == "gateway-info" ? CNX_ReadGatewayInfo(gateway.link, &info)
                                                   : CNX_ReadFieldbusInfo(gateway.link, modules);
    EXPECT_FALSE(ok) << event;
    EXPECT_EQ(FND_LastErrorCode(), PLT_LOC_ERR_COMM_TIMEOUT) << event;
    EXPECT_TRUE(gateway.link.myDrain) << event;
  }
}

TEST(OperationModeLine, ModesAreReadCurrentFirstAndLeftAsTheyWere) {
  SimGateway gateway({"--set", "modes=Normal, Transparent, Service", "--set", "mode=Transparent"});
  ASSERT_TRUE(gateway.Open());
  DrainWatch link(gateway.link);
  std::string current;
  // The list starts at the current mode and then follows the configured order, wrapping round:
  // with Normal, Transparent, Service and Transparent current, it reads Transparent, Service,
  // Normal.
  EXPECT_EQ(ReadModes(link, &current), (std::vector<std::string>{"Transparent", "Service", "Normal"}));
  EXPECT_EQ(current, "Transparent");
  // A second read with the same size and the same current mode shows that reading did not move the
  // gateway off its mode.
  EXPECT_EQ(ReadModes(link, &current).size(), 3u);
  EXPECT_EQ(current, "Transparent");
  EXPECT_FALSE(link.myDrainSeen);
  EXPECT_TRUE(gateway.link.myDrain);
}

TEST(OperationModeLine, SetModeCyclesToTheWantedOne) {
  SimGateway gateway;
  ASSERT_TRUE(gateway.Open());
  DrainWatch link(gateway.link);
  std::string current;
  // Two steps on, then the current mode itself (a full cycle), then back.
  for (const char* wanted : {"Service", "Service", "Normal"}) {
    std::u16string text = commtest::ToUtf16(wanted);
    // Besides the return value, each change is checked by reading the current mode back.
    EXPECT_TRUE(CNX_SetOperationMode(link, text.c_str())) << wanted << std::hex << " " << FND_LastErrorCode();
    ReadModes(link, &current);
    EXPECT_EQ(current, wanted);
  }
  EXPECT_FALSE(link.myDrainSeen);
  EXPECT_TRUE(gateway.link.myDrain);
}

TEST(OperationModeLine, ModeNotOfferedFailsWithNineAndChangesNothing) {
  SimGateway gateway({"--set", "mode=Transparent"});
  ASSERT_TRUE(gateway.Open());
  // An unknown name, a name that only starts with an offered one, and an empty name must all fail
  // with kCNX_ErrOperationModeNotSet; each time the drain is given back and the mode stays
  // Transparent.
  for (const char16_t* wanted : {u"Bogus", u"Transparent mode 2", u""}) {
    FND_ClearLastError();
    EXPECT_FALSE(CNX_SetOperationMode(gateway.link, wanted));
    EXPECT_EQ(FND_LastErrorCode(), uint32_t(kCNX_ErrOperationModeNotSet));
    EXPECT_TRUE(gateway.link.myDrain);
    std::string current;
    ReadModes(gateway.link, &current);
    EXPECT_EQ(current, "Transparent");
  }
}

TEST(OperationModeLine, MoreModesThanTheBoundFailWithSeven) {
  std::string modes;
  // Builds one more comma-separated name than kCNX_MaxOperationModes allows; with a bound of 2 it
  // would be M0,M1,M2.
  for (uint32_t i = 0; i <= kCNX_MaxOperationModes; ++i) modes += (i ? "," : "") + std::string("M") + std::to_string(i);
  SimGateway gateway({"--set", "modes=" + modes, "--set", "mode=M0"});
  ASSERT_TRUE(gateway.Open());
  CNX_OperationModeList list;
  CNX_OperationMode current{};
  FND_ClearLastError();
  EXPECT_FALSE(CNX_ReadOperationModes(gateway.link, &list, &current));
  // Too many modes is reported as kCNX_ErrTerminalParsing, with the drain still restored.
  EXPECT_EQ(FND_LastErrorCode(), uint32_t(kCNX_ErrTerminalParsing));
  EXPECT_TRUE(gateway.link.myDrain);
}

TEST(OperationModeLine, AGatewayWithoutModesGivesAnEmptyList) {
  SimGateway gateway({"--set", "modes="});
  ASSERT_TRUE(gateway.Open());
  // Preset to a non-empty value, so the check below proves the reader wrote an empty current mode.
  std::string current = "x";
  EXPECT_TRUE(ReadModes(gateway.link, &current).empty());
  EXPECT_EQ(current, "");
  // The gateway is back at its main menu: another read works.
  CNX_GatewayInfo info{};
  EXPECT_TRUE(CNX_ReadGatewayInfo(gateway.link, &info)) << std::hex << FND_LastErrorCode();
}

TEST(OperationModeLine, ARefusedChangeFailsWithNineAndTheModeStays) {
  // When the simulator is told to refuse the change, the call must fail with the same code as an
  // unoffered mode, and the list must keep its three entries with Transparent still current.
  SimGateway gateway({"--refuse-mode-change", "--set", "mode=Transparent"});
  ASSERT_TRUE(gateway.Open());
  FND_ClearLastError();
  EXPECT_FALSE(CNX_SetOperationMode(gateway.link, u"Service"));
  EXPECT_EQ(FND_LastErrorCode(), uint32_t(kCNX_ErrOperationModeNotSet));
  std::string current;
  EXPECT_EQ(ReadModes(gateway.link, &current).size(), 3u);
  EXPECT_EQ(current, "Transparent");
}

// The strict timing reads the information screens in their whole windows and
// the modes alike: the same values as the fast timing, the mode left as it was.
TEST(GatewayInfoLine, StrictTimingReadsTheSameScreensAndModes) {
  SimGateway gateway({"--set", "gateway.serial=00ABCDEF", "--set", "mode=Transparent"});
  ASSERT_TRUE(gateway.Open());
  CNX_GatewayInfo info[2] = {};
  CNX_ModuleInfo modules[2][2];
  std::vector<std::string> modes[2];
  std::string current[2];
  // strict is 0 and then 1 and indexes the result arrays, so index 0 holds the fast timing's
  // results and index 1 the strict timing's.
  for (int strict : {0, 1}) {
    CNX_SetStrictTiming(strict == 1);
    EXPECT_TRUE(CNX_ReadGatewayInfo(gateway.link, &info[strict])) << strict << std::hex << " " << FND_LastErrorCode();
    EXPECT_TRUE(CNX_ReadFieldbusInfo(gateway.link, modules[strict])) << strict << std::hex << " " << FND_LastErrorCode();
    modes[strict] = ReadModes(gateway.link, &current[strict]);
  }
  // Strict timing is a global setting, so it is turned off again here; the checks inside the loop
  // are EXPECTs, so this line is always reached.
  CNX_SetStrictTiming(false);
  EXPECT_EQ(info[1].mySerialNumber, 0x00ABCDEFu);
  EXPECT_EQ(info[1].myApplicationVersion, info[0].myApplicationVersion);
  for (int side = 0; side < 2; ++side) {
    // Each side's module name and serial must be the same under both timings.
    EXPECT_EQ(Narrow(modules[1][side].myName.Text()), Narrow(modules[0][side].myName.Text())) << side;
    EXPECT_EQ(modules[1][side].mySerialNumber, modules[0][side].mySerialNumber) << side;
  }
  EXPECT_EQ(modes[1], (std::vector<std::string>{"Transparent", "Service", "Normal"}));
  EXPECT_EQ(modes[1], modes[0]);
  EXPECT_EQ(current[1], "Transparent");
}
