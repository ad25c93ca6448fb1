// The USB hub walk against a fake controller and hub tree behind the device seam.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>
#include <usbioctl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "connections/serial/discovery.h"
#include "connections/serial/serial_win32.h"

namespace {

// One device on a hub port. productIndex and serialIndex are the string indices its descriptor
// reports, with 0 meaning none. When isHub is set, hubName names the child hub, and connected
// false reports an empty port.
struct FakeDevice {
  USHORT vendor, product;
  UCHAR productIndex, serialIndex;
  std::wstring productText, serialText, driverKey;
  bool isHub = false;
  std::wstring hubName;
  bool connected = true;
};

// Handles are small numbers; each hub has its ports by number.
class FakeUsbIo : public SerialUsbIo {
 public:
  std::map<std::wstring, int> paths;                // openable path -> hub handle
  std::map<int, std::vector<FakeDevice>> hubs;       // hub handle -> ports 1..n
  std::wstring rootHub;                              // the name the controller reports
  std::vector<std::wstring> woken;
  // Goes up on each successful Open and down on each Close, so 0 at the end means they balanced.
  int openCount = 0;

  HANDLE Open(const wchar_t* path) override {
    auto it = paths.find(path);
    // A path not in the table gives null.
    if (it == paths.end()) return nullptr;
    ++openCount;
    return reinterpret_cast<HANDLE>(intptr_t(it->second));
  }
  void Close(HANDLE) override { --openCount; }
  void Wake(const wchar_t* driverKey) override { woken.push_back(driverKey); }

  // Writes a name reply the way these ioctls lay it out. A ULONG size goes just before offset,
  // then the NUL-terminated UTF-16 name, with returned clipped to outSize. For ROOT_HUB at offset
  // 4 the size is 4 + 9 × 2 = 22.
  static void PutName(void* out, DWORD outSize, size_t offset, const std::wstring& name, DWORD* returned) {
    BYTE* b = static_cast<BYTE*>(out);
    ULONG actual = ULONG(offset + (name.size() + 1) * 2);
    std::memcpy(b + offset - 4, &actual, 4);
    std::memcpy(b + offset, name.c_str(), (name.size() + 1) * 2);
    *returned = actual < outSize ? actual : outSize;
  }

  bool Control(HANDLE device, DWORD code, void* in, DWORD, void* out, DWORD outSize, DWORD* returned) override {
    int h = int(reinterpret_cast<intptr_t>(device));
    // The root hub name shares its code with the node information; the handle tells them apart.
    if (h == 100) {
      if (code != IOCTL_USB_GET_ROOT_HUB_NAME) return false;
      PutName(out, outSize, 4, rootHub, returned);
      return true;
    }
    // Every other handle must be a hub in the table.
    auto hub = hubs.find(h);
    if (hub == hubs.end()) return false;
    const std::vector<FakeDevice>& ports = hub->second;
    // Node information reports only the port count, which is all the walk reads from it here.
    if (code == IOCTL_USB_GET_NODE_INFORMATION) {
      auto* node = static_cast<USB_NODE_INFORMATION*>(out);
      node->u.HubInformation.HubDescriptor.bNumberOfPorts = UCHAR(ports.size());
      *returned = sizeof(USB_NODE_INFORMATION);
      return true;
    }
    // The remaining codes take a 1-based port number from the start of the input buffer.
    ULONG port = *static_cast<ULONG*>(in);
    if (port < 1 || port > ports.size()) return false;
    const FakeDevice& d = ports[port - 1];
    switch (code) {
      case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION: {
        auto* info = static_cast<USB_NODE_CONNECTION_INFORMATION*>(out);
        info->ConnectionStatus = d.connected ? DeviceConnected : NoDeviceConnected;
        info->DeviceIsHub = d.isHub;
        info->DeviceDescriptor.idVendor = d.vendor;
        info->DeviceDescriptor.idProduct = d.product;
        info->DeviceDescriptor.iProduct = d.productIndex;
        info->DeviceDescriptor.iSerialNumber = d.serialIndex;
        *returned = sizeof(USB_NODE_CONNECTION_INFORMATION);
        return true;
      }
      case IOCTL_USB_GET_NODE_CONNECTION_NAME: PutName(out, outSize, 8, d.hubName, returned); return true;
      case IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME: PutName(out, outSize, 8, d.driverKey, returned); return true;
      case IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION: {
        auto* request = static_cast<USB_DESCRIPTOR_REQUEST*>(in);
        // The low byte of wValue is the string index. Index 0 returns the language list with its
        // one ID, and every other index must ask for that ID in wIndex. An unknown index fails.
        UCHAR index = UCHAR(request->SetupPacket.wValue & 0xFF);
        std::wstring text = index == 0 ? std::wstring(1, wchar_t(0x0409))
                            : index == d.productIndex ? d.productText
                            : index == d.serialIndex ? d.serialText
                                                     : std::wstring();
        if (text.empty() || (index != 0 && request->SetupPacket.wIndex != 0x0409)) return false;
        BYTE* descriptor = static_cast<BYTE*>(out) + sizeof(USB_DESCRIPTOR_REQUEST);
        // The string descriptor follows the request header: a length byte of 2 plus two per
        // character, type 3, then UTF-16 text without a NUL. For 00C0FFEE that gives a length of
        // 18.
        descriptor[0] = BYTE(2 + text.size() * 2);
        descriptor[1] = 3;
        std::memcpy(descriptor + 2, text.c_str(), text.size() * 2);
        *returned = DWORD(sizeof(USB_DESCRIPTOR_REQUEST) + descriptor[0]);
        return true;
      }
      default: return false;
    }
  }
};

TEST(SerialUsbWalk, FindsGatewayDevicesThroughNestedHubs) {
  FakeUsbIo io;
  // Handle 100 is the controller, which names ROOT_HUB (handle 1). Port 2 of ROOT_HUB is the hub
  // HUB_B (handle 2).
  io.paths = {{L"\\\\.\\HCD0", 100}, {L"\\\\.\\ROOT_HUB", 1}, {L"\\\\.\\HUB_B", 2}};
  io.rootHub = L"ROOT_HUB";
  io.hubs[1] = {
      {0x10C4, 0x820B, 2, 3, L"Brovex USB", L"00C0FFEE", L"{key}\\0001", false, L"", true},
      {0, 0, 0, 0, L"", L"", L"", true, L"HUB_B", true},
      {0x1234, 0x5678, 2, 3, L"Other", L"1234", L"{key}\\0003", false, L"", true},    // not a gateway device
      {0x10C4, 0x820B, 2, 0, L"No serial", L"", L"{key}\\0004", false, L"", true},    // names no serial string
      {0x10C4, 0x820B, 2, 3, L"Gone", L"55", L"{key}\\0005", false, L"", false},
  };
  // A gateway-vendor device with no product string, whose serial text has trailing non-hex
  // letters.
  io.hubs[2] = {{GATEWAY_VENDOR_ID, 0x0001, 0, 3, L"", L"12ABzz", L"{key}\\0010", false, L"", true}};
  SerialSetUsbIo(&io);
  SerialScanUsbDevices();
  // The seam is reset before io goes out of scope.
  SerialSetUsbIo(nullptr);
  // Of the six devices, the non-gateway one, the one without a serial index and the disconnected
  // one are left out.
  ASSERT_EQ(SerialUsbDeviceCount(), 2u);
  const SerialUsbDevice* first = SerialUsbDeviceAt(0);
  EXPECT_EQ(std::u16string(first->myDriverKey), u"{key}\\0001");
  EXPECT_EQ(std::u16string(first->myProduct), u"Brovex USB");
  EXPECT_EQ(first->mySerial, 0xC0FFEEu);
  const SerialUsbDevice* second = SerialUsbDeviceAt(1);
  EXPECT_EQ(std::u16string(second->myDriverKey), u"{key}\\0010");
  EXPECT_EQ(std::u16string(second->myProduct), u"");
  // Only the leading hex digits of 12ABzz count, giving 0x12AB.
  EXPECT_EQ(second->mySerial, 0x12ABu);
  // Each found device is woken by its driver key, in the order found.
  EXPECT_EQ(io.woken, (std::vector<std::wstring>{L"{key}\\0001", L"{key}\\0010"}));
  EXPECT_EQ(io.openCount, 0) << "every opened controller and hub is closed";
}

}  // namespace
