/*
 * Parses a space-separated selector or configuration string into SimOptions. Bare words set flags
 * or the path type; key=value words set numbers, or with override add a name to the list of
 * overridable operations. Parsing stops at the first unknown or malformed token, leaving the
 * tokens before it applied.
 */
#include "sim_options.h"

#include <cstdlib>
#include <cstring>

namespace modsim {

namespace {

// Base 0 accepts decimal, 0x-prefixed hex and 0-prefixed octal; any trailing character fails, and
// the result is cut to 32 bits.
bool Number(const std::string& text, uint32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long parsed = std::strtoul(text.c_str(), &end, 0);
  if (*end != 0) return false;
  *value = uint32_t(parsed);
  return true;
}

bool ApplyToken(const std::string& token, SimOptions* o) {
  size_t equals = token.find('=');
  std::string key = token.substr(0, equals);
  std::string value = equals == std::string::npos ? std::string() : token.substr(equals + 1);
  // A bare word must be one of these flags; a numeric key written without = fails later because
  // its empty value is no number.
  if (equals == std::string::npos) {
    if (key == "parallel") o->myPathType = 2;
    else if (key == "serial") o->myPathType = 1;
    else if (key == "nowait") o->myNoWait = true;
    else if (key == "bit4") o->myControlRequest = true;
    else if (key == "noprovider") o->myNoProvider = true;
    else if (key == "noecho") o->myEcho = false;
    else if (key == "noloopback") o->myLoopback = false;
    else if (key == "badcheck") o->myBadCheck = true;
    else if (key == "badcomplement") o->myBadComplement = true;
    else if (key == "silent") o->mySilent = true;
    else return false;
    return true;
  }
  // override may be repeated, each adding one name; override= alone is rejected.
  if (key == "override") {
    if (value.empty()) return false;
    o->myOverrides.push_back(value);
    return true;
  }
  uint32_t n = 0;
  if (!Number(value, &n)) return false;
  // type=1 has the same effect as serial and type=2 as parallel.
  if (key == "type") o->myPathType = n;
  else if (key == "selectfail") o->mySelectResult = n;
  else if (key == "openfail") o->myOpenResult = n;
  else if (key == "waitstatus") {
    o->myHasWaitStatus = true;
    o->myWaitStatus = n;
  }
  else if (key == "slow") o->myDelay = n;
  else if (key == "overrideresult") o->myOverrideResult = n;
  else if (key == "ledstatus") o->myLedStatus = n;
  else if (key == "resetstatus") o->myResetStatus = n;
  else if (key == "commandfail") o->myCommandResult = n;
  else if (key == "openstatus") o->myOpenStatus = uint16_t(n);
  else if (key == "openpayload") o->myOpenPayload = uint16_t(n);
  else if (key == "mailstatus") o->myMailStatus = uint16_t(n);
  else if (key == "outpending") o->myOutPending = n;
  else return false;
  return true;
}

}  // namespace

bool ApplyTokens(const char* tokens, SimOptions* options) {
  // A null string leaves the options unchanged.
  if (tokens == nullptr) return true;
  const char* p = tokens;
  while (*p != 0) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p != 0 && *p != ' ') ++p;
    // Runs of spaces produce empty tokens, which are skipped.
    if (p != start && !ApplyToken(std::string(start, p), options)) return false;
  }
  return true;
}

}  // namespace modsim
