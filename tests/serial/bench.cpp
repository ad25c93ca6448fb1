// Prints the plug-in's processor time on a quiet line and the delay between the
// last wanted byte and the return of a read that completes by count.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include "connections/serial/serial_types.h"
#include "line_peer.h"
#include "plugin_loader.h"

namespace {

// Kernel plus user time of this process: FILETIME halves are joined into 100 ns units and divided
// by 1e7, while rusage seconds and microseconds are added separately.
double ProcessCpuSeconds() {
#if defined(_WIN32)
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](FILETIME t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7; };
  return seconds(kernel) + seconds(user);
#else
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

// Steady-clock milliseconds as a double; only differences between two calls are used.
double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The read completes inside SendData, which the timings after each call rely on.
bool ReadRequest(SerialPlugin& plugin, void* handle, uint32_t count, uint32_t timeoutMs) {
  uint8_t frame[9] = {CNX_REQUEST_READ};
  std::memcpy(frame + 1, &count, 4);
  std::memcpy(frame + 5, &timeoutMs, 4);
  return plugin.SendData(handle, frame, 9);
}

}  // namespace

int main(int argc, char** argv) {
  // The quiet phase lasts the seconds given as the first argument, or 10 by default.
  double quietSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  SerialPlugin plugin;
  LinePeer peer;
  std::string reason;
  if (!plugin.Load() || !plugin.InitConnection()) {
    std::printf("serialconn_bench: the plug-in does not load\n");
    return 1;
  }
  // A missing peer line ends the run with 0, as skipped, while a plug-in that does not load ends
  // it with 1.
  if (!peer.Open(&reason)) {
    std::printf("serialconn_bench: skipped (%s)\n", reason.c_str());
    return 0;
  }
  SerialPortSettings settings{peer.PortNumber(), 0xFFFFFFFFu, 57600};
  plugin.SetConnectionData(&settings, 12);
  void* handle = plugin.OpenConnection(nullptr);
  if (handle == nullptr) {
    std::printf("serialconn_bench: open failed (%x)\n", unsigned(plugin.GetConnectionError()));
    return 1;
  }

  double cpu0 = ProcessCpuSeconds(), wall0 = Now();
  int reads = 0;
  // Each read waits its 100 ms on the silent line; the share is processor time over wall time,
  // e.g. 0.05 s over 10 s prints 0.50%.
  while (Now() - wall0 < quietSeconds * 1000) {
    ReadRequest(plugin, handle, 64, 100);
    uint8_t answer[80];
    uint32_t length = sizeof answer;
    plugin.ReceiveData(handle, answer, &length);
    ++reads;
  }
  double cpu = ProcessCpuSeconds() - cpu0, wall = (Now() - wall0) / 1000;
  std::printf("quiet line: %d reads of 100 ms in %.2f s, processor time %.3f s = %.2f%% of one core\n", reads, wall,
              cpu, 100 * cpu / wall);

  // The peer sends the last wanted byte at a known time; the read must return
  // right after it, not after the inactivity time-out.
  const int kRounds = 20;
  double worst = 0, sum = 0;
  // Per round the peer sends "abc" after 20 ms and "d" 20 ms later, taking sentAt just before the
  // last byte; the delay is the read's return time minus sentAt.
  for (int i = 0; i < kRounds; ++i) {
    std::atomic<double> sentAt{0};
    std::thread gateway([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      peer.Write("abc", 3);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      sentAt = Now();
      peer.Write("d", 1);
    });
    ReadRequest(plugin, handle, 4, 1000);
    double returned = Now();
    gateway.join();
    double delay = returned - sentAt.load();
    sum += delay;
    if (delay > worst) worst = delay;
    uint8_t answer[16];
    uint32_t length = sizeof answer;
    plugin.ReceiveData(handle, answer, &length);
    // A complete answer is five bytes, the status plus the four wanted ones; any other count is
    // printed as the data bytes got.
    if (length != 5) std::printf("round %d: %u bytes\n", i, unsigned(length - 1));
  }
  std::printf("read by count: return delay after the last byte, mean %.3f ms, worst %.3f ms (%d rounds)\n",
              sum / kRounds, worst, kRounds);
  // The connection is closed before the plug-in is shut down.
  plugin.CloseConnection(handle);
  plugin.ShutdownConnection();
  return 0;
}
