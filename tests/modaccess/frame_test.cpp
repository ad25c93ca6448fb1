// The serial frames as bytes: check value, requests, and the answer checks.
#include "modaccess/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mod_test_support.h"

using namespace modaccess;

namespace {

void Put(Bytes& b, uint16_t word) {
  b.push_back(uint8_t(word >> 8));
  b.push_back(uint8_t(word));
}

// An answer frame with a given length word (the real length unless told).
Bytes Answer(uint16_t status, const Bytes& payload, int lengthWord = -1) {
  uint16_t length = lengthWord < 0 ? uint16_t(8 + payload.size()) : uint16_t(lengthWord);
  Bytes b;
  Put(b, length);
  Put(b, uint16_t(~length));
  Put(b, status);
  b.insert(b.end(), payload.begin(), payload.end());
  Put(b, Crc16Modbus(b.data(), b.size()));
  return b;
}

// Sixteen header words with word 3 = dataLength, then the data bytes.
Bytes MailPayload(uint16_t dataLength, size_t carried) {
  Bytes b;
  for (uint16_t i = 0; i < 16; ++i) Put(b, i == 3 ? dataLength : uint16_t(0x0101 * (i + 1)));
  for (size_t i = 0; i < carried; ++i) b.push_back(uint8_t(0xA0 + i));
  return b;
}

TEST(ModFrame, CheckValueIsCrc16Modbus) {
  const char* text = "123456789";
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t*>(text), 9), 0x4B37);
  EXPECT_EQ(Crc16Modbus(nullptr, 0), 0xFFFF);
}

TEST(ModFrame, RequestsAreBigEndianWithTheCheckValueHighByteFirst) {
  uint8_t frame[kFrameMax];
  ASSERT_EQ(BuildOpenRequest(frame), 8u);
  EXPECT_EQ(Bytes(frame, frame + 8), (Bytes{0x00, 0x08, 0xFF, 0xF7, 0x00, 0x11, 0x30, 0xA0}));

  ASSERT_EQ(BuildReceiveRequest(500, frame), 10u);
  EXPECT_EQ(Bytes(frame, frame + 10), (Bytes{0x00, 0x0A, 0xFF, 0xF5, 0x00, 0x26, 0x01, 0xF4, 0xCD, 0x93}));
}

TEST(ModFrame, SendRequestCarriesTheHeaderAndAtMost256DataBytes) {
  struct Case {
    uint16_t myDataLength;
    uint32_t myFrameLength;
  };
  for (Case c : {Case{0, 42}, Case{3, 45}, Case{256, 298}, Case{300, 298}, Case{0xFFFF, 298}}) {
    MOD_MailMessage mail = MakeMail(0x1234, c.myDataLength, 7);
    uint8_t frame[kFrameMax];
    ASSERT_EQ(BuildSendRequest(mail, 0x0102, frame), c.myFrameLength) << c.myDataLength;
    EXPECT_EQ(frame[0] << 8 | frame[1], int(c.myFrameLength));
    EXPECT_EQ(uint16_t(frame[2] << 8 | frame[3]), uint16_t(~c.myFrameLength));
    EXPECT_EQ(frame[4] << 8 | frame[5], 0x002A);
    EXPECT_EQ(frame[6] << 8 | frame[7], 0x0102) << "the time limit";
    EXPECT_EQ(frame[8] << 8 | frame[9], 0x1234);
    EXPECT_EQ(frame[14] << 8 | frame[15], c.myDataLength) << "word 3 travels unchanged";
    EXPECT_EQ(0, std::memcmp(frame + 40, mail.myData, c.myFrameLength - 42));
    EXPECT_EQ(Crc16Modbus(frame, c.myFrameLength - 2), frame[c.myFrameLength - 2] << 8 | frame[c.myFrameLength - 1]);
  }
}

TEST(ModFrame, OpenAndSendAnswersAreChecked) {
  Bytes good = Answer(0, {0x00, 0x01});
  EXPECT_EQ(good, (Bytes{0x00, 0x0A, 0xFF, 0xF5, 0x00, 0x00, 0x00, 0x01, 0xD1, 0xB3}));
  EXPECT_EQ(CheckOpenAnswer(good.data()), uint32_t(MOD_OK));
  EXPECT_EQ(CheckOpenAnswer(Answer(0, {0x00, 0x02}).data()), uint32_t(MOD_ERR_NOT_SUPPORTED));
  EXPECT_EQ(CheckOpenAnswer(Answer(0x0321, {0x00, 0x01}).data()), 0x0321u);
  Bytes badComplement = good;
  badComplement[3] ^= 1;
  EXPECT_EQ(CheckOpenAnswer(badComplement.data()), uint32_t(MOD_ERR_GENERAL));
  Bytes badCheck = good;
  badCheck[9] ^= 1;
  EXPECT_EQ(CheckOpenAnswer(badCheck.data()), uint32_t(MOD_ERR_GENERAL));

  EXPECT_EQ(CheckSendAnswer(Answer(0, {}).data()), uint32_t(MOD_OK));
  EXPECT_EQ(CheckSendAnswer(Answer(0x0E05, {}).data()), 0x0E05u);
  EXPECT_EQ(CheckSendAnswer(Answer(0, {}, 9).data()), uint32_t(MOD_ERR_GENERAL)) << "length word must be 8";
  Bytes sendBadCheck = Answer(0, {});
  sendBadCheck[7] ^= 0x80;
  EXPECT_EQ(CheckSendAnswer(sendBadCheck.data()), uint32_t(MOD_ERR_GENERAL));
}

// Receive answers, including the ones that are too short for what they claim:
// those give 1 and leave the caller's buffer untouched.
TEST(ModFrame, ReceiveAnswerCopiesOnlyWhatWasReceived) {
  struct Case {
    const char* myWhat;
    Bytes myBytes;
    uint32_t myResult;
    uint16_t myCopied;  // data bytes copied on success
  };
  Bytes corrupted = Answer(0, MailPayload(4, 4));
  corrupted[20] ^= 0x10;
  Bytes cut = Answer(0, MailPayload(20, 20));
  cut.resize(30);
  const Case cases[] = {
      {"header only", Answer(0, MailPayload(0, 0)), MOD_OK, 0},
      {"four data bytes", Answer(0, MailPayload(4, 4)), MOD_OK, 4},
      {"more carried than announced", Answer(0, MailPayload(4, 10)), MOD_OK, 4},
      {"word 3 above 256 is cut", Answer(0, MailPayload(300, 256)), MOD_OK, 256},
      {"module status", Answer(0x0E01, {}), 0x0E01, 0},
      {"status 0 without a header", Answer(0, {}), MOD_ERR_GENERAL, 0},
      {"status 0 with a partial header", Answer(0, Bytes(12, 0x55)), MOD_ERR_GENERAL, 0},
      {"announces more data than it carries", Answer(0, MailPayload(20, 10)), MOD_ERR_GENERAL, 0},
      {"announces 300 carries 256", Answer(0, MailPayload(300, 250)), MOD_ERR_GENERAL, 0},
      {"length word below 8", Answer(0, {}, 6), MOD_ERR_GENERAL, 0},
      {"length word above 298", Answer(0, Bytes(300 - 8, 0), 300), MOD_ERR_GENERAL, 0},
      {"complement wrong", [] { Bytes b = Answer(0, MailPayload(0, 0)); b[2] ^= 1; return b; }(), MOD_ERR_GENERAL, 0},
      {"check value wrong", corrupted, MOD_ERR_GENERAL, 0},
      {"fewer bytes than the length word", cut, MOD_ERR_TIMEOUT, 0},
      {"fewer than 8 bytes", Bytes{0x00, 0x08, 0xFF}, MOD_ERR_TIMEOUT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.myWhat);
    MOD_MailMessage untouched;
    std::memset(&untouched, 0xEE, sizeof untouched);
    MOD_MailMessage message = untouched;
    ASSERT_EQ(ParseReceiveAnswer(c.myBytes.data(), uint32_t(c.myBytes.size()), &message), c.myResult);
    if (c.myResult != MOD_OK) {
      EXPECT_EQ(0, std::memcmp(&message, &untouched, sizeof message));
      continue;
    }
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(message.myHeader[i], c.myBytes[6 + 2 * i] << 8 | c.myBytes[7 + 2 * i]) << i;
    }
    EXPECT_EQ(0, std::memcmp(message.myData, c.myBytes.data() + 38, c.myCopied));
    if (c.myCopied < MOD_MAIL_DATA_MAX) {
      EXPECT_EQ(message.myData[c.myCopied], 0xEE) << "nothing beyond the data";
    }
  }
}

}  // namespace
