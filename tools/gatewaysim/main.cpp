// gatewaysim: plays a Brovex gateway on a pty or a serial device (see --help).
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "files.h"
#include "line.h"
#include "options.h"
#include "session.h"

#ifndef GATEWAYSIM_DEFAULT_DUX
#define GATEWAYSIM_DEFAULT_DUX "data/Dux"
#endif

namespace {

void OnSignal(int) { gatewaysim::RequestStop(); }

// Installed (the Linux package), the shipped data folder lies beside the program;
// in the build tree it is the sources' folder.
std::string DefaultDux() {
  std::error_code ec;
  std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "Dux";
  if (!ec && std::filesystem::exists(beside / "type.txt", ec)) return beside.string();
  return GATEWAYSIM_DEFAULT_DUX;
}

// The configuration fits the profile's modules, not those of --fit-module: that
// fault stands for a module swapped after the gateway was configured.
bool WriteFirstConfiguration(const gatewaysim::FileSystem& files, const gatewaysim::GatewayProfile& profile) {
  using namespace gatewaysim;
  std::vector<TypeRecord> types = ReadTypeTable(files.Root() / "type.txt");
  FittedModule configured[2] = {Identify(types, profile.myModule[kLower].myName),
                                Identify(types, profile.myModule[kUpper].myName)};
  return WriteFile(files.HostPath("\\cfg\\config.cfg"), BuildImage(profile, configured));
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "gatewaysim: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace gatewaysim;
  Options options;
  std::string error;
  if (!ParseCommandLine(argc, argv, &options, &error)) {
    std::fprintf(stderr, "gatewaysim: %s\n", error.c_str());
    return 2;
  }
  if (options.myHelp) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }

  // No SA_RESTART: a signal must wake the poll that waits for the line.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  FileSystem files;
  if (!files.Open(options.myRoot, options.myDux.empty() ? DefaultDux() : options.myDux, &error))
    return Fail(error);
  FittedModule fitted[2];
  std::string warning;
  if (!IdentifyFitted(files, options, fitted, &warning)) std::fprintf(stderr, "gatewaysim: %s", warning.c_str());
  if (!ChangeSpecFiles(files, options, fitted, &error)) return Fail(error);
  if (!AddMailboxFiles(files, options.myLoad.myMailboxFiles, &error)) return Fail(error);
  if (files.Seeded() && !WriteFirstConfiguration(files, options.myProfile))
    return Fail("cannot write the first configuration into " + files.Root().string());

  Line line;
  if (!options.myLog.empty() && !line.OpenLog(options.myLog, &error)) return Fail(error);
  line.SetFaults(options.myFaults);
  int pacing = options.myFaults.mySlowBaud > 0 ? options.myFaults.mySlowBaud : options.myFast ? 0 : options.myBaud;
  line.SetPacing(pacing);
  line.SetBursty(options.myBursty);
  bool opened = options.myDevice.empty() ? line.OpenPty(options.myLink, &error)
                                         : line.OpenDevice(options.myDevice, options.myBaud, &error);
  if (!opened) return Fail(error);

  std::printf("gatewaysim: device %s\n", line.DevicePath().c_str());
  if (!options.myLink.empty()) std::printf("gatewaysim: link %s\n", options.myLink.c_str());
  std::printf("gatewaysim: root %s\n", files.Root().c_str());
  std::printf("gatewaysim: lower %s, upper %s; pacing %s\n", fitted[kLower].myName.c_str(),
              fitted[kUpper].myName.c_str(), pacing > 0 ? (std::to_string(pacing) + " baud").c_str() : "off");
  std::fflush(stdout);

  line.Event("start");
  Session session(line, files, options, fitted);
  session.Run();
  return 0;
}
