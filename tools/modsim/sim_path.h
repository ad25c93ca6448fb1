/*
 * Declares SimPath, which stands in for one module on either a parallel or a serial path. Its
 * public calls fall into the parallel transport (open, addressed reads and writes, command
 * blocks), the serial transport (open, byte writes, timed reads, pending amounts), provider
 * overrides, and test hooks. The test hooks read back the access log, counters, taken mail, serial
 * requests and override counts, or inject mail, memory contents and serial answers. The private
 * helpers and the state they share are reached under myMutex, which also pairs with both condition
 * variables.
 */
#pragma once
// One simulated module behind one path. On a parallel path the module lives on
// its own thread and meets the application only in the dual-port memory, which
// one mutex guards; on a serial path it answers each request frame.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "modaccess/mod_types.h"
#include "modsim.h"
#include "sim_options.h"

namespace modsim {

using Clock = std::chrono::steady_clock;

class SimPath {
 public:
  explicit SimPath(const SimOptions& options);
  ~SimPath();
  // Copying is deleted because the object owns a std::thread and a std::mutex, and neither can be
  // copied.
  SimPath(const SimPath&) = delete;
  SimPath& operator=(const SimPath&) = delete;

  uint32_t PathType();
  bool WantsProvider();
  uint32_t Configure(const char* tokens);

  // Parallel transport.
  uint32_t ParallelOpen(uint32_t size);
  void ParallelClose();
  uint32_t Read(uint16_t address, void* buffer, uint32_t length, SimAccessKind kind);
  uint32_t Write(uint16_t address, const void* buffer, uint32_t length, SimAccessKind kind);
  uint32_t Command(MOD_CommandBlock* block);

  // Serial transport.
  uint32_t SerialOpen(uint32_t bitRate, uint32_t dataBits, uint32_t parity, uint32_t stopBits);
  void SerialClose();
  uint32_t SerialWrite(const void* buffer, uint32_t* count);
  uint32_t SerialRead(void* buffer, uint32_t* count, uint32_t timeLimit);
  uint32_t InAmount(uint32_t* count);
  uint32_t OutAmount(uint32_t* count);

  // Operations the provider takes over: counted, answered with the configured result.
  uint32_t OverrideCall(const char* name, uint32_t argument);

  // Test hooks.
  uint32_t Peek(uint16_t address, void* buffer, uint32_t length);
  uint32_t Poke(uint16_t address, const void* buffer, uint32_t length);
  uint32_t AccessLog(SimAccess* entries, uint32_t capacity);
  void ClearLog();
  uint32_t Counter(uint32_t counter);
  uint32_t QueueMail(const MOD_MailMessage& message);
  uint32_t TakenMail(uint32_t index, MOD_MailMessage* message);
  uint32_t QueueSerialAnswer(const uint8_t* bytes, uint32_t count);
  uint32_t LastSerialRequest(uint8_t* bytes, uint32_t capacity);
  uint32_t OverrideCalls(const char* name, uint32_t* lastArgument);
  uint32_t LedState();

 private:
  enum class Phase { kRunning, kInReset, kStarting };
  // A serial answer held back until myReadyAt. SendAnswer supplies both the frame and that time.
  struct Answer {
    Clock::time_point myReadyAt;
    std::vector<uint8_t> myBytes;
  };

  // Everything below runs with myMutex held.
  void ModuleLoop();
  std::optional<Clock::time_point> ModuleStep(Clock::time_point now);
  bool HasWork() const;
  void DoWork();
  void TakeMail();
  void DeliverMail(const MOD_MailMessage& message);
  void WriteModuleRegister(uint8_t value);
  void WriteStatusWord(uint16_t value);
  void FillControlArea();
  void Log(SimAccessKind kind, uint16_t address, uint32_t length);
  void Remember(const MOD_MailMessage& message);
  uint32_t Reset(uint8_t mode);
  // Takes the caller's std::unique_lock, the form a std::condition_variable wait requires, so the
  // mutex can be released while waiting and held again on return.
  uint32_t Wait(std::unique_lock<std::mutex>& lock, uint16_t milliseconds);
  void HandleFrame(const std::vector<uint8_t>& frame);
  void SendAnswer(std::vector<uint8_t> frame, Clock::time_point readyAt);

  std::mutex myMutex;
  // Both condition variables wait on myMutex, so every wait and notify goes through the same lock
  // as the state they watch.
  std::condition_variable myModuleWake;
  std::condition_variable myRegisterEvent;
  SimOptions myOptions;
  // The dual-port memory image: 4096 bytes, all zero at construction.
  uint8_t myDpram[4096] = {};
  bool myEventSet = false;
  std::thread myModuleThread;
  bool myStop = false;
  Phase myPhase = Phase::kRunning;
  size_t myStartupStep = 0;
  Clock::time_point myNextStartupStep;
  std::optional<Clock::time_point> myNoticedAt;
  std::deque<MOD_MailMessage> myOutgoing;
  std::vector<MOD_MailMessage> myTaken;
  std::vector<SimAccess> myLog;
  uint32_t myCounters[kSimCounterCount] = {};
  // Keyed by the operation name given to OverrideCall. Each name holds a pair of 32-bit values.
  std::map<std::string, std::pair<uint32_t, uint32_t>> myOverrideCalls;
  uint8_t myLed[2] = {};
  // Serial side.
  bool mySerialOpen = false;
  std::vector<uint8_t> myIncoming;
  std::deque<Answer> myAnswers;
  std::deque<std::vector<uint8_t>> myInjected;
  std::vector<uint8_t> myLastRequest;
};

}  // namespace modsim
