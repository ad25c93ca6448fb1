#pragma once
// Records and codes shared by the plug-in's layers.
#include <cstdint>

// The plug-in's connection id, as stored in the tool's settings.
inline constexpr const char* kSerialConnectionId = "{B32D50E9-21EF-4104-AE14-A717E74940DA}";

// The connection data blob: exactly these 12 bytes, little-endian.
struct SerialPortSettings {
  int32_t portNumber;     // COMn, or -1: the gateway USB device chosen by deviceSerial
  uint32_t deviceSerial;  // 0xFFFFFFFF: the first gateway USB device found
  uint32_t baudRate;
};
static_assert(sizeof(SerialPortSettings) == 12);

inline constexpr SerialPortSettings kSerialDefaultSettings = {-1, 0xFFFFFFFFu, 57600};
inline constexpr uint32_t kSerialAnySerial = 0xFFFFFFFFu;

// The plug-in's own error table.
inline constexpr uint32_t LOC_ERROR_INVALID_SIZE = 0x1002;
inline constexpr uint32_t LOC_ERROR_INVALID_COMMAND = 0x1003;
// Raised by CNX_SendDataAddr with an address; the foundation table has no text for it.
inline constexpr uint32_t kSerialErrAddressRefused = 0x10000020;

// The input and output queue size, and the largest single read of the transport.
inline constexpr uint32_t kSerialQueueSize = 2048;
