#pragma once
// What the small test plug-in (fake_plugin.cpp) shares with the tests that load
// it: the calls the host made and the answers it is to give.
#include <cstdint>

struct FakeControl {
  int initCalls, shutdownCalls, openCalls, closeCalls, getDataCalls, setDataCalls, updateCalls, sendCalls;
  uint32_t dataSize;  // reported by CNX_GetConnectionData
  uint8_t lastSetData[16];
  uint32_t lastSetSize;
  uint32_t debugFlags;
  char debugPath[512];
  int32_t language;
  uint8_t lastFrame[16];
  uint32_t lastFrameLength;
  bool answerNothing;  // CNX_ReceiveData delivers no bytes, ever
  bool refuseInit;
  // The configuration view: calls, the parent the host gave, a refusal to show.
  int showCalls, resizeCalls, hideCalls;
  void* lastParent;
  bool refuseShow;
  // When set, CNX_GetConnectionData reports these bytes (dataSize of them)
  // instead of the counting pattern, and CNX_SetConnectionData keeps them.
  bool keepData;
  uint8_t data[16];
  // Answers a read request with this many bytes (filling the caller's room at
  // most); 0: the status byte alone.
  uint32_t answerBytes;
};
