#pragma once
// Serial frames between the library and the module: big-endian words
// (length, its complement, command or status, payload) closed by a
// CRC-16/MODBUS check value stored high byte first. Pure functions over bytes,
// so the answer checks can be driven directly by tests and fuzzers.
#include <cstddef>
#include <cstdint>

#include "modaccess/mod_types.h"

namespace modaccess {

constexpr uint32_t kFrameMax = 298;
constexpr uint32_t kOpenRequestLength = 8;
constexpr uint32_t kOpenAnswerLength = 10;
constexpr uint32_t kReceiveRequestLength = 10;
constexpr uint32_t kStatusAnswerLength = 8;
// Words 0-2, the sixteen header words and the check value.
constexpr uint32_t kReceiveAnswerMin = 40;

constexpr uint16_t kCommandOpen = 0x0011;
constexpr uint16_t kCommandSendMail = 0x002A;
constexpr uint16_t kCommandReceiveMail = 0x0026;

uint16_t Crc16Modbus(const uint8_t* data, size_t size);

// Each writes a whole request into out (kFrameMax bytes) and returns its length.
uint32_t BuildOpenRequest(uint8_t* out);
uint32_t BuildSendRequest(const MOD_MailMessage& message, uint16_t timeLimit, uint8_t* out);
uint32_t BuildReceiveRequest(uint16_t timeLimit, uint8_t* out);

// answer holds kOpenAnswerLength bytes.
uint32_t CheckOpenAnswer(const uint8_t* answer);
// answer holds kStatusAnswerLength bytes; returns the module's status word when valid.
uint32_t CheckSendAnswer(const uint8_t* answer);
// The first kStatusAnswerLength bytes of a receive answer: are its length words
// sound? *length receives the announced frame length.
uint32_t CheckReceiveAnswerStart(const uint8_t* answer, uint32_t* length);
// A whole receive answer of `received` bytes. The message is written only on
// success, and only from bytes that were received.
uint32_t ParseReceiveAnswer(const uint8_t* answer, uint32_t received, MOD_MailMessage* message);

}  // namespace modaccess
