// The port doctor on Linux: the plug-in's sysfs discovery and COM links, then
// what stands between this user and each device node.
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "connections/serial/serial_posix.h"
#include "port_doctor.h"

namespace {

// Reads at most 255 bytes and removes trailing CR and LF; a file that cannot be opened gives "".
std::string ReadLine(const std::string& path) {
  char text[256];
  FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) return {};
  size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
  return std::string(text, n);
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  // An empty string marks a path that cannot be resolved, and callers test for it.
  return realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Scan {
 public:
  Scan(PortSystemView& view, PortsReport* report)
      : myView(view), myReport(report), myRoot(view.Root().empty() ? std::string() : RealPath(view.Root())) {
    if (myRoot == "/") myRoot.clear();
  }

  void Run() {
    *myReport = PortsReport{};
    myReport->linuxChecks = true;
    char folder[PATH_MAX];
    if (SerialComFolder(folder, sizeof folder)) myReport->comFolder = folder;
    // Discovery paths are made root-relative by InView, so the later plain-port and by-id passes
    // match the same device text.
    for (const SourcePort& s : ListSourcePorts(myView.Devices())) {
      PortInfo& port = PortOf(InView(s.devicePath));
      AddComName(&port, s.portName);
      port.usb = s.usb;
      port.vendorId = s.vendorId;
      port.productId = s.productId;
      port.gateway = s.gateway;
      // Discovery gives serial and product only for gateways; for other ports they are read from
      // the serial and product files in the driver key's folder, "" when absent.
      port.usbSerial = s.usbSerial.empty() ? ReadLine(s.driverKey + "/serial") : s.usbSerial;
      port.product = s.product.empty() ? ReadLine(s.driverKey + "/product") : s.product;
    }
    // Plain ports may add COM names to ports already found, or create entries for devices that
    // discovery did not report.
    myView.Devices().ListPlainPorts(OnPlainPort, this);
    for (const std::string& name : Names(myRoot + "/dev/serial/by-id")) {
      // Each by-id link is resolved and compared in the same root-relative form as the device
      // paths.
      const std::string target = InView(RealPath(myRoot + "/dev/serial/by-id/" + name));
      for (PortInfo& port : myReport->ports)
        if (port.device == target) port.byId.push_back("/dev/serial/by-id/" + name);
    }
    for (PortInfo& port : myReport->ports) {
      uint32_t uid = 0, gid = 0, mode = 0;
      // A port whose node cannot be stat'ed keeps access.known false.
      if (myView.Owner(port.device, &uid, &gid, &mode)) port.access = JudgePortAccess(myView, uid, gid, mode);
    }
    // Processes are scanned once every port exists, because holders are matched against the final
    // device list; sorting comes last.
    ScanProcesses();
    SortPorts(&myReport->ports);
  }

 private:
  // A path below the root as the system inside it names it.
  std::string InView(const std::string& path) const {
    // The root is stripped only at a path boundary: with root "/tmp/r", "/tmp/r/dev/ttyS0" becomes
    // "/dev/ttyS0", but "/tmp/rx/dev" is left as it is.
    if (!myRoot.empty() && path.compare(0, myRoot.size(), myRoot) == 0 && path.size() > myRoot.size() &&
        path[myRoot.size()] == '/')
      return path.substr(myRoot.size());
    return path;
  }

  // Finds or adds the entry for a device; the returned reference is valid only until the next
  // emplace_back on the port list.
  PortInfo& PortOf(const std::string& device) {
    for (PortInfo& port : myReport->ports)
      if (port.device == device) return port;
    myReport->ports.emplace_back();
    myReport->ports.back().device = device;
    return myReport->ports.back();
  }

  // A COM number as the plug-in opens it: its link, else the fixed device.
  static void OnPlainPort(void* context, const char16_t* name) {
    Scan& scan = *static_cast<Scan*>(context);
    const int32_t n = SerialComNumberIn(name);
    char path[PATH_MAX];
    // Names that carry no COM number, and numbers without a device path, are skipped.
    if (n == 0 || !SerialComDevicePath(n, path, sizeof path, scan.myRoot.c_str())) return;
    const std::string real = RealPath(path);
    if (real.empty()) return;
    PortInfo& port = scan.PortOf(scan.InView(real));
    AddComName(&port, "COM" + std::to_string(n));
    const std::string link = path;
    // Only a path inside the COM folder counts as a COM link; a fixed device path for the number
    // adds the COM name alone.
    if (!scan.myReport->comFolder.empty() && link.compare(0, scan.myReport->comFolder.size() + 1,
                                                          scan.myReport->comFolder + "/") == 0)
      port.comLinks.push_back(link);
  }

  // Open files of every process, and the services known to take serial adapters.
  void ScanProcesses() {
    const std::string proc = myRoot + "/proc";
    for (const std::string& entry : Names(proc)) {
      // Only entries made entirely of digits are processes.
      if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
      const int32_t pid = int32_t(std::strtol(entry.c_str(), nullptr, 10));
      // The tool's own process is skipped, so its own open descriptors never list it as a holder.
      if (pid == myView.OwnProcess()) continue;
      const std::string name = ReadLine(proc + "/" + entry + "/comm");
      if (name == "ModemManager" || name == "brltty") myReport->grabbers.push_back({pid, name});
      const std::string fds = proc + "/" + entry + "/fd";
      DIR* dir = opendir(fds.c_str());
      if (dir == nullptr) {
        // Only a permission refusal counts as unchecked; other errors are passed over without
        // counting.
        if (errno == EACCES) ++myReport->uncheckedProcesses;
        continue;
      }
      while (dirent* fd = readdir(dir)) {
        if (fd->d_name[0] == '.') continue;
        char target[PATH_MAX];
        // readlink does not terminate its text, so the returned length bounds the copy.
        const ssize_t length = readlink((fds + "/" + fd->d_name).c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        const std::string opened(target, size_t(length));
        for (PortInfo& port : myReport->ports) {
          // A process is added to a port once, even when several of its descriptors reach it.
          const bool known = std::any_of(port.holders.begin(), port.holders.end(),
                                         [pid](const PortProcess& p) { return p.pid == pid; });
          if (port.device == opened && !known) port.holders.push_back({pid, name});
        }
      }
      closedir(dir);
    }
  }

  PortSystemView& myView;
  PortsReport* myReport;
  std::string myRoot;
};

}  // namespace

PortSystemView::PortSystemView() = default;
PortSystemView::~PortSystemView() = default;

std::string PortSystemView::Root() const { return {}; }
uint32_t PortSystemView::UserId() const { return uint32_t(geteuid()); }

std::vector<uint32_t> PortSystemView::LoginGroups() const {
  std::vector<uint32_t> groups{uint32_t(getegid())};
  // getgroups(0, nullptr) gives the count, and a negative result becomes an empty list. The
  // effective group is put first because getgroups need not include it.
  std::vector<gid_t> list(size_t(std::max(getgroups(0, nullptr), 0)));
  const int n = list.empty() ? 0 : getgroups(int(list.size()), list.data());
  for (int i = 0; i < n; ++i) groups.push_back(uint32_t(list[size_t(i)]));
  return groups;
}

std::string PortSystemView::UserName(uint32_t uid) const {
  const passwd* user = getpwuid(uid_t(uid));
  return user != nullptr ? std::string(user->pw_name) : std::to_string(uid);
}

std::string PortSystemView::GroupName(uint32_t gid) const {
  const group* g = getgrgid(gid_t(gid));
  return g != nullptr ? std::string(g->gr_name) : std::to_string(gid);
}

bool PortSystemView::ListedInGroup(uint32_t gid) const {
  const passwd* user = getpwuid(geteuid());
  if (user == nullptr) return false;
  // The primary group of the password entry counts as listed, because group member lists need not
  // name such users.
  if (user->pw_gid == gid_t(gid)) return true;
  const std::string me = user->pw_name;
  const group* g = getgrgid(gid_t(gid));
  for (char** member = g != nullptr ? g->gr_mem : nullptr; member != nullptr && *member != nullptr; ++member)
    if (me == *member) return true;
  return false;
}

bool PortSystemView::Owner(const std::string& path, uint32_t* uid, uint32_t* gid, uint32_t* mode) const {
  struct stat info;
  if (stat((Root() + path).c_str(), &info) != 0) return false;
  *uid = uint32_t(info.st_uid);
  *gid = uint32_t(info.st_gid);
  *mode = uint32_t(info.st_mode);
  return true;
}

int32_t PortSystemView::OwnProcess() const { return int32_t(getpid()); }

SerialDeviceSource& PortSystemView::Devices() {
  // The discovery source is made on first use with the view's Root(), so a view that overrides
  // Root() gets discovery over its own tree.
  if (mySource == nullptr) mySource = std::make_unique<SerialPosixDeviceSource>(Root().c_str());
  return *mySource;
}

void ScanSerialPorts(PortSystemView& view, PortsReport* report) { Scan(view, report).Run(); }
