#pragma once
// How a COM number names a device on Linux, and the sysfs device source.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "connections/serial/discovery.h"

// The folder of "COM<n>" links: $BROVEX_COM_FOLDER, else $XDG_DATA_HOME/Zel/ports,
// else ~/.local/share/Zel/ports.
bool SerialComFolder(char* out, size_t capacity);
// The link "COM<n>" in that folder when it exists, else the fixed mapping
// below root ("" for this machine).
bool SerialComDevicePath(int32_t n, char* out, size_t capacity, const char* root = "");

// The device source over sysfs and /dev below root: "" is this machine, a
// folder holding sys/ and dev/ is a tree made up by a test. The device paths
// and driver keys it reports start with root.
class SerialPosixDeviceSource : public SerialDeviceSource {
 public:
  explicit SerialPosixDeviceSource(const char* root = "");
  void ListComPorts(ComSink sink, void* context) override;
  void ListUsbDevices(UsbSink sink, void* context) override;
  void ListPlainPorts(PlainSink sink, void* context) override;
  const char* Root() const { return myRoot; }

 private:
  char myRoot[PATH_MAX];
};
