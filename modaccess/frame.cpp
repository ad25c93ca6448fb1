/*
 * Builds and checks frames with this layout: a length word, its ones' complement, a command or
 * status word, the payload, and a CRC-16/Modbus check value in the last two bytes. All words,
 * including the check value, are stored high byte first. Builders write the payload first and
 * Close adds the header and check value. Checkers confirm the length pair and the check value
 * before trusting any status or data.
 */
#include "modaccess/frame.h"

#include <algorithm>
#include <cstring>

namespace modaccess {

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

void Put16(uint8_t* p, uint16_t value) {
  p[0] = uint8_t(value >> 8);
  p[1] = uint8_t(value);
}

// For example, length 0x002A must be followed by 0xFFD5.
bool LengthWordsMatch(const uint8_t* frame) { return Get16(frame) == uint16_t(~Get16(frame + 2)); }

bool CheckValueMatches(const uint8_t* frame, uint32_t length) {
  return Crc16Modbus(frame, length - 2) == Get16(frame + length - 2);
}

// Length words, command and the closing check value around a filled payload.
uint32_t Close(uint8_t* out, uint32_t length, uint16_t command) {
  Put16(out, uint16_t(length));
  Put16(out + 2, uint16_t(~length));
  Put16(out + 4, command);
  Put16(out + length - 2, Crc16Modbus(out, length - 2));
  return length;
}

}  // namespace

// Starts at 0xFFFF and shifts right with the reflected polynomial 0xA001, with no final inversion.
uint16_t Crc16Modbus(const uint8_t* data, size_t size) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}

uint32_t BuildOpenRequest(uint8_t* out) { return Close(out, kOpenRequestLength, kCommandOpen); }

uint32_t BuildSendRequest(const MOD_MailMessage& message, uint16_t timeLimit, uint8_t* out) {
  // Word 3 of the header gives the data length, capped at MOD_MAIL_DATA_MAX. The data starts at
  // byte 40, after the time limit at 6 and the header words from 8, and 42 adds the two check
  // value bytes. For example, 10 data bytes give a 52-byte frame with the check value at 50.
  uint32_t dataLength = std::min<uint32_t>(message.myHeader[3], MOD_MAIL_DATA_MAX);
  uint32_t length = dataLength + 42;
  Put16(out + 6, timeLimit);
  for (int i = 0; i < MOD_MAIL_HEADER_WORDS; ++i) Put16(out + 8 + 2 * i, message.myHeader[i]);
  std::memcpy(out + 40, message.myData, dataLength);
  return Close(out, length, kCommandSendMail);
}

uint32_t BuildReceiveRequest(uint16_t timeLimit, uint8_t* out) {
  Put16(out + 6, timeLimit);
  return Close(out, kReceiveRequestLength, kCommandReceiveMail);
}

uint32_t CheckOpenAnswer(const uint8_t* answer) {
  if (!LengthWordsMatch(answer) || !CheckValueMatches(answer, kOpenAnswerLength)) return MOD_ERR_GENERAL;
  if (uint16_t status = Get16(answer + 4); status != 0) return status;
  // A nonzero status is returned as it stands; otherwise bytes 6 and 7 must be exactly 00 01.
  if (answer[6] != 0x00 || answer[7] != 0x01) return MOD_ERR_NOT_SUPPORTED;
  return MOD_OK;
}

// The answer must be exactly kStatusAnswerLength long; its status word is returned unchanged.
uint32_t CheckSendAnswer(const uint8_t* answer) {
  if (!LengthWordsMatch(answer) || Get16(answer) != kStatusAnswerLength ||
      !CheckValueMatches(answer, kStatusAnswerLength)) {
    return MOD_ERR_GENERAL;
  }
  return Get16(answer + 4);
}

// Only the first four bytes are examined, so the total length can be learned before the rest
// arrives. *length is set even when the check fails.
uint32_t CheckReceiveAnswerStart(const uint8_t* answer, uint32_t* length) {
  *length = Get16(answer);
  if (!LengthWordsMatch(answer) || *length > kFrameMax) return MOD_ERR_GENERAL;
  return MOD_OK;
}

uint32_t ParseReceiveAnswer(const uint8_t* answer, uint32_t received, MOD_MailMessage* message) {
  // Too few bytes so far gives a timeout rather than an error, since more may still come.
  if (received < kStatusAnswerLength) return MOD_ERR_TIMEOUT;
  uint32_t length = 0;
  if (uint32_t result = CheckReceiveAnswerStart(answer, &length); result != MOD_OK) return result;
  // Too short to hold a status and a check value: nothing in it can be trusted.
  if (length < kStatusAnswerLength) return MOD_ERR_GENERAL;
  if (received < length) return MOD_ERR_TIMEOUT;
  if (!CheckValueMatches(answer, length)) return MOD_ERR_GENERAL;
  if (uint16_t status = Get16(answer + 4); status != 0) return status;
  // A success must carry the whole header and every data byte it announces;
  // otherwise the copy below would take bytes that never arrived.
  if (length < kReceiveAnswerMin) return MOD_ERR_GENERAL;
  // The data length sits in header word 3, as in the send request. The data starts at byte 38, two
  // bytes earlier than in a request because answers carry no time limit word.
  uint32_t dataLength = std::min<uint32_t>(Get16(answer + 12), MOD_MAIL_DATA_MAX);
  if (kReceiveAnswerMin + dataLength > length) return MOD_ERR_GENERAL;
  for (int i = 0; i < MOD_MAIL_HEADER_WORDS; ++i) message->myHeader[i] = Get16(answer + 6 + 2 * i);
  std::memcpy(message->myData, answer + 38, dataLength);
  return MOD_OK;
}

}  // namespace modaccess
