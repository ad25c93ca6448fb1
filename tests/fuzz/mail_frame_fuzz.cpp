// Feeds arbitrary bytes to the module access library's serial answer checks.
// The frame's check value is fixed up when the first input byte asks for it,
// so the fuzzer also reaches the length and header logic behind it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "modaccess/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool fixCheck = data[0] & 1;
  std::vector<uint8_t> answer(data + 1, data + size);
  if (answer.size() > modaccess::kFrameMax) answer.resize(modaccess::kFrameMax);
  if (fixCheck && answer.size() >= 4) {
    uint16_t crc = modaccess::Crc16Modbus(answer.data(), answer.size() - 2);
    answer[answer.size() - 2] = uint8_t(crc >> 8);
    answer[answer.size() - 1] = uint8_t(crc);
  }
  // Exact-size copies let the address sanitizer see any read past the bytes.
  std::vector<uint8_t> exact(answer);
  MOD_MailMessage message;
  std::memset(&message, 0xA5, sizeof message);
  modaccess::ParseReceiveAnswer(exact.data(), uint32_t(exact.size()), &message);
  if (exact.size() >= modaccess::kStatusAnswerLength) {
    uint32_t length = 0;
    modaccess::CheckReceiveAnswerStart(exact.data(), &length);
    modaccess::CheckSendAnswer(exact.data());
  }
  if (exact.size() >= modaccess::kOpenAnswerLength) modaccess::CheckOpenAnswer(exact.data());
  return 0;
}
