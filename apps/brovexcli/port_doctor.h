#pragma once
// `brovexcli ports`: every serial port the plug-in's discovery sees, what
// identifies it and, on Linux, what keeps the tool from opening it. The system
// is read through a PortSystemView, so tests drive it with a made-up tree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "connections/serial/discovery.h"

struct PortProcess {
  int32_t pid = 0;
  std::string name;
};

// Whether this user may read and write a device node, judged from its owner
// and mode, never by trying: root passes every such try.
struct PortAccess {
  bool known = false;  // the node's owner and mode could be read
  bool readWrite = false;
  std::string mode;            // "crw-rw----"
  std::string owner, group;    // names, or numbers when the system has none
  bool inGroup = false;        // this login has the node's group
  bool listedInGroup = false;  // the group list names the user (a new login gets it)
  std::string advice;          // what to do when !readWrite
};

struct PortInfo {
  std::string device;                 // /dev/ttyUSB0; on Windows the COM name
  std::vector<std::string> comNames;  // the COMn that reach it, ascending
  std::vector<std::string> comLinks;  // those of them that are links in the COM folder
  std::vector<std::string> byId;      // its /dev/serial/by-id names
  bool usb = false;
  uint16_t vendorId = 0, productId = 0;
  std::string usbSerial, product;
  bool gateway = false;  // by the USB ids the plug-in looks for
  PortAccess access;
  std::vector<PortProcess> holders;  // other processes that have it open
};

struct PortsReport {
  bool linuxChecks = false;  // access, holders and grabbers were looked at
  std::vector<PortInfo> ports;
  std::vector<PortProcess> grabbers;  // ModemManager, brltty
  uint32_t uncheckedProcesses = 0;    // whose open files could not be read
  std::string comFolder;              // where COM links are looked for
};

// The machine as the port doctor reads it; a test overrides what it makes up.
class PortSystemView {
 public:
  PortSystemView();
  virtual ~PortSystemView();
  PortSystemView(const PortSystemView&) = delete;
  PortSystemView& operator=(const PortSystemView&) = delete;

  // The folder that holds sys/, dev/ and proc/: "" on this machine.
  virtual std::string Root() const;
  virtual uint32_t UserId() const;
  // The groups of this login.
  virtual std::vector<uint32_t> LoginGroups() const;
  virtual std::string UserName(uint32_t uid) const;
  virtual std::string GroupName(uint32_t gid) const;
  // The group list names the user as a member (the next login has the group).
  virtual bool ListedInGroup(uint32_t gid) const;
  // Owner, group and st_mode of a node, by its path below Root().
  virtual bool Owner(const std::string& path, uint32_t* uid, uint32_t* gid, uint32_t* mode) const;
  virtual int32_t OwnProcess() const;
  // The plug-in's discovery over this view.
  virtual SerialDeviceSource& Devices();

 private:
  std::unique_ptr<SerialDeviceSource> mySource;
};

// Fills report from the view; finding no ports is not a failure.
void ScanSerialPorts(PortSystemView& view, PortsReport* report);

// The rules, apart so tests reach them without a tree.
PortAccess JudgePortAccess(const PortSystemView& view, uint32_t uid, uint32_t gid, uint32_t mode);
std::string PortsText(const PortsReport& report);
std::string PortsJson(const PortsReport& report);

// What the plug-in's discovery reports of one port interface.
struct SourcePort {
  std::string devicePath, driverKey, portName;
  bool usb = false;
  uint16_t vendorId = 0, productId = 0;
  bool gateway = false;
  std::string usbSerial, product;  // gateways only: the plug-in reads no others
};
std::vector<SourcePort> ListSourcePorts(SerialDeviceSource& source);
// Adds name to port.comNames keeping them in COM number order.
void AddComName(PortInfo* port, const std::string& name);
// Ports with a COM number first, by their lowest, then by device.
void SortPorts(std::vector<PortInfo>* ports);

// `brovexcli ports [--json]` on this machine: the exit code (0, also for no ports).
int RunPortsCommand(bool json, std::string* out);
