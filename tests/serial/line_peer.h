#pragma once
// The gateway's end of the line in tests. Natively a pty pair made here, whose
// other end is named to the plug-in as a COM link in a private folder; under
// Wine a second COM port that the test fixture maps to the other end of a
// socat pty pair.
#include <cstddef>
#include <cstdint>
#include <string>

class LinePeer {
 public:
  // False (and a reason) when this build or environment has no line to offer.
  bool Open(std::string* reason);
  void Close();
  ~LinePeer() { Close(); }
  // The COM number the plug-in opens to reach this peer.
  int32_t PortNumber() const { return myPortNumber; }
  bool Write(const void* bytes, size_t n);
  // Everything that arrives within waitMs (stops early once n bytes came).
  size_t Read(void* buffer, size_t n, uint32_t waitMs);

 private:
  int32_t myPortNumber = 0;
#if defined(_WIN32)
  void* myHandle = nullptr;
#else
  int myMaster = -1;
  int mySlave = -1;
  std::string myFolder;
#endif
};

uint64_t TestMilliseconds();
