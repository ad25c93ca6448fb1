#pragma once
// Finding gateway ports: the USB device table, the port table, the look-up by
// serial and the choice list. The rules live here; the system's device calls
// come through a SerialDeviceSource, so a fake drives the rules in tests.
#include <cstddef>
#include <cstdint>

#ifndef GATEWAY_VENDOR_ID
#define GATEWAY_VENDOR_ID 0x2F4E
#endif

inline constexpr uint32_t kSerialMaxTableEntries = 64;
inline constexpr size_t kSerialDriverKeySize = 513;
inline constexpr size_t kSerialProductSize = 256;
inline constexpr size_t kSerialDevicePathSize = 1027;
inline constexpr size_t kSerialPortNameSize = 261;
inline constexpr size_t kSerialChoiceTextSize = 600;

struct SerialUsbDevice {
  char16_t myDriverKey[kSerialDriverKeySize];
  char16_t myProduct[kSerialProductSize];
  uint32_t mySerial;
};

struct SerialPortEntry {
  char16_t myDevicePath[kSerialDevicePathSize];
  const char16_t* myProduct;  // the matching USB entry's, or null
  uint32_t mySerial;
  char16_t myPortName[kSerialPortNameSize];
};

struct SerialPortChoice {
  char16_t myText[kSerialChoiceTextSize];
  int32_t myPortNumber;
  uint32_t mySerial;
};

bool SerialIsGatewayUsbIds(uint16_t vendorId, uint16_t productId);
// The hardware-id test: "USB\VID_10C4&PID_820B" or "USB\VID_<vendor>&PID_", any case.
bool SerialIsGatewayHardwareId(const char16_t* hardwareId);
// The leading hexadecimal digits of a serial-number string (0 when none).
uint32_t SerialParseHexSerial(const char16_t* text);
// The n of the first "COM<n>" (any case) with 1 <= n <= 9999, or 0.
int32_t SerialComNumberIn(const char16_t* text);

// What the system reports. Each list call hands its items to the sink in the
// system's order.
class SerialDeviceSource {
 public:
  struct ComPort {
    const char16_t* hardwareId;
    const char16_t* devicePath;
    const char16_t* driverKey;  // null when the property cannot be read
    const char16_t* portName;   // null when absent
  };
  struct UsbDevice {
    const char16_t* driverKey;
    const char16_t* product;     // empty when the device names none
    const char16_t* serialText;
  };
  using ComSink = void (*)(void* context, const ComPort& port);
  using UsbSink = void (*)(void* context, const UsbDevice& device);
  using PlainSink = void (*)(void* context, const char16_t* valueData);

  virtual ~SerialDeviceSource() = default;
  // Serial-port interfaces of present devices (every device; filtered here).
  virtual void ListComPorts(ComSink sink, void* context) = 0;
  // Present gateway USB devices that name a serial-number string.
  virtual void ListUsbDevices(UsbSink sink, void* context) = 0;
  // The plain ports' names, as in the SERIALCOMM key's value data.
  virtual void ListPlainPorts(PlainSink sink, void* context) = 0;
};

// The system's source (null restores it); tests install fakes.
void SerialSetDeviceSource(SerialDeviceSource* source);
SerialDeviceSource* SerialSystemDeviceSource();

void SerialScanUsbDevices();
void SerialScanPorts();
uint32_t SerialUsbDeviceCount();
const SerialUsbDevice* SerialUsbDeviceAt(uint32_t index);
uint32_t SerialPortCount();
const SerialPortEntry* SerialPortAt(uint32_t index);
// The device path for serial (kSerialAnySerial: the first), or null with
// 0x10000022 (no gateway port) or 0x10000004 (no port with that serial).
const char16_t* SerialFindDevicePath(uint32_t serial);
// Fills up to capacity choices; returns how many. firstText is the localized
// "first available device" text.
uint32_t SerialBuildPortChoices(const char16_t* firstText, SerialPortChoice* out, uint32_t capacity);
