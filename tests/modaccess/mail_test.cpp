// Mailboxes on a parallel path, the status and information records, and reset.
#include <cstring>

#include "mod_test_support.h"

using namespace modaccess;

namespace {

using ModMail = ModTest;
using ModStatus = ModTest;
using ModReset = ModTest;

constexpr uint16_t kControl = 0xFC0;
constexpr uint16_t kStatusWord = kControl + 20;

void ExpectSameMail(const MOD_MailMessage& actual, const MOD_MailMessage& expected, uint16_t dataBytes) {
  for (int i = 0; i < MOD_MAIL_HEADER_WORDS; ++i) EXPECT_EQ(actual.myHeader[i], expected.myHeader[i]) << i;
  EXPECT_EQ(0, std::memcmp(actual.myData, expected.myData, dataBytes));
}

TEST_F(ModMail, RequestAndAnswerRoundTrip) {
  Open("parallel");
  MOD_MailMessage request = MakeMail(0x0102, 5, 1);
  ASSERT_EQ(MOD_SendMail(myPath, &request, 500), MOD_OK);
  EXPECT_EQ(ApplicationRegister() & 0x80, 0x80) << "handed over by toggling bit 7";

  MOD_MailMessage answer;
  std::memset(&answer, 0xEE, sizeof answer);
  ASSERT_EQ(MOD_ReceiveMail(myPath, &answer, 500), MOD_OK);
  EXPECT_EQ(ApplicationRegister() & 0x40, 0x40) << "acknowledged by toggling bit 6";
  MOD_MailMessage expected = request;
  expected.myHeader[0] |= kSimAnswerMark;
  ExpectSameMail(answer, expected, 5);
  EXPECT_EQ(answer.myData[5], 0xEE) << "only word 3's bytes are read";

  MOD_MailMessage taken{};
  ASSERT_EQ(mySim.myTakenMail(myHandle, 0, &taken), 0u);
  ExpectSameMail(taken, request, 5);
  EXPECT_EQ(Peek(0xC00, 2), (Bytes{0x01, 0x02})) << "big-endian in the module's memory";

  // A second exchange uses the toggles the other way round.
  request = MakeMail(0x0304, 0, 2);
  ASSERT_EQ(MOD_SendMail(myPath, &request, 500), MOD_OK);
  ASSERT_EQ(MOD_ReceiveMail(myPath, &answer, 500), MOD_OK);
  EXPECT_EQ(answer.myHeader[0], 0x0304 | kSimAnswerMark);
  EXPECT_EQ(ApplicationRegister() & 0xC0, 0);
}

TEST_F(ModMail, DataBeyond256BytesIsCutNotRefused) {
  Open("parallel noecho");
  MOD_MailMessage request = MakeMail(0x0001, 300, 3);
  ClearLog();
  ASSERT_EQ(MOD_SendMail(myPath, &request, 500), MOD_OK);
  EXPECT_EQ(Accesses(kSimWrite, 0xC00), 1u);
  std::vector<SimAccess> log = Log();
  bool dataWrite = false;
  for (const SimAccess& a : log) {
    if (a.myKind == kSimWrite && a.myAddress == 0xC20) {
      dataWrite = true;
      EXPECT_EQ(a.myLength, 256u);
    }
  }
  EXPECT_TRUE(dataWrite);
  EXPECT_EQ(Peek(0xC06, 2), (Bytes{0x01, 0x2C})) << "word 3 itself is carried unchanged";
}

TEST_F(ModMail, AHeaderOnlyMailReadsOnlyTheHeader) {
  Open("parallel");
  MOD_MailMessage mail = MakeMail(0x0A0B, 0, 4);
  ASSERT_EQ(mySim.myQueueMail(myHandle, &mail), 0u);
  ClearLog();
  MOD_MailMessage received{};
  ASSERT_EQ(MOD_ReceiveMail(myPath, &received, 500), MOD_OK);
  ExpectSameMail(received, mail, 0);
  EXPECT_EQ(Accesses(kSimRead, 0xD20), 1u);
  EXPECT_EQ(Accesses(kSimRead, 0xD40), 0u) << "no data read";
}

TEST_F(ModMail, SendWaitsUntilTheModuleTookThePreviousMail) {
  Open("parallel noecho slow=100");
  MOD_MailMessage first = MakeMail(1, 2, 5);
  MOD_MailMessage second = MakeMail(2, 2, 6);
  ASSERT_EQ(MOD_SendMail(myPath, &first, 500), MOD_OK);
  EXPECT_EQ(MOD_SendMail(myPath, &second, 5), uint32_t(MOD_ERR_TIMEOUT)) << "the module is still busy";
  ASSERT_EQ(MOD_SendMail(myPath, &second, 500), MOD_OK);
  ASSERT_EQ(MOD_SendMail(myPath, &first, 500), MOD_OK);  // waits for the second to be taken
  MOD_MailMessage taken{};
  ASSERT_EQ(mySim.myTakenMail(myHandle, 1, &taken), 0u);
  EXPECT_EQ(taken.myHeader[0], 2);
}

TEST_F(ModMail, MailsFromTheModuleArriveInOrderAndNothingMeansTimeout) {
  for (const char* selector : {"parallel", "parallel nowait"}) {
    SCOPED_TRACE(selector);
    Open(selector);
    MOD_MailMessage received{};
    EXPECT_EQ(MOD_ReceiveMail(myPath, &received, 20), uint32_t(MOD_ERR_TIMEOUT));
    for (uint16_t word0 : {0x0011, 0x0022}) {
      MOD_MailMessage mail = MakeMail(word0, 3, uint8_t(word0));
      ASSERT_EQ(mySim.myQueueMail(myHandle, &mail), 0u);
    }
    for (uint16_t word0 : {0x0011, 0x0022}) {
      ASSERT_EQ(MOD_ReceiveMail(myPath, &received, 500), MOD_OK);
      EXPECT_EQ(received.myHeader[0], word0);
      EXPECT_EQ(received.myData[0], uint8_t(word0));
    }
    ASSERT_EQ(MOD_DestroyPath(myPath), MOD_OK);
    myPath = nullptr;
  }
}

// The Control area as the module fills it: information at 0, status at 20.
Bytes ControlBytes() {
  Bytes b(46);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(0x30 + i);
  return b;
}

TEST_F(ModStatus, RecordsAreFilledFromTheControlArea) {
  Open("parallel");
  Poke(kControl, ControlBytes());
  ClearLog();
  MOD_StatusRecord status{};
  status.mySize = sizeof status;
  ASSERT_EQ(MOD_ModuleStatus(myPath, &status, 500), MOD_OK);
  EXPECT_EQ(status.myWordA, 0x4445) << "status bytes 0-1, big-endian";
  const uint8_t b[] = {0x4A, 0x4B, 0x4C, 0x4D};
  uint32_t valueB;
  std::memcpy(&valueB, b, 4);
  EXPECT_EQ(status.myValueB, valueB) << "bytes 6-9 in memory order";
  const uint8_t c[] = {0x4E, 0x4F};
  uint16_t wordC;
  std::memcpy(&wordC, c, 2);
  EXPECT_EQ(status.myWordC, wordC) << "bytes 10-11 in memory order";
  EXPECT_EQ(status.myWordD, 0x5253);
  EXPECT_EQ(status.myControlHandshake, 0);

  MOD_InfoRecord info{};
  info.mySize = sizeof info;
  ASSERT_EQ(MOD_ModuleInfo(myPath, &info, 500), MOD_OK);
  EXPECT_EQ(info.myAt32, 0x5051);
  EXPECT_EQ(info.myAt12, 0x3C3D);
  EXPECT_EQ(info.myAt10, 0x3A3B);
  EXPECT_EQ(info.myAt6, 0x36373839u);
  EXPECT_EQ(info.myAt0, 0x3031);
  EXPECT_EQ(info.myAt2, 0x3233);
  EXPECT_EQ(info.myAt4, 0x3435);
  EXPECT_EQ(info.myAt14, 0x3E3F);
  EXPECT_EQ(info.myAt25, 0x49);

  EXPECT_EQ(Accesses(kSimVerifyWrite, 0xFFE), 0u) << "bit 4 clear: no request of the Control area";
  EXPECT_EQ(ExactAccesses(kSimRead, kStatusWord, 26), 1u);
  EXPECT_EQ(ExactAccesses(kSimRead, kControl, 34), 1u);
}

TEST_F(ModStatus, TheModuleCanAskForAControlAreaRequest) {
  Open("parallel bit4");
  Poke(kControl, ControlBytes());
  ClearLog();
  MOD_StatusRecord status{};
  status.mySize = MOD_STATUS_RECORD_MIN;
  ASSERT_EQ(MOD_ModuleStatus(myPath, &status, 500), MOD_OK);
  EXPECT_EQ(status.myControlHandshake, 0xFF);
  EXPECT_EQ(status.myWordA, 0x4445);
  EXPECT_EQ(Accesses(kSimVerifyWrite, 0xFFE), 2u) << "request and release";
  EXPECT_EQ(ApplicationRegister(), kAreaControl);

  MOD_InfoRecord info{};
  info.mySize = MOD_INFO_RECORD_MIN;
  ASSERT_EQ(MOD_ModuleInfo(myPath, &info, 500), MOD_OK);
  EXPECT_EQ(info.myAt0, 0x3031);
  EXPECT_EQ(MOD_ModuleStatus(myPath, &status, 0), uint32_t(MOD_ERR_TIMEOUT)) << "no time left to request";
}

TEST_F(ModStatus, RecordSizesBelowTheMinimumAreRefused) {
  Open("parallel");
  uint32_t before = Count(kSimAccesses);
  MOD_StatusRecord status{};
  status.mySize = 12;
  EXPECT_EQ(MOD_ModuleStatus(myPath, &status, 500), uint32_t(MOD_ERR_ARGUMENT));
  MOD_InfoRecord info{};
  info.mySize = 20;
  EXPECT_EQ(MOD_ModuleInfo(myPath, &info, 500), uint32_t(MOD_ERR_ARGUMENT));
  EXPECT_EQ(Count(kSimAccesses), before);
  status.mySize = 13;
  EXPECT_EQ(MOD_ModuleStatus(myPath, &status, 500), MOD_OK);
  EXPECT_EQ(status.myWordA, kSimRunningWord);
  info.mySize = 21;
  EXPECT_EQ(MOD_ModuleInfo(myPath, &info, 500), MOD_OK);
}

TEST_F(ModReset, LineModesGoToTheProvider) {
  struct Case {
    const char* mySelector;
    uint8_t myMode;
    uint32_t myResult;
    uint32_t myCommands;
  };
  const Case cases[] = {
      {"parallel", 0, MOD_OK, 1},
      {"parallel", 1, MOD_OK, 1},
      {"serial", 0, MOD_OK, 1},
      {"serial", 1, MOD_OK, 1},
      {"parallel", 3, MOD_ERR_ARGUMENT, 0},
      {"serial", 3, MOD_ERR_ARGUMENT, 0},
      {"parallel resetstatus=1", 1, MOD_ERR_NOT_SUPPORTED, 1},
      {"parallel resetstatus=5", 0, MOD_ERR_GENERAL, 1},
      {"serial commandfail=0x66", 0, 0x66, 1},
      {"serial", 2, MOD_ERR_NOT_SUPPORTED, 0},
  };
  for (const Case& c : cases) {
    Open(c.mySelector);
    EXPECT_EQ(MOD_Reset(myPath, c.myMode, 500), c.myResult) << c.mySelector << " mode " << int(c.myMode);
    EXPECT_EQ(Count(kSimResetCommands), c.myCommands) << c.mySelector << " mode " << int(c.myMode);
    ASSERT_EQ(MOD_DestroyPath(myPath), MOD_OK);
    myPath = nullptr;
  }
}

// After a reset the module works again: areas and mailboxes.
void ExpectModuleWorks(MOD_Path* path) {
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(MOD_WriteInArea(path, 0, bytes, 8, 500), MOD_OK);
  MOD_MailMessage mail = MakeMail(0x0042, 2, 9);
  EXPECT_EQ(MOD_SendMail(path, &mail, 500), MOD_OK);
  MOD_MailMessage answer{};
  EXPECT_EQ(MOD_ReceiveMail(path, &answer, 500), MOD_OK);
  EXPECT_EQ(answer.myHeader[0], 0x0042 | kSimAnswerMark);
}

TEST_F(ModReset, FullCycleEndsOnTheProvidersEventWithoutPolling) {
  Open("parallel");
  // Mailbox toggles out of their start state, so the restart has to bring them in step.
  ExpectModuleWorks(myPath);
  MOD_MailMessage mail = MakeMail(0x0001, 0, 1);
  ASSERT_EQ(MOD_SendMail(myPath, &mail, 500), MOD_OK);
  ClearLog();
  ASSERT_EQ(MOD_Reset(myPath, 2, 1000), MOD_OK);
  EXPECT_EQ(ExactAccesses(kSimRead, kStatusWord, 2), 0u) << "the status word is not polled";
  EXPECT_EQ(Count(kSimResetCommands), 2u);
  EXPECT_EQ(Peek(kStatusWord, 2), (Bytes{0x00, uint8_t(kSimRunningWord)}));
  ExpectModuleWorks(myPath);
}

TEST_F(ModReset, FullCycleWithoutEventWatchesTheStatusWordChange) {
  Open("parallel nowait");
  ClearLog();
  ASSERT_EQ(MOD_Reset(myPath, 2, 1000), MOD_OK);
  EXPECT_GE(ExactAccesses(kSimRead, kStatusWord, 2), 6u);
  ExpectModuleWorks(myPath);
}

TEST_F(ModReset, FullCycleTimesOutWhenTheModuleStartsTooSlowly) {
  for (const char* selector : {"parallel", "parallel nowait"}) {
    SCOPED_TRACE(selector);
    Open(selector);
    EXPECT_EQ(MOD_Reset(myPath, 2, 20), uint32_t(MOD_ERR_TIMEOUT));
    EXPECT_EQ(MOD_Reset(myPath, 2, 5), uint32_t(MOD_ERR_TIMEOUT)) << "the limit passes during the pauses";
    ASSERT_EQ(MOD_DestroyPath(myPath), MOD_OK);
    myPath = nullptr;
  }
}

TEST_F(ModReset, OtherWaitAnswersEndTheCycle) {
  struct Case {
    const char* myTokens;
    uint32_t myResult;
  };
  for (Case c : {Case{"waitstatus=3", MOD_ERR_TIMEOUT}, Case{"waitstatus=9", MOD_ERR_GENERAL},
                 Case{"resetstatus=1", MOD_ERR_NOT_SUPPORTED}}) {
    Open(std::string("parallel ") + c.myTokens);
    EXPECT_EQ(MOD_Reset(myPath, 2, 500), c.myResult) << c.myTokens;
    ASSERT_EQ(MOD_DestroyPath(myPath), MOD_OK);
    myPath = nullptr;
  }
}

}  // namespace
