#pragma once
// The Win32 device calls the USB hub walk makes, behind a seam so that a fake
// hub tree drives the walk in tests.
#include <windows.h>

class SerialUsbIo {
 public:
  virtual ~SerialUsbIo() = default;
  // CreateFileW as the walk opens controllers and hubs; null when it fails.
  virtual HANDLE Open(const wchar_t* path) = 0;
  virtual bool Control(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD* returned) = 0;
  virtual void Close(HANDLE device) = 0;
  // Opens and closes the present USB device interface with this driver key.
  virtual void Wake(const wchar_t* driverKey) = 0;
};

// The system's calls (null restores them).
void SerialSetUsbIo(SerialUsbIo* io);
