#pragma once
// The module's end of the serial frames. Written apart from the library's
// frame code on purpose: a shared mistake would otherwise pass every test.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace modsim {

uint16_t ModbusCheckValue(const uint8_t* data, size_t size);

uint16_t Word(const uint8_t* p);
void PutWord(std::vector<uint8_t>& frame, uint16_t value);

// Frame with length words, the status word, the payload and the check value.
std::vector<uint8_t> AnswerFrame(uint16_t status, const std::vector<uint8_t>& payload);

}  // namespace modsim
