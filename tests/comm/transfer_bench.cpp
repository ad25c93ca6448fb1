// Prints the wall time of an upload and a download against gatewaysim paced at
// 57600 baud, beside a lower bound: the bytes on the line at 10 bits each plus
// the quiet windows the protocol itself waits for (every read that ends because
// the line stayed quiet costs its timeout). Also the tool's processor time
// during the download. Asserts nothing about speed.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "comm_support.h"
#include "foundation/error.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/localization.h"
#include "gateway/comm/gateway_jobs.h"
#include "gateway/model/dux_config.h"
#include "support/temp_folder.h"

namespace {

constexpr double kBaud = 57600;

double CpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts what crosses the line and how long the protocol waits on quiet.
class CountingLink : public CNX_Link {
 public:
  explicit CountingLink(CNX_Link& inner) : myInner(inner) {}
  bool Exchange(const uint8_t* frame, uint32_t frameLength, uint8_t* answer, uint32_t* answerLength) override {
    bool ok = myInner.Exchange(frame, frameLength, answer, answerLength);
    if (frame[0] == 0) {
      bytes += frameLength - 1;
    } else if (frame[0] == 1 && frameLength == 9 && *answerLength > 0) {
      uint32_t asked = uint32_t(frame[1]) | uint32_t(frame[2]) << 8 | uint32_t(frame[3]) << 16 |
                       uint32_t(frame[4]) << 24;
      uint32_t timeout = uint32_t(frame[5]) | uint32_t(frame[6]) << 8 | uint32_t(frame[7]) << 16 |
                         uint32_t(frame[8]) << 24;
      uint32_t got = ok && *answerLength > 0 ? *answerLength - 1 : 0;
      bytes += got;
      if (got < asked) quietSeconds += timeout / 1000.0;
    }
    return ok;
  }
  bool CancelRequested() override { return myInner.CancelRequested(); }
  void SetGatewayMessage(const char16_t* text) override { myInner.SetGatewayMessage(text); }
  bool SetDrainAllowed(bool allowed) override { return myInner.SetDrainAllowed(allowed); }

  double bytes = 0;
  double quietSeconds = 0;

 private:
  CNX_Link& myInner;
};

std::string gCommon;

void Report(const char* what, double wall, const CountingLink& link) {
  double bound = link.bytes * 10 / kBaud + link.quietSeconds;
  std::printf("%-9s wall %6.2f s  bound %6.2f s (%6.0f bytes = %5.2f s on the line + %5.2f s quiet windows)  ratio %.2f\n",
              what, wall, bound, link.bytes, link.bytes * 10 / kBaud, link.quietSeconds, wall / bound);
}

}  // namespace

int Run();

int main() {
  int result = Run();
  PLT_LocFree();
  PLT_SetSpecialFolderSourceForTesting(nullptr);
  return result;
}

int Run() {
  TempFolder common;
  gCommon = common.Path().string();
  PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
    return FND_TextCopy(out, capacity, gCommon.c_str()) == gCommon.size();
  });
  char program[4096];
  if (FND_OsModulePath(program, sizeof program)) PLT_SetProgramFolderFromPath(program);
  PLT_LocBuildLanguageList();

  commtest::SimGateway gateway({"--baud", "57600"}, false);
  if (!gateway.Open()) {
    std::printf("gatewaysim did not start\n");
    return 1;
  }
  DuxConfig project;
  {
    CountingLink link(gateway.link);
    double start = NowSeconds();
    if (!CNX_Upload(link, [](uint32_t, const char16_t*) {}, &project)) {
      std::printf("upload failed: 0x%x\n", FND_LastErrorCode());
      return 1;
    }
    Report("upload", NowSeconds() - start, link);
  }
  {
    CountingLink link(gateway.link);
    double start = NowSeconds(), cpu = CpuSeconds();
    if (!CNX_Download(link, [](uint32_t, const char16_t*) {}, project)) {
      std::printf("download failed: 0x%x\n", FND_LastErrorCode());
      return 1;
    }
    double wall = NowSeconds() - start;
    Report("download", wall, link);
    double used = CpuSeconds() - cpu;
    std::printf("download  processor %.3f s = %.1f%% of wall time\n", used, 100 * used / wall);
  }
  return 0;
}
