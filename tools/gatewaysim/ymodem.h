#pragma once
// The gateway's side of YMODEM batch transfers (CRC-16, 1024-byte blocks sent,
// 128- and 1024-byte blocks taken), with the CAN and NAK faults. Only two CANs or
// the protocol's own time limits end a transfer: ESC is just another byte here.
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "line.h"
#include "options.h"

namespace gatewaysim {

// CRC-16/XMODEM: polynomial 0x1021, initial 0, most significant bit first.
uint16_t Crc16(const uint8_t* data, size_t n);

struct TransferResult {
  bool myOk = false;
  std::string myMessage;  // shown on the terminal afterwards
  uint64_t myBytes = 0;
};

// Sends the files as one batch once the host asks with 'C'.
TransferResult SendFiles(Line& line, const std::vector<std::filesystem::path>& files, const Faults& faults);
// Takes the first file of a batch into target (written beside it, then renamed); later files are dropped.
// That file must be called as target is, give its size in block 0 and pad its last block with 0x1A;
// otherwise the gateway cancels and keeps what it had.
TransferResult ReceiveFile(Line& line, const std::filesystem::path& target, const Faults& faults);

}  // namespace gatewaysim
