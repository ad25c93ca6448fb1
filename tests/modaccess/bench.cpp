// Round trips of a 64-byte In-area write and Out-area read against the
// simulated module, each a full request/access/release twice over. Prints the
// rate and the processor time per round trip (the module's thread included);
// fails only when a transfer fails, never on speed.
//   modaccess_bench [SECONDS per variant, default 2]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modaccess/modaccess.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

#if defined(_WIN32)
// FILETIME counts 100-nanosecond ticks in two 32-bit halves. Kernel and user time for the whole
// process, all its threads included, are summed and scaled to seconds.
double ProcessorSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ticks = [](FILETIME t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime); };
  return (ticks(kernel) + ticks(user)) * 1e-7;
}
#else
// The process CPU-time clock counts all threads of the process.
double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
#endif

// The check relies on the simulator looping the In area back to Out. The seed varies the data, so
// stale contents from an earlier round trip would not match.
bool RoundTrip(MOD_Path* path, uint8_t seed) {
  uint8_t sent[64];
  uint8_t received[64];
  for (int i = 0; i < 64; ++i) sent[i] = uint8_t(seed + i);
  uint32_t result = MOD_WriteInArea(path, 0, sent, 64, 1000);
  if (result == MOD_OK) result = MOD_ReadOutArea(path, 0, received, 64, 1000);
  if (result != MOD_OK) {
    std::printf("transfer failed: 0x%X\n", unsigned(result));
    return false;
  }
  if (std::memcmp(sent, received, 64) != 0) {
    std::printf("Out area does not hold what was written to the In area\n");
    return false;
  }
  return true;
}

bool Measure(const char* label, const char* selector, double seconds) {
  MOD_Path* path = nullptr;
  if (uint32_t result = MOD_SelectPath(selector, &path); result != MOD_OK) {
    std::printf("%s: select failed: 0x%X\n", label, unsigned(result));
    return false;
  }
  bool ok = true;
  // Ten round trips run before the timed part and are not counted.
  for (int i = 0; i < 10 && ok; ++i) ok = RoundTrip(path, uint8_t(i));
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  double processorStart = ProcessorSeconds();
  long count = 0;
  double elapsed = 0;
  // The clock is read after each round trip, so a run ends at the first round trip that crosses
  // the limit.
  while (ok && elapsed < seconds) {
    ok = RoundTrip(path, uint8_t(count));
    ++count;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  double processor = ProcessorSeconds() - processorStart;
  MOD_DestroyPath(path);
  if (!ok) return false;
  std::printf("  %-34s %9.0f round trips/s  %8.1f us each  %8.1f us processor each\n", label, count / elapsed,
              elapsed / count * 1e6, processor / count * 1e6);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // atof gives 0 for text that is not a number, and the check below then falls back to 2 seconds.
  double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  if (seconds <= 0) seconds = 2.0;
  std::printf("64-byte In write + Out read per round trip, simulated module, %.1f s each:\n", seconds);
  bool ok = Measure("provider event wait", "parallel", seconds);
  // Measure is called before the && so the second variant still runs when the first one failed.
  ok = Measure("polling (no event wait)", "parallel nowait", seconds) && ok;
  std::fflush(stdout);
  return ok ? 0 : 1;
}
