#pragma once
// How one simulated path behaves; parsed from the selector tokens (modsim.h).
#include <cstdint>
#include <string>
#include <vector>

namespace modsim {

struct SimOptions {
  uint32_t myPathType = 2;
  uint32_t mySelectResult = 0;
  uint32_t myOpenResult = 0;
  bool myNoWait = false;
  bool myHasWaitStatus = false;
  uint32_t myWaitStatus = 0;
  uint32_t myDelay = 0;
  bool myControlRequest = false;
  bool myNoProvider = false;
  std::vector<std::string> myOverrides;
  uint32_t myOverrideResult = 0;
  uint32_t myLedStatus = 0;
  uint32_t myResetStatus = 0;
  uint32_t myCommandResult = 0;
  bool myEcho = true;
  bool myLoopback = true;
  bool myBadCheck = false;
  bool myBadComplement = false;
  uint16_t myOpenStatus = 0;
  uint16_t myOpenPayload = 1;
  uint16_t myMailStatus = 0;
  bool mySilent = false;
  uint32_t myOutPending = 0;
};

// Applies the tokens to options; false on a token it does not know.
bool ApplyTokens(const char* tokens, SimOptions* options);

}  // namespace modsim
