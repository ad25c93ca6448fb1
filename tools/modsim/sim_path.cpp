/*
 * Simulates the module at the far end of one path. On the parallel side, Read and Write reach a
 * 4096-byte memory, and a module thread started by ParallelOpen watches the application register:
 * it runs the startup sequence after a reset is released, grants and releases areas, takes mail
 * from one mailbox and delivers queued mail to the other. On the serial side, SerialWrite cuts
 * requests out of the byte stream and HandleFrame queues timed answers that SerialRead and
 * InAmount hand out. One mutex guards all state; myModuleWake wakes the module thread and
 * myRegisterEvent serves the wait command.
 */
#include "sim_path.h"

#include <algorithm>
#include <cstring>

#include "sim_frame.h"

namespace modsim {

namespace {

using std::chrono::milliseconds;

// The module's own memory map: the defaults the library starts a path with.
constexpr uint16_t kIn = 0x800;
constexpr uint16_t kOut = 0xA00;
// In and Out are each 0x200 bytes, so In ends exactly where Out begins.
constexpr uint16_t kProcessBytes = 0x200;
constexpr uint16_t kMailboxToModule = 0xC00;
constexpr uint16_t kMailboxFromModule = 0xD20;
constexpr uint16_t kControl = 0xFC0;
// 0xFC0 + 20 = 0xFD4; the status word is stored there high byte first.
constexpr uint16_t kStatusWord = kControl + 20;
// The application writes 0xFFE and the module 0xFFF; only writes covering 0xFFE wake the module
// thread.
constexpr uint16_t kApplicationRegister = 0xFFE;
constexpr uint16_t kModuleRegister = 0xFFF;
constexpr uint32_t kMemorySize = 4096;

// The low three bits request areas, both bits of 0x18 must be set for any request to be granted,
// and 0x40 and 0x80 are mailbox toggles compared between the two registers.
constexpr uint8_t kAreaBits = 0x07;
constexpr uint8_t kAreaIn = 0x04;
constexpr uint8_t kRequestFlags = 0x18;
constexpr uint8_t kControlRequest = 0x10;
constexpr uint8_t kMailFromModule = 0x40;
constexpr uint8_t kMailToModule = 0x80;

// Status words a starting module passes through: slow enough that a 1 ms poll
// sees each, and more of them than the six changes a poller waits for, so a
// poller held up now and then still sees enough.
constexpr uint16_t kStartupWords[] = {0x0001, 0x0002, 0x0003, 0x0004, 0x0005,
                                      0x0006, 0x0007, 0x0008, 0x0009, kSimRunningWord};
// Ten words four milliseconds apart put the running word about 40 ms after the module is released
// from reset.
constexpr milliseconds kStartupStep{4};
// Without a wake-up the module thread still looks at the memory every 100 ms.
constexpr milliseconds kIdleWake{100};

// Past this many entries accesses are still counted but no longer logged.
constexpr size_t kLogCapacity = 4096;
constexpr size_t kTakenCapacity = 1024;
constexpr uint32_t kTransportError = 1;
// A request header claiming more than this many bytes is treated as out of step.
constexpr uint32_t kFrameMax = 298;

uint16_t MailDataLength(const MOD_MailMessage& message) {
  // Header word 3 gives the data length, clamped to MOD_MAIL_DATA_MAX.
  return std::min<uint16_t>(message.myHeader[3], MOD_MAIL_DATA_MAX);
}

}  // namespace

SimPath::SimPath(const SimOptions& options) : myOptions(options) {}

// Stops and joins the module thread so it cannot run against a destroyed path.
SimPath::~SimPath() { ParallelClose(); }

uint32_t SimPath::PathType() {
  std::lock_guard lock(myMutex);
  return myOptions.myPathType;
}

bool SimPath::WantsProvider() {
  std::lock_guard lock(myMutex);
  return !myOptions.myNoProvider;
}

// Applied to a copy, so a bad token leaves the options as they were; the module thread is woken so
// a changed delay or loopback takes effect on its next look.
uint32_t SimPath::Configure(const char* tokens) {
  std::lock_guard lock(myMutex);
  SimOptions options = myOptions;
  if (!ApplyTokens(tokens, &options)) return kSimBadSelector;
  myOptions = options;
  myModuleWake.notify_one();
  return 0;
}

// The size must be exactly 4096, and a second open while the module thread runs fails. The module
// register starts with only the control-request bit, if bit4 was given; myStop is cleared so a
// path can be opened again after a close.
uint32_t SimPath::ParallelOpen(uint32_t size) {
  std::lock_guard lock(myMutex);
  if (myOptions.myOpenResult != 0) return myOptions.myOpenResult;
  if (size != kMemorySize || myModuleThread.joinable()) return kTransportError;
  FillControlArea();
  myDpram[kModuleRegister] = myOptions.myControlRequest ? kControlRequest : 0;
  myStop = false;
  myModuleThread = std::thread([this] { ModuleLoop(); });
  return 0;
}

void SimPath::ParallelClose() {
  {
    std::lock_guard lock(myMutex);
    // Set under the lock so the loop sees it at its next check.
    myStop = true;
  }
  myModuleWake.notify_one();
  // Joined without the lock, which the module thread needs in order to leave its wait and exit.
  if (myModuleThread.joinable()) myModuleThread.join();
}

// The status bytes start at the status word, so this also sets the status word from their first
// two bytes.
void SimPath::FillControlArea() {
  const uint8_t identity[16] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11,
                                0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
  const uint8_t status[26] = {0x00, 0x42, 0x00, 0x00, 0x00, 0x1A, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x1B,
                              0x1C, 0x27, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::memcpy(myDpram + kControl, identity, sizeof identity);
  std::memcpy(myDpram + kStatusWord, status, sizeof status);
}

uint32_t SimPath::Read(uint16_t address, void* buffer, uint32_t length, SimAccessKind kind) {
  std::lock_guard lock(myMutex);
  // Widened to 32 bits so the sum cannot wrap: address 0xFFF with length 2 gives 4097 and fails.
  if (uint32_t(address) + length > kMemorySize) return kTransportError;
  std::memcpy(buffer, myDpram + address, length);
  Log(kind, address, length);
  return 0;
}

uint32_t SimPath::Write(uint16_t address, const void* buffer, uint32_t length, SimAccessKind kind) {
  std::lock_guard lock(myMutex);
  if (uint32_t(address) + length > kMemorySize) return kTransportError;
  std::memcpy(myDpram + address, buffer, length);
  Log(kind, address, length);
  // Only a write covering 0xFFE wakes the module: address 0xFFE with length 1 does, while address
  // 0xFFC with length 2 ends at 0xFFE and does not.
  if (address <= kApplicationRegister && address + length > kApplicationRegister) myModuleWake.notify_one();
  return 0;
}

// Called with the path lock held.
void SimPath::Log(SimAccessKind kind, uint16_t address, uint32_t length) {
  ++myCounters[kSimAccesses];
  if (myLog.size() < kLogCapacity) myLog.push_back(SimAccess{uint32_t(kind), address, length});
}

uint32_t SimPath::Command(MOD_CommandBlock* block) {
  // A unique_lock, because the wait command releases it while waiting.
  std::unique_lock lock(myMutex);
  uint32_t status = MOD_STATUS_NOT_SUPPORTED;
  switch (block->myCode) {
    case MOD_COMMAND_RESET:
      status = block->myLength >= 1 ? Reset(block->myData[0]) : uint32_t(MOD_STATUS_INVALID_ARGUMENT);
      break;
    case MOD_COMMAND_WAIT: {
      uint16_t wait = 0;
      // Copied in host byte order; with fewer than two bytes the wait stays 0, so the event is
      // only checked, not waited for.
      if (block->myLength >= 2) std::memcpy(&wait, block->myData, sizeof wait);
      status = Wait(lock, wait);
      break;
    }
    case MOD_COMMAND_LED:
      ++myCounters[kSimLedCommands];
      status = MOD_STATUS_INVALID_ARGUMENT;
      // Only a two-byte LED value is taken; any other length is rejected and leaves the LED
      // unchanged.
      if (block->myLength == 2) {
        std::memcpy(myLed, block->myData, 2);
        status = myOptions.myLedStatus;
      }
      break;
    case MOD_COMMAND_QUERY_OVERRIDE: {
      ++myCounters[kSimOverrideQueries];
      // The data bytes form the operation name, compared exactly against the override tokens.
      std::string name(reinterpret_cast<const char*>(block->myData), block->myLength);
      const auto& names = myOptions.myOverrides;
      status = std::find(names.begin(), names.end(), name) != names.end() ? MOD_STATUS_DONE
                                                                          : MOD_STATUS_NOT_SUPPORTED;
      break;
    }
    default:
      break;
  }
  // The simulated status goes back in the block's code field, while the return value is the
  // transport result set by commandfail, so a command can succeed at one level and fail at the
  // other.
  block->myCode = status;
  return myOptions.myCommandResult;
}

// Mode 0 holds the module in reset, mode 1 lets it start again.
uint32_t SimPath::Reset(uint8_t mode) {
  ++myCounters[kSimResetCommands];
  // A nonzero resetstatus fails every reset without changing the module.
  if (myOptions.myResetStatus != 0) return myOptions.myResetStatus;
  if (mode == 0) {
    // Holding in reset drops queued outgoing mail, clears any delay timer and zeroes the module
    // register, which also sets the register event.
    myPhase = Phase::kInReset;
    myOutgoing.clear();
    myNoticedAt.reset();
    WriteStatusWord(kSimResetWord);
    WriteModuleRegister(0);
    return MOD_STATUS_DONE;
  }
  if (mode == 1) {
    // Releasing a module that is not held in reset reports success and changes nothing.
    if (myPhase == Phase::kInReset) {
      myPhase = Phase::kStarting;
      myStartupStep = 0;
      myNextStartupStep = Clock::now() + kStartupStep;
      myModuleWake.notify_one();
    }
    return MOD_STATUS_DONE;
  }
  return MOD_STATUS_INVALID_ARGUMENT;
}

// Like an interrupt event: a register write before the wait is not lost, and a
// successful wait consumes it.
uint32_t SimPath::Wait(std::unique_lock<std::mutex>& lock, uint16_t wait) {
  ++myCounters[kSimWaitCommands];
  // nowait and waitstatus answer at once without touching the event, so a pending event stays set.
  if (myOptions.myNoWait) return MOD_STATUS_NOT_SUPPORTED;
  if (myOptions.myHasWaitStatus) return myOptions.myWaitStatus;
  // The predicate is checked before any waiting, so an event set earlier returns at once.
  if (!myRegisterEvent.wait_until(lock, Clock::now() + milliseconds(wait), [this] { return myEventSet; })) {
    return MOD_STATUS_WAIT_TIMED_OUT;
  }
  myEventSet = false;
  return MOD_STATUS_DONE;
}

// Reset and the module thread change the module register only through here, so Wait sees each
// change.
void SimPath::WriteModuleRegister(uint8_t value) {
  myDpram[kModuleRegister] = value;
  myEventSet = true;
  myRegisterEvent.notify_all();
}

void SimPath::WriteStatusWord(uint16_t value) {
  myDpram[kStatusWord] = uint8_t(value >> 8);
  myDpram[kStatusWord + 1] = uint8_t(value);
}

void SimPath::ModuleLoop() {
  std::unique_lock lock(myMutex);
  // The lock is held while the module looks at memory and released only inside the wait.
  while (!myStop) {
    Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> next = ModuleStep(now);
    // A step that did work returns now, so the next step runs at once, until nothing is left to
    // do.
    if (next && *next <= now) continue;
    myModuleWake.wait_until(lock, next ? *next : now + kIdleWake);
  }
}

// One look at the memory; returns when the module wants to look again (nothing:
// only when the application writes its register or a hook wakes it).
std::optional<Clock::time_point> SimPath::ModuleStep(Clock::time_point now) {
  if (myPhase == Phase::kInReset) return std::nullopt;
  if (myPhase == Phase::kStarting) {
    if (now < myNextStartupStep) return myNextStartupStep;
    // Example: released at t, the first word appears at t+4 ms and the tenth, the running word, at
    // about t+40 ms.
    WriteStatusWord(kStartupWords[myStartupStep++]);
    if (myStartupStep < std::size(kStartupWords)) {
      myNextStartupStep = now + kStartupStep;
      return myNextStartupStep;
    }
    // Started: nothing granted, both mailboxes in step with the application.
    myPhase = Phase::kRunning;
    // Copying the application's mail bits makes both mailboxes look settled, so nothing left in
    // them before startup is taken as new.
    uint8_t application = myDpram[kApplicationRegister];
    WriteModuleRegister(uint8_t((application & (kMailFromModule | kMailToModule)) |
                                (myOptions.myControlRequest ? kControlRequest : 0)));
    return now;
  }
  if (!HasWork()) {
    myNoticedAt.reset();
    return std::nullopt;
  }
  // With slow=50, work first noticed at t is done at t+50; if the work disappears before then, the
  // timer is cleared.
  if (myOptions.myDelay != 0) {
    if (!myNoticedAt) myNoticedAt = now;
    Clock::time_point due = *myNoticedAt + milliseconds(myOptions.myDelay);
    if (now < due) return due;
  }
  DoWork();
  myNoticedAt.reset();
  return now;
}

bool SimPath::HasWork() const {
  uint8_t application = myDpram[kApplicationRegister];
  uint8_t module = myDpram[kModuleRegister];
  // Example: application 0x1C has both request flags and asks for area 0x04, so granted is 0x04
  // and a module register of 0x00 shows work; application 0x04 alone grants nothing.
  uint8_t granted = (application & kRequestFlags) == kRequestFlags ? (application & kAreaBits) : 0;
  if ((module & kAreaBits) != granted) return true;
  // Differing 0x80 bits mean the application has put a mail in the mailbox to the module.
  if (((application ^ module) & kMailToModule) != 0) return true;
  // Outgoing mail goes out only when the 0x40 bits match, which the module breaks each time it
  // delivers one.
  return !myOutgoing.empty() && ((application ^ module) & kMailFromModule) == 0;
}

void SimPath::DoWork() {
  uint8_t application = myDpram[kApplicationRegister];
  uint8_t module = myDpram[kModuleRegister];
  uint8_t next = module;
  uint8_t granted = (application & kRequestFlags) == kRequestFlags ? (application & kAreaBits) : 0;
  if ((module & kAreaBits) != granted) {
    // The network sends back what the application put into the In area.
    if ((module & kAreaIn) != 0 && (granted & kAreaIn) == 0 && myOptions.myLoopback) {
      std::memmove(myDpram + kOut, myDpram + kIn, kProcessBytes);
    }
    // Area bits become exactly what is granted, releasing and granting in one step.
    next = uint8_t((next & ~kAreaBits) | granted);
  }
  if (((application ^ module) & kMailToModule) != 0) {
    TakeMail();
    next ^= kMailToModule;
  }
  // At most one outgoing mail is delivered per step.
  if (!myOutgoing.empty() && ((application ^ next) & kMailFromModule) == 0) {
    DeliverMail(myOutgoing.front());
    myOutgoing.pop_front();
    next ^= kMailFromModule;
  }
  // All changes reach the register in one write, which sets the register event once.
  if (next != module) WriteModuleRegister(next);
}

void SimPath::TakeMail() {
  MOD_MailMessage message{};
  // Header words are read high byte first from 0xC00; the data follows at offset 32.
  for (int i = 0; i < MOD_MAIL_HEADER_WORDS; ++i) message.myHeader[i] = Word(myDpram + kMailboxToModule + 2 * i);
  std::memcpy(message.myData, myDpram + kMailboxToModule + 32, MailDataLength(message));
  Remember(message);
}

void SimPath::Remember(const MOD_MailMessage& message) {
  // Every mail is counted, but only the first 1024 are kept for TakenMail.
  ++myCounters[kSimMailsTaken];
  if (myTaken.size() < kTakenCapacity) myTaken.push_back(message);
  if (myOptions.myEcho) {
    MOD_MailMessage answer = message;
    // With echo on, each taken mail is queued back with the answer mark set in header word 0.
    answer.myHeader[0] |= kSimAnswerMark;
    myOutgoing.push_back(answer);
  }
}

void SimPath::DeliverMail(const MOD_MailMessage& message) {
  for (int i = 0; i < MOD_MAIL_HEADER_WORDS; ++i) {
    myDpram[kMailboxFromModule + 2 * i] = uint8_t(message.myHeader[i] >> 8);
    myDpram[kMailboxFromModule + 2 * i + 1] = uint8_t(message.myHeader[i]);
  }
  std::memcpy(myDpram + kMailboxFromModule + 32, message.myData, MailDataLength(message));
}

uint32_t SimPath::SerialOpen(uint32_t bitRate, uint32_t dataBits, uint32_t parity, uint32_t stopBits) {
  std::lock_guard lock(myMutex);
  if (myOptions.myOpenResult != 0) return myOptions.myOpenResult;
  // Only 57600 bit/s and 8 data bits, with parity and stop bits both given as 0, are accepted.
  if (bitRate != 57600 || dataBits != 8 || parity != 0 || stopBits != 0) return kTransportError;
  mySerialOpen = true;
  return 0;
}

void SimPath::SerialClose() {
  std::lock_guard lock(myMutex);
  mySerialOpen = false;
  // Drops partial request bytes and queued answers; injected answers and the last request stay.
  myIncoming.clear();
  myAnswers.clear();
}

uint32_t SimPath::SerialWrite(const void* buffer, uint32_t* count) {
  std::lock_guard lock(myMutex);
  if (!mySerialOpen) return kTransportError;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  // All bytes are taken; complete frames are cut off the front and handled in order, and a partial
  // one waits for more bytes.
  myIncoming.insert(myIncoming.end(), bytes, bytes + *count);
  while (myIncoming.size() >= 4) {
    uint16_t length = Word(myIncoming.data());
    // Example: a 10-byte frame starts 00 0A FF F5; a length below 8 or above 298, or a complement
    // that does not match, discards the whole buffer.
    if (length != uint16_t(~Word(myIncoming.data() + 2)) || length < 8 || length > kFrameMax) {
      // Out of step: drop everything and wait for the next request.
      myIncoming.clear();
      break;
    }
    if (myIncoming.size() < length) break;
    std::vector<uint8_t> frame(myIncoming.begin(), myIncoming.begin() + length);
    myIncoming.erase(myIncoming.begin(), myIncoming.begin() + length);
    HandleFrame(frame);
  }
  return 0;
}

void SimPath::HandleFrame(const std::vector<uint8_t>& frame) {
  ++myCounters[kSimSerialRequests];
  // Recorded first, so LastSerialRequest shows even frames answered with an error or not at all.
  myLastRequest = frame;
  Clock::time_point now = Clock::now();
  Clock::time_point readyAt = now + milliseconds(myOptions.myDelay);
  // Injected answers are used verbatim for the next request, before the check value is looked at
  // and without the badcheck or badcomplement changes.
  if (!myInjected.empty()) {
    myAnswers.push_back(Answer{readyAt, std::move(myInjected.front())});
    myInjected.pop_front();
    return;
  }
  // silent gives no answer unless one was injected.
  if (myOptions.mySilent) return;
  size_t length = frame.size();
  // The check covers everything but its own last two bytes.
  if (ModbusCheckValue(frame.data(), length - 2) != Word(frame.data() + length - 2)) {
    SendAnswer(AnswerFrame(kSimStatusBadFrame, {}), readyAt);
    return;
  }
  // The command word sits at offset 4, where answers carry their status.
  switch (Word(frame.data() + 4)) {
    case 0x0011:
      SendAnswer(AnswerFrame(myOptions.myOpenStatus,
                             {uint8_t(myOptions.myOpenPayload >> 8), uint8_t(myOptions.myOpenPayload)}),
                 readyAt);
      break;
    case 0x002A: {
      // 42 is 8 bytes of frame words, 32 of mail header and 2 of check; the data is what lies
      // between, so a 298-byte frame carries 256 data bytes.
      if (length < 42) {
        SendAnswer(AnswerFrame(kSimStatusBadFrame, {}), readyAt);
        break;
      }
      MOD_MailMessage message{};
      for (int i = 0; i < MOD_MAIL_HEADER_WORDS; ++i) message.myHeader[i] = Word(frame.data() + 8 + 2 * i);
      std::memcpy(message.myData, frame.data() + 40, length - 42);
      Remember(message);
      SendAnswer(AnswerFrame(myOptions.myMailStatus, {}), readyAt);
      break;
    }
    case 0x0026: {
      if (myOutgoing.empty()) {
        // Nothing arrives while the request waits: "no mail" when its time is up.
        Clock::time_point limit = now + milliseconds(Word(frame.data() + 6));
        SendAnswer(AnswerFrame(kSimStatusNoMail, {}), std::max(readyAt, limit));
        break;
      }
      // The mail comes from the same queue the parallel mailbox delivers from, so each mail goes
      // out by one route only.
      const MOD_MailMessage& message = myOutgoing.front();
      std::vector<uint8_t> payload;
      for (uint16_t word : message.myHeader) PutWord(payload, word);
      payload.insert(payload.end(), message.myData, message.myData + MailDataLength(message));
      myOutgoing.pop_front();
      // Payload: every header word high byte first, then the data clamped by header word 3.
      SendAnswer(AnswerFrame(0, payload), readyAt);
      break;
    }
    default:
      SendAnswer(AnswerFrame(kSimStatusUnknownCommand, {}), readyAt);
      break;
  }
}

void SimPath::SendAnswer(std::vector<uint8_t> frame, Clock::time_point readyAt) {
  // badcheck flips every bit of the last check byte and badcomplement the low bit of the
  // complement word, so the receiver sees a bad check value or mismatched length words.
  if (myOptions.myBadCheck) frame.back() ^= 0xFF;
  if (myOptions.myBadComplement) frame[3] ^= 0x01;
  myAnswers.push_back(Answer{readyAt, std::move(frame)});
}

uint32_t SimPath::SerialRead(void* buffer, uint32_t* count, uint32_t timeLimit) {
  // The deadline is fixed on entry, so time spent waiting for the lock counts against the limit.
  Clock::time_point deadline = Clock::now() + milliseconds(timeLimit);
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t want = *count;
  uint32_t got = 0;
  std::unique_lock lock(myMutex);
  if (!mySerialOpen) return kTransportError;
  for (;;) {
    Clock::time_point now = Clock::now();
    // Only answers whose ready time has passed are read; a read can stop partway through an
    // answer, leaving the rest for the next read.
    while (got < want && !myAnswers.empty() && myAnswers.front().myReadyAt <= now) {
      std::vector<uint8_t>& bytes = myAnswers.front().myBytes;
      size_t take = std::min<size_t>(want - got, bytes.size());
      std::memcpy(out + got, bytes.data(), take);
      bytes.erase(bytes.begin(), bytes.begin() + take);
      got += uint32_t(take);
      if (bytes.empty()) myAnswers.pop_front();
    }
    // Timing out is not an error: the call returns 0 with count set to the bytes gathered,
    // possibly none.
    if (got == want || now >= deadline) break;
    Clock::time_point wake = deadline;
    if (!myAnswers.empty()) wake = std::min(wake, myAnswers.front().myReadyAt);
    lock.unlock();
    // Sleeps without the lock until the deadline or the next answer's ready time, whichever comes
    // first.
    std::this_thread::sleep_until(wake);
    lock.lock();
  }
  *count = got;
  return 0;
}

uint32_t SimPath::InAmount(uint32_t* count) {
  std::lock_guard lock(myMutex);
  Clock::time_point now = Clock::now();
  uint32_t ready = 0;
  for (const Answer& answer : myAnswers) {
    // Counting stops at the first answer not yet ready, even if one behind it is.
    if (answer.myReadyAt > now) break;
    ready += uint32_t(answer.myBytes.size());
  }
  *count = ready;
  return 0;
}

uint32_t SimPath::OutAmount(uint32_t* count) {
  std::lock_guard lock(myMutex);
  ++myCounters[kSimOutAmountPolls];
  *count = 0;
  // Example: outpending=2 makes the next polls report 1, 1 and then 0.
  if (myOptions.myOutPending != 0) {
    --myOptions.myOutPending;
    *count = 1;
  }
  return 0;
}

uint32_t SimPath::OverrideCall(const char* name, uint32_t argument) {
  std::lock_guard lock(myMutex);
  // operator[] creates the entry on first call; it holds the call count and the last argument.
  auto& [calls, last] = myOverrideCalls[name];
  ++calls;
  last = argument;
  return myOptions.myOverrideResult;
}

uint32_t SimPath::Peek(uint16_t address, void* buffer, uint32_t length) {
  std::lock_guard lock(myMutex);
  if (uint32_t(address) + length > kMemorySize) return kTransportError;
  std::memcpy(buffer, myDpram + address, length);
  return 0;
}

uint32_t SimPath::Poke(uint16_t address, const void* buffer, uint32_t length) {
  std::lock_guard lock(myMutex);
  if (uint32_t(address) + length > kMemorySize) return kTransportError;
  std::memcpy(myDpram + address, buffer, length);
  // A poke over the module register sets the register event just as the module's own writes do,
  // and every poke wakes the module thread.
  if (address <= kModuleRegister && address + length > kModuleRegister) {
    myEventSet = true;
    myRegisterEvent.notify_all();
  }
  myModuleWake.notify_one();
  return 0;
}

uint32_t SimPath::AccessLog(SimAccess* entries, uint32_t capacity) {
  std::lock_guard lock(myMutex);
  uint32_t count = uint32_t(myLog.size());
  std::copy_n(myLog.begin(), std::min(count, capacity), entries);
  // Returns the total held, which may exceed capacity; only the first capacity entries are copied.
  return count;
}

void SimPath::ClearLog() {
  std::lock_guard lock(myMutex);
  myLog.clear();
}

uint32_t SimPath::Counter(uint32_t counter) {
  std::lock_guard lock(myMutex);
  // An unknown counter number reads as 0.
  return counter < kSimCounterCount ? myCounters[counter] : 0;
}

uint32_t SimPath::QueueMail(const MOD_MailMessage& message) {
  std::lock_guard lock(myMutex);
  myOutgoing.push_back(message);
  // Woken so the module can deliver it without waiting for its idle check.
  myModuleWake.notify_one();
  return 0;
}

uint32_t SimPath::TakenMail(uint32_t index, MOD_MailMessage* message) {
  std::lock_guard lock(myMutex);
  // An index past the kept mails fails with the transport error.
  if (index >= myTaken.size()) return kTransportError;
  *message = myTaken[index];
  return 0;
}

uint32_t SimPath::QueueSerialAnswer(const uint8_t* bytes, uint32_t count) {
  std::lock_guard lock(myMutex);
  myInjected.emplace_back(bytes, bytes + count);
  return 0;
}

uint32_t SimPath::LastSerialRequest(uint8_t* bytes, uint32_t capacity) {
  std::lock_guard lock(myMutex);
  std::copy_n(myLastRequest.begin(), std::min<size_t>(capacity, myLastRequest.size()), bytes);
  // Returns the full size so a caller can tell its buffer was too small.
  return uint32_t(myLastRequest.size());
}

uint32_t SimPath::OverrideCalls(const char* name, uint32_t* lastArgument) {
  std::lock_guard lock(myMutex);
  auto found = myOverrideCalls.find(name);
  if (found == myOverrideCalls.end()) return 0;
  if (lastArgument != nullptr) *lastArgument = found->second.second;
  return found->second.first;
}

uint32_t SimPath::LedState() {
  std::lock_guard lock(myMutex);
  // The two bytes from the last accepted LED command, the first as the high byte.
  return uint32_t(myLed[0]) << 8 | myLed[1];
}

}  // namespace modsim
