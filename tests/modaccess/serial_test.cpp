// The serial path against the simulated module: opening handshake, mail
// frames, answers that are wrong or short, and what a serial path refuses.
#include <cstring>
#include <functional>

#include "mod_test_support.h"
#include "modaccess/frame.h"

using namespace modaccess;

namespace {

using ModSerial = ModTest;

void Put(Bytes& b, uint16_t word) {
  b.push_back(uint8_t(word >> 8));
  b.push_back(uint8_t(word));
}

uint16_t WordAt(const Bytes& b, size_t offset) { return uint16_t(b[offset] << 8 | b[offset + 1]); }

// A receive answer: status 0, sixteen header words with word 3 = dataLength,
// `carried` data bytes; the length word and the check value fit the bytes.
Bytes MailAnswer(uint16_t dataLength, size_t carried) {
  Bytes b;
  uint16_t length = uint16_t(40 + carried);
  Put(b, length);
  Put(b, uint16_t(~length));
  Put(b, 0);
  for (uint16_t i = 0; i < 16; ++i) Put(b, i == 3 ? dataLength : uint16_t(0x0202 * (i + 1)));
  for (size_t i = 0; i < carried; ++i) b.push_back(uint8_t(i));
  Put(b, Crc16Modbus(b.data(), b.size()));
  return b;
}

TEST_F(ModSerial, OpeningSendsTheOpenFrameAndSetsTheLink) {
  Open("serial");
  EXPECT_EQ(LastSerialRequest(), (Bytes{0x00, 0x08, 0xFF, 0xF7, 0x00, 0x11, 0x30, 0xA0}));
  EXPECT_EQ(myPath->myPathType, uint32_t(MOD_PATH_SERIAL));
  EXPECT_EQ(myPath->mySerialLink, 1);
  EXPECT_EQ(myPath->myTimerResolution, 1);
}

TEST_F(ModSerial, AFaultyOpenAnswerLeavesNoPath) {
  struct Case {
    const char* mySelector;
    uint32_t myResult;
  };
  const Case cases[] = {
      {"serial badcomplement", MOD_ERR_GENERAL},
      {"serial badcheck", MOD_ERR_GENERAL},
      {"serial openpayload=2", MOD_ERR_NOT_SUPPORTED},
      {"serial openstatus=0x0123", 0x0123},
      {"serial silent", MOD_ERR_TIMEOUT},
  };
  for (const Case& c : cases) {
    MOD_Path* path = nullptr;
    EXPECT_EQ(MOD_SelectPath(c.mySelector, &path), c.myResult) << c.mySelector;
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(ResidentRouter(), nullptr) << "destroyed and unloaded: " << c.mySelector;
  }
}

TEST_F(ModSerial, EachRequestIsWaitedForUntilSent) {
  Open("serial outpending=3");
  EXPECT_EQ(Count(kSimOutAmountPolls), 4u);
}

TEST_F(ModSerial, MemoryAreaOperationsAreParallelOnly) {
  Open("serial");
  uint8_t buffer[8] = {};
  MOD_StatusRecord status{};
  status.mySize = sizeof status;
  MOD_InfoRecord info{};
  info.mySize = sizeof info;
  const std::function<uint32_t()> calls[] = {
      [&] { return MOD_RequestArea(myPath, 1, 100); },
      [&] { return MOD_ReleaseArea(myPath, 1, 100); },
      [&] { return MOD_ReadInArea(myPath, 0, buffer, 8, 100); },
      [&] { return MOD_WriteInArea(myPath, 0, buffer, 8, 100); },
      [&] { return MOD_ReadOutArea(myPath, 0, buffer, 8, 100); },
      [&] { return MOD_ReadFieldbusArea(myPath, 0, buffer, 8, 100); },
      [&] { return MOD_WriteFieldbusArea(myPath, 0, buffer, 8, 100); },
      [&] { return MOD_ReadControlArea(myPath, 0, buffer, 8, 100); },
      [&] { return MOD_WriteControlArea(myPath, 0, buffer, 8, 100); },
      [&] { return MOD_ParallelRead(myPath, 0, buffer, 8); },
      [&] { return MOD_ParallelWrite(myPath, 0, buffer, 8); },
      [&] { return MOD_ParallelVerifyRead(myPath, 0, buffer, 8, 10); },
      [&] { return MOD_ParallelVerifyWrite(myPath, 0, buffer, 8, 10); },
      [&] { return MOD_ModuleStatus(myPath, &status, 100); },
      [&] { return MOD_ModuleInfo(myPath, &info, 100); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(calls[i](), uint32_t(MOD_ERR_NOT_SUPPORTED)) << i;
  EXPECT_EQ(Count(kSimSerialRequests), 1u) << "only the opening went to the module";
  EXPECT_EQ(MOD_SetApplicationLed(myPath, 1, 2), MOD_OK) << "the LED is a provider command";
}

TEST_F(ModSerial, SendFrameCarriesTheTimeLimitHeaderAndData) {
  Open("serial noecho");
  MOD_MailMessage mail = MakeMail(0x1234, 3, 9);
  ASSERT_EQ(MOD_SendMail(myPath, &mail, 700), MOD_OK) << "the module accepted the check value";
  Bytes frame = LastSerialRequest();
  ASSERT_EQ(frame.size(), 45u);
  EXPECT_EQ(WordAt(frame, 0), 45);
  EXPECT_EQ(WordAt(frame, 2), uint16_t(~45));
  EXPECT_EQ(WordAt(frame, 4), 0x002A);
  EXPECT_EQ(WordAt(frame, 6), 700);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(WordAt(frame, 8 + 2 * i), mail.myHeader[i]) << i;
  EXPECT_EQ(Bytes(frame.begin() + 40, frame.begin() + 43), Bytes(mail.myData, mail.myData + 3));
  MOD_MailMessage taken{};
  ASSERT_EQ(mySim.myTakenMail(myHandle, 0, &taken), 0u);
  EXPECT_EQ(0, std::memcmp(taken.myHeader, mail.myHeader, sizeof mail.myHeader));
}

TEST_F(ModSerial, SendOf300DataBytesIsA298ByteFrame) {
  Open("serial noecho");
  MOD_MailMessage mail = MakeMail(0x0001, 300, 2);
  ASSERT_EQ(MOD_SendMail(myPath, &mail, 100), MOD_OK);
  Bytes frame = LastSerialRequest();
  ASSERT_EQ(frame.size(), 298u);
  EXPECT_EQ(WordAt(frame, 0), 298);
  EXPECT_EQ(WordAt(frame, 14), 300) << "word 3 unchanged";
  EXPECT_EQ(Bytes(frame.begin() + 40, frame.begin() + 296), Bytes(mail.myData, mail.myData + 256));
}

TEST_F(ModSerial, SendAnswerFaults) {
  struct Case {
    const char* myTokens;
    uint32_t myResult;
  };
  const Case cases[] = {
      {"mailstatus=0x0321", 0x0321},
      {"badcheck", MOD_ERR_GENERAL},
      {"badcomplement", MOD_ERR_GENERAL},
      {"silent", MOD_ERR_TIMEOUT},
  };
  for (const Case& c : cases) {
    Open("serial noecho");
    Configure(c.myTokens);
    MOD_MailMessage mail = MakeMail(1, 1, 1);
    EXPECT_EQ(MOD_SendMail(myPath, &mail, 0), c.myResult) << c.myTokens;
    ASSERT_EQ(MOD_DestroyPath(myPath), MOD_OK);
    myPath = nullptr;
  }
}

TEST_F(ModSerial, RequestAndAnswerRoundTrip) {
  Open("serial slow=20");
  MOD_MailMessage request = MakeMail(0x0102, 7, 4);
  ASSERT_EQ(MOD_SendMail(myPath, &request, 100), MOD_OK);
  MOD_MailMessage answer;
  std::memset(&answer, 0xEE, sizeof answer);
  ASSERT_EQ(MOD_ReceiveMail(myPath, &answer, 250), MOD_OK);
  Bytes frame = LastSerialRequest();
  ASSERT_EQ(frame.size(), 10u);
  EXPECT_EQ(WordAt(frame, 4), 0x0026);
  EXPECT_EQ(WordAt(frame, 6), 250);
  EXPECT_EQ(answer.myHeader[0], 0x0102 | kSimAnswerMark);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(answer.myHeader[i], request.myHeader[i]) << i;
  EXPECT_EQ(0, std::memcmp(answer.myData, request.myData, 7));
  EXPECT_EQ(answer.myData[7], 0xEE);

  EXPECT_EQ(MOD_ReceiveMail(myPath, &answer, 20), kSimStatusNoMail) << "the module's own status";
}

TEST_F(ModSerial, AHeaderOnlyMailIsTheMinimalAnswer) {
  Open("serial");
  MOD_MailMessage mail = MakeMail(0x0A0B, 0, 4);
  ASSERT_EQ(mySim.myQueueMail(myHandle, &mail), 0u);
  MOD_MailMessage received{};
  ASSERT_EQ(MOD_ReceiveMail(myPath, &received, 100), MOD_OK);
  EXPECT_EQ(0, std::memcmp(received.myHeader, mail.myHeader, sizeof mail.myHeader));
}

// Answers too short for what they claim give 1 and leave the buffer alone.
TEST_F(ModSerial, ShortOrOverlongReceiveAnswersCopyNothing) {
  Bytes statusOnly = {0x00, 0x08, 0xFF, 0xF7, 0x00, 0x00};
  Put(statusOnly, Crc16Modbus(statusOnly.data(), statusOnly.size()));
  Bytes announces300 = {0x01, 0x2C, 0xFE, 0xD3, 0x00, 0x00, 0x00, 0x00};
  announces300.resize(28, 0x11);
  Bytes cut = MailAnswer(20, 20);
  cut.resize(30);
  struct Case {
    const char* myWhat;
    Bytes myAnswer;
    uint32_t myResult;
    uint32_t myUnread;  // answer bytes the library must leave unread
  };
  const Case cases[] = {
      {"success without a header", statusOnly, MOD_ERR_GENERAL, 0},
      {"announces more data than it carries", MailAnswer(20, 10), MOD_ERR_GENERAL, 0},
      {"length word 300", announces300, MOD_ERR_GENERAL, 20},
      {"answer cut short", cut, MOD_ERR_TIMEOUT, 0},
      {"sound answer", MailAnswer(4, 4), MOD_OK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.myWhat);
    Open("serial");
    ASSERT_EQ(mySim.myQueueSerialAnswer(myHandle, c.myAnswer.data(), uint32_t(c.myAnswer.size())), 0u);
    MOD_MailMessage untouched;
    std::memset(&untouched, 0xEE, sizeof untouched);
    MOD_MailMessage message = untouched;
    EXPECT_EQ(MOD_ReceiveMail(myPath, &message, 50), c.myResult);
    uint32_t unread = 0;
    ASSERT_EQ(mySim.myInAmount(myHandle, &unread), 0u);
    EXPECT_EQ(unread, c.myUnread);
    if (c.myResult == MOD_OK) {
      EXPECT_EQ(message.myHeader[3], 4);
      EXPECT_EQ(message.myData[3], 3);
      EXPECT_EQ(message.myData[4], 0xEE);
    } else {
      EXPECT_EQ(0, std::memcmp(&message, &untouched, sizeof message));
    }
    ASSERT_EQ(MOD_DestroyPath(myPath), MOD_OK);
    myPath = nullptr;
  }
}

}  // namespace
