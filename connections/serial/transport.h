#pragma once
// The byte mover under the API: serial_posix.cpp and serial_win32.cpp implement
// these (SerialOpenPort is the portable transport.cpp); everything that calls
// them is portable.
#include <cstddef>
#include <cstdint>

#include "connections/serial/serial_types.h"

struct SerialPort;

// Opens the port the settings name (a COM number, or the gateway USB device by
// serial) with the design's line settings. Null with the error recorded.
SerialPort* SerialOpenPort(const SerialPortSettings& settings);
void SerialClosePort(SerialPort* port);
// The device path of a COM number (each platform names it its own way).
bool SerialComPortPath(int32_t portNumber, char16_t* out, size_t capacity);
// Opens one device path (UTF-16; a COM path or a discovered device path).
SerialPort* SerialOpenPath(const char16_t* path, uint32_t baudRate);
// All n bytes or 0x10000007.
bool SerialWritePort(SerialPort* port, const uint8_t* bytes, uint32_t n);
// Reads up to *n bytes; returns when *n arrived or the line was quiet for more
// than timeoutMs (restarting with every byte). Time-out is not a failure.
bool SerialReadPort(SerialPort* port, uint8_t* buffer, uint32_t* n, uint32_t timeoutMs);

// Local wall-clock time of day for the log's time stamps.
void SerialLocalTime(unsigned* hours, unsigned* minutes, unsigned* seconds, unsigned* milliseconds);
// The plug-in library's own file path, UTF-8.
bool SerialLibraryPath(char* out, size_t capacity);
// The library's four-part file version.
void SerialLibraryVersion(unsigned parts[4]);
