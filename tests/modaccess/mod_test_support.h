#pragma once
// Shared by the module access tests: the simulated router as the library loaded
// it, its test hooks, and a fixture holding one path on the simulated module.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modaccess/modaccess.h"
#include "modaccess/path.h"
#include "modsim.h"

// The router module if the library has it loaded, else null. Takes no reference.
void* ResidentRouter();

struct SimHooks {
  SimConfigureFn* myConfigure = nullptr;
  SimPeekFn* myPeek = nullptr;
  SimPokeFn* myPoke = nullptr;
  SimAccessLogFn* myAccessLog = nullptr;
  SimClearLogFn* myClearLog = nullptr;
  SimCounterFn* myCounter = nullptr;
  SimQueueMailFn* myQueueMail = nullptr;
  SimTakenMailFn* myTakenMail = nullptr;
  SimQueueSerialAnswerFn* myQueueSerialAnswer = nullptr;
  SimLastSerialRequestFn* myLastSerialRequest = nullptr;
  SimOverrideCallsFn* myOverrideCalls = nullptr;
  SimLedStateFn* myLedState = nullptr;
  SimSetUserChoiceFn* mySetUserChoice = nullptr;
  TP_SerialGetInAmountFn* myInAmount = nullptr;
};

// Binds the hooks from the resident router; false when it is not loaded.
bool BindSimHooks(SimHooks* hooks);

using Bytes = std::vector<uint8_t>;

class ModTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Selects a path on the simulated module; the test fails when that fails.
  void Open(const std::string& selector);
  void Configure(const std::string& tokens);

  Bytes Peek(uint16_t address, uint32_t length);
  void Poke(uint16_t address, const Bytes& bytes);
  uint8_t ApplicationRegister() { return Peek(0xFFE, 1)[0]; }
  uint8_t ModuleRegister() { return Peek(0xFFF, 1)[0]; }
  std::vector<SimAccess> Log();
  // Logged accesses of one kind that touch the given address.
  size_t Accesses(uint32_t kind, uint16_t address);
  // Logged accesses of one kind with exactly this address and length.
  size_t ExactAccesses(uint32_t kind, uint16_t address, uint32_t length);
  void ClearLog() { mySim.myClearLog(myHandle); }
  Bytes LastSerialRequest();
  uint32_t Count(SimCounterId counter) { return mySim.myCounter(myHandle, counter); }

  MOD_Path* myPath = nullptr;
  void* myHandle = nullptr;
  SimHooks mySim;
};

MOD_MailMessage MakeMail(uint16_t word0, uint16_t dataLength, uint8_t seed);
