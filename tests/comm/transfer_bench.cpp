// Prints the wall time of an upload, a download and an information request
// against gatewaysim paced both ways at 57600 baud, beside the pure line time
// (the bytes both ways at 10 bits each), with the fast and the strict terminal
// timing in one run. The simulator's own start-up pause is pinned to zero so
// the line and the tool's waiting are what is compared. Also the tool's
// processor time during the fast download. Asserts nothing about speed.
// --trace prints every request of the fast run with its start and duration.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "comm_support.h"
#include "foundation/error.h"
#include "framework/app_registry.h"
#include "framework/folders.h"
#include "framework/localization.h"
#include "gateway/comm/gateway_info.h"
#include "gateway/comm/gateway_jobs.h"
#include "gateway/comm/terminal.h"
#include "gateway/model/dux_config.h"
#include "support/temp_folder.h"

namespace {

// The line time charged per byte is 10 bits at this rate, about 0.174 ms, so 5760 bytes both ways
// come to 1.0 s of pure line time.
constexpr double kBaud = 57600;

// Adds user and system processor time of this process, each as whole seconds plus microseconds;
// callers take differences of two readings.
double CpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool gTrace = false;
double gTraceStart = 0;

// Prints at most the first 60 bytes, printable ASCII as is and every other byte as \xHH, and ends
// with "..." when bytes were cut off.
void Escaped(const uint8_t* data, uint32_t n) {
  uint32_t shown = n < 60 ? n : 60;
  for (uint32_t i = 0; i < shown; ++i) {
    uint8_t c = data[i];
    if (c >= 0x20 && c < 0x7F) std::putchar(c);
    else std::printf("\\x%02X", c);
  }
  std::printf(n > shown ? "...\n" : "\n");
}

// Counts what crosses the line and how long the protocol waits on quiet.
class CountingLink : public CNX_Link {
 public:
  explicit CountingLink(CNX_Link& inner) : myInner(inner) {}
  // A frame whose first byte is 0 is a write with its payload after that byte; a 9-byte frame
  // starting with 1 is a read carrying the byte count asked (bytes 1–4) and the timeout in ms
  // (bytes 5–8), little-endian, and its answer has one leading byte before the data. The inner
  // link does the real work; this wrapper only times and counts around it.
  bool Exchange(const uint8_t* frame, uint32_t frameLength, uint8_t* answer, uint32_t* answerLength) override {
    double begin = NowSeconds();
    bool ok = myInner.Exchange(frame, frameLength, answer, answerLength);
    double spent = NowSeconds() - begin;
    // Tracing waits until gTraceStart is set, which Run does only before the fast pass, so the
    // strict pass prints nothing.
    if (gTrace && gTraceStart > 0) {
      if (frame[0] == 0) {
        std::printf("%8.3f %6.1f ms  write %u: ", begin - gTraceStart, spent * 1000, frameLength - 1);
        Escaped(frame + 1, frameLength - 1);
      } else if (frame[0] == 1 && frameLength == 9) {
        uint32_t timeout = uint32_t(frame[5]) | uint32_t(frame[6]) << 8;
        uint32_t got = ok && *answerLength > 0 ? *answerLength - 1 : 0;
        std::printf("%8.3f %6.1f ms  read (%u ms) %u: ", begin - gTraceStart, spent * 1000, timeout, got);
        Escaped(answer + 1, got);
      }
    }
    // Bytes written and bytes read both add to the one count, since the line time covers both
    // directions.
    if (frame[0] == 0) {
      bytes += frameLength - 1;
    } else if (frame[0] == 1 && frameLength == 9 && *answerLength > 0) {
      uint32_t asked = uint32_t(frame[1]) | uint32_t(frame[2]) << 8 | uint32_t(frame[3]) << 16 |
                       uint32_t(frame[4]) << 24;
      uint32_t timeout = uint32_t(frame[5]) | uint32_t(frame[6]) << 8 | uint32_t(frame[7]) << 16 |
                         uint32_t(frame[8]) << 24;
      uint32_t got = ok && *answerLength > 0 ? *answerLength - 1 : 0;
      bytes += got;
      // A read that comes back short is charged its full timeout as quiet time: asking 1 byte with
      // a 1000 ms timeout and getting none adds 1.0 s.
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

struct Figure {
  double wall = 0;
  double line = 0;
};

// Line time is bytes × 10 / 57600: a link that counted 11520 bytes gives 2.0 s.
Figure Measure(const CountingLink& link, double wall) { return {wall, link.bytes * 10 / kBaud}; }

// The ratios read as multiples of the line time, and strict/fast above 1 means the strict timing
// took longer.
void Report(const char* what, const Figure& fast, const Figure& strict) {
  std::printf("%-9s fast wall %5.2f s  strict wall %5.2f s  line %5.2f s  fast/line %.2f  strict/line %.2f  "
              "strict/fast %.2f\n",
              what, fast.wall, strict.wall, fast.line, fast.wall / fast.line, strict.wall / strict.line,
              strict.wall / fast.wall);
}

// One upload, download and information request; false after printing why.
bool RunAll(commtest::SimGateway& gateway, Figure figures[3], double* downloadCpu) {
  // The upload fills this project and the download sends the same project back, so the order of
  // the three blocks matters; each block has its own CountingLink so every figure counts from
  // zero.
  DuxConfig project;
  {
    CountingLink link(gateway.link);
    double start = NowSeconds();
    if (!CNX_Upload(link, [](uint32_t, const char16_t*) {}, &project)) {
      std::printf("upload failed: 0x%x\n", FND_LastErrorCode());
      return false;
    }
    figures[0] = Measure(link, NowSeconds() - start);
  }
  {
    CountingLink link(gateway.link);
    // Processor time is taken only around the download, the figure main prints beside the fast
    // wall time.
    double start = NowSeconds(), cpu = CpuSeconds();
    if (!CNX_Download(link, [](uint32_t, const char16_t*) {}, project)) {
      std::printf("download failed: 0x%x\n", FND_LastErrorCode());
      return false;
    }
    figures[1] = Measure(link, NowSeconds() - start);
    *downloadCpu = CpuSeconds() - cpu;
  }
  {
    CountingLink link(gateway.link);
    double start = NowSeconds();
    CNX_GatewayInfo info;
    CNX_ModuleInfo modules[2];
    // Both requests go into one figure; if the first fails, the second is not sent.
    if (!CNX_ReadGatewayInfo(link, &info) || !CNX_ReadFieldbusInfo(link, modules)) {
      std::printf("information failed: 0x%x\n", FND_LastErrorCode());
      return false;
    }
    figures[2] = Measure(link, NowSeconds() - start);
  }
  return true;
}

}  // namespace

// Declared ahead so main can run it and still do the shared cleanup whatever it returns.
int Run();

int main(int argc, char** argv) {
  // Only the first argument is looked at, and only the exact text "--trace" turns tracing on.
  gTrace = argc > 1 && std::string(argv[1]) == "--trace";
  int result = Run();
  PLT_LocFree();
  PLT_SetSpecialFolderSourceForTesting(nullptr);
  return result;
}

int Run() {
  TempFolder common;
  gCommon = common.Path().string();
  // Every special-folder lookup is sent to the temporary folder; the callback succeeds only when
  // the copied length equals the whole path length.
  PLT_SetSpecialFolderSourceForTesting([](int, char* out, size_t capacity) {
    return FND_TextCopy(out, capacity, gCommon.c_str()) == gCommon.size();
  });
  char program[4096];
  // The program folder is set only when the module path was found, and before the language list is
  // built.
  if (FND_OsModulePath(program, sizeof program)) PLT_SetProgramFolderFromPath(program);
  PLT_LocBuildLanguageList();

  commtest::SimGateway gateway({"--baud", "57600", "--set", "boot_ms=0"}, false);
  if (!gateway.Open()) {
    std::printf("gatewaysim did not start\n");
    return 1;
  }
  Figure fast[3], strict[3];
  double fastCpu = 0, strictCpu = 0;
  // The strict pass runs first and the fast pass second, on the same simulator.
  CNX_SetStrictTiming(true);
  bool ok = RunAll(gateway, strict, &strictCpu);
  CNX_SetStrictTiming(false);
  gTraceStart = NowSeconds();
  // A failed strict pass returns at once, without starting the fast pass.
  if (!ok || !RunAll(gateway, fast, &fastCpu)) return 1;
  const char* names[3] = {"upload", "download", "info"};
  for (int i = 0; i < 3; ++i) Report(names[i], fast[i], strict[i]);
  // For example, 0.5 s of processor time during a 2.0 s fast download prints 25.0%.
  std::printf("download  processor %.3f s = %.1f%% of fast wall time\n", fastCpu, 100 * fastCpu / fast[1].wall);
  return 0;
}
