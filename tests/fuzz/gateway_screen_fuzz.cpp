// The information screens and the start-up report come from the gateway's
// terminal: any bytes must parse within bounds, and a failure changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/text.h"
#include "gateway/comm/gateway_info.h"
#include "gateway/comm/terminal.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Never exchanges a frame. It records the length of the last gateway message it was given and how
// many were set, so the restart checks below can tell whether the judge spoke. SetDrainAllowed
// hands its argument back.
class MessageLink : public CNX_Link {
 public:
  bool Exchange(const uint8_t*, uint32_t, uint8_t*, uint32_t*) override { return false; }
  bool CancelRequested() override { return false; }
  void SetGatewayMessage(const char16_t* text) override {
    myLength = FND_TextLength(text);
    ++myMessages;
  }
  bool SetDrainAllowed(bool allowed) override { return allowed; }

  size_t myLength = 0;
  int myMessages = 0;
};

// One library search: a compare at every position would cost more than the parsers.
bool Contains(const char* text, size_t size, const char* what) {
  return memmem(text, size, what, std::strlen(what)) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const char* text = reinterpret_cast<const char*>(data);

  // Seeded with 1 to 4, so a failed parse that wrote any field is caught by the check below.
  CNX_GatewayInfo info{1, 2, 3, 4};
  if (!CNX_ParseGatewayInfo(text, uint32_t(size), &info))
    Check(info.myBootloaderVersion == 1 && info.myApplicationVersion == 2 && info.myProductVersion == 3 &&
          info.mySerialNumber == 4);

  CNX_ModuleInfo modules[2];
  // The 0x5A fill marks every byte. A failed parse must leave both serial numbers at 0x5A5A5A5A,
  // that is, untouched.
  std::memset(modules, 0x5A, sizeof modules);
  if (CNX_ParseFieldbusInfo(text, uint32_t(size), modules)) {
    for (const CNX_ModuleInfo& m : modules) {
      Check(m.myName.Length() < m.myName.Capacity());
      Check(m.myMac.Length() < m.myMac.Capacity());
      // A successful fieldbus parse must leave both type fields zero and not carry the fill.
      Check(m.myFieldbusType == 0 && m.myModuleType == 0);
    }
  } else {
    Check(modules[0].mySerialNumber == 0x5A5A5A5Au && modules[1].mySerialNumber == 0x5A5A5A5Au);
  }

  MessageLink link;
  bool ok = CNX_JudgeRestartReport(link, text, uint32_t(size));
  bool marker = Contains(text, size, kCNX_RestartMarker);
  // The judge succeeds exactly when the text holds both the restart marker and the success text,
  // wherever they are.
  Check(ok == (marker && Contains(text, size, kCNX_RestartSuccess)));
  // One message only on a failed judgement whose text has the marker and the verifying text; in
  // every other case none.
  Check(link.myMessages == (!ok && marker && Contains(text, size, kCNX_RestartVerifying) ? 1 : 0));
  // The message set, if any, is no longer than the input.
  Check(link.myLength < size + 1);
  return 0;
}
