/*
 * Builds the serial answer frames the simulated module sends: a length word and its complement, a
 * status word, the payload and a CRC-16 check value in the Modbus form. Words are big-endian; Word
 * and PutWord read and write them, and the same check function verifies incoming requests.
 */
#include "sim_frame.h"

#include <array>

namespace modsim {

namespace {

// Table of the reflected polynomial 0x8005 (0xA001), one entry per byte value.
std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t value = 0; value < 256; ++value) {
    uint16_t crc = uint16_t(value);
    for (int bit = 0; bit < 8; ++bit) crc = uint16_t((crc >> 1) ^ ((crc & 1) ? 0xA001 : 0));
    table[value] = crc;
  }
  return table;
}

}  // namespace

uint16_t ModbusCheckValue(const uint8_t* data, size_t size) {
  static const std::array<uint16_t, 256> kTable = MakeTable();
  // Starts at 0xFFFF with no final inversion, as the Modbus check value does; each byte is folded
  // in through the table.
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < size; ++i) crc = uint16_t((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFF]);
  return crc;
}

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

void PutWord(std::vector<uint8_t>& frame, uint16_t value) {
  frame.push_back(uint8_t(value >> 8));
  frame.push_back(uint8_t(value));
}

std::vector<uint8_t> AnswerFrame(uint16_t status, const std::vector<uint8_t>& payload) {
  // 8 counts the two length words, the status word and the check value; a 2-byte payload gives
  // length 10, sent as 00 0A FF F5.
  uint16_t length = uint16_t(8 + payload.size());
  std::vector<uint8_t> frame;
  PutWord(frame, length);
  PutWord(frame, uint16_t(~length));
  PutWord(frame, status);
  frame.insert(frame.end(), payload.begin(), payload.end());
  // The check covers every byte before it and is appended high byte first.
  PutWord(frame, ModbusCheckValue(frame.data(), frame.size()));
  return frame;
}

}  // namespace modsim
