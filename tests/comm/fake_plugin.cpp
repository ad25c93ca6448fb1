// A connection plug-in for the host's tests, built in several variants: without
// CNX_GetConnectionInfo (FAKE_NO_INFO), without CNX_SendData (FAKE_ADDRESS_ONLY).
// FAKE_Control lets a test steer it and read what the host called.
#include <cstring>

#include "connections/serial/serialconn.h"
#include "fake_plugin.h"

namespace {
// Zero-initialized as a static object, and the one object that every entry point below reads or
// counts into. FAKE_Control hands out its address, so a test that loads this library sees the same
// counters the host's calls move.
FakeControl gControl;
}

CNX_API FakeControl* FAKE_Control() { return &gControl; }

#ifndef FAKE_NO_INFO
// Widens FAKE_ID unit by unit into name and copies it unchanged into id; both buffers must hold
// the text plus its terminator.
CNX_API void CNX_GetConnectionInfo(CNX_Char* name, char* id) {
  const char* text = FAKE_ID;
  size_t i = 0;
  for (; text[i] != 0; ++i) name[i] = CNX_Char(text[i]);
  name[i] = 0;
  std::strcpy(id, FAKE_ID);
}
#endif

CNX_API CNX_Bool CNX_InitConnection() {
  ++gControl.initCalls;
  return gControl.refuseInit ? 0 : 1;
}
CNX_API void CNX_ShutdownConnection() { ++gControl.shutdownCalls; }
CNX_API uint32_t CNX_GetConnectionError() { return 0x10000022; }
CNX_API const CNX_Char* CNX_GetConnectionErrorString(uint32_t code) {
  static const CNX_Char kText[] = {'f', 'a', 'k', 'e', 0};
  return code == 0x10000022 ? kText : nullptr;
}
CNX_API void CNX_SetDebugFlags(uint32_t flags, const char* logPath) {
  gControl.debugFlags = flags;
  // Only sizeof - 1 bytes are copied, so the last byte of debugPath is never written here and
  // keeps the zero it started with; a long path is cut short and a null path is stored as empty.
  std::strncpy(gControl.debugPath, logPath != nullptr ? logPath : "", sizeof gControl.debugPath - 1);
}
CNX_API CNX_Bool CNX_SetConnectionData(const void* data, uint32_t size) {
  ++gControl.setDataCalls;
  gControl.lastSetSize = size;
  // lastSetSize keeps the full size, but at most 16 bytes are copied into each 16-byte array.
  std::memcpy(gControl.lastSetData, data, size < 16 ? size : 16);
  if (gControl.keepData) {
    gControl.dataSize = size < 16 ? size : 16;
    std::memcpy(gControl.data, data, gControl.dataSize);
  }
  return 1;
}
CNX_API CNX_Bool CNX_GetConnectionData(void* buffer, uint32_t* size) {
  ++gControl.getDataCalls;
  uint32_t n = gControl.dataSize;
  // Claims more than asked for when told to; never writes past the buffer.
  uint32_t write = n < *size ? n : *size;
  // With dataSize 20 and a caller's size of 8, the counting pattern writes the bytes 1 to 8 and
  // *size comes back as 20.
  for (uint32_t i = 0; i < write; ++i)
    static_cast<uint8_t*>(buffer)[i] = gControl.keepData && i < 16 ? gControl.data[i] : uint8_t(i + 1);
  *size = n;
  return 1;
}
CNX_API CNX_Handle CNX_OpenConnection(const void*) {
  ++gControl.openCalls;
  // The handle is the control block's address; none of the entry points here look at the handle
  // they are given.
  return &gControl;
}
CNX_API void CNX_CloseConnection(CNX_Handle) { ++gControl.closeCalls; }

#ifndef FAKE_ADDRESS_ONLY
CNX_API CNX_Bool CNX_SendData(CNX_Handle, const void* data, uint32_t length) {
  ++gControl.sendCalls;
  gControl.lastFrameLength = length;
  std::memcpy(gControl.lastFrame, data, length < 16 ? length : 16);
  return 1;
}
#endif
// Records nothing and reports success.
CNX_API CNX_Bool CNX_SendDataAddr(CNX_Handle, uint32_t, const void*, uint32_t) { return 1; }
CNX_API CNX_Bool CNX_ReceiveData(CNX_Handle, void* buffer, uint32_t* length) {
  // When there is no room, or answerNothing is set, the call still succeeds but delivers zero
  // bytes.
  if (gControl.answerNothing || *length == 0) {
    *length = 0;
    return 1;
  }
  static_cast<uint8_t*>(buffer)[0] = gControl.lastFrame[0];
  // With answerBytes 3 and room for 10, the answer is lastFrame[0] followed by three 'x' bytes,
  // four in all; with room for 2 it is lastFrame[0] and one 'x'. lastFrame changes only in
  // CNX_SendData, so in the FAKE_ADDRESS_ONLY build the first byte is whatever the control block
  // holds.
  uint32_t n = gControl.answerBytes + 1 < *length ? gControl.answerBytes + 1 : *length;
  for (uint32_t i = 1; i < n; ++i) static_cast<uint8_t*>(buffer)[i] = 'x';
  *length = n;
  return 1;
}
CNX_API CNX_Bool CNX_ShowConnectionConfig(void* parent) {
  ++gControl.showCalls;
  gControl.lastParent = parent;
  return gControl.refuseShow ? 0 : 1;
}
CNX_API void CNX_ResizeConnectionConfig() { ++gControl.resizeCalls; }
CNX_API void CNX_HideConnectionConfig() { ++gControl.hideCalls; }
CNX_API void CNX_UpdateConnection() { ++gControl.updateCalls; }
CNX_API void CNX_SelectLanguage(int32_t languageId) { gControl.language = languageId; }
