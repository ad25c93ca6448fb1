/*
 * Stands in for the system's device enumeration behind SerialDeviceSource. Tests fill com, usb and
 * plain directly, and each List call replays its vector in order to the given sink, passing
 * pointers into the stored strings. ListComPorts first runs onComScan, which lets tests count
 * scans or advance a fake clock during one. ListUsbDevices counts its calls in usbScans.
 */
#pragma once
// A device table for the discovery rules: what the system would report.
#include <functional>
#include <string>
#include <vector>

#include "connections/serial/discovery.h"

// One COM port as the system lists it. With hasDriverKey false, a null key is passed instead of
// the empty string.
struct FakeCom {
  std::u16string hardwareId, devicePath, driverKey, portName;
  bool hasDriverKey = true;
};
// One USB device, linked to a COM port by an equal driverKey, with its serial given as hex text.
struct FakeUsb {
  std::u16string driverKey, product, serial;
};

class FakeSource : public SerialDeviceSource {
 public:
  std::vector<FakeCom> com;
  std::vector<FakeUsb> usb;
  std::vector<std::u16string> plain;
  int usbScans = 0;
  std::function<void()> onComScan;  // runs at the start of every port scan

  void ListComPorts(ComSink sink, void* context) override {
    if (onComScan) onComScan();
    for (const FakeCom& c : com)
      sink(context, ComPort{c.hardwareId.c_str(), c.devicePath.c_str(), c.hasDriverKey ? c.driverKey.c_str() : nullptr,
                            c.portName.c_str()});
  }
  void ListUsbDevices(UsbSink sink, void* context) override {
    ++usbScans;
    for (const FakeUsb& u : usb) sink(context, UsbDevice{u.driverKey.c_str(), u.product.c_str(), u.serial.c_str()});
  }
  void ListPlainPorts(PlainSink sink, void* context) override {
    for (const std::u16string& p : plain) sink(context, p.c_str());
  }
};
