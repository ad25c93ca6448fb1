// The POSIX transport and device source. A COM number names a device through a
// folder of "COM<n>" links (as Wine keeps its dosdevices); without a link,
// COM1..COM99 are /dev/ttyS0.., COM100.. /dev/ttyUSB0.. and COM200.. /dev/ttyACM0...
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "connections/serial/discovery.h"
#include "connections/serial/serial_posix.h"
#include "connections/serial/transport.h"
#include "foundation/error.h"
#include "foundation/os/os.h"
#include "foundation/text.h"

// Wraps the descriptor opened by SerialOpenPath; SerialClosePort closes it and frees the wrapper,
// and closing also drops the flock taken at open.
struct SerialPort {
  int fd;
};

namespace {

// Fixed numbering: COM1..COM99 map to ttyS0..ttyS98 (index n-1), COM100..COM199 to
// ttyUSB0..ttyUSB99 and COM200..COM299 to ttyACM0..ttyACM99, so COM103 is ttyUSB3 and COM205 is
// ttyACM5.
constexpr int kComFirstUsb = 100;
constexpr int kComFirstAcm = 200;
constexpr int kComLast = 299;
// A write gives up only after this long without any byte accepted; each accepted chunk restarts
// the count.
constexpr uint32_t kWriteStallMs = 5000;

// Only these rates are accepted; any other value maps to B0, which SerialOpenPath treats as a
// failure to open.
speed_t BaudConstant(uint32_t baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
  }
}

// Reads at most capacity-1 bytes in one read call, drops trailing newline and carriage-return
// characters, then terminates, so the sysfs value "0403\n" comes back as "0403". Capacity must be
// at least 1; a file that can't be opened or read gives false.
bool ReadSmallFile(const char* path, char* out, size_t capacity) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read(fd, out, capacity - 1);
  close(fd);
  if (n < 0) return false;
  while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r')) --n;
  out[n] = 0;
  return true;
}

// The COM number our mapping gives a device name ("ttyUSB3"), or 0.
int ComNumberOfDevice(const char* name) {
  // A name prefix and the inclusive COM range that its index is added onto.
  struct Family {
    const char* prefix;
    int first;
    int last;
  } static const kFamilies[] = {{"ttyS", 1, kComFirstUsb - 1},
                                {"ttyUSB", kComFirstUsb, kComFirstAcm - 1},
                                {"ttyACM", kComFirstAcm, kComLast}};
  for (const Family& f : kFamilies) {
    size_t length = std::strlen(f.prefix);
    // A bare prefix such as "ttyS" with no index is passed over; "ttyUSB3" does not match "ttyS"
    // because the fifth character differs, so a name matches at most one family.
    if (std::strncmp(name, f.prefix, length) != 0 || name[length] == 0) continue;
    char* end = nullptr;
    long k = std::strtol(name + length, &end, 10);
    // Trailing non-digits, a negative index or one past the family's range give 0 without trying
    // other families: "ttyUSB3" yields 100+3 = 103, while "ttyS120" would be 121 and is refused.
    if (*end != 0 || k < 0 || f.first + k > f.last) return 0;
    return f.first + int(k);
  }
  return 0;
}

// The COM number a link in the COM folder gives the device at realDevice, or 0.
int ComNumberOfLink(const char* realDevice) {
  // Gives 0 when the folder can't be named or opened; entries whose names don't parse as COM
  // followed by 1..9999 are skipped.
  char folder[512];
  if (!SerialComFolder(folder, sizeof folder)) return 0;
  DIR* dir = opendir(folder);
  if (dir == nullptr) return 0;
  int found = 0;
  while (dirent* entry = readdir(dir)) {
    int n = 0;
    if (std::sscanf(entry->d_name, "COM%d", &n) != 1 || n < 1 || n > 9999) continue;
    char link[1024], target[PATH_MAX];  // realpath writes up to PATH_MAX
    std::snprintf(link, sizeof link, "%s/%s", folder, entry->d_name);
    // Each link is resolved fully, so chained or relative links still compare against the real
    // device path; the first match in readdir order wins, so two links to one device may give
    // either number.
    if (realpath(link, target) != nullptr && std::strcmp(target, realDevice) == 0) {
      found = n;
      break;
    }
  }
  closedir(dir);
  return found;
}

// Millisecond clock used only for differences, so its starting point does not matter.
uint64_t Now() { return FND_OsMilliseconds(); }

}  // namespace

// An empty BROVEX_COM_FOLDER counts as unset. Gives false when the result would be truncated or
// neither XDG_DATA_HOME nor HOME is set; the folder itself need not exist.
bool SerialComFolder(char* out, size_t capacity) {
  const char* folder = std::getenv("BROVEX_COM_FOLDER");
  if (folder != nullptr && folder[0] != 0) return std::snprintf(out, capacity, "%s", folder) < int(capacity);
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  int n = data != nullptr && data[0] != 0 ? std::snprintf(out, capacity, "%s/Zel/ports", data)
          : home != nullptr               ? std::snprintf(out, capacity, "%s/.local/share/Zel/ports", home)
                                          : -1;
  return n > 0 && n < int(capacity);
}

// A COM<n> entry in the link folder wins only if stat succeeds; stat follows the link, so a
// dangling link falls back to the fixed mapping. The link path is not placed under root.
bool SerialComDevicePath(int32_t n, char* out, size_t capacity, const char* root) {
  char folder[512];
  struct stat info;
  if (SerialComFolder(folder, sizeof folder)) {
    int length = std::snprintf(out, capacity, "%s/COM%d", folder, int(n));
    if (length > 0 && length < int(capacity) && stat(out, &info) == 0) return true;
  }
  // Fixed mapping below root: COM5 gives root/dev/ttyS4, COM150 root/dev/ttyUSB50, COM205
  // root/dev/ttyACM5; numbers outside 1..299 or a truncated path give false.
  int length = n >= 1 && n < kComFirstUsb      ? std::snprintf(out, capacity, "%s/dev/ttyS%d", root, int(n - 1))
               : n >= kComFirstUsb && n < kComFirstAcm ? std::snprintf(out, capacity, "%s/dev/ttyUSB%d", root, int(n - kComFirstUsb))
               : n >= kComFirstAcm && n <= kComLast    ? std::snprintf(out, capacity, "%s/dev/ttyACM%d", root, int(n - kComFirstAcm))
                                                       : -1;
  return length > 0 && length < int(capacity);
}

SerialPosixDeviceSource::SerialPosixDeviceSource(const char* root) {
  // Links in a tree below root resolve to real paths, which must start with it.
  if (root[0] == 0 || realpath(root, myRoot) == nullptr) std::snprintf(myRoot, sizeof myRoot, "%s", root);
  // "/" becomes empty so joined paths read "/dev/ttyUSB0" rather than "//dev/ttyUSB0", which would
  // never equal a realpath result in ComNumberOfLink.
  if (std::strcmp(myRoot, "/") == 0) myRoot[0] = 0;
}

// Reports each tty under sys/class/tty that has an ancestor carrying idVendor and idProduct; ttys
// with no device link or no such ancestor are skipped. The driver key is the resolved sysfs
// directory of that USB device, the same form ListUsbDevices reports, and the port name stays
// empty when no COM number is found.
void SerialPosixDeviceSource::ListComPorts(ComSink sink, void* context) {
  char folder[PATH_MAX + 64];
  std::snprintf(folder, sizeof folder, "%s/sys/class/tty", myRoot);
  DIR* dir = opendir(folder);
  if (dir == nullptr) return;
  const size_t rootLength = std::strlen(myRoot);
  while (dirent* entry = readdir(dir)) {
    // Skips "." and ".." along with any hidden entry.
    if (entry->d_name[0] == '.') continue;
    char path[PATH_MAX + 400], usb[PATH_MAX];
    std::snprintf(path, sizeof path, "%s/%s/device", folder, entry->d_name);
    // Virtual ttys have no device link and fail here.
    if (realpath(path, usb) == nullptr) continue;
    // The USB device is the nearest parent that carries the ids.
    char vid[16] = {}, pid[16] = {};
    bool found = false;
    // Each pass checks usb for the id files, then cuts its last component, so an interface
    // directory without idVendor gives way to the device directory above it. The walk stops before
    // cutting into the root prefix, so it never leaves the tree below myRoot.
    for (char* cut = usb + std::strlen(usb); cut > usb && !found;) {
      char file[PATH_MAX + 16];
      std::snprintf(file, sizeof file, "%s/idVendor", usb);
      // A vendor file without a product file does not end the walk; a parent holding both can
      // still match.
      if (ReadSmallFile(file, vid, sizeof vid)) {
        std::snprintf(file, sizeof file, "%s/idProduct", usb);
        found = ReadSmallFile(file, pid, sizeof pid);
        if (found) break;
      }
      cut = std::strrchr(usb, '/');
      if (cut == nullptr || cut <= usb + rootLength) break;
      *cut = 0;
    }
    if (!found) continue;
    char device[PATH_MAX + 300];
    std::snprintf(device, sizeof device, "%s/dev/%s", myRoot, entry->d_name);
    // A link in the COM folder takes precedence over the fixed mapping, the same order
    // SerialComDevicePath uses.
    int com = ComNumberOfLink(device);
    if (com == 0) com = ComNumberOfDevice(entry->d_name);
    char hardwareId[64], portName[32] = "";
    // For vid "0403" and pid "6001" this gives USB\VID_0403&PID_6001.
    std::snprintf(hardwareId, sizeof hardwareId, "USB\\VID_%s&PID_%s", vid, pid);
    if (com != 0) std::snprintf(portName, sizeof portName, "COM%d", com);
    char16_t hardwareId16[64], device16[kSerialDevicePathSize], usb16[kSerialDriverKeySize], portName16[32];
    FND_Utf8ToUtf16(hardwareId16, std::size(hardwareId16), hardwareId);
    FND_Utf8ToUtf16(device16, std::size(device16), device);
    FND_Utf8ToUtf16(usb16, std::size(usb16), usb);
    FND_Utf8ToUtf16(portName16, std::size(portName16), portName);
    sink(context, ComPort{hardwareId16, device16, usb16, portName16});
  }
  closedir(dir);
}

// Keeps only entries whose resolved directory has idVendor, idProduct and serial files and whose
// ids pass SerialIsGatewayUsbIds; entries lacking idVendor drop out at the first read. The key is
// the resolved directory, so it can be matched with the driver key ListComPorts reports for a tty
// below the same device.
void SerialPosixDeviceSource::ListUsbDevices(UsbSink sink, void* context) {
  char folder[PATH_MAX + 64];
  std::snprintf(folder, sizeof folder, "%s/sys/bus/usb/devices", myRoot);
  DIR* dir = opendir(folder);
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char base[PATH_MAX + 400], real[PATH_MAX], file[PATH_MAX + 100], vid[16], pid[16], serial[256], product[256] = "";
    std::snprintf(base, sizeof base, "%s/%s", folder, entry->d_name);
    if (realpath(base, real) == nullptr) continue;
    std::snprintf(file, sizeof file, "%s/idVendor", real);
    if (!ReadSmallFile(file, vid, sizeof vid)) continue;
    std::snprintf(file, sizeof file, "%s/idProduct", real);
    if (!ReadSmallFile(file, pid, sizeof pid)) continue;
    // The ids are parsed as hexadecimal: "0403" becomes 0x0403.
    if (!SerialIsGatewayUsbIds(uint16_t(std::strtoul(vid, nullptr, 16)), uint16_t(std::strtoul(pid, nullptr, 16))))
      continue;
    std::snprintf(file, sizeof file, "%s/serial", real);
    if (!ReadSmallFile(file, serial, sizeof serial)) continue;
    std::snprintf(file, sizeof file, "%s/product", real);
    // The product name is optional and stays empty when its file can't be read.
    ReadSmallFile(file, product, sizeof product);
    char16_t key16[kSerialDriverKeySize], product16[kSerialProductSize], serial16[256];
    FND_Utf8ToUtf16(key16, std::size(key16), real);
    FND_Utf8ToUtf16(product16, std::size(product16), product);
    FND_Utf8ToUtf16(serial16, std::size(serial16), serial);
    sink(context, UsbDevice{key16, product16, serial16});
  }
  closedir(dir);
}

// Every COM number that names a present device, ascending.
void SerialPosixDeviceSource::ListPlainPorts(PlainSink sink, void* context) {
  // Static so the 10000 flags stay off the stack; the memset clears marks left by an earlier call.
  // Indexes 1..9999 match the range accepted for link names.
  static bool present[10000];
  std::memset(present, 0, sizeof present);
  char folder[512];
  if (SerialComFolder(folder, sizeof folder)) {
    if (DIR* dir = opendir(folder)) {
      while (dirent* entry = readdir(dir)) {
        int n = 0;
        char link[1024];
        std::snprintf(link, sizeof link, "%s/%s", folder, entry->d_name);
        struct stat info;
        // stat follows the link, so only links whose target exists mark their number.
        if (std::sscanf(entry->d_name, "COM%d", &n) == 1 && n >= 1 && n <= 9999 && stat(link, &info) == 0)
          present[n] = true;
      }
      closedir(dir);
    }
  }
  char ttys[PATH_MAX + 64];
  std::snprintf(ttys, sizeof ttys, "%s/sys/class/tty", myRoot);
  if (DIR* dir = opendir(ttys)) {
    while (dirent* entry = readdir(dir)) {
      // Only ttyS, ttyUSB and ttyACM names within their COM ranges get a number; the rest are
      // skipped.
      int n = ComNumberOfDevice(entry->d_name);
      if (n == 0) continue;
      char file[PATH_MAX + 400], type[16], device[PATH_MAX + 300];
      // The 8250 driver lists ports without a UART as type 0.
      std::snprintf(file, sizeof file, "%s/%s/type", ttys, entry->d_name);
      // A missing or unreadable type file, as USB ttys have, does not exclude the port.
      if (ReadSmallFile(file, type, sizeof type) && std::strcmp(type, "0") == 0) continue;
      std::snprintf(device, sizeof device, "%s/dev/%s", myRoot, entry->d_name);
      // The device node under root/dev must also exist.
      if (access(device, F_OK) == 0) present[n] = true;
    }
    closedir(dir);
  }
  // A number found both as a link and as a tty is marked once, and walking the flags upward yields
  // each name once, in ascending order.
  for (int n = 1; n <= 9999; ++n) {
    if (!present[n]) continue;
    char16_t name[16];
    char name8[16];
    std::snprintf(name8, sizeof name8, "COM%d", n);
    FND_Utf8ToUtf16(name, std::size(name), name8);
    sink(context, name);
  }
}

// One process-wide source over this machine (empty root), built on first call.
SerialDeviceSource* SerialSystemDeviceSource() {
  static SerialPosixDeviceSource source;
  return &source;
}

// Failure at any step closes the descriptor, records an error and returns null; EBUSY at open and
// a held flock count as the module being in use, everything else as a failed connection.
SerialPort* SerialOpenPath(const char16_t* path16, uint32_t baudRate) {
  char path[2048];
  if (FND_Utf16ToUtf8(path, sizeof path, path16) < 0) {
    FND_RecordError(PLT_LOC_ERR_COMM_INIT_CONNECTION_FAILED);
    return nullptr;
  }
  // O_NOCTTY keeps the port from becoming the controlling terminal, and O_NONBLOCK makes reads and
  // writes return EAGAIN so SerialReadPort and SerialWritePort can wait in poll with their own
  // time-outs.
  int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    FND_RecordError(errno == EBUSY ? PLT_LOC_ERR_COMM_MODULE_IN_USE : PLT_LOC_ERR_COMM_INIT_CONNECTION_FAILED);
    return nullptr;
  }
  // TIOCEXCL refuses later opens by other users; the lock also holds against
  // privileged openers that TIOCEXCL lets through.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    FND_RecordError(errno == EWOULDBLOCK ? PLT_LOC_ERR_COMM_MODULE_IN_USE : PLT_LOC_ERR_COMM_INIT_CONNECTION_FAILED);
    return nullptr;
  }
  termios tio;
  speed_t speed = BaudConstant(baudRate);
  // The unsupported-rate check comes after locking; the close on this path releases the lock
  // again.
  if (ioctl(fd, TIOCEXCL) != 0 || speed == B0 || tcgetattr(fd, &tio) != 0) {
    close(fd);
    FND_RecordError(PLT_LOC_ERR_COMM_INIT_CONNECTION_FAILED);
    return nullptr;
  }
  cfmakeraw(&tio);
  // Ends as 8 data bits, no parity, one stop bit and no hardware flow control; CLOCAL ignores
  // modem-control lines and CREAD enables the receiver.
  tio.c_cflag &= ~tcflag_t(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  // Software flow control stays off so bytes 0x11 and 0x13 pass as data.
  tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
  // With VMIN and VTIME zero a read returns whatever is buffered at once, possibly nothing.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    close(fd);
    FND_RecordError(PLT_LOC_ERR_COMM_INIT_CONNECTION_FAILED);
    return nullptr;
  }
  // Drops bytes left from before the open in both directions.
  tcflush(fd, TCIOFLUSH);
  // On allocation failure null is returned after the descriptor is closed and the error recorded.
  SerialPort* port = new (std::nothrow) SerialPort{fd};
  if (port == nullptr) {
    close(fd);
    FND_RecordError(PLT_LOC_ERR_OUT_OF_MEMORY);
  }
  return port;
}

// Uses this machine's root; false when n has neither a link nor a place in the fixed mapping, the
// path exceeds 1024 bytes, or the UTF-16 conversion fails.
bool SerialComPortPath(int32_t portNumber, char16_t* out, size_t capacity) {
  char path[1024];
  return SerialComDevicePath(portNumber, path, sizeof path) && FND_Utf8ToUtf16(out, capacity, path) >= 0;
}

// Null is accepted and ignored.
void SerialClosePort(SerialPort* port) {
  if (port == nullptr) return;
  close(port->fd);
  delete port;
}

// Zero bytes returns true without a write call. EAGAIN, EINTR or a zero-byte write lead to a poll
// for writability bounded by the rest of the stall window: 3000 ms after the last progress the
// poll waits at most 2000 ms. Any other errno ends the loop at once, and a partial write records a
// send error.
bool SerialWritePort(SerialPort* port, const uint8_t* bytes, uint32_t n) {
  uint32_t done = 0;
  uint64_t lastProgress = Now();
  while (done < n) {
    ssize_t r = write(port->fd, bytes + done, n - done);
    if (r > 0) {
      done += uint32_t(r);
      lastProgress = Now();
      continue;
    }
    if (r < 0 && errno != EAGAIN && errno != EINTR) break;
    uint64_t waited = Now() - lastProgress;
    if (waited >= kWriteStallMs) break;
    pollfd p{port->fd, POLLOUT, 0};
    // The poll result is not checked; the loop retries the write and rechecks the stall clock
    // either way.
    poll(&p, 1, int(kWriteStallMs - waited));
  }
  if (done < n) {
    FND_RecordError(PLT_LOC_ERR_COMM_FAILED_SEND);
    return false;
  }
  return true;
}

// Sleeps in poll until a byte arrives or the line has been quiet for more than
// timeoutMs since the last byte, so a quiet line costs no processor time.
bool SerialReadPort(SerialPort* port, uint8_t* buffer, uint32_t* n, uint32_t timeoutMs) {
  uint32_t wanted = *n, total = 0;
  uint64_t lastByte = Now();
  while (total < wanted) {
    ssize_t r = read(port->fd, buffer + total, wanted - total);
    if (r > 0) {
      total += uint32_t(r);
      lastByte = Now();
      continue;
    }
    if (r < 0 && errno != EAGAIN && errno != EINTR) {
      *n = total;
      FND_RecordError(PLT_LOC_ERR_COMM_FAILED_RECV);
      return false;
    }
    uint64_t quiet = Now() - lastByte;
    // Strictly greater, so a line quiet for exactly timeoutMs gets one more poll; for timeoutMs 50
    // and 20 ms quiet the poll waits 31 ms, after which quiet is at least 51 and the loop ends.
    if (quiet > timeoutMs) break;
    pollfd p{port->fd, POLLIN, 0};
    // quiet is at most timeoutMs here, so wait is at least 1 and poll never gets a zero time-out.
    int wait = int(uint64_t(timeoutMs) + 1 - quiet);
    if (poll(&p, 1, wait) > 0 && (p.revents & POLLIN) == 0) {
      // A hung-up line reports at once; sleep out the time-out instead of spinning.
      FND_OsSleep(uint32_t(wait));
    }
  }
  *n = total;
  return true;
}

// Wall-clock local time; the milliseconds are the nanosecond part divided down, so 123456789 ns
// gives 123.
void SerialLocalTime(unsigned* hours, unsigned* minutes, unsigned* seconds, unsigned* milliseconds) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  *hours = unsigned(local.tm_hour);
  *minutes = unsigned(local.tm_min);
  *seconds = unsigned(local.tm_sec);
  *milliseconds = unsigned(now.tv_nsec / 1000000);
}

// dladdr on this function names the shared object or executable holding this code; a relative name
// is made absolute through realpath against the current directory. False when the path does not
// fit.
bool SerialLibraryPath(char* out, size_t capacity) {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&SerialLibraryPath), &info) == 0 || info.dli_fname == nullptr) return false;
  if (info.dli_fname[0] != '/') {
    char real[4096];
    if (realpath(info.dli_fname, real) == nullptr) return false;
    return std::snprintf(out, capacity, "%s", real) < int(capacity);
  }
  return std::snprintf(out, capacity, "%s", info.dli_fname) < int(capacity);
}

// Copies the four build-time version macros in the order major, minor, patch, build.
void SerialLibraryVersion(unsigned parts[4]) {
  const unsigned version[4] = {SERIALCONN_VERSION_MAJOR, SERIALCONN_VERSION_MINOR, SERIALCONN_VERSION_PATCH,
                               SERIALCONN_VERSION_BUILD};
  for (int i = 0; i < 4; ++i) parts[i] = version[i];
}
