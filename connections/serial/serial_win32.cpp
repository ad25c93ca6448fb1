// The Win32 transport (overlapped COM I/O) and device source (SetupAPI, the
// USB hub walk, the SERIALCOMM key).
#include <windows.h>
#include <winioctl.h>
#include <initguid.h>
#include <setupapi.h>
#include <usbioctl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>

#include "connections/serial/discovery.h"
#include "connections/serial/serial_win32.h"
#include "connections/serial/transport.h"
#include "foundation/error.h"
#include "foundation/text.h"

// Every transfer's OVERLAPPED uses this manual-reset event, so only one transfer may be in
// progress on a port at a time.
struct SerialPort {
  HANDLE handle;
  HANDLE event;
};

namespace {

// Interface class enumerated by ListComPorts.
DEFINE_GUID(kComPortInterface, 0x86E0D1E0, 0x8089, 0x11D0, 0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73);
// Interface class searched by SystemUsbIo::Wake.
DEFINE_GUID(kUsbDeviceInterface, 0xA5DCBF10, 0x6530, 0x11D2, 0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED);

// wchar_t is 16 bits on Windows, so the text is reinterpreted, not converted.
const char16_t* U16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

// --- Device source -----------------------------------------------------------

bool DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, wchar_t* out, DWORD bytes) {
  DWORD type = 0;
  out[0] = 0;
  // Asks for 4 bytes less than the buffer and then writes 0 into the last wchar_t, so a value
  // returned without a terminator still ends; a multi-string property read this way shows only its
  // first entry as a plain string. On failure out holds an empty string.
  if (!SetupDiGetDeviceRegistryPropertyW(set, device, property, &type, reinterpret_cast<BYTE*>(out), bytes - 4,
                                         nullptr))
    return false;
  out[bytes / sizeof(wchar_t) - 1] = 0;
  return true;
}

// The default SerialUsbIo, going to the system; SerialSetUsbIo can replace it, and every hub call
// below goes through UsbIo().
class SystemUsbIo : public SerialUsbIo {
 public:
  HANDLE Open(const wchar_t* path) override {
    HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // INVALID_HANDLE_VALUE becomes nullptr, the one failure value the hub code checks.
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
  }
  bool Control(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override {
    return DeviceIoControl(device, code, in, inSize, out, outSize, returned, nullptr) != FALSE;
  }
  void Close(HANDLE device) override { CloseHandle(device); }
  // Finds the present USB device interface whose driver key equals driverKey, opens it and closes
  // it again, stopping at the first match; failure at any point is silent.
  void Wake(const wchar_t* driverKey) override {
    HDEVINFO set = SetupDiGetClassDevsW(&kUsbDeviceInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return;
    SP_DEVICE_INTERFACE_DATA iface{};
    iface.cbSize = sizeof iface;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &kUsbDeviceInterface, i, &iface); ++i) {
      // Detail that does not fit 4096 bytes, or a device without a readable driver key, skips that
      // interface.
      alignas(8) BYTE detailBuffer[4096];
      auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detailBuffer);
      detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
      SP_DEVINFO_DATA device{};
      device.cbSize = sizeof device;
      wchar_t key[kSerialDriverKeySize];
      if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, sizeof detailBuffer, nullptr, &device) ||
          !DeviceProperty(set, &device, SPDRP_DRIVER, key, sizeof key) || std::wcscmp(key, driverKey) != 0)
        continue;
      HANDLE h = CreateFileW(detail->DevicePath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      break;
    }
    SetupDiDestroyDeviceInfoList(set);
  }
};

SystemUsbIo gSystemUsbIo;
// Null means the system implementation; set through SerialSetUsbIo.
SerialUsbIo* gUsbIo = nullptr;
SerialUsbIo& UsbIo() { return gUsbIo != nullptr ? *gUsbIo : gSystemUsbIo; }

// A string descriptor through the hub; languageId 0 reads the language list.
bool ReadStringDescriptor(HANDLE hub, ULONG port, UCHAR index, USHORT languageId, USHORT length, wchar_t* out,
                          size_t capacity) {
  // Standard GET_DESCRIPTOR request: 0x80 is device-to-host, request 6, wValue holds descriptor
  // type 3 (string) in the high byte and the index in the low byte, so index 2 gives 0x0302.
  // length must stay within the 256 bytes after the request header.
  alignas(8) BYTE buffer[sizeof(USB_DESCRIPTOR_REQUEST) + 256] = {};
  auto* request = reinterpret_cast<USB_DESCRIPTOR_REQUEST*>(buffer);
  request->ConnectionIndex = port;
  request->SetupPacket.bmRequest = 0x80;
  request->SetupPacket.bRequest = 6;
  request->SetupPacket.wValue = USHORT(3 << 8 | index);
  request->SetupPacket.wIndex = languageId;
  request->SetupPacket.wLength = length;
  DWORD returned = 0;
  DWORD size = DWORD(sizeof(USB_DESCRIPTOR_REQUEST) + length);
  if (!UsbIo().Control(hub, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, buffer, size, buffer, size, &returned))
    return false;
  const BYTE* descriptor = buffer + sizeof(USB_DESCRIPTOR_REQUEST);
  // At least the two-byte header must arrive, with type byte 3.
  if (returned < sizeof(USB_DESCRIPTOR_REQUEST) + 2 || descriptor[1] != 3) return false;
  // The first byte is the descriptor length in bytes including its two-byte header: length 10
  // gives 4 UTF-16 units, then clamped to what arrived and to capacity-1.
  size_t units = (descriptor[0] > 2 ? descriptor[0] - 2 : 0) / 2;
  size_t available = (returned - sizeof(USB_DESCRIPTOR_REQUEST) - 2) / 2;
  if (units > available) units = available;
  if (units >= capacity) units = capacity - 1;
  // Units are little-endian in the descriptor.
  for (size_t i = 0; i < units; ++i) out[i] = wchar_t(descriptor[2 + 2 * i] | descriptor[3 + 2 * i] << 8);
  out[units] = 0;
  return true;
}

// A name answer (hub name, driver key) of an ioctl that takes the port number.
bool ReadNodeName(HANDLE hub, DWORD code, ULONG port, wchar_t* out, size_t capacity, size_t maxBytes) {
  // The answer overwrites the request in the same buffer; the port number goes in the first ULONG.
  alignas(8) BYTE buffer[2048] = {};
  *reinterpret_cast<ULONG*>(buffer) = port;
  DWORD returned = 0;
  if (!UsbIo().Control(hub, code, buffer, sizeof buffer, buffer, sizeof buffer, &returned)) return false;
  // Both answers are { ULONG port; ULONG actualLength; WCHAR name[]; }.
  ULONG actual = reinterpret_cast<ULONG*>(buffer)[1];
  // An answer claiming more than maxBytes of name plus the 8-byte header, or more than the buffer,
  // is refused.
  if (actual > maxBytes + 8 || actual > sizeof buffer) return false;
  const wchar_t* name = reinterpret_cast<const wchar_t*>(buffer + 8);
  size_t units = (returned > 8 ? returned - 8 : 0) / 2;
  size_t i = 0;
  // Copies until a terminator, the end of the returned bytes or capacity-1 units; an empty name
  // counts as failure.
  for (; i < units && i + 1 < capacity && name[i] != 0; ++i) out[i] = name[i];
  out[i] = 0;
  return i > 0;
}

// ScanHub and ScanHubByName recurse into each other, one depth level per hub tier.
void ScanHub(HANDLE hub, SerialDeviceSource::UsbSink sink, void* context, int depth);

void ScanHubByName(const wchar_t* name, SerialDeviceSource::UsbSink sink, void* context, int depth) {
  wchar_t path[600];
  // Hub names come without the device prefix, so "\\.\" is put in front; the handle is closed
  // after the scan.
  std::swprintf(path, std::size(path), L"\\\\.\\%ls", name);
  HANDLE hub = UsbIo().Open(path);
  if (hub == nullptr) return;
  ScanHub(hub, sink, context, depth);
  UsbIo().Close(hub);
}

// Reads the driver key, calls Wake with it, then reads the language list, the optional product and
// the required serial; the device is reported only when both serial and driver key were read. Wake
// runs even if the device is dropped afterwards.
void TakeDevice(HANDLE hub, ULONG port, const USB_DEVICE_DESCRIPTOR& descriptor, SerialDeviceSource::UsbSink sink,
                void* context) {
  wchar_t driverKey[kSerialDriverKeySize];
  bool haveKey = ReadNodeName(hub, IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, port, driverKey,
                              std::size(driverKey), 1024);
  if (haveKey) UsbIo().Wake(driverKey);
  wchar_t languages[4] = {};
  USHORT language = 0;
  // Asking for 4 bytes gets the header and one language id, (4-2)/2 = 1 unit; if the list can't be
  // read, language 0 is used for the later requests.
  if (ReadStringDescriptor(hub, port, 0, 0, 4, languages, std::size(languages))) language = USHORT(languages[0]);
  wchar_t product[kSerialProductSize] = L"";
  if (descriptor.iProduct != 0)
    ReadStringDescriptor(hub, port, descriptor.iProduct, language, 255, product, std::size(product));
  wchar_t serial[256];
  if (!ReadStringDescriptor(hub, port, descriptor.iSerialNumber, language, 255, serial, std::size(serial))) return;
  if (!haveKey) return;
  sink(context, SerialDeviceSource::UsbDevice{U16(driverKey), U16(product), U16(serial)});
}

void ScanHub(HANDLE hub, SerialDeviceSource::UsbSink sink, void* context, int depth) {
  // depth is 0 at a root hub, so hubs more than 8 tiers below it are not scanned.
  if (depth > 8) return;  // a real tree is at most seven tiers deep
  USB_NODE_INFORMATION node{};
  DWORD returned = 0;
  if (!UsbIo().Control(hub, IOCTL_USB_GET_NODE_INFORMATION, &node, sizeof node, &node, sizeof node, &returned))
    return;
  // Ports are numbered from 1 up to the hub's port count.
  ULONG ports = node.u.HubInformation.HubDescriptor.bNumberOfPorts;
  for (ULONG port = 1; port <= ports; ++port) {
    // Cleared per port, with room for 32 pipe records after the connection information.
    alignas(8) BYTE buffer[sizeof(USB_NODE_CONNECTION_INFORMATION) + 32 * sizeof(USB_PIPE_INFO)] = {};
    auto* info = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION*>(buffer);
    info->ConnectionIndex = port;
    if (!UsbIo().Control(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, buffer, sizeof buffer, buffer,
                         sizeof buffer, &returned) ||
        info->ConnectionStatus != DeviceConnected)
      continue;
    // A child hub is scanned one level deeper through its name; an unreadable name skips it.
    if (info->DeviceIsHub) {
      wchar_t name[300];
      if (ReadNodeName(hub, IOCTL_USB_GET_NODE_CONNECTION_NAME, port, name, std::size(name), 256))
        ScanHubByName(name, sink, context, depth + 1);
      continue;
    }
    const USB_DEVICE_DESCRIPTOR& d = info->DeviceDescriptor;
    // Only devices with gateway ids and a serial-number string index are read further.
    if (SerialIsGatewayUsbIds(d.idVendor, d.idProduct) && d.iSerialNumber != 0) TakeDevice(hub, port, d, sink, context);
  }
}

class Win32DeviceSource : public SerialDeviceSource {
 public:
  // For each present COM-port-class device the hardware id is required, the driver key optional (a
  // null pointer is passed when missing), and PortName from the device's registry key stays empty
  // when absent. One ComPort is sent for each interface path of the device.
  void ListComPorts(ComSink sink, void* context) override {
    HDEVINFO set = SetupDiGetClassDevsW(&kComPortInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD d = 0; SetupDiEnumDeviceInfo(set, d, &device); ++d) {
      wchar_t hardwareId[1024];
      if (!DeviceProperty(set, &device, SPDRP_HARDWAREID, hardwareId, sizeof hardwareId)) continue;
      wchar_t driverKey[kSerialDriverKeySize];
      bool haveKey = DeviceProperty(set, &device, SPDRP_DRIVER, driverKey, sizeof driverKey);
      wchar_t portName[kSerialPortNameSize] = L"";
      HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
      if (key != INVALID_HANDLE_VALUE) {
        // The array starts all zero and the read is one wchar_t short of it, so a value stored
        // without a terminator still ends in 0.
        DWORD bytes = sizeof portName - sizeof(wchar_t);
        if (RegQueryValueExW(key, L"PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(portName), &bytes) !=
            ERROR_SUCCESS)
          portName[0] = 0;
        RegCloseKey(key);
      }
      SP_DEVICE_INTERFACE_DATA iface{};
      iface.cbSize = sizeof iface;
      for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, &device, &kComPortInterface, i, &iface); ++i) {
        // Paths longer than kSerialDevicePathSize characters do not fit, and that interface is
        // skipped.
        alignas(8) BYTE detailBuffer[sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) + kSerialDevicePathSize * 2];
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detailBuffer);
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, sizeof detailBuffer, nullptr, nullptr)) continue;
        sink(context, ComPort{U16(hardwareId), U16(detail->DevicePath), haveKey ? U16(driverKey) : nullptr,
                              U16(portName)});
      }
    }
    SetupDiDestroyDeviceInfoList(set);
  }

  // Tries host controllers \\.\HCD0 through \\.\HCD31; a missing number is skipped rather than
  // ending the search. Each controller is closed once its root hub name is read, and the root hub
  // is scanned at depth 0.
  void ListUsbDevices(UsbSink sink, void* context) override {
    for (int controller = 0; controller < 32; ++controller) {
      wchar_t path[32];
      std::swprintf(path, std::size(path), L"\\\\.\\HCD%d", controller);
      HANDLE hcd = UsbIo().Open(path);
      if (hcd == nullptr) continue;
      alignas(8) BYTE buffer[1024] = {};
      DWORD returned = 0;
      bool named = UsbIo().Control(hcd, IOCTL_USB_GET_ROOT_HUB_NAME, nullptr, 0, buffer, sizeof buffer, &returned);
      UsbIo().Close(hcd);
      if (!named) continue;
      // USB_ROOT_HUB_NAME: { ULONG actualLength; WCHAR name[]; }
      wchar_t name[300];
      const wchar_t* text = reinterpret_cast<const wchar_t*>(buffer + sizeof(ULONG));
      size_t i = 0;
      // The copy stops at a terminator, at the end of name, or at the end of the answer buffer.
      for (; i + 1 < std::size(name) && text[i] != 0 && (i + 1) * 2 + sizeof(ULONG) <= sizeof buffer; ++i)
        name[i] = text[i];
      name[i] = 0;
      if (i > 0) ScanHubByName(name, sink, context, 0);
    }
  }

  // Each string value under SERIALCOMM holds a port name such as COM3; names arrive in registry
  // order, not sorted. Non-string values and values that fail to read, such as one too long for
  // the buffer, are skipped.
  void ListPlainPorts(PlainSink sink, void* context) override {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return;
    for (DWORD i = 0;; ++i) {
      wchar_t name[256], data[256];
      DWORD nameSize = std::size(name), dataBytes = sizeof data - sizeof(wchar_t), type = 0;
      LONG r = RegEnumValueW(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes);
      if (r == ERROR_NO_MORE_ITEMS) break;
      if (r != ERROR_SUCCESS || type != REG_SZ) continue;
      // Terminates by the returned byte count, since registry data need not end in 0; one wchar_t
      // was held back for it.
      data[dataBytes / sizeof(wchar_t)] = 0;
      sink(context, U16(data));
    }
    RegCloseKey(key);
  }
};

// --- Transport ---------------------------------------------------------------

bool Wait(SerialPort* port, OVERLAPPED* o, BOOL started, DWORD* done) {
  // A call that neither completed nor went pending failed. One that completed at once still goes
  // through GetOverlappedResult for its byte count; TRUE makes it block until the transfer ends.
  if (!started && GetLastError() != ERROR_IO_PENDING) return false;
  if (GetOverlappedResult(port->handle, o, done, TRUE)) return true;
  // Wine ends a timed-out overlapped read with this error where Windows reports 0 bytes.
  return GetLastError() == ERROR_TIMEOUT;
}

bool Transfer(SerialPort* port, bool write, uint8_t* bytes, DWORD n, DWORD* done) {
  // A fresh OVERLAPPED per call with the port's event; because Wait blocks, each transfer finishes
  // before Transfer returns.
  OVERLAPPED o{};
  o.hEvent = port->event;
  *done = 0;
  BOOL started = write ? WriteFile(port->handle, bytes, n, nullptr, &o) : ReadFile(port->handle, bytes, n, nullptr, &o);
  return Wait(port, &o, started, done);
}

uint32_t Queued(SerialPort* port) {
  COMSTAT status{};
  DWORD errors = 0;
  // Bytes in the driver's input queue; 0 when ClearCommError fails, which also clears any pending
  // line error.
  return ClearCommError(port->handle, &errors, &status) ? status.cbInQue : 0;
}

}  // namespace

// Null restores the system implementation.
void SerialSetUsbIo(SerialUsbIo* io) { gUsbIo = io; }

// One process-wide source, built on first call.
SerialDeviceSource* SerialSystemDeviceSource() {
  static Win32DeviceSource source;
  return &source;
}

SerialPort* SerialOpenPath(const char16_t* path, uint32_t baudRate) {
  // Share mode 0 opens the port exclusively; another holder makes CreateFileW fail with access
  // denied, reported as the module in use.
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    FND_RecordError(GetLastError() == ERROR_ACCESS_DENIED ? PLT_LOC_ERR_COMM_MODULE_IN_USE
                                                          : PLT_LOC_ERR_COMM_INIT_CONNECTION_FAILED);
    return nullptr;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Driver queues are sized to kSerialQueueSize, the same bound SerialReadPort puts on each read.
  bool ok = SetupComm(h, kSerialQueueSize, kSerialQueueSize) && GetCommState(h, &dcb);
  if (ok) {
    // The rate goes to the driver as given; there is no list of allowed rates here.
    dcb.BaudRate = baudRate;
    // Together these give 8 data bits, no parity, one stop bit, no flow control of any kind, and
    // DTR and RTS held off.
    dcb.ByteSize = 8;
    dcb.Parity = 0;
    dcb.fParity = TRUE;
    dcb.StopBits = 0;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    ok = SetCommState(h, &dcb);
  }
  if (!ok) {
    CloseHandle(h);
    FND_RecordError(PLT_LOC_ERR_COMM_INIT_CONNECTION_FAILED);
    return nullptr;
  }
  // Abandons pending transfers and drops bytes left in both queues.
  PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A failure to create the event is reported as out of memory, like a failed allocation.
  SerialPort* port = event != nullptr ? new (std::nothrow) SerialPort{h, event} : nullptr;
  if (port == nullptr) {
    if (event != nullptr) CloseHandle(event);
    CloseHandle(h);
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
  }
  return port;
}

bool SerialComPortPath(int32_t portNumber, char16_t* out, size_t capacity) {
  char path8[64];
  std::snprintf(path8, sizeof path8, "\\\\.\\COM%d", int(portNumber));
  return FND_Utf8ToUtf16(out, capacity, path8) >= 0;
}

void SerialClosePort(SerialPort* port) {
  // Null is accepted and ignored.
  if (port == nullptr) return;
  CloseHandle(port->handle);
  CloseHandle(port->event);
  delete port;
}

bool SerialWritePort(SerialPort* port, const uint8_t* bytes, uint32_t n) {
  // A short write counts as a failure and records a send error.
  if (n == 0) return true;
  DWORD done = 0;
  if (!Transfer(port, true, const_cast<uint8_t*>(bytes), n, &done) || done < n) {
    FND_RecordError(PLT_LOC_ERR_COMM_FAILED_SEND);
    return false;
  }
  return true;
}

// Takes what is queued at once; otherwise waits in a one-byte overlapped read
// whose total time-out is the rest of the quiet period, so the wait sleeps and
// still ends as soon as a byte arrives (Wine has no working WaitCommEvent).
bool SerialReadPort(SerialPort* port, uint8_t* buffer, uint32_t* n, uint32_t timeoutMs) {
  // *n is the capacity on entry and the count read on return. True with fewer bytes once the quiet
  // time since the last byte passes; false with the partial count when a transfer or
  // SetCommTimeouts fails.
  uint32_t wanted = *n, total = 0;
  ULONGLONG lastByte = GetTickCount64();
  // The read time-out last applied; it starts at 0 and each wait is at least 1, so the first wait
  // always sets it, and later it is set again only when the wait changes.
  uint32_t currentTimeout = 0;
  while (total < wanted) {
    uint32_t queued = Queued(port);
    DWORD done = 0;
    if (queued > 0) {
      // Takes the smaller of the queued and the still wanted count, capped at the queue size.
      DWORD take = queued < wanted - total ? queued : wanted - total;
      if (take > kSerialQueueSize) take = kSerialQueueSize;
      if (!Transfer(port, false, buffer + total, take, &done)) break;
      total += done;
      if (done > 0) lastByte = GetTickCount64();
      continue;
    }
    ULONGLONG quiet = GetTickCount64() - lastByte;
    if (quiet > timeoutMs) {
      *n = total;
      return true;
    }
    // At least 1 because quiet does not exceed timeoutMs here; for timeoutMs 50 and 20 ms quiet
    // the read waits up to 31 ms. Very large values are capped at 0xFFFFFFF0.
    ULONGLONG rest = ULONGLONG(timeoutMs) + 1 - quiet;
    uint32_t wait = rest > 0xFFFFFFF0ull ? 0xFFFFFFF0u : uint32_t(rest);
    if (wait != currentTimeout) {
      // Only a total read constant is set, so a one-byte read ends when a byte arrives or after
      // wait ms with 0 bytes.
      COMMTIMEOUTS timeouts{0, 0, wait, 0, 0};
      if (!SetCommTimeouts(port->handle, &timeouts)) break;
      currentTimeout = wait;
    }
    if (!Transfer(port, false, buffer + total, 1, &done)) break;
    total += done;
    // A timed-out read returns 0 bytes and leaves lastByte alone, so the next pass finds the quiet
    // period over.
    if (done > 0) lastByte = GetTickCount64();
  }
  *n = total;
  if (total < wanted) {
    FND_RecordError(PLT_LOC_ERR_COMM_FAILED_RECV);
    return false;
  }
  return true;
}

// Local wall-clock time with its millisecond part.
void SerialLocalTime(unsigned* hours, unsigned* minutes, unsigned* seconds, unsigned* milliseconds) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  *hours = t.wHour;
  *minutes = t.wMinute;
  *seconds = t.wSecond;
  *milliseconds = t.wMilliseconds;
}

namespace {
bool LibraryPathWide(wchar_t* out, DWORD capacity) {
  HMODULE module = nullptr;
  // Looks up the module holding this code by the address of SerialLibraryPath, without changing
  // its reference count.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&SerialLibraryPath), &module))
    return false;
  DWORD length = GetModuleFileNameW(module, out, capacity);
  // A length equal to capacity means the path was truncated and counts as failure.
  return length > 0 && length < capacity;
}
}  // namespace

// False when the module path can't be read or doesn't fit as UTF-8.
bool SerialLibraryPath(char* out, size_t capacity) {
  wchar_t path[1024];
  return LibraryPathWide(path, std::size(path)) &&
         FND_Utf16ToUtf8(out, capacity, reinterpret_cast<const char16_t*>(path)) >= 0;
}

void SerialLibraryVersion(unsigned parts[4]) {
  // Cleared first, so any failure leaves version 0.0.0.0.
  for (int i = 0; i < 4; ++i) parts[i] = 0;
  wchar_t path[1024];
  if (!LibraryPathWide(path, std::size(path))) return;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  BYTE* data = size > 0 ? new (std::nothrow) BYTE[size] : nullptr;
  if (data == nullptr) return;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (GetFileVersionInfoW(path, 0, size, data) &&
      VerQueryValueW(data, L"\\", reinterpret_cast<void**>(&info), &length) && info != nullptr) {
    // Each 32-bit half holds two 16-bit parts, high word first: 0x00020005 gives 2 and 5.
    parts[0] = HIWORD(info->dwFileVersionMS);
    parts[1] = LOWORD(info->dwFileVersionMS);
    parts[2] = HIWORD(info->dwFileVersionLS);
    parts[3] = LOWORD(info->dwFileVersionLS);
  }
  delete[] data;
}
