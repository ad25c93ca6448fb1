/*
 * Keeps two tables of gateway hardware (USB devices and serial ports), a serial-to-path look-up
 * and the choice list for the view. SerialScanPorts walks the source's ports, keeps gateway ones
 * and joins each to its USB device through the driver key, scanning USB lazily once per port scan.
 * SerialFindDevicePath and SerialBuildPortChoices read the shared port table; device choices come
 * first, then plain ports not already shown. All system access goes through the current
 * SerialDeviceSource.
 */
#include "connections/serial/discovery.h"
#include "connections/serial/serial_types.h"

#include <iterator>

#include "foundation/error.h"
#include "foundation/format.h"
#include "foundation/text.h"

namespace {

// Tables shared by every function here; each scan resets its count and refills from index 0.
SerialUsbDevice gUsb[kSerialMaxTableEntries];
uint32_t gUsbCount = 0;
SerialPortEntry gPorts[kSerialMaxTableEntries];
uint32_t gPortCount = 0;
// Null means the system source is used.
SerialDeviceSource* gSource = nullptr;

SerialDeviceSource* Source() { return gSource != nullptr ? gSource : SerialSystemDeviceSource(); }

// Folds ASCII letters only.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool StartsWithNoCase(const char16_t* text, const char16_t* prefix) {
  // A shorter text fails at its terminator, which differs from the prefix character, so the text
  // is never read past its end.
  for (; *prefix != 0; ++text, ++prefix)
    if (Upper(*text) != Upper(*prefix)) return false;
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

void AddUsb(void*, const SerialDeviceSource::UsbDevice& device) {
  // Devices beyond the table's capacity are dropped.
  if (gUsbCount >= kSerialMaxTableEntries) return;
  SerialUsbDevice& entry = gUsb[gUsbCount++];
  FND_TextCopy(entry.myDriverKey, kSerialDriverKeySize, device.driverKey);
  FND_TextCopy(entry.myProduct, kSerialProductSize, device.product != nullptr ? device.product : u"");
  entry.mySerial = SerialParseHexSerial(device.serialText);
}

void AddPort(void* context, const SerialDeviceSource::ComPort& port) {
  // Only ports whose hardware id marks a gateway are kept.
  if (!SerialIsGatewayHardwareId(port.hardwareId)) return;
  bool* usbScanned = static_cast<bool*>(context);
  const char16_t* product = nullptr;
  uint32_t serial = kSerialAnySerial;
  if (port.driverKey != nullptr) {
    // USB devices are scanned at most once per port scan, and only when a gateway port has a
    // driver key to match.
    if (!*usbScanned) {
      SerialScanUsbDevices();
      *usbScanned = true;
    }
    for (uint32_t i = 0; i < gUsbCount; ++i) {
      if (FND_TextCompare(gUsb[i].myDriverKey, port.driverKey) == 0) {
        // Points into the USB table, so it stays valid only until the next USB scan.
        product = gUsb[i].myProduct;
        serial = gUsb[i].mySerial;
        break;
      }
    }
  }
  // Checked after the USB look-up; a full table drops the port.
  if (gPortCount >= kSerialMaxTableEntries) return;
  SerialPortEntry& entry = gPorts[gPortCount++];
  FND_TextCopy(entry.myDevicePath, kSerialDevicePathSize, port.devicePath);
  entry.myProduct = product;
  entry.mySerial = serial;
  FND_TextCopy(entry.myPortName, kSerialPortNameSize, port.portName != nullptr ? port.portName : u"");
}

struct ChoiceBuilder {
  SerialPortChoice* out;
  uint32_t capacity;
  uint32_t count;
  // Port names of device choices already added, so a plain port with the same name is skipped.
  const char16_t* remembered[kSerialMaxTableEntries];
  uint32_t rememberedCount;
};

void AddPlain(void* context, const char16_t* valueData) {
  ChoiceBuilder& b = *static_cast<ChoiceBuilder*>(context);
  int32_t n = SerialComNumberIn(valueData);
  if (n == 0 || b.count >= b.capacity) return;
  // The text is written into the next slot first; a duplicate returns without counting it, so that
  // slot is simply reused.
  SerialPortChoice& choice = b.out[b.count];
  FND_Format(choice.myText, kSerialChoiceTextSize, u"COM%d", n);
  for (uint32_t i = 0; i < b.rememberedCount; ++i)
    if (FND_TextCompare(b.remembered[i], choice.myText) == 0) return;
  choice.myPortNumber = n;
  choice.mySerial = kSerialAnySerial;
  ++b.count;
}

}  // namespace

bool SerialIsGatewayUsbIds(uint16_t vendorId, uint16_t productId) {
  return vendorId == GATEWAY_VENDOR_ID || (vendorId == 0x10C4 && productId == 0x820B);
}

bool SerialIsGatewayHardwareId(const char16_t* hardwareId) {
  if (hardwareId == nullptr) return false;
  if (StartsWithNoCase(hardwareId, u"USB\\VID_10C4&PID_820B")) return true;
  char16_t prefix[32];
  // The vendor id is formatted as four uppercase hex digits, but the comparison ignores case.
  FND_Format(prefix, std::size(prefix), u"USB\\VID_%04X&PID_", unsigned(GATEWAY_VENDOR_ID));
  return StartsWithNoCase(hardwareId, prefix);
}

uint32_t SerialParseHexSerial(const char16_t* text) {
  uint32_t value = 0;
  // Stops at the first non-hex character; "0012ABCD]" gives 0x0012ABCD, and beyond eight digits
  // only the low 32 bits remain.
  for (; text != nullptr && HexDigit(*text) >= 0; ++text) value = value * 16 + uint32_t(HexDigit(*text));
  return value;
}

int32_t SerialComNumberIn(const char16_t* text) {
  for (; text != nullptr && *text != 0; ++text) {
    // Only the first "COM" found decides: a number out of range yields 0 without searching
    // further.
    if (!StartsWithNoCase(text, u"COM")) continue;
    const char16_t* p = text + 3;
    int32_t n = 0;
    int digits = 0;
    // At most six digits are read; "COM12345" gives 12345, which fails the 9999 limit, so 0.
    while (*p >= u'0' && *p <= u'9' && digits < 6) {
      n = n * 10 + (*p - u'0');
      ++p;
      ++digits;
    }
    return digits > 0 && n >= 1 && n <= 9999 ? n : 0;
  }
  return 0;
}

void SerialSetDeviceSource(SerialDeviceSource* source) { gSource = source; }

void SerialScanUsbDevices() {
  gUsbCount = 0;
  Source()->ListUsbDevices(AddUsb, nullptr);
}

void SerialScanPorts() {
  gPortCount = 0;
  bool usbScanned = false;
  Source()->ListComPorts(AddPort, &usbScanned);
}

uint32_t SerialUsbDeviceCount() { return gUsbCount; }
const SerialUsbDevice* SerialUsbDeviceAt(uint32_t index) { return index < gUsbCount ? &gUsb[index] : nullptr; }
uint32_t SerialPortCount() { return gPortCount; }
const SerialPortEntry* SerialPortAt(uint32_t index) { return index < gPortCount ? &gPorts[index] : nullptr; }

const char16_t* SerialFindDevicePath(uint32_t serial) {
  // The table is scanned only when empty; otherwise the last scan's table is used.
  if (gPortCount == 0) SerialScanPorts();
  if (gPortCount == 0) {
    FND_RecordError(PLT_LOC_ERR_COMM_NO_DEVICES_FOUND);
    return nullptr;
  }
  for (uint32_t i = 0; i < gPortCount; ++i)
    if (serial == kSerialAnySerial || gPorts[i].mySerial == serial) return gPorts[i].myDevicePath;
  FND_RecordError(PLT_LOC_ERR_COMM_MODULE_NOT_FOUND);
  return nullptr;
}

uint32_t SerialBuildPortChoices(const char16_t* firstText, SerialPortChoice* out, uint32_t capacity) {
  // Unlike the look-up, choices always come from a fresh port scan.
  SerialScanPorts();
  ChoiceBuilder b{out, capacity, 0, {}, 0};
  // Even zero capacity scans the ports before returning 0.
  if (capacity == 0) return 0;
  FND_TextCopy(out[0].myText, kSerialChoiceTextSize, firstText);
  out[0].myPortNumber = -1;
  out[0].mySerial = kSerialAnySerial;
  b.count = 1;
  for (uint32_t i = 0; i < gPortCount && b.count < capacity; ++i) {
    const SerialPortEntry& port = gPorts[i];
    // Ports without a matching USB device give no device choice; they can only show up as plain
    // ports.
    if (port.myProduct == nullptr) continue;
    SerialPortChoice& choice = out[b.count++];
    FND_Format(choice.myText, kSerialChoiceTextSize, u"%ls (%ls) [%08X]", port.myProduct, port.myPortName,
               port.mySerial);
    choice.myPortNumber = -1;
    choice.mySerial = port.mySerial;
    // At most one name per port entry, so the table-sized array cannot overflow.
    b.remembered[b.rememberedCount++] = port.myPortName;
  }
  // Plain ports fill whatever capacity remains after the device choices.
  Source()->ListPlainPorts(AddPlain, &b);
  return b.count;
}
