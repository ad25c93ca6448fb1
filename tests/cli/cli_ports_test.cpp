// `brovexcli ports`: the port doctor over a made-up machine. On Linux a tree of
// sys/, dev/ and proc/ in a temporary folder with owners, modes and the user's
// groups stated by the view (tests may run as root, whom no mode stops); on
// Windows a made-up device table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli.h"
#include "cli_run.h"
#include "port_doctor.h"
#include "serial/fake_device_source.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// These are the user, group and tty ids the views and nodes are built from; UserName and GroupName
// below turn them into names.
constexpr uint32_t kAlice = 1000, kDialout = 20, kTty = 5;

// A user and nodes as the test states them; everything else is read from Root().
class FakeView : public PortSystemView {
 public:
  struct Node {
    uint32_t uid, gid, mode;
  };
  std::string root;
  uint32_t uid = kAlice;
  std::vector<uint32_t> groups = {kAlice};
  std::set<uint32_t> listed;  // groups the group list names the user in
  std::map<std::string, Node> nodes;
  SerialDeviceSource* devices = nullptr;  // null: the plug-in's own over Root()

  std::string Root() const override { return root; }
  uint32_t UserId() const override { return uid; }
  std::vector<uint32_t> LoginGroups() const override { return groups; }
  std::string UserName(uint32_t id) const override {
    // Ids other than 0 and kAlice come back as their number.
    return id == 0 ? "root" : id == kAlice ? "alice" : std::to_string(id);
  }
  std::string GroupName(uint32_t id) const override {
    return id == 0 ? "root" : id == kDialout ? "dialout" : id == kTty ? "tty" : id == kAlice ? "alice" : std::to_string(id);
  }
  bool ListedInGroup(uint32_t id) const override { return listed.count(id) > 0; }
  // Only paths listed in nodes have an owner; any other path makes this return false.
  bool Owner(const std::string& path, uint32_t* u, uint32_t* g, uint32_t* mode) const override {
    auto node = nodes.find(path);
    if (node == nodes.end()) return false;
    *u = node->second.uid;
    *g = node->second.gid;
    *mode = node->second.mode;
    return true;
  }
  // The fixed pid 999 matches the "brovexcli" process made in the tree test, so that process's
  // open device does not count as a holder.
  int32_t OwnProcess() const override { return 999; }
  // When devices is null, the base class's source is used.
  SerialDeviceSource& Devices() override { return devices != nullptr ? *devices : PortSystemView::Devices(); }
};

TEST(BrovexCliPorts, HelpAndRefusedArguments) {
  CliResult help = Cli({u"ports", u"--help"});
  EXPECT_EQ(help.code, kCliOk);
  // Position 0 means the usage line starts the help text.
  EXPECT_EQ(help.out.find("Usage: brovexcli ports [--json]"), 0u) << help.out;
  EXPECT_NE(Cli({u"--help"}).out.find("\n  ports [--json] "), std::string::npos);
  // Every one of these argument lists is refused with the usage code and the command's usage text.
  for (std::vector<std::u16string> args : {std::vector<std::u16string>{u"ports", u"COM1"},
                                           {u"ports", u"--port", u"COM1"}, {u"ports", u"--csv"}, {u"ports", u"--summary"}}) {
    CliResult r = Cli(args);
    EXPECT_EQ(r.code, kCliUsage) << r.err;
    EXPECT_NE(r.err.find("Usage: brovexcli ports"), std::string::npos) << r.err;
  }
}

// Who may open a node: the kernel's first fitting class (owner, group, others),
// and root always; the advice names the group only where joining it helps.
TEST(BrovexCliPorts, AccessAndAdviceComeFromTheStatedOwnerModeAndGroups) {
  struct Case {
    const char* what;
    uint32_t uid;
    std::vector<uint32_t> groups;
    std::set<uint32_t> listed;
    uint32_t fileUid, fileGid, mode;
    bool readWrite;
    std::string advice;  // a part of it; empty: none
  } const kCases[] = {
      {"root passes any mode", 0, {0}, {}, 0, 0, 020600, true, ""},
      {"not in the group", kAlice, {kAlice}, {}, 0, kDialout, 020660, false,
       "you are not in group dialout: sudo adduser alice dialout, then log out and in again"},
      {"listed but not yet in this login", kAlice, {kAlice}, {kDialout}, 0, kDialout, 020660, false,
       "you are in group dialout, but this login is not yet: log out and in again"},
      {"in the group", kAlice, {kAlice, kDialout}, {kDialout}, 0, kDialout, 020660, true, ""},
      {"the owner of a pty", kAlice, {kAlice}, {}, kAlice, kTty, 020620, true, ""},
      {"the group may not write", kAlice, {kAlice, kDialout}, {kDialout}, 0, kDialout, 020640, false,
       "only root may open it: a udev rule"},
      {"the root group is never advised", kAlice, {kAlice}, {}, 0, 0, 020660, false,
       "only root and group root may open it"},
      {"others may", kAlice, {kAlice}, {}, 0, kDialout, 020666, true, ""},
  };
  for (const Case& c : kCases) {
    FakeView view;
    view.uid = c.uid;
    view.groups = c.groups;
    view.listed = c.listed;
    // The ids and mode are passed in directly, so no file system is read.
    const PortAccess a = JudgePortAccess(view, c.fileUid, c.fileGid, c.mode);
    EXPECT_EQ(a.readWrite, c.readWrite) << c.what;
    if (c.advice.empty())
      EXPECT_EQ(a.advice, "") << c.what;
    else
      EXPECT_NE(a.advice.find(c.advice), std::string::npos) << c.what << ": " << a.advice;
  }
  FakeView view;
  const PortAccess a = JudgePortAccess(view, 0, kDialout, 020660);
  // 020660 renders as "c" for the character device, then rw- rw- ---.
  EXPECT_EQ(a.mode, "crw-rw----");
  EXPECT_EQ(a.owner, "root");
  EXPECT_EQ(a.group, "dialout");
}

#if !defined(_WIN32)

// A machine in a folder: sysfs as the kernel lays out USB serial adapters and
// a plain UART, /dev with by-id links, /proc with open files, and COM links.
class PortTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The earlier value is saved so TearDown can put it back or unset it again.
    const char* before = std::getenv("BROVEX_COM_FOLDER");
    myHadFolder = before != nullptr;
    if (myHadFolder) myFolderBefore = before;
    setenv("BROVEX_COM_FOLDER", (folder / "ports").c_str(), 1);
    fs::create_directories(folder / "ports");
    fs::create_directories(Root() / "dev");
    // All sys, dev and proc paths the scan reads are looked up under this folder.
    view.root = Root().string();
  }
  void TearDown() override {
    if (myHadFolder)
      setenv("BROVEX_COM_FOLDER", myFolderBefore.c_str(), 1);
    else
      unsetenv("BROVEX_COM_FOLDER");
  }
  fs::path Root() const { return folder / "machine"; }
  void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // A trailing newline is added to each file, as sysfs files end with one.
    std::ofstream(path) << text << "\n";
  }
  void Link(const fs::path& link, const std::string& target) {
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
  }
  // A USB serial adapter: the USB device with its ids, its interface and the
  // tty below it, the class entry and the device node.
  void UsbTty(const std::string& tty, const std::string& usb, const std::string& vid, const std::string& pid,
              const std::string& serial, const std::string& product) {
    const fs::path device = Root() / "sys/devices/pci0000:00/0000:00:14.0/usb1" / usb;
    Write(device / "idVendor", vid);
    Write(device / "idProduct", pid);
    Write(device / "serial", serial);
    Write(device / "product", product);
    // The tty sits in the USB interface folder, `<usb>:1.0`, below the USB device.
    fs::create_directories(device / (usb + ":1.0") / tty);
    // The class entry's device link leads back to the tty inside the interface, where the scan can
    // find the USB device's id files.
    Link(Root() / "sys/class/tty" / tty / "device", (device / (usb + ":1.0") / tty).string());
    Link(Root() / "sys/bus/usb/devices" / usb, device.string());
    // An empty regular file stands in for the device node.
    Write(Root() / "dev" / tty, "");
  }
  void Process(int pid, const std::string& name, const std::vector<std::string>& open) {
    Write(Root() / "proc" / std::to_string(pid) / "comm", name);
    fs::create_directories(Root() / "proc" / std::to_string(pid) / "fd");
    // Descriptor n links to open[n]. The targets are /dev paths as a process sees them, not paths
    // under Root().
    for (size_t fd = 0; fd < open.size(); ++fd)
      Link(Root() / "proc" / std::to_string(pid) / "fd" / std::to_string(fd), open[fd]);
  }
  const PortInfo* Port(const PortsReport& report, const std::string& device) {
    for (const PortInfo& port : report.ports)
      if (port.device == device) return &port;
    return nullptr;
  }

  TempFolder folder;
  FakeView view;

 private:
  bool myHadFolder = false;
  std::string myFolderBefore;
};

TEST_F(PortTree, EachPortWithItsNamesIdsAndWhatStandsInItsWay) {
  char vendor[8];
  // sysfs gives ids as four lower-case hex digits; this formats GATEWAY_VENDOR_ID the same way.
  std::snprintf(vendor, sizeof vendor, "%04x", unsigned(GATEWAY_VENDOR_ID));
  UsbTty("ttyUSB0", "1-1", "1a2b", "3c4d", "A1B2C3", "USB serial");
  Link(Root() / "dev/serial/by-id/usb-Maker_USB_serial_A1B2C3-if00-port0", "../../ttyUSB0");
  UsbTty("ttyACM0", "1-2", "10c4", "820b", "0001E240", "Brovex Gateway");
  Link(Root() / "dev/serial/by-id/brovex-gateway-0001E240", "../../ttyACM0");
  UsbTty("ttyACM1", "1-3", vendor, "0007", "00C0FFEE", "Brovex");
  // A plain UART, and one the driver lists without a UART (type 0).
  Write(Root() / "sys/class/tty/ttyS0/type", "4");
  Write(Root() / "sys/class/tty/ttyS1/type", "0");
  Write(Root() / "dev/ttyS0", "");
  Write(Root() / "dev/ttyS1", "");
  // A pty reached through a COM link, a second link to the USB adapter, and a
  // link to nothing.
  Write(Root() / "dev/pts/7", "");
  Link(folder / "ports/COM41", (Root() / "dev/pts/7").string());
  Link(folder / "ports/COM5", (Root() / "dev/ttyUSB0").string());
  // /dev/pts/9 is never created, so this link leads nowhere.
  Link(folder / "ports/COM43", (Root() / "dev/pts/9").string());
  // minicom holds ttyUSB0 on two descriptors, yet it is listed once among the holders.
  Process(321, "minicom", {"/dev/null", "/dev/ttyUSB0", "/dev/ttyUSB0"});
  Process(612, "ModemManager", {"/dev/ttyACM0"});
  Process(77, "brltty", {});
  Process(999, "brovexcli", {"/dev/ttyS0"});  // the doctor itself
  view.nodes = {{"/dev/ttyUSB0", {0, kDialout, 020660}},
                {"/dev/ttyACM0", {0, kDialout, 020660}},
                {"/dev/ttyACM1", {0, kDialout, 020660}},
                {"/dev/ttyS0", {0, kDialout, 020660}},
                {"/dev/pts/7", {kAlice, kTty, 020620}}};
  view.listed = {kDialout};  // alice was added to dialout but has not logged in since

  PortsReport report;
  ScanSerialPorts(view, &report);

  struct Case {
    std::string device;
    std::vector<std::string> names, byId;
    bool usb;
    uint16_t vendorId, productId;
    std::string serial;
    bool gateway, readWrite;
    // These cases are the full report in order: COM1, COM5, COM41, COM200, COM201. ttyS1 and the
    // dangling COM43 are absent, as the size check shows.
    std::vector<int32_t> holders;
  } const kCases[] = {
      {"/dev/ttyS0", {"COM1"}, {}, false, 0, 0, "", false, false, {}},
      {"/dev/ttyUSB0", {"COM5", "COM100"}, {"/dev/serial/by-id/usb-Maker_USB_serial_A1B2C3-if00-port0"}, true,
       0x1a2b, 0x3c4d, "A1B2C3", false, false, {321}},
      {"/dev/pts/7", {"COM41"}, {}, false, 0, 0, "", false, true, {}},
      {"/dev/ttyACM0", {"COM200"}, {"/dev/serial/by-id/brovex-gateway-0001E240"}, true, 0x10c4, 0x820b,
       "0001E240", true, false, {612}},
      {"/dev/ttyACM1", {"COM201"}, {}, true, uint16_t(GATEWAY_VENDOR_ID), 0x0007, "00C0FFEE", true, false, {}},
  };
  ASSERT_EQ(report.ports.size(), std::size(kCases));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    const PortInfo& p = report.ports[i];
    // Ports are sorted by their lowest COM number, which gives 1, 5, 41, 200, 201 here.
    EXPECT_EQ(p.device, c.device) << "ports in COM number order";
    EXPECT_EQ(p.comNames, c.names) << c.device;
    EXPECT_EQ(p.byId, c.byId) << c.device;
    EXPECT_EQ(p.usb, c.usb) << c.device;
    EXPECT_EQ(p.vendorId, c.vendorId) << c.device;
    EXPECT_EQ(p.productId, c.productId) << c.device;
    EXPECT_EQ(p.usbSerial, c.serial) << c.device;
    EXPECT_EQ(p.gateway, c.gateway) << c.device;
    EXPECT_TRUE(p.access.known) << c.device;
    // ttyS0 and the USB ports are unreadable because alice's login lacks dialout. The pty is
    // readable because she owns it with mode 0620.
    EXPECT_EQ(p.access.readWrite, c.readWrite) << c.device;
    std::vector<int32_t> holders;
    for (const PortProcess& h : p.holders) holders.push_back(h.pid);
    // ttyS0 has no holders, even though pid 999 opens it, because that pid is the doctor's own.
    EXPECT_EQ(holders, c.holders) << c.device;
  }
  // ModemManager comes before brltty although its pid is larger, so the order of the grabbers is
  // not by pid.
  ASSERT_EQ(report.grabbers.size(), 2u);
  EXPECT_EQ(report.grabbers[0].pid, 612);
  EXPECT_EQ(report.grabbers[0].name, "ModemManager");
  EXPECT_EQ(report.grabbers[1].name, "brltty");
  // COM100 has no link in the COM folder; only COM5's link is reported for this port.
  EXPECT_EQ(report.ports[1].comLinks, std::vector<std::string>{(folder / "ports/COM5").string()});

  // The text says it in the user's terms.
  const std::string text = PortsText(report);
  // As with the free port, ending on the next header proves the pty block has no USB, gateway or
  // holder lines.
  const std::string ptyBlock = "COM41  /dev/pts/7\n  link     " + (folder / "ports/COM41").string() +
                               "\n  access   read and write\nCOM200  /dev/ttyACM0\n";
  EXPECT_NE(text.find(ptyBlock), std::string::npos) << "a pty has nothing more to say\n" << text;
  for (const std::string& line :
       {std::string("COM5 COM100  /dev/ttyUSB0\n"),
        std::string("  by-id    /dev/serial/by-id/usb-Maker_USB_serial_A1B2C3-if00-port0\n"),
        std::string("  USB      1a2b:3c4d  serial A1B2C3  \"USB serial\"\n  gateway  no\n"),
        std::string("  held by  minicom (pid 321): close it there first\n"),
        std::string("  USB      10c4:820b  serial 0001E240  \"Brovex Gateway\"\n"
                    "  gateway  yes: --port 0001E240 finds it on any USB socket\n"),
        std::string("  access   no read and write permission (crw-rw---- root dialout); you are in group dialout, "
                    "but this login is not yet: log out and in again\n"),
        std::string("  held by  ModemManager (pid 612)"), std::string("\nModemManager is running (pid 612): "),
        std::string("\nbrltty is running (pid 77): ")})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("brovexcli (pid"), std::string::npos) << "the doctor's own files are not a holder";

  const std::string json = PortsJson(report);
  for (const std::string& part :
       {std::string("\"device\": \"/dev/ttyUSB0\""), std::string("\"comNames\": [\"COM5\", \"COM100\"]"),
        std::string("\"usb\": {\"vendorId\": \"10c4\", \"productId\": \"820b\", \"serial\": \"0001E240\", "
                    "\"product\": \"Brovex Gateway\"}"),
        std::string("\"heldBy\": [{\"pid\": 321, \"name\": \"minicom\"}]"),
        std::string("\"grabbers\": [{\"pid\": 612, \"name\": \"ModemManager\"}, {\"pid\": 77, \"name\": \"brltty\"}]"),
        std::string("\"readWrite\": false, \"mode\": \"crw-rw----\", \"owner\": \"root\", \"group\": \"dialout\", "
                    "\"inGroup\": false, \"listedInGroup\": true")})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

// The same adapter for a user who was never added to its group, and for one
// who is in it: the advice follows the stated groups, not who runs the test.
TEST_F(PortTree, TheGroupAdviceFollowsTheUsersGroups) {
  UsbTty("ttyUSB0", "1-1", "1a2b", "3c4d", "A1B2C3", "USB serial");
  view.nodes = {{"/dev/ttyUSB0", {0, kDialout, 020660}}};
  PortsReport report;
  ScanSerialPorts(view, &report);
  EXPECT_NE(PortsText(report).find("(crw-rw---- root dialout); you are not in group dialout: sudo adduser alice "
                                   "dialout, then log out and in again\n"),
            std::string::npos)
      << PortsText(report);
  // Scanning into the same report again, with dialout now in the login groups, must give read and
  // write access.
  view.groups = {kAlice, kDialout};
  ScanSerialPorts(view, &report);
  // ttyUSB0 has no COM link in this test, so it appears under COM100 alone.
  EXPECT_NE(PortsText(report).find("COM100  /dev/ttyUSB0\n"), std::string::npos) << PortsText(report);
  EXPECT_NE(PortsText(report).find("  access   read and write\n"), std::string::npos) << PortsText(report);
}

TEST_F(PortTree, NoPortsIsSaidWithWhereLinksAreLookedFor) {
  // tty0 has no type file and no device link, so it is not counted as a serial port.
  Write(Root() / "sys/class/tty/tty0/dev", "4:0");  // a console, no serial port
  PortsReport report;
  ScanSerialPorts(view, &report);
  EXPECT_TRUE(report.ports.empty());
  EXPECT_EQ(PortsText(report), "No serial ports found. COM links are looked for in " + (folder / "ports").string() + ".\n");
  // The JSON still carries an empty ports array.
  EXPECT_NE(PortsJson(report).find("\"ports\": [],"), std::string::npos) << PortsJson(report);
}

#else

// Windows: the plug-in's port interfaces with their hardware ids and the
// gateway's USB serial, and the plain SERIALCOMM names.
TEST(BrovexCliPortsWindows, InterfacesAndPlainNamesAreOneListByComNumber) {
  FakeSource source;
  // Each entry gives a hardware id, an interface path, a key and a COM name. The usb list below is
  // matched to entries by key.
  source.com = {{u"USB\\VID_10C4&PID_820B&REV_0100", u"\\\\?\\usb#gw", u"key-gw", u"COM5"},
                {u"ACPI\\PNP0501", u"\\\\?\\acpi#uart", u"key-uart", u"COM1"},
                {u"USB\\VID_1A2B&PID_3C4D", u"\\\\?\\usb#other", u"key-other", u"COM12"}};
  source.usb = {{u"key-gw", u"Brovex Gateway", u"0001E240"}};
  // COM7 exists only in the plain names. "\Device\Nothing" is not a COM name and does not appear
  // in the output.
  source.plain = {u"COM1", u"COM5", u"COM12", u"COM7", u"\\Device\\Nothing"};
  FakeView view;
  view.devices = &source;
  PortsReport report;
  ScanSerialPorts(view, &report);
  // The order is numeric, so COM12 comes after COM7. The UART has no USB lines, and the
  // non-gateway adapter shows only its ids, because it has no USB serial entry.
  EXPECT_EQ(PortsText(report),
            "COM1\n"
            "COM5\n"
            "  USB      10c4:820b  serial 0001E240  \"Brovex Gateway\"\n"
            "  gateway  yes: --port 0001E240 finds it on any USB socket\n"
            "COM7\n"
            "COM12\n"
            "  USB      1a2b:3c4d\n"
            "  gateway  no\n");
}

#endif

}  // namespace
