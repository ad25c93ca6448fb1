/*
 * Support code for the terminal tests. PluginLink names a device as COM<n> in a private folder
 * through a symlink and the BROVEX_COM_FOLDER variable. It then loads, initialises, configures and
 * opens the serial plug-in. Exchange sends a frame, polls for the answer and can raise the cancel
 * flag once a set number of exchanges is passed. LrzszPeer has socat make a pty pair and runs a
 * peer command on the far end in a background thread, whose exit status Wait returns after
 * joining.
 */
#include "comm_support.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "connections/serial/serial_types.h"

namespace commtest {

bool PluginLink::Open(const fs::path& device, int32_t portNumber, uint32_t baud) {
  std::error_code ec;
  fs::path link = myComFolder / ("COM" + std::to_string(portNumber));
  // A name left from an earlier run would make create_symlink fail, so it is removed first;
  // removing a missing name is no error.
  fs::remove(link, ec);
  fs::create_symlink(device, link, ec);
  if (ec) return false;
  // Set before Load and InitConnection are called; the third argument replaces any value an
  // earlier link left.
  setenv("BROVEX_COM_FOLDER", myComFolder.Path().c_str(), 1);
  // Loads only when no library is held yet, so a second Open on the same link reuses the loaded
  // one.
  if (myPlugin.library == nullptr && !myPlugin.Load()) return false;
  if (!myPlugin.InitConnection()) return false;
  SerialPortSettings settings{portNumber, kSerialAnySerial, baud};
  if (!myPlugin.SetConnectionData(&settings, sizeof settings)) return false;
  myHandle = myPlugin.OpenConnection(nullptr);
  return myHandle != nullptr;
}

void PluginLink::Close() {
  if (myPlugin.library == nullptr) return;
  if (myHandle != nullptr) myPlugin.CloseConnection(myHandle);
  myHandle = nullptr;
  myPlugin.ShutdownConnection();
  myPlugin.Unload();
}

bool PluginLink::Exchange(const uint8_t* frame, uint32_t frameLength, uint8_t* answer, uint32_t* answerLength) {
  int64_t count = ++myExchanges;
  // With myCancelAfter 2, exchanges 1 and 2 run plainly and the third raises myCancel before
  // sending; the frame is still sent.
  if (myCancelAfter >= 0 && count > myCancelAfter) myCancel = true;
  if (!myPlugin.SendData(myHandle, frame, frameLength)) return false;
  // A capacity of zero marks a send-only frame: nothing is read back.
  if (*answerLength == 0) return true;
  for (int i = 0; i < 1000; ++i) {
    // ReceiveData overwrites n, so each poll starts again from the caller's full capacity; after
    // 1000 empty polls the exchange fails.
    uint32_t n = *answerLength;
    if (!myPlugin.ReceiveData(myHandle, answer, &n)) return false;
    if (n > 0) {
      *answerLength = n;
      return true;
    }
  }
  return false;
}

void PluginLink::SetGatewayMessage(const char16_t* text) { myGatewayMessage = text != nullptr ? text : u""; }

LrzszPeer::LrzszPeer() {
  myNear = myDir / "near";
  myFar = myDir / "far";
  myPair.Start({"socat", "pty,raw,echo=0,link=" + myNear.string(), "pty,raw,echo=0,link=" + myFar.string()},
                "/dev/null");
  // Waits at most about 3 s (300 × 10 ms) for socat to create both links; if they never appear,
  // construction still ends and Start returns false.
  for (int i = 0; i < 300 && !(fs::exists(myNear) && fs::exists(myFar)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Joins the runner, since destroying a joinable std::thread calls std::terminate.
LrzszPeer::~LrzszPeer() { Wait(); }

bool LrzszPeer::Start(const fs::path& folder, const std::string& command, int timeoutSeconds) {
  if (!fs::exists(myFar)) return false;
  // Copied so that the thread holds its own path; the thread writes myStatus, which Wait reads
  // only after join.
  fs::path far = myFar;
  myRunner = std::thread([this, far, folder, command, timeoutSeconds] {
    myStatus = simtest::RunPeer(far, folder, command, timeoutSeconds);
  });
  // socat attaches within a few milliseconds; give it a head start.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return true;
}

int LrzszPeer::Wait() {
  if (myRunner.joinable()) myRunner.join();
  return myStatus;
}

std::u16string ToUtf16(const std::string& text) {
  std::u16string out;
  // Each byte becomes one code unit, so multibyte UTF-8 is not decoded; only single-byte text
  // comes through unchanged.
  for (unsigned char c : text) out += char16_t(c);
  return out;
}

}  // namespace commtest
