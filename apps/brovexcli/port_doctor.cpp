/*
 * Builds the shared part of `brovexcli ports`: it turns the plug-in's discovery callbacks into
 * SourcePort records, keeps COM names in number order, judges access to a device node from its
 * owner and mode bits, and renders a PortsReport as text or JSON. ListSourcePorts fills a vector
 * through OnComPort, and only when a gateway is among the ports does it add USB serial and product
 * by driver key through OnUsbDevice. The platform scanners build PortInfo entries from those
 * records with AddComName and SortPorts, and RunPortsCommand prints the scanned report in the
 * chosen form.
 */
#include "port_doctor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cli.h"
#include "foundation/text.h"
#include "framework/reflection_json.h"

namespace {


// A JSON string of UTF-8 text; names from the system may hold any bytes, and
// a byte that is not UTF-8 becomes U+FFFD.
std::string Json(const std::string& text) {
  std::u16string wide;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte sets the sequence length (0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4); a
    // continuation byte or any other lead byte gives 0 and goes to the replacement branch.
    const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // The zeroed fifth byte ends the piece after a copy of up to four bytes.
    char piece[5] = {};
    // Room for a surrogate pair and its terminator, which `wide += converted` needs to stop.
    char16_t converted[3] = {};
    if (length != 0 && i + length <= text.size()) {
      text.copy(piece, length, i);
      if (FND_Utf8ToUtf16(converted, 3, piece) > 0) {
        wide += converted;
        i += length;
        continue;
      }
    }
    // A byte that starts no convertible sequence costs one U+FFFD, and the scan resumes at the
    // next byte as a new start.
    wide += u'\uFFFD';
    ++i;
  }
  return PLT_JsonString(wide.c_str());
}

int ComNumber(const std::string& name) {
  int n = 0;
  // A name that is not of the form COMn gives 0, so in AddComName's sort it comes before COM1.
  return std::sscanf(name.c_str(), "COM%d", &n) == 1 ? n : 0;
}

// The four hexadecimal digits after key ("VID_") in a hardware id, any case.
bool HardwareIdField(const std::string& id, const char* key, uint16_t* value) {
  std::string upper = id;
  // Upper-casing lets "vid_" match as well.
  for (char& c : upper) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  const size_t at = upper.find(key);
  // Four characters must follow the four-character key: in "USB\VID_0403&PID_6001" the key is at
  // 4, 4 + 8 = 12 fits within 21, and the digits are "0403".
  if (at == std::string::npos || at + 8 > upper.size()) return false;
  const std::string digits = upper.substr(at + 4, 4);
  if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
  *value = uint16_t(std::strtoul(digits.c_str(), nullptr, 16));
  return true;
}

std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", unsigned(value));
  return text;
}

std::string ModeText(uint32_t mode) {
  // The file type bits (mask 0170000) choose the first letter: character device c, block b,
  // directory d, link l, anything else '-'.
  const uint32_t type = mode & 0170000;
  std::string text(1, type == 0020000 ? 'c' : type == 0060000 ? 'b' : type == 0040000 ? 'd' : type == 0120000 ? 'l' : '-');
  const char* letters = "rwxrwxrwx";
  // Bit 8 (owner read, 0400) comes first, so mode 020660 gives "crw-rw----".
  for (int bit = 0; bit < 9; ++bit) text += (mode >> (8 - bit) & 1) != 0 ? letters[bit] : '-';
  return text;
}

void OnComPort(void* context, const SerialDeviceSource::ComPort& port) {
  SourcePort s;
  const std::string hardwareId = CliUtf8(port.hardwareId);
  s.devicePath = CliUtf8(port.devicePath);
  s.driverKey = CliUtf8(port.driverKey);
  s.portName = CliUtf8(port.portName);
  // usb is true only when the id starts with "USB\" in either case and holds both a VID_ and a
  // PID_ field; short-circuiting can leave vendorId set while usb is false.
  s.usb = hardwareId.size() > 4 && (hardwareId.compare(0, 4, "USB\\") == 0 || hardwareId.compare(0, 4, "usb\\") == 0) &&
          HardwareIdField(hardwareId, "VID_", &s.vendorId) && HardwareIdField(hardwareId, "PID_", &s.productId);
  s.gateway = SerialIsGatewayHardwareId(port.hardwareId);
  // context is the vector that ListSourcePorts passes.
  static_cast<std::vector<SourcePort>*>(context)->push_back(s);
}

void OnUsbDevice(void* context, const SerialDeviceSource::UsbDevice& device) {
  const std::string key = CliUtf8(device.driverKey);
  for (SourcePort& port : *static_cast<std::vector<SourcePort>*>(context)) {
    // Ports without a driver key are skipped, so an empty key never matches a device whose key is
    // also empty.
    if (port.driverKey.empty() || port.driverKey != key) continue;
    port.usbSerial = CliUtf8(device.serialText);
    port.product = CliUtf8(device.product);
  }
}

}  // namespace

std::vector<SourcePort> ListSourcePorts(SerialDeviceSource& source) {
  std::vector<SourcePort> ports;
  source.ListComPorts(OnComPort, &ports);
  // Only gateways are listed here, as the plug-in needs no other serial numbers.
  if (std::any_of(ports.begin(), ports.end(), [](const SourcePort& p) { return p.gateway; }))
    source.ListUsbDevices(OnUsbDevice, &ports);
  return ports;
}

void AddComName(PortInfo* port, const std::string& name) {
  // Empty and repeated names are dropped. The list is sorted again on each insert, so "COM10"
  // lands after "COM9", where text order would put it before "COM2".
  if (name.empty() || std::find(port->comNames.begin(), port->comNames.end(), name) != port->comNames.end()) return;
  port->comNames.push_back(name);
  std::sort(port->comNames.begin(), port->comNames.end(),
            [](const std::string& a, const std::string& b) { return ComNumber(a) < ComNumber(b); });
}

void SortPorts(std::vector<PortInfo>* ports) {
  std::stable_sort(ports->begin(), ports->end(), [](const PortInfo& a, const PortInfo& b) {
    // A port without a COM name gets 1 << 30, beyond any real COM number, so it sorts last. Ties
    // fall back to device text, and the stable sort keeps fully equal entries in scan order.
    const int na = a.comNames.empty() ? 1 << 30 : ComNumber(a.comNames[0]);
    const int nb = b.comNames.empty() ? 1 << 30 : ComNumber(b.comNames[0]);
    return na != nb ? na < nb : a.device < b.device;
  });
}

PortAccess JudgePortAccess(const PortSystemView& view, uint32_t uid, uint32_t gid, uint32_t mode) {
  PortAccess a;
  // known is set here because this is called only with an owner and mode already read.
  a.known = true;
  a.mode = ModeText(mode);
  a.owner = view.UserName(uid);
  a.group = view.GroupName(gid);
  const uint32_t me = view.UserId();
  const std::vector<uint32_t> groups = view.LoginGroups();
  // inGroup comes from this process's groups and listedInGroup from the group database, so the two
  // differ after a user is added to a group until the next login.
  a.inGroup = std::find(groups.begin(), groups.end(), gid) != groups.end();
  a.listedInGroup = view.ListedInGroup(gid);
  // The kernel takes the first class that fits: owner, then group, then others.
  const uint32_t bits = uid == me ? mode >> 6 & 7 : a.inGroup ? mode >> 3 & 7 : mode & 7;
  // Root (uid 0) passes. Otherwise both read and write (4 | 2) must be set in the chosen class:
  // with mode 0660 and the user only in "others", bits is 0 and access is refused.
  a.readWrite = me == 0 || (bits & 6) == 6;
  if (a.readWrite) return a;
  // Joining the root group would be worse advice than none.
  const bool groupMay = (mode >> 3 & 6) == 6;
  // Advice is chosen in order. If the group may use it and the user is listed but this login lacks
  // it, the user should log in again. If the group may use it and the user is not listed, adduser
  // is suggested. Owner-only modes and the root group get the udev rule.
  if (groupMay && uid != me && gid != 0 && a.listedInGroup)
    a.advice = "you are in group " + a.group + ", but this login is not yet: log out and in again";
  else if (groupMay && uid != me && gid != 0)
    a.advice = "you are not in group " + a.group + ": sudo adduser " + view.UserName(me) + " " + a.group +
               ", then log out and in again";
  else
    a.advice = "only " + a.owner + (groupMay ? " and group " + a.group : std::string()) +
               " may open it: a udev rule can give it to a group you are in (GROUP=\"dialout\", MODE=\"0660\")";
  return a;
}

std::string PortsText(const PortsReport& report) {
  std::string out;
  for (const PortInfo& port : report.ports) {
    std::string header;
    // The header gives the COM names, then the device unless the two are the same text; on Windows
    // the device is the COM name, so "COM3" prints once.
    for (const std::string& name : port.comNames) header += (header.empty() ? "" : " ") + name;
    if (header != port.device) header += (header.empty() ? "" : "  ") + port.device;
    out += header + "\n";
    for (const std::string& link : port.comLinks) out += "  link     " + link + "\n";
    for (const std::string& id : port.byId) out += "  by-id    " + id + "\n";
    if (port.usb) {
      out += "  USB      " + Hex4(port.vendorId) + ":" + Hex4(port.productId);
      if (!port.usbSerial.empty()) out += "  serial " + port.usbSerial;
      if (!port.product.empty()) out += "  \"" + port.product + "\"";
      out += "\n";
      if (!port.gateway)
        out += "  gateway  no\n";
      else if (!port.usbSerial.empty())
        out += "  gateway  yes: --port " + port.usbSerial + " finds it on any USB socket\n";
      else
        out += "  gateway  yes\n";
    }
    // Access lines appear only when linuxChecks is set, which the Windows scan leaves false.
    if (report.linuxChecks) {
      const PortAccess& a = port.access;
      if (!a.known)
        out += "  access   unknown: the device's owner cannot be read\n";
      else if (a.readWrite)
        out += "  access   read and write\n";
      else
        out += "  access   no read and write permission (" + a.mode + " " + a.owner + " " + a.group + "); " + a.advice +
               "\n";
    }
    for (const PortProcess& p : port.holders) {
      // A holder that is also a grabber gets "see below", which points to the service note added
      // after the port list.
      const bool service = std::any_of(report.grabbers.begin(), report.grabbers.end(),
                                       [&p](const PortProcess& g) { return g.pid == p.pid; });
      out += "  held by  " + p.name + " (pid " + std::to_string(p.pid) + ")" +
             (service ? ", see below\n" : ": close it there first\n");
    }
  }
  if (report.ports.empty()) {
    out += "No serial ports found.";
    if (!report.comFolder.empty()) out += " COM links are looked for in " + report.comFolder + ".";
    out += "\n";
  }
  std::string notes;
  // One note for each of the two grabber names the scan collects, listing all matching pids; a
  // service with no process adds nothing.
  for (const char* service : {"ModemManager", "brltty"}) {
    std::string pids;
    for (const PortProcess& p : report.grabbers)
      if (p.name == service) pids += (pids.empty() ? "" : ", ") + std::to_string(p.pid);
    if (pids.empty()) continue;
    notes += std::string(service) + " is running (pid " + pids + "): ";
    if (service == std::string("ModemManager"))
      notes += "it probes serial adapters as they appear and can hold one for a while; stop it (sudo systemctl stop "
               "ModemManager) or keep it off the adapter with a udev rule setting ENV{ID_MM_DEVICE_IGNORE}=\"1\".\n";
    else
      notes += "it takes some USB serial adapters for braille displays and keeps them from other programs; remove it "
               "(sudo apt remove brltty) unless a braille display is in use.\n";
  }
  // Unreadable processes are reported only when there are ports they might hold.
  if (report.uncheckedProcesses > 0 && !report.ports.empty())
    notes += std::to_string(report.uncheckedProcesses) +
             " processes of other users were not checked for open ports; sudo brovexcli ports checks them too.\n";
  if (!notes.empty()) out += "\n" + notes;
  return out;
}

std::string PortsJson(const PortsReport& report) {
  // Every string goes through Json, so names with bytes that are not UTF-8 still give valid JSON.
  auto list = [](const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + Json(items[i]);
    return out + "]";
  };
  auto processes = [](const std::vector<PortProcess>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
      out += std::string(i > 0 ? ", " : "") + "{\"pid\": " + std::to_string(items[i].pid) +
             ", \"name\": " + Json(items[i].name) + "}";
    return out + "]";
  };
  auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  std::string out = "{\n  \"ports\": [";
  for (size_t i = 0; i < report.ports.size(); ++i) {
    const PortInfo& p = report.ports[i];
    out += std::string(i > 0 ? "," : "") + "\n    {\n";
    out += "      \"device\": " + Json(p.device) + ",\n";
    out += "      \"comNames\": " + list(p.comNames) + ",\n";
    out += "      \"comLinks\": " + list(p.comLinks) + ",\n";
    out += "      \"byId\": " + list(p.byId) + ",\n";
    if (p.usb)
      out += "      \"usb\": {\"vendorId\": \"" + Hex4(p.vendorId) + "\", \"productId\": \"" + Hex4(p.productId) +
             "\", \"serial\": " + Json(p.usbSerial) + ", \"product\": " + Json(p.product) + "},\n";
    else
      out += "      \"usb\": null,\n";
    out += "      \"gateway\": " + flag(p.gateway) + ",\n";
    const PortAccess& a = p.access;
    // access is null when the checks were not run or the node's owner could not be read.
    if (report.linuxChecks && a.known)
      out += "      \"access\": {\"readWrite\": " + flag(a.readWrite) + ", \"mode\": " + Json(a.mode) +
             ", \"owner\": " + Json(a.owner) + ", \"group\": " + Json(a.group) + ", \"inGroup\": " +
             flag(a.inGroup) + ", \"listedInGroup\": " + flag(a.listedInGroup) + ", \"advice\": " + Json(a.advice) +
             "},\n";
    else
      out += "      \"access\": null,\n";
    out += "      \"heldBy\": " + processes(p.holders) + "\n    }";
  }
  // The closing bracket gets its own indented line only after a port, so no ports gives "[]".
  out += std::string(report.ports.empty() ? "" : "\n  ") + "],\n";
  out += "  \"grabbers\": " + processes(report.grabbers) + ",\n";
  out += "  \"uncheckedProcesses\": " + std::to_string(report.uncheckedProcesses) + ",\n";
  out += "  \"comFolder\": " + Json(report.comFolder) + "\n}\n";
  return out;
}

int RunPortsCommand(bool json, std::string* out) {
  PortSystemView view;
  PortsReport report;
  ScanSerialPorts(view, &report);
  *out += json ? PortsJson(report) : PortsText(report);
  // Finding no ports still returns 0; the text form then says so.
  return 0;
}
