/*
 * Runs the serial path's exchanges. Each one writes a request frame from the frame builders, waits
 * until the provider has sent all of it, then reads the answer within a time limit and passes it
 * to the matching check. Send and receive refuse a path whose mySerialLink is 0. Receive reads the
 * fixed status length first, learns the whole frame's length from it, and only then reads the
 * rest.
 */
#include "modaccess/serial.h"

#include "modaccess/frame.h"
#include "modaccess/platform.h"

namespace modaccess {

namespace {

constexpr uint32_t kWriteLimit = 100;
constexpr uint32_t kRestLimit = 100;
// A full frame needs about 52 ms at 57600 bit/s; a provider that never reports
// its output as sent must not hold the caller for ever.
constexpr uint32_t kDrainLimit = 1000;

// A short write counts as a timeout. After that, the output queue is polled every 1 ms until it is
// empty or kDrainLimit ms have passed since the write returned.
uint32_t WriteFrame(MOD_Path* path, const uint8_t* frame, uint32_t length) {
  const Router& router = TheRouter();
  uint32_t count = length;
  if (uint32_t result = router.mySerialWrite(path->myHandle, frame, &count, kWriteLimit); result != MOD_OK) {
    return result;
  }
  if (count < length) return MOD_ERR_TIMEOUT;
  uint32_t start = NowMilliseconds();
  for (;;) {
    uint32_t pending = 0;
    if (uint32_t result = router.mySerialGetOutAmount(path->myHandle, &pending); result != MOD_OK) return result;
    if (pending == 0) return MOD_OK;
    // The unsigned difference survives the clock's wrap: start 0xFFFFFFF0 and now 0x10 give 32 ms.
    if (NowMilliseconds() - start >= kDrainLimit) return MOD_ERR_TIMEOUT;
    SleepMilliseconds(1);
  }
}

// Router errors pass through unchanged; getting fewer bytes than wanted within the limit becomes
// MOD_ERR_TIMEOUT.
uint32_t ReadExactly(MOD_Path* path, uint8_t* buffer, uint32_t want, uint32_t limit) {
  uint32_t count = want;
  if (uint32_t result = TheRouter().mySerialRead(path->myHandle, buffer, &count, limit); result != MOD_OK) {
    return result;
  }
  return count < want ? MOD_ERR_TIMEOUT : MOD_OK;
}

}  // namespace

uint32_t SerialOpenHandshake(MOD_Path* path) {
  uint8_t request[kOpenRequestLength];
  uint32_t length = BuildOpenRequest(request);
  if (uint32_t result = WriteFrame(path, request, length); result != MOD_OK) return result;
  uint8_t answer[kOpenAnswerLength];
  if (uint32_t result = ReadExactly(path, answer, kOpenAnswerLength, kRestLimit); result != MOD_OK) return result;
  return CheckOpenAnswer(answer);
}

uint32_t SerialSendMail(MOD_Path* path, const MOD_MailMessage* message, uint16_t timeLimit) {
  if (path->mySerialLink == 0) return MOD_ERR_NOT_SUPPORTED;
  uint8_t request[kFrameMax];
  uint32_t length = BuildSendRequest(*message, timeLimit, request);
  if (uint32_t result = WriteFrame(path, request, length); result != MOD_OK) return result;
  uint8_t answer[kStatusAnswerLength];
  // The time limit travels in the request, so the answer may come up to that long later. The read
  // waits that long plus kRestLimit, so a limit of 500 waits 600 ms.
  if (uint32_t result = ReadExactly(path, answer, kStatusAnswerLength, uint32_t(timeLimit) + kRestLimit);
      result != MOD_OK) {
    return result;
  }
  return CheckSendAnswer(answer);
}

uint32_t SerialReceiveMail(MOD_Path* path, MOD_MailMessage* message, uint16_t timeLimit) {
  if (path->mySerialLink == 0) return MOD_ERR_NOT_SUPPORTED;
  uint8_t request[kReceiveRequestLength];
  uint32_t length = BuildReceiveRequest(timeLimit, request);
  if (uint32_t result = WriteFrame(path, request, length); result != MOD_OK) return result;
  uint8_t answer[kFrameMax];
  if (uint32_t result = ReadExactly(path, answer, kStatusAnswerLength, uint32_t(timeLimit) + kRestLimit);
      result != MOD_OK) {
    return result;
  }
  uint32_t frameLength = 0;
  if (uint32_t result = CheckReceiveAnswerStart(answer, &frameLength); result != MOD_OK) return result;
  uint32_t received = kStatusAnswerLength;
  if (frameLength > kStatusAnswerLength) {
    uint32_t rest = frameLength - kStatusAnswerLength;
    // The rest of the frame follows its start directly, so it gets only kRestLimit and not the
    // caller's limit.
    if (uint32_t result = ReadExactly(path, answer + received, rest, kRestLimit); result != MOD_OK) return result;
    received += rest;
  }
  return ParseReceiveAnswer(answer, received, message);
}

}  // namespace modaccess
