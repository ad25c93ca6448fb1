// The port doctor on Windows: the COM ports the plug-in's discovery sees
// (SetupAPI interfaces with their USB ids, the SERIALCOMM names). Permissions
// and holders are Linux matters; the view's user and owner calls are unused.
#include <string>

#include "port_doctor.h"

namespace {

PortInfo& PortOf(PortsReport* report, const std::string& device) {
  for (PortInfo& port : report->ports)
    if (port.device == device) return port;
  report->ports.emplace_back();
  report->ports.back().device = device;
  return report->ports.back();
}

void OnPlainPort(void* context, const char16_t* data) {
  const int32_t n = SerialComNumberIn(data);
  if (n == 0) return;
  const std::string name = "COM" + std::to_string(n);
  AddComName(&PortOf(static_cast<PortsReport*>(context), name), name);
}

}  // namespace

PortSystemView::PortSystemView() = default;
PortSystemView::~PortSystemView() = default;

std::string PortSystemView::Root() const { return {}; }
uint32_t PortSystemView::UserId() const { return 0; }
std::vector<uint32_t> PortSystemView::LoginGroups() const { return {}; }
std::string PortSystemView::UserName(uint32_t uid) const { return std::to_string(uid); }
std::string PortSystemView::GroupName(uint32_t gid) const { return std::to_string(gid); }
bool PortSystemView::ListedInGroup(uint32_t) const { return false; }
bool PortSystemView::Owner(const std::string&, uint32_t*, uint32_t*, uint32_t*) const { return false; }
int32_t PortSystemView::OwnProcess() const { return 0; }
SerialDeviceSource& PortSystemView::Devices() { return *SerialSystemDeviceSource(); }

void ScanSerialPorts(PortSystemView& view, PortsReport* report) {
  *report = PortsReport{};
  for (const SourcePort& s : ListSourcePorts(view.Devices())) {
    // A port interface without a COM name cannot be chosen by --port.
    if (s.portName.empty()) continue;
    PortInfo& port = PortOf(report, s.portName);
    AddComName(&port, s.portName);
    port.usb = s.usb;
    port.vendorId = s.vendorId;
    port.productId = s.productId;
    port.gateway = s.gateway;
    port.usbSerial = s.usbSerial;
    port.product = s.product;
  }
  view.Devices().ListPlainPorts(OnPlainPort, report);
  SortPorts(&report->ports);
}
