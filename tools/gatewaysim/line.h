#pragma once
// The gateway's serial line: a pty or a tty device, paced both ways at the baud rate,
// the line faults applied to what is sent, and a transcript of both directions.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "options.h"

namespace gatewaysim {

inline constexpr int kTimeout = -1;
inline constexpr int kStopped = -2;

// Set by the signal handler; every wait of the simulator ends soon after.
void RequestStop();
bool StopRequested();

class Line {
 public:
  Line() = default;
  ~Line();
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  bool OpenPty(const std::string& link, std::string* error);
  bool OpenDevice(const std::string& path, int baud, std::string* error);
  const std::string& DevicePath() const { return myDevicePath; }
  bool OpenLog(const std::string& path, std::string* error);

  void SetPacing(int baud) { myPacingBaud = baud; }
  // Terminal text goes out in bursts with pauses; YMODEM blocks are left whole.
  void SetBursty(bool bursty) { myBursty = bursty; }
  void SetFaults(const Faults& faults);

  // A byte, kTimeout, or kStopped; timeoutMs < 0 waits without end.
  int ReadByte(int timeoutMs);
  // Up to n bytes, ending early when the line stays quiet for gapMs.
  size_t ReadBlock(uint8_t* data, size_t n, int gapMs);
  void Send(std::string_view text);
  void Send(const uint8_t* data, size_t n);
  // Lets time pass while whatever arrives is thrown away.
  void Discard(int ms);
  void Note(const std::string& note);

  // Rate faults may be limited to YMODEM transfers or to the terminal.
  void SetInTransfer(bool inTransfer) { myInTransfer = inTransfer; }
  // Something the gateway was asked to do; may start the silence fault.
  void Event(const std::string& name);

 private:
  bool Fill(int timeoutMs);
  void WriteRaw(const uint8_t* data, size_t n);
  void WritePaced(const uint8_t* data, size_t n);
  void WriteBursts(const uint8_t* data, size_t n);
  void Log(const char* direction, const uint8_t* data, size_t n);
  bool Silent();
  void StartSilence();
  double Seconds() const;

  int myFd = -1;
  int mySlaveFd = -1;
  std::string myDevicePath;
  std::string myLinkPath;
  std::FILE* myLog = nullptr;
  std::chrono::steady_clock::time_point myStart = std::chrono::steady_clock::now();

  int myPacingBaud = 0;
  bool myBursty = false;
  std::mt19937 myBurstRandom{7};
  std::chrono::steady_clock::time_point myLineFree{};
  std::chrono::steady_clock::time_point myReceiveFree{};

  uint8_t myBuffer[4096];
  size_t myHead = 0;
  size_t myTail = 0;

  Faults myFaults;
  std::mt19937 myRandom{1};
  bool myInTransfer = false;
  bool myAnswerPending = false;
  bool mySilenceUsed = false;
  bool mySilent = false;
  bool mySilentForGood = false;
  std::chrono::steady_clock::time_point mySilentUntil{};
  long long myBytesSent = 0;
  long long mySilentAfterBytes = -1;
};

}  // namespace gatewaysim
