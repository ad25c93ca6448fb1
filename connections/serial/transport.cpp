#include "transport.h"

#include <iterator>

#include "connections/serial/discovery.h"
#include "foundation/error.h"

SerialPort* SerialOpenPort(const SerialPortSettings& settings) {
  if (settings.portNumber != -1) {
    char16_t path[1024];
    if (!SerialComPortPath(settings.portNumber, path, std::size(path))) {
      FND_RecordError(PLT_LOC_ERR_COMM_INIT_CONNECTION_FAILED);
      return nullptr;
    }
    return SerialOpenPath(path, settings.baudRate);
  }
  // A device that went away and came back has a new path: look once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) SerialScanPorts();
    const char16_t* path = SerialFindDevicePath(settings.deviceSerial);
    if (path == nullptr) return nullptr;
    if (SerialPort* port = SerialOpenPath(path, settings.baudRate)) return port;
  }
  return nullptr;
}
