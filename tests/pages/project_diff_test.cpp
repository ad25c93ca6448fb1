// The differences between two projects: which settings are listed, under the
// labels of the pages, with the values the pages show; and that a listed
// difference is there exactly when the two images differ.
#include "gateway/pages/project_diff.h"

#include <cstring>
#include <functional>

#include "foundation/text.h"
#include "gateway/model/config_image.h"
#include "pages/pages_test_support.h"

namespace {

// The first call, with a null buffer and size 0, asks for the needed length; the buffer gets one
// extra byte for the terminator, and the final resize drops it. A zero or negative length yields
// an empty string.
std::string Utf8Text(const std::u16string& text) {
  long needed = FND_Utf16ToUtf8(nullptr, 0, text.c_str());
  std::string out(size_t(needed > 0 ? needed : 0) + 1, '\0');
  FND_Utf16ToUtf8(out.data(), out.size(), text.c_str());
  out.resize(size_t(needed > 0 ? needed : 0));
  return out;
}

// An edit through the page's own handler, as the configurator makes it.
void EditRow(DuxConfig& config, uint32_t node, uint32_t id, uint32_t value, bool block = false) {
  // A fresh view model is built on the config for each edit, so the page reflects all earlier
  // edits; with block set, id is a block index for FindBlockRow, otherwise a row id.
  ConfigViewModel model(&config);
  ConfigPage page;
  ASSERT_TRUE(model.BuildPage(node, &page));
  const PageRow* row = block ? page.FindBlockRow(id) : page.FindRow(id);
  ASSERT_NE(row, nullptr) << "row " << id;
  ASSERT_TRUE(model.EditValue(page, *row, value));
}

// Both images are built into zeroed buffers and only the first kConfigImageSize bytes are
// compared; the written counts are not used.
bool SameImage(const DuxConfig& a, const DuxConfig& b) {
  uint8_t x[kConfigImageBufferSize] = {}, y[kConfigImageBufferSize] = {};
  size_t written = 0;
  EXPECT_TRUE(BuildConfigImage(a, x, sizeof x, &written));
  EXPECT_TRUE(BuildConfigImage(b, y, sizeof y, &written));
  return std::memcmp(x, y, kConfigImageSize) == 0;
}

class ProjectDiff : public ModelTest {
 protected:
  void Select(DuxConfig& config, int side, uint32_t entry) {
    ASSERT_TRUE(config.SelectNetworkType(side, entry, folder.c_str()));
  }
  // Both projects with the same two networks.
  void Base(uint32_t upper, uint32_t lower) {
    // On each project the upper side is selected before the lower, with the same entries, so both
    // start from identical settings.
    for (DuxConfig* c : {&before, &after}) {
      Select(*c, kSideUpper, upper);
      Select(*c, kSideLower, lower);
    }
  }
  // Each difference becomes "field: old -> new", with DifferenceField giving the page, group and
  // label path, in the order DiffProjects returns them.
  std::vector<std::string> Lines() {
    std::vector<ProjectDifference> differences;
    EXPECT_TRUE(DiffProjects(before, after, &differences));
    std::vector<std::string> lines;
    for (const ProjectDifference& d : differences)
      lines.push_back(Utf8Text(DifferenceField(d)) + ": " + Utf8Text(d.myOld) + " -> " + Utf8Text(d.myNew));
    return lines;
  }

  std::string folder = ShippedDataFolder();
  DuxConfig before, after;
};

TEST_F(ProjectDiff, ListsEachChangedSettingUnderItsPageLabelsWithShownValues) {
  // Indices into the lower module's myFieldbusSpecific for the CC-Link case: block 0 is the
  // version switch, block 1 one of the blocks it hides.
  constexpr uint32_t kCcLinkVersionBlock = 0, kHiddenBlock = 1;
  struct Case {
    const char* what;
    uint32_t upper, lower;
    std::function<void(DuxConfig& before, DuxConfig& after)> change;
    std::vector<std::string> expected;
  } cases[] = {
      {"project texts stay in the project", kEtherNetIp, kCanOpenSlave,
       [](DuxConfig&, DuxConfig& a) {
         // Only project texts change, the expected list is empty, and the loop below checks that
         // the images are then equal.
         a.myProjectName.Assign(u"Line 4");
         a.myProjectCreator.Assign(u"Anna");
         a.myProjectVersion.Assign(u"2.0");
         a.myProjectDescription.Assign(u"Press");
       },
       {}},
      {"sizes", kEtherNetIp, kCanOpenSlave,
       [](DuxConfig&, DuxConfig& a) {
         // The upper input size goes from its default of 20 to 32, and the lower SDO output size
         // from 0 to 8.
         EditRow(a, kNodeUpper, kRowIoSizeIn, 32);
         EditRow(a, kNodeLower, kRowParamSizeOut, 8);
       },
       {"Upper network: EtherNet/IP > General > Implicit I/O data input size (bytes): 20 -> 32",
        "Lower network: CANopen slave > General > SDO data output size (bytes): 0 -> 8"}},
      {"gateway, offline behaviour and control word", kEtherNetIp, kCanOpenSlave,
       [](DuxConfig&, DuxConfig& a) {
         // The gateway line comes first in the expected list, then the two lower-network lines in
         // page order.
         EditRow(a, kNodeGateway, kRowRebootAfterDisconnect, 1);
         EditRow(a, kNodeLower, kRowOffline, 1);
         EditRow(a, kNodeLower, kRowControlStatus, 1);
       },
       {"Brovex gateway > General > Restart gateway after disconnecting: Disabled -> Enabled",
        "Lower network: CANopen slave > General > Offline behaviour: Clear (set data to 0) -> Freeze (keep last data)",
        "Lower network: CANopen slave > General > Control/status word: Disabled -> Enabled"}},
      // The address mode is "on" at 0; the header adds 4 bytes to the output
      // that the page does not show, so only its own row changes.
      {"options by their alternative names", kEtherNetIp, kCanOpenSlave,
       [](DuxConfig&, DuxConfig& a) {
         // Block 0 is edited by block index; value 1 shows as "Disabled", so the shown name comes
         // from the block's alternative, not from the number.
         EditRow(a, kNodeUpper, 0, 1, true);
         EditRow(a, kNodeUpper, kRowRunIdleHeader, 1);
         // Value 2 of the offline source shows as "Error control".
         EditRow(a, kNodeLower, kRowCopOfflineSource, 2);
       },
       {"Upper network: EtherNet/IP > Network-specific options > Modbus address mode: Enabled -> Disabled",
        "Upper network: EtherNet/IP > Network-specific options > Run/idle header: Disabled -> Enabled",
        "Lower network: CANopen slave > Network-specific options > Offline detection: Standard -> Error control"}},
      {"live list of a master", kProfibusMaster, kCanOpenSlave,
       [](DuxConfig&, DuxConfig& a) { EditRow(a, kNodeUpper, kRowLiveList, 1); },
       {"Upper network: PROFIBUS DP-V1 master > Network-specific options > Live list: Disabled -> Enabled"}},
      {"a network type: its options come and go", kEtherNetIp, kCanOpenSlave,
       [this](DuxConfig&, DuxConfig& a) { Select(a, kSideLower, kEtherNetIp); },
       {"Lower network: EtherNet/IP > Network type > Network type: CANopen slave -> EtherNet/IP",
        "Lower network: EtherNet/IP > Network-specific options > Modbus address mode: (not present) -> Enabled",
        "Lower network: EtherNet/IP > Network-specific options > Run/idle header: (not present) -> Disabled",
        "Lower network: CANopen slave > Network-specific options > Offline detection: Standard -> (not present)",
        "Lower network module: EtherNet/IP > Ethernet MAC address: (not present) -> 00-00-00-00-00-00"}},
      {"the module identity the image carries", kEtherNetIp, kCanOpenSlave,
       [](DuxConfig&, DuxConfig& a) {
         // These fields are set directly, not through a page; each shows up under the system
         // information or module group, the MAC as six dashed hex bytes differing only in the last
         // one.
         a.mySerialNumber = 0x1E240;
         a.myMod[kSideUpper].myEtnMacId[5] = 0x41;
         a.myMod[kSideLower].myBlVersion = 0x0102;
       },
       {"Brovex system information > Serial number: 00000000 -> 0001E240",
        "Upper network module: EtherNet/IP > Ethernet MAC address: 00-00-00-00-00-00 -> 00-00-00-00-00-41",
        "Lower network module: CANopen slave > Bootloader version: 0.00 -> 1.02"}},
      {"what no page shows, as image bytes", kEtherNetIp, kCcLinkV2,
       [](DuxConfig&, DuxConfig& a) {
         // Settings no page shows are reported as one line listing each differing offset with its
         // old and new bytes.
         a.myImageBytesA[1] = 0x07;
         a.myJavaVersion = 0x0107;
         // Version 2 off hides the blocks behind it; their values still travel.
         ASSERT_EQ(a.myMod[kSideLower].myFieldbusSpecific[kCcLinkVersionBlock], 0u);
         // The version block is asserted off first, so block 1 is hidden on the page yet its new
         // value 2 still reaches the image and the diff.
         a.myMod[kSideLower].myFieldbusSpecific[kHiddenBlock] = 2;
       },
       {"Brovex gateway > Other content of the configuration image (offset: bytes): 45: 00; 162: 00 00; 241: 01 -> "
        "45: 07; 162: 01 07; 241: 02"}},
  };
  // Each case starts both projects from Reset(0, true) and the same base, then changes only what
  // the case sets.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    before.Reset(0, true);
    after.Reset(0, true);
    Base(c.upper, c.lower);
    c.change(before, after);
    EXPECT_EQ(Lines(), c.expected);
    // The list must be empty exactly when the images are equal: a listed change with equal images
    // fails, and so does an image change with no listed difference.
    EXPECT_EQ(c.expected.empty(), SameImage(before, after));
  }
}

TEST_F(ProjectDiff, DirectionIsBeforeToAfterAndEqualProjectsHaveNone) {
  Base(kEtherNetIp, kCanOpenSlave);
  EXPECT_EQ(Lines(), std::vector<std::string>{});
  // Only `before` is edited, so the old value is the edit (100) and the new value is the untouched
  // default (20).
  EditRow(before, kNodeUpper, kRowIoSizeOut, 100);
  std::vector<ProjectDifference> differences;
  ASSERT_TRUE(DiffProjects(before, after, &differences));
  ASSERT_EQ(differences.size(), 1u);
  const ProjectDifference& d = differences[0];
  EXPECT_EQ(Utf8Text(d.myPage), "Upper network: EtherNet/IP");
  EXPECT_EQ(Utf8Text(d.myGroup), "General");
  EXPECT_EQ(Utf8Text(d.myLabel), "Implicit I/O data output size (bytes)");
  EXPECT_EQ(Utf8Text(d.myOld), "100");
  EXPECT_EQ(Utf8Text(d.myNew), "20");
  EXPECT_TRUE(d.myInOld && d.myInNew);
}

// A project and the project its image makes are the same configuration, also
// when the image was parsed with other alternative names for the same values.
TEST_F(ProjectDiff, AProjectEqualsItsOwnImage) {
  // CC-Link version 2 is switched on below, so the blocks it hides are shown and compared too.
  Base(kEtherNetIp, kCcLinkV2);
  EditRow(before, kNodeUpper, kRowRunIdleHeader, 1);
  EditRow(before, kNodeLower, kRowCcLinkVersion2, 1);
  // The project name is not part of the image, yet the diff below stays empty, as project texts
  // are not compared.
  before.myProjectName.Assign(u"Line 4");
  uint8_t image[kConfigImageBufferSize];
  size_t written = 0;
  ASSERT_TRUE(BuildConfigImage(before, image, sizeof image, &written));
  DuxConfig imported;
  ASSERT_TRUE(ImportConfigImage(image, written, &imported, folder.c_str()));
  std::vector<ProjectDifference> differences;
  ASSERT_TRUE(DiffProjects(before, imported, &differences));
  EXPECT_TRUE(differences.empty()) << Utf8Text(DifferenceField(differences[0]));

  // Renames every alternative of every upper spec block; the diff stays empty, so values are
  // compared, not the names of their alternatives.
  for (uint32_t i = 0; i < imported.mySpecFile[kSideUpper].Count(); ++i)
    for (SpecblockAlternative* alt : imported.mySpecFile[kSideUpper].myBlocks[i]->myAlts) alt->myName.Assign(u"Other");
  ASSERT_TRUE(DiffProjects(before, imported, &differences));
  EXPECT_TRUE(differences.empty());
}

TEST_F(ProjectDiff, LabelsAndValuesFollowTheLanguage) {
  Base(kEtherNetIp, kCanOpenSlave);
  // Only `after` switches the lower side, giving the five lines of the network-type case.
  Select(after, kSideLower, kEtherNetIp);
  char16_t german[kPLT_PathSize];
  ASSERT_TRUE(PLT_ProgramRelativePath(u"Languages\\Deutsch.loc", german));
  ASSERT_TRUE(PLT_LocLoadFile(german));
  FND_LocRefreshLiveTexts();
  std::vector<std::string> lines = Lines();
  // The German file is unloaded and the live texts refreshed before asserting, so a failed check
  // cannot leave later tests in German.
  ASSERT_TRUE(PLT_LocUnloadFile(german));
  FND_LocRefreshLiveTexts();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Unteres Netzwerk: EtherNet/IP > Netzwerktyp > Netzwerktyp: CANopen Slave -> EtherNet/IP");
  EXPECT_EQ(lines[1],
            "Unteres Netzwerk: EtherNet/IP > Netzwerkspezifische Optionen > Modbus-Adressmodus: (nicht vorhanden) -> "
            "Aktiviert");
  // Listing again after the unload gives English labels and values, so texts are looked up at each
  // call, not kept.
  EXPECT_EQ(Lines()[1],
            "Lower network: EtherNet/IP > Network-specific options > Modbus address mode: (not present) -> Enabled");
}

}  // namespace
