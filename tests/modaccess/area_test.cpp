// Memory areas and the handshake against the simulated module: request and
// release, the wait step and its polling fallback, the transfers, raw access
// and the LED command.
#include <chrono>
#include <functional>

#include "mod_test_support.h"

using namespace modaccess;

namespace {

using ModAreas = ModTest;

// These are the addresses of the application and module handshake registers, the last two
// arguments of MOD_SetMemoryAddress. The log checks below match accesses against them.
constexpr uint16_t kAppRegister = 0xFFE;
constexpr uint16_t kModuleRegister = 0xFFF;

// Fills the buffer with bytes seed + 5*i, wrapping at 256. For seed 1 this gives 1, 6, 11, …, so
// different seeds give distinct contents.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(seed + 5 * i);
  return b;
}

TEST_F(ModAreas, WritingInAndReadingOutGoesThroughTheHandshake) {
  Open("parallel");
  Bytes sent = Pattern(64, 1);
  ClearLog();
  // Offset 0 in the In area lands at 0x800, the In area's default start, as checked on the next
  // line.
  ASSERT_EQ(MOD_WriteInArea(myPath, 0, sent.data(), 64, 500), MOD_OK);
  EXPECT_EQ(Peek(0x800, 64), sent);
  EXPECT_EQ(ApplicationRegister(), kAreaIn) << "request flags cleared, area bit kept";
  EXPECT_EQ(ModuleRegister() & 7, 0) << "the module took the area back";

  // Request, access and release, in that order.
  std::vector<SimAccess> log = Log();
  // Expected log order: a verified read of both registers, a verified write of the application
  // register, one or more verified reads of the module register, then the data write and the
  // releasing register write.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0].myKind, uint32_t(kSimVerifyRead));
  EXPECT_EQ(log[0].myAddress, kAppRegister);
  EXPECT_EQ(log[0].myLength, 2u) << "both registers at once";
  EXPECT_EQ(log[1].myKind, uint32_t(kSimVerifyWrite));
  EXPECT_EQ(log[1].myAddress, kAppRegister);
  EXPECT_EQ(log[1].myLength, 1u);
  size_t data = 2;
  while (data < log.size() && log[data].myKind == kSimVerifyRead && log[data].myAddress == kModuleRegister) ++data;
  ASSERT_LT(data, log.size());
  EXPECT_GT(data, 2u) << "at least one wait step";
  EXPECT_EQ(log[data].myKind, uint32_t(kSimWrite));
  EXPECT_EQ(log[data].myAddress, 0x800u);
  EXPECT_EQ(log[data].myLength, 64u);
  EXPECT_EQ(log[data + 1].myAddress, kAppRegister);

  Bytes received(64);
  ASSERT_EQ(MOD_ReadOutArea(myPath, 0, received.data(), 64, 500), MOD_OK);
  EXPECT_EQ(received, sent) << "the simulated network loops In back to Out";
}

TEST_F(ModAreas, RequestAndReleaseKeepTheMailboxBits) {
  Open("parallel");
  // Sets the upper bits in both registers. Request and release must change only the request flags
  // and the area bits: area 6 gives 0xC0|0x18|6 = 0xDE.
  Poke(kAppRegister, {0xC0, 0xC0});
  ASSERT_EQ(MOD_RequestArea(myPath, 6, 500), MOD_OK);
  EXPECT_EQ(ApplicationRegister(), 0xC0 | 0x18 | 6);
  EXPECT_EQ(ModuleRegister(), 0xC0 | 6);
  ASSERT_EQ(MOD_ReleaseArea(myPath, 6, 500), MOD_OK);
  EXPECT_EQ(ApplicationRegister(), 0xC0 | 6);
  EXPECT_EQ(ModuleRegister(), 0xC0);
}

TEST_F(ModAreas, AreaBitsAbove7AreRefusedWithoutTouchingTheRegisters) {
  Open("parallel");
  uint32_t before = Count(kSimAccesses);
  EXPECT_EQ(MOD_RequestArea(myPath, 8, 500), uint32_t(MOD_ERR_ARGUMENT));
  EXPECT_EQ(MOD_ReleaseArea(myPath, 0xFF, 500), uint32_t(MOD_ERR_ARGUMENT));
  // An unchanged access count shows the argument check runs before any register is read or
  // written.
  EXPECT_EQ(Count(kSimAccesses), before);
}

// Every transfer export in one table: its call and where its area starts.
struct Transfer {
  const char* myName;
  std::function<uint32_t(MOD_Path*, uint16_t offset, uint8_t* buffer, uint16_t length, uint16_t limit)> myCall;
  uint16_t myArea;
  uint8_t myBit;
  bool myWrites;
};

const Transfer kTransfers[] = {
    {"ReadIn", [](MOD_Path* p, uint16_t o, uint8_t* b, uint16_t n, uint16_t t) { return MOD_ReadInArea(p, o, b, n, t); },
     0x800, 4, false},
    {"WriteIn", [](MOD_Path* p, uint16_t o, uint8_t* b, uint16_t n, uint16_t t) { return MOD_WriteInArea(p, o, b, n, t); },
     0x800, 4, true},
    {"ReadOut",
     [](MOD_Path* p, uint16_t o, uint8_t* b, uint16_t n, uint16_t t) { return MOD_ReadOutArea(p, o, b, n, t); }, 0xA00,
     2, false},
    {"ReadFieldbus",
     [](MOD_Path* p, uint16_t o, uint8_t* b, uint16_t n, uint16_t t) { return MOD_ReadFieldbusArea(p, o, b, n, t); },
     0xE40, 1, false},
    {"WriteFieldbus",
     [](MOD_Path* p, uint16_t o, uint8_t* b, uint16_t n, uint16_t t) { return MOD_WriteFieldbusArea(p, o, b, n, t); },
     0xE40, 1, true},
    {"ReadControl",
     [](MOD_Path* p, uint16_t o, uint8_t* b, uint16_t n, uint16_t t) { return MOD_ReadControlArea(p, o, b, n, t); },
     0xFC0, 1, false},
    {"WriteControl",
     [](MOD_Path* p, uint16_t o, uint8_t* b, uint16_t n, uint16_t t) { return MOD_WriteControlArea(p, o, b, n, t); },
     0xFC0, 1, true},
};

TEST_F(ModAreas, EachTransferUsesItsAreaAndItsBit) {
  // "noloopback" stops the simulator copying the In area to the Out area, so each read sees only
  // the bytes placed there with Poke.
  Open("parallel noloopback");
  for (const Transfer& t : kTransfers) {
    SCOPED_TRACE(t.myName);
    // The seed is the low byte of the area start, so each area gets different data.
    Bytes bytes = Pattern(8, uint8_t(t.myArea));
    // For reads, the pattern is placed at area start + 0x10, because every call uses offset 0x10.
    if (!t.myWrites) Poke(uint16_t(t.myArea + 0x10), bytes);
    Bytes buffer = t.myWrites ? bytes : Bytes(8);
    ASSERT_EQ(t.myCall(myPath, 0x10, buffer.data(), 8, 500), MOD_OK);
    EXPECT_EQ(t.myWrites ? Peek(uint16_t(t.myArea + 0x10), 8) : buffer, bytes);
    EXPECT_EQ(ApplicationRegister() & 7, t.myBit) << "the area bit of the last release";
  }
}

TEST_F(ModAreas, ZeroTimeLimitTimesOutBeforeAnyRequest) {
  Open("parallel");
  // A zero limit must time out before any request, so no call may touch the simulated memory.
  uint32_t before = Count(kSimAccesses);
  for (const Transfer& t : kTransfers) {
    uint8_t buffer[4] = {};
    EXPECT_EQ(t.myCall(myPath, 0, buffer, 4, 0), uint32_t(MOD_ERR_TIMEOUT)) << t.myName;
  }
  EXPECT_EQ(Count(kSimAccesses), before);
}

TEST_F(ModAreas, OutAreaFollowsTheDpramSize) {
  Open("parallel");
  // Two markers are placed: one at the default Out area (0xA00) and one at the Out area that a
  // 4096-byte size uses (0x600). Which marker comes back shows where the read went.
  Poke(0xA10, {0xAA, 0xAA, 0xAA, 0xAA});
  Poke(0x610, {0xBB, 0xBB, 0xBB, 0xBB});
  Bytes read(4);
  ASSERT_EQ(MOD_ReadOutArea(myPath, 0x10, read.data(), 4, 500), MOD_OK);
  EXPECT_EQ(read, Bytes(4, 0xAA));
  ASSERT_EQ(MOD_SetDpramSize(myPath, 4096), MOD_OK);
  ASSERT_EQ(MOD_ReadOutArea(myPath, 0x10, read.data(), 4, 500), MOD_OK);
  EXPECT_EQ(read, Bytes(4, 0xBB));

  Bytes in = {1, 2, 3};
  ASSERT_EQ(MOD_WriteInArea(myPath, 0x10, in.data(), 3, 500), MOD_OK);
  EXPECT_EQ(Peek(0x010, 3), in) << "In area at 0x000";
}

TEST_F(ModAreas, AreaAddressWrapsAt64KiB) {
  Open("parallel");
  // The In area starts at 0xFFF0 here. Offset 0x20 gives 0xFFF0 + 0x20 = 0x10010, which wraps to
  // 0x0010 in 16 bits.
  ASSERT_EQ(MOD_SetMemoryAddress(myPath, 0xFFF0, 0xA00, 0xC00, 0xD20, 0xE40, 0xFC0, 0xFFE, 0xFFF), MOD_OK);
  Bytes bytes = {0x5A, 0xA5};
  ASSERT_EQ(MOD_WriteInArea(myPath, 0x20, bytes.data(), 2, 500), MOD_OK);
  EXPECT_EQ(Peek(0x0010, 2), bytes);
}

TEST_F(ModAreas, AFailedAccessLeavesTheAreaRequested) {
  Open("parallel");
  uint8_t buffer[0x20] = {};
  // 0xA00 + 0x600 + 0x20 runs past the end of the simulated memory.
  EXPECT_EQ(MOD_ReadOutArea(myPath, 0x600, buffer, sizeof buffer, 500), 1u) << "the router's result";
  // After the failed access the area stays requested: the request flags and the Out area bit
  // remain set.
  EXPECT_EQ(ApplicationRegister(), 0x18 | kAreaOut);
  EXPECT_EQ(ModuleRegister() & 7, kAreaOut);
  ASSERT_EQ(MOD_ReadInArea(myPath, 0, buffer, 4, 500), MOD_OK) << "the next request rewrites the register";
  EXPECT_EQ(ApplicationRegister(), kAreaIn);
  EXPECT_EQ(ModuleRegister() & 7, 0);
}

TEST_F(ModAreas, WaitNotSupportedOnceIsNeverAskedAgain) {
  Open("parallel nowait");
  // "nowait" makes the simulator answer the wait command as not supported. After that, the path
  // falls back to polling for the rest of its life.
  uint8_t buffer[16] = {};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(MOD_WriteInArea(myPath, 0, buffer, 16, 500), MOD_OK);
    ASSERT_EQ(MOD_ReadOutArea(myPath, 0, buffer, 16, 500), MOD_OK);
  }
  // Six transfers are made, yet the wait command is sent only once. The cleared flag on the next
  // line keeps it from being sent again.
  EXPECT_EQ(Count(kSimWaitCommands), 1u);
  EXPECT_EQ(myPath->myWaitEvent, 0);
}

TEST_F(ModAreas, WaitAnswersOtherThanNotSupportedEndTheHandshake) {
  struct Case {
    const char* myTokens;
    uint32_t myResult;
  };
  const Case cases[] = {
      {"waitstatus=3", MOD_ERR_TIMEOUT},
      {"waitstatus=7", MOD_ERR_GENERAL},
      {"commandfail=9", MOD_ERR_GENERAL},
  };
  // Each case opens a fresh path, because the configured failure would otherwise carry over.
  for (const Case& c : cases) {
    Open("parallel");
    Configure(c.myTokens);
    EXPECT_EQ(MOD_RequestArea(myPath, 4, 500), c.myResult) << c.myTokens;
    // These failures end the request but leave event waiting switched on. Only the not-supported
    // answer clears it.
    EXPECT_EQ(myPath->myWaitEvent, 1) << c.myTokens;
    // Destroyed here and set to null, so the next Open in the loop starts without a live path.
    ASSERT_EQ(MOD_DestroyPath(myPath), MOD_OK);
    myPath = nullptr;
  }
}

TEST_F(ModAreas, ASlowModuleIsWaitedForWithinTheLimit) {
  // Covers both the event wait and the polling fallback.
  for (const char* selector : {"parallel slow=30", "parallel slow=30 nowait"}) {
    SCOPED_TRACE(selector);
    Open(selector);
    // A module delay of 30 fits within a limit of 1000.
    EXPECT_EQ(MOD_RequestArea(myPath, 4, 1000), MOD_OK);
    EXPECT_EQ(MOD_ReleaseArea(myPath, 4, 1000), MOD_OK);

    // With a much larger module delay and a limit of 40, the request must time out. The bounds on
    // the elapsed time show it waited about the limit, not for the module.
    Configure("slow=1000");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MOD_RequestArea(myPath, 2, 40), uint32_t(MOD_ERR_TIMEOUT));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(35));
    EXPECT_LT(took, std::chrono::milliseconds(900));
    ASSERT_EQ(MOD_DestroyPath(myPath), MOD_OK);
    myPath = nullptr;
  }
}

TEST_F(ModAreas, PollingReadsTheModuleRegisterWithVerification) {
  Open("parallel nowait");
  ASSERT_EQ(MOD_RequestArea(myPath, 1, 500), MOD_OK) << "the first wait learns there is no event";
  ClearLog();
  ASSERT_EQ(MOD_ReleaseArea(myPath, 1, 500), MOD_OK);
  EXPECT_GE(Accesses(kSimVerifyRead, kModuleRegister), 2u) << "both registers, then the polls";
  // Every access must be verified, including the polls, so any plain read fails the test.
  for (const SimAccess& a : Log()) {
    EXPECT_NE(a.myKind, uint32_t(kSimRead)) << "polls are verified reads";
  }
}

TEST_F(ModAreas, RawTransfersBypassTheHandshake) {
  Open("parallel");
  ClearLog();
  Bytes bytes = {9, 8, 7, 6};
  ASSERT_EQ(MOD_ParallelWrite(myPath, 0x123, bytes.data(), 4), MOD_OK);
  ASSERT_EQ(MOD_ParallelVerifyWrite(myPath, 0x200, bytes.data(), 4, 3), MOD_OK);
  Bytes read(4);
  ASSERT_EQ(MOD_ParallelRead(myPath, 0x123, read.data(), 4), MOD_OK);
  EXPECT_EQ(read, bytes);
  ASSERT_EQ(MOD_ParallelVerifyRead(myPath, 0x200, read.data(), 4, 3), MOD_OK);
  EXPECT_EQ(read, bytes);
  std::vector<SimAccess> log = Log();
  // Exactly the four data accesses are logged, with no register reads or writes around them.
  ASSERT_EQ(log.size(), 4u) << "no register traffic";
  EXPECT_EQ(log[0].myKind, uint32_t(kSimWrite));
  EXPECT_EQ(log[1].myKind, uint32_t(kSimVerifyWrite));
  EXPECT_EQ(log[2].myKind, uint32_t(kSimRead));
  EXPECT_EQ(log[3].myKind, uint32_t(kSimVerifyRead));
  // A failing raw read returns the router's own result unchanged.
  EXPECT_EQ(MOD_ParallelRead(myPath, 0xFFE, read.data(), 4), 1u) << "the router's result is passed on";
}

TEST_F(ModAreas, LedStatusesMapToResults) {
  struct Case {
    const char* myTokens;
    uint32_t myResult;
  };
  // Provider statuses map as follows: 0 gives OK, 4 gives an argument error, 1 gives not
  // supported, and any other status gives a general error. A failing command returns its own code.
  const Case cases[] = {
      {"ledstatus=0", MOD_OK},
      {"ledstatus=4", MOD_ERR_ARGUMENT},
      {"ledstatus=1", MOD_ERR_NOT_SUPPORTED},
      {"ledstatus=9", MOD_ERR_GENERAL},
      {"commandfail=0x77", 0x77},
  };
  for (const char* type : {"parallel", "serial"}) {
    for (const Case& c : cases) {
      Open(std::string(type) + " " + c.myTokens);
      EXPECT_EQ(MOD_SetApplicationLed(myPath, 0xAB, 0xCD), c.myResult) << type << " " << c.myTokens;
      // The LED state records 0xAB as the high byte and 0xCD as the low byte in every case, so the
      // command reaches the provider even when the status is an error.
      EXPECT_EQ(mySim.myLedState(myHandle), 0xABCDu);
      ASSERT_EQ(MOD_DestroyPath(myPath), MOD_OK);
      myPath = nullptr;
    }
  }
}

}  // namespace
