/*
 * Runs "brovexcli COMMAND [OPTIONS]": offline commands work on project files and images through a
 * headless Application session, and online commands work on the gateway over a serial plug-in.
 * Output and error texts are appended to the caller's strings, and an exit code is returned.
 * Command::Run checks the name against kCommandHelp, parses the options, checks the tool's folders
 * and the -o output, then dispatches; each command checks its own options through Allowed. A
 * Session is made per command, with the port passed to the factory through gSessionPort.
 * Background jobs (upload, download, restore) are waited for in RunJob, where Ctrl-C becomes a
 * cancel through a signal flag.
 */
#include "cli.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>

#include "application.h"
#include "cli_diff.h"
#include "cli_map.h"
#include "cli_restore.h"
#include "connections/serial/serial_types.h"
#include "foundation/error.h"
#include "foundation/loc_table.h"
#include "foundation/os/os.h"
#include "foundation/range_list.h"
#include "foundation/stream.h"
#include "foundation/text.h"
#include "framework/app_registry.h"
#include "framework/error_text.h"
#include "framework/folders.h"
#include "framework/headless_host.h"
#include "framework/reflection_json.h"
#include "gateway/comm/backups.h"
#include "gateway/comm/gateway_info.h"
#include "gateway/comm/gateway_jobs.h"
#include "gateway/comm/terminal.h"
#include "gateway/model/config_image.h"
#include "gateway/model/data_folder.h"
#include "gateway/model/dux_config.h"
#include "gateway/pages/config_pages.h"
#include "gateway/pages/config_summary.h"
#include "gateway/pages/network_options.h"
#include "port_doctor.h"

// Two passes. The first call, with no buffer, returns the byte count without the terminator; a
// negative count means the text does not convert and is shown as "?". The second call writes into
// a buffer one byte longer, and the resize drops that terminator again.
std::string CliUtf8(const std::u16string& text) {
  long needed = FND_Utf16ToUtf8(nullptr, 0, text.c_str());
  if (needed < 0) return "?";
  std::string out(size_t(needed) + 1, '\0');
  FND_Utf16ToUtf8(out.data(), out.size(), text.c_str());
  out.resize(size_t(needed));
  return out;
}

// A null pointer gives the empty string.
std::string CliUtf8(const char16_t* text) { return CliUtf8(std::u16string(text != nullptr ? text : u"")); }

namespace {

// Run cuts the part from "Exit codes:" onwards and appends it to each command's help, so that
// heading must stay in this text.
const char* kGeneralHelp =
    "Usage: brovexcli COMMAND [OPTIONS]\n"
    "Offline work on Brovex project files (.gwp), and the gateway itself over its configuration port.\n"
    "\n"
    "Commands:\n"
    "  new -o FILE.gwp [--upper TYPE] [--lower TYPE]   create a project\n"
    "  show FILE.gwp [--json|--summary]                print a project\n"
    "  map FILE.gwp [--csv|--json]                     print the address mapping of both networks\n"
    "  set FILE.gwp FIELD=VALUE...                     change a project\n"
    "  image FILE.gwp -o config.cfg                    write the gateway configuration image\n"
    "  import config.cfg -o FILE.gwp [--dux DIR]       make a project from a configuration image\n"
    "  diff A B [--json] [PORT]                        list the settings in which two configurations differ\n"
    "  types [--json]                                  list the network types, their sides and sizes\n"
    "  info [PORT]                                     print the gateway's versions and modules\n"
    "  upload -o FILE.gwp [PORT]                       read the gateway's configuration into a project\n"
    "  download FILE.gwp [PORT]                        send a project to the gateway and restart it\n"
    "  restore [BACKUP] [PORT]                         send a backup taken before a download back\n"
    "  mode [--set NAME] [PORT]                        list the operation modes, or set one\n"
    "  ports [--json]                                  list the serial ports and what keeps them from opening\n"
    "\n"
    "TYPE is a network type's catalogue index (0 to 28) or its English name.\n"
    "A and B are each a project file, a configuration image or --gateway (the connected gateway).\n"
    "PORT is [--port COMn|DEVICE|SERIAL] [--baud N]; see 'brovexcli info --help'.\n"
    "'brovexcli COMMAND --help' describes one command.\n"
    "\n"
    "Exit codes:\n"
    "  0   done\n"
    "  1   unknown command or option, missing argument\n"
    "  2   a file cannot be read, or is not a valid project or image\n"
    "  3   an unknown network type or a value out of range\n"
    "  4   a file cannot be written\n"
    "  5   the tool's own files (languages, data folder) are missing\n"
    "  6   no serial connection plug-in beside the program, or the port cannot be opened\n"
    "  7   communication failed: no answer in time, an unexpected answer, a failed transfer\n"
    "  8   the gateway does not fit the project: other modules fitted, its spec files differ,\n"
    "      or its modules are not in its type list\n"
    "  9   the gateway reported a start-up problem or an error of its own (its text is printed)\n"
    "  10  the gateway kept another operation mode\n"
    "  11  cancelled with Ctrl-C\n"
    "  12  the compared configurations differ\n"
    "  13  sent, but the gateway stores another configuration than the one sent\n";

// Joined by literal concatenation to the help of every command that can open a port.
#define CLI_PORT_HELP                                                                                    \
  "PORT options:\n"                                                                                      \
  "  --port COMn     the serial port COMn (on Linux the link COMn in $BROVEX_COM_FOLDER, else\n"         \
  "                  ~/.local/share/Zel/ports/COMn, else the matching /dev/ttyS, ttyUSB or ttyACM)\n"   \
  "  --port DEVICE   a device path such as /dev/ttyUSB0 (Linux)\n"                                      \
  "  --port SERIAL   the gateway on USB with this serial number (hexadecimal)\n"                        \
  "  --baud N        the line speed (default 57600)\n"                                                  \
  "  --strict-timing wait the terminal's full quiet windows and log in for every step (a slow gateway)\n" \
  "Without --port the first gateway found on USB is used. The tool's settings are neither read nor\n"   \
  "written.\n"

// The keys are the command names Run accepts, so a name missing here is an unknown command. Run
// dispatches by name and sends any key it does not name earlier to Import, so a new entry needs
// its own branch there.
const std::map<std::string, const char*> kCommandHelp = {
    {"types",
     "Usage: brovexcli types [--json]\n"
     "Lists the network types of the catalogue: index, English name, the sides of a new project that\n"
     "offer it, the size limits in bytes (input, output, total) and, for types with fixed sizes, the\n"
     "input and output sizes the type sets. A type offered on no side is kept only by projects that\n"
     "have it already.\n"},
    {"new",
     "Usage: brovexcli new -o FILE.gwp [--upper TYPE] [--lower TYPE]\n"
     "Creates a project. Each given side gets the network type TYPE (its catalogue index or its English\n"
     "name, e.g. \"PROFIBUS DP-V1 slave\"), with the spec file and data names of the data folder.\n"
     "Master types can only be chosen for the upper network.\n"},
    {"show",
     "Usage: brovexcli show FILE.gwp [--json|--summary [--html -o REPORT.html]]\n"
     "Prints the project's pages as the configurator shows them: each row with its label, row id,\n"
     "value, range and items; disabled rows are marked. With --summary the rows of the project\n"
     "summary; with --html as well, the configurator's HTML summary report is written to REPORT.html\n"
     "with logo.gif beside it. With --json the whole project record (keys are its member names) and\n"
     "the fields of its configuration image.\n"},
    {"set",
     "Usage: brovexcli set FILE.gwp FIELD=VALUE...\n"
     "Changes fields as the configurator's pages do, with the same checks; the file is written only\n"
     "when every change was taken. FIELD is one of\n"
     "  name, creator, version, description, reboot-after-disconnect, or a row id of those pages;\n"
     "  upper.F or lower.F with F one of type, in, out, param-in, param-out, offline, control-status,\n"
     "  live-list, ucmm-timeout, stations (CC-Link occupied stations), system-area, diag-location,\n"
     "  valid-data-list, option.N (spec block N), or a row id of that network's page.\n"
     "A choice takes an item's value or its text (a spec block also its alternative's name); see\n"
     "'brovexcli show FILE.gwp' for the rows, items and ranges.\n"},
    {"map",
     "Usage: brovexcli map FILE.gwp [--csv|--json]\n"
     "Prints the four data areas as the configurator's address mapping draws them: upper input and\n"
     "lower output, then upper output and lower input, one letter per byte. With --csv one line per\n"
     "run of bytes of one kind (network, area, first and last address in hexadecimal and decimal,\n"
     "bytes, kind, what it carries); with --json the areas and the same runs as objects.\n"},
    {"image",
     "Usage: brovexcli image FILE.gwp -o config.cfg\n"
     "Writes the 288-byte configuration image the gateway receives on a download.\n"},
    {"import",
     "Usage: brovexcli import config.cfg -o FILE.gwp [--dux DIR]\n"
     "Makes a project from a gateway configuration image; the spec files and data names come from\n"
     "the data folder DIR (default: \"Dux\" beside the program). Without that folder nothing is written.\n"},
    {"diff",
     "Usage: brovexcli diff A B [--json]    or    brovexcli diff A --gateway [--json] [PORT]\n"
     "Lists each setting in which configuration B differs from A, one line per setting:\n"
     "  PAGE > GROUP > SETTING: OLD -> NEW\n"
     "with the labels and shown values of the configurator's pages (module serial numbers and\n"
     "versions with those of its gateway information), \"(not present)\" where a page does not show\n"
     "the setting. A and B are each a project file, a configuration image (a file of 288 bytes, read\n"
     "with the tool's data folder as import reads it) or --gateway in its place: what the connected\n"
     "gateway holds, read as upload reads it. Only what reaches the gateway is compared; a project's\n"
     "name, creator, version and description are not. Image content that no page shows is listed as\n"
     "byte runs (offset: bytes). With --json an array of {\"field\", \"old\", \"new\"}, null where a\n"
     "page does not show the setting. Exit code 0 when the configurations are equal, 12 when they\n"
     "differ.\n" CLI_PORT_HELP},
    {"info",
     "Usage: brovexcli info [PORT]\n"
     "Prints the gateway's versions and serial number, then both fieldbus modules, the upper one\n"
     "first: name, versions, serial number and, when the module shows one, its MAC address.\n" CLI_PORT_HELP},
    {"upload",
     "Usage: brovexcli upload -o FILE.gwp [PORT]\n"
     "Reads the configuration the gateway runs, with the gateway's own spec files, into a project.\n"
     "The file is written only when the whole upload succeeded. A progress line is shown on a\n"
     "terminal; Ctrl-C cancels.\n" CLI_PORT_HELP},
    {"download",
     "Usage: brovexcli download FILE.gwp [PORT]\n"
     "Sends the project to the gateway and restarts it. Nothing is sent when the fitted modules are\n"
     "not the project's network types or the gateway's spec files differ from the project's. After\n"
     "the restart the gateway's report is judged; an error it reports is printed as it came. A\n"
     "progress line is shown on a terminal; Ctrl-C cancels.\n"
     "Before anything is sent, the gateway's configuration is stored as a backup (see 'brovexcli\n"
     "restore --help'); when that fails, nothing is sent. After the restart the configuration the\n"
     "gateway stores is read back and compared with the one sent (exit code 13 when they differ).\n" CLI_PORT_HELP},
    {"restore",
     "Usage: brovexcli restore [BACKUP] [PORT]\n"
     "Sends a backup back to the gateway as a download does: the same checks first, a backup of what\n"
     "the gateway holds now, the restart and the read-back. Without BACKUP the newest backup of the\n"
     "connected gateway (by its serial number) is sent. A download stores a backup before it sends\n"
     "anything, in the tool's folder Zel/brovexcfg/Backups under the local application data\n"
     "(~/.local/share or $XDG_DATA_HOME on Linux), named config_SERIAL_TIME.cfg (TIME in UTC); the\n"
     "newest 20 of each gateway are kept. A BACKUP that is not a 288-byte configuration is refused\n"
     "before the port is opened. Prints the file that was restored.\n" CLI_PORT_HELP},
    {"ports",
     "Usage: brovexcli ports [--json]\n"
     "Lists every serial port the serial plug-in can see; no gateway is needed. Each port with its COM\n"
     "number and device, its /dev/serial/by-id names, its USB vendor and product ids, serial number and\n"
     "name, and whether it is a gateway (which --port SERIAL then finds). On Linux also what keeps the\n"
     "tool from opening it: no read and write permission (with the group to join), another process\n"
     "that holds it (name and process id), and ModemManager or brltty running, which take such\n"
     "adapters. Use it when --port cannot open a port or no gateway is found. Exit code 0 whenever\n"
     "the list was made, also when there are no ports. With --json the same as an object.\n"},
    {"mode",
     "Usage: brovexcli mode [--set NAME] [PORT]\n"
     "Lists the gateway's operation modes, the current one first and marked with '*'; the gateway\n"
     "keeps its mode. With --set the gateway changes to the mode NAME (as listed, at most 15\n"
     "characters).\n" CLI_PORT_HELP},
};



// The command line after the command name.
struct Options {
  // File names and FIELD=VALUE edits, in command-line order.
  std::vector<std::u16string> positional;
  // A repeated option keeps its last value, since each occurrence overwrites the key.
  std::map<std::string, std::u16string> values;  // "-o", "--upper", ...
  bool json = false;
  bool summary = false;
  bool html = false;
  bool csv = false;
  bool help = false;
  bool strictTiming = false;
  // Example: "diff a.gwp --gateway" records 1, and "diff --gateway b.gwp" records 0.
  std::vector<size_t> gateways;  // diff: for each --gateway, the file names before it
  std::string unknown;  // the first option the command does not take
};

// These options consume the following argument as their value; Allowed decides afterwards which of
// them a command takes.
bool TakesValue(const std::string& option) {
  return option == "-o" || option == "--upper" || option == "--lower" || option == "--dux" || option == "--port" ||
         option == "--baud" || option == "--set";
}

// Starts at 1 because args[0] is the command name. Flags may come anywhere and any number of
// times. A value option takes the next argument whatever it looks like, so "-o -x" names the file
// "-x". Any other argument starting with '-', a lone "-" included, is refused, and an empty
// argument counts as a file name.
bool ParseOptions(const std::vector<std::u16string>& args, Options* options, std::string* problem) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string arg = CliUtf8(args[i]);
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--json") {
      options->json = true;
    } else if (arg == "--summary") {
      options->summary = true;
    } else if (arg == "--html") {
      options->html = true;
    } else if (arg == "--csv") {
      options->csv = true;
    } else if (arg == "--strict-timing") {
      options->strictTiming = true;
    } else if (arg == "--gateway") {
      options->gateways.push_back(options->positional.size());
    } else if (TakesValue(arg)) {
      if (i + 1 >= args.size()) {
        *problem = "option " + arg + " needs a value";
        return false;
      }
      options->values[arg] = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      *problem = "unknown option " + arg;
      return false;
    } else {
      options->positional.push_back(args[i]);
    }
  }
  return true;
}

class CliApplication : public Application {
 public:
  // No per-user settings: a script must not depend on who runs it. Online,
  // the port comes from the command line through settings kept in memory.
  explicit CliApplication(const SerialPortSettings* port) : myOnline(port != nullptr) {
    mySettings = nullptr;
    // Copied, so the caller's settings need not outlive this object.
    if (port != nullptr) myPort = *port;
  }
  // The connection lives in the base class and is destroyed after this class's members. Detaching
  // first leaves it no pointer to myConnectionSettings once that is gone.
  ~CliApplication() override { myConnection.SetSettings(nullptr); }

  // Offline commands work without any plug-in beside the program.
  bool ScanConnections(const char16_t* commandLine) override {
    // The scan's result is ignored and true returned, so startup goes on even when no plug-in is
    // found; Connect reports that later.
    if (myOnline) Application::ScanConnections(commandLine);  // none found: the command says so
    return true;
  }
  // Replaces the base step that applied the strict timing from the settings. The commands call
  // CNX_SetStrictTiming themselves before the session starts.
  bool SelectConnectionAtStart() override {
    if (!myOnline) return true;
    bool found = false;
    // Once found is true, the || skips the remaining comparisons.
    for (uint32_t i = 0; i < myConnection.ConnectionCount(); ++i)
      found = found || std::strcmp(myConnection.ConnectionAt(i)->myId, kSerialConnectionId) == 0;
    // Kept so Connect can tell an absent plug-in from one that did not start.
    mySerialFound = found;
    if (!found) return true;
    auto* data = new (std::nothrow) CNX_ConnectionData;
    if (data == nullptr) return true;
    // The connection record carries the port settings as sizeof myPort raw bytes, copied in below
    // once the record is in the list.
    data->myData = static_cast<uint8_t*>(std::malloc(sizeof myPort));
    if (data->myData == nullptr || !myConnectionSettings.myConnectionSettings.Append(data)) {
      delete data;
      return true;
    }
    std::memcpy(data->myData, &myPort, sizeof myPort);
    data->mySize = sizeof myPort;
    FND_TextCopy(data->myId, sizeof data->myId, kSerialConnectionId);
    myConnectionSettings.mySelectedConnectionId.Assign(kSerialConnectionId);
    // The connection uses this in-memory settings record, not the user's, which the constructor
    // switched off.
    myConnection.SetSettings(&myConnectionSettings);
    // A failed select keeps the framework's last error text for Connect's message.
    if (!myConnection.Select(kSerialConnectionId)) mySelectProblem = PLT_ErrorText(0, nullptr);
    return true;  // unbound: the command says why
  }
  bool SerialFound() const { return mySerialFound; }
  const std::u16string& SelectProblem() const { return mySelectProblem; }

 private:
  bool myOnline;
  bool mySerialFound = false;
  std::u16string mySelectProblem;
  SerialPortSettings myPort{};
  CNX_ApplicationSettings myConnectionSettings;
};

// The factory takes no arguments; this is the port of the session being made.
const SerialPortSettings* gSessionPort = nullptr;

// The application core for one command, stopped again at the end.
class Session {
 public:
  explicit Session(const SerialPortSettings* port = nullptr) {
    PLT_Application* created = nullptr;
    // The factory lambda cannot capture, so the port passes through gSessionPort, which is set
    // only for the duration of PLT_Initialise.
    gSessionPort = port;
    int result = PLT_Initialise(
        u"", [] { return static_cast<PLT_Application*>(new (std::nothrow) CliApplication(gSessionPort)); }, &created);
    gSessionPort = nullptr;
    // 1 is the success result. On any other result, the error text is taken before PLT_Shutdown
    // releases what was created.
    if (result == 1) {
      myApplication = static_cast<CliApplication*>(created);
      // The headless host stands in for the user interface, and NewProject gives every command a
      // fresh default project to start from.
      myApplication->SetUiHost(&myHost);
      myApplication->NewProject();
    } else {
      myError = PLT_ErrorText(0, nullptr);
      PLT_Shutdown(created);
    }
  }
  ~Session() {
    if (myApplication != nullptr) PLT_Shutdown(myApplication);
  }
  CliApplication* App() { return myApplication; }
  const std::u16string& Error() const { return myError; }

 private:
  // Declared before myApplication, so the host is destroyed last, after the destructor has shut
  // the application down.
  PLT_HeadlessHost myHost;
  CliApplication* myApplication = nullptr;
  std::u16string myError;
};

#if !defined(_WIN32)
// The plug-in opens COM numbers only: a device path becomes the link COM1 in a
// private folder that BROVEX_COM_FOLDER names while the command runs.
class DeviceLink {
 public:
  DeviceLink() = default;
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;
  // Restores the variable as it was before Make, or removes it, and then deletes the folder with
  // its link. remove_all removes the symlink, not the device it points to.
  ~DeviceLink() {
    if (myNamed) {
      if (myHadPrevious)
        setenv("BROVEX_COM_FOLDER", myPrevious.c_str(), 1);
      else
        unsetenv("BROVEX_COM_FOLDER");
    }
    std::error_code ec;
    // myFolder is set as soon as mkdtemp succeeds, so a Make that fails later still has its folder
    // removed here.
    if (!myFolder.empty()) std::filesystem::remove_all(myFolder, ec);
  }
  bool Make(const std::string& device, int32_t* portNumber, std::string* problem) {
    std::error_code ec;
    if (!std::filesystem::exists(device, ec)) {
      *problem = "no device " + device;
      return false;
    }
    // mkdtemp needs the trailing XXXXXX and replaces it in place, which is why the pattern is
    // written through data().
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "brovexcli-XXXXXX").string();
    if (ec || mkdtemp(pattern.data()) == nullptr) {
      *problem = "cannot make a folder for the port link";
      return false;
    }
    myFolder = pattern;
    // The target is made absolute so the link resolves from inside the temporary folder.
    std::filesystem::create_symlink(std::filesystem::absolute(device, ec), myFolder / "COM1", ec);
    if (ec) {
      *problem = "cannot link " + device + ": " + ec.message();
      return false;
    }
    const char* previous = std::getenv("BROVEX_COM_FOLDER");
    myHadPrevious = previous != nullptr;
    if (previous != nullptr) myPrevious = previous;
    setenv("BROVEX_COM_FOLDER", myFolder.c_str(), 1);
    // The link is always named COM1, so the port number handed back is 1.
    myNamed = true;
    *portNumber = 1;
    return true;
  }

 private:
  std::filesystem::path myFolder;
  std::string myPrevious;
  bool myHadPrevious = false;
  bool myNamed = false;
};
#else
class DeviceLink {};  // COM numbers name every port there
#endif

// Set by Ctrl-C while a job runs; the waiting thread passes it on as a cancel.
std::atomic<bool> gInterrupted{false};
// The handler stores to this flag, which the language allows from a signal handler only for a
// lock-free atomic.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
void CliOnInterrupt(int) { gInterrupted = true; }

class InterruptScope {
 public:
  InterruptScope() {
    // Cleared so that a Ctrl-C from an earlier job cannot cancel the next one.
    gInterrupted = false;
    myPrevious = std::signal(SIGINT, CliOnInterrupt);
  }
  // If installing the handler failed, signal returned SIG_ERR, which cannot be reinstalled, so the
  // default action is restored instead.
  ~InterruptScope() { std::signal(SIGINT, myPrevious == SIG_ERR ? SIG_DFL : myPrevious); }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  void (*myPrevious)(int) = SIG_DFL;
};

class Command {
 public:
  Command(std::string* out, std::string* err, const CliConsole* console)
      : myOut(out), myErr(err), myConsole(console) {}

  // Appends one prefixed line to the error text and returns the code, so callers can write return
  // Fail(...).
  int Fail(int code, const std::string& message) {
    *myErr += "brovexcli: " + message + "\n";
    return code;
  }
  // Paths as this system writes them: the data folder helpers join with "\\".
  static std::string NativePath(std::string path) {
#if !defined(_WIN32)
    // On Windows the path is left as it is.
    for (char& c : path)
      if (c == '\\') c = '/';
#endif
    return path;
  }

  // The folders installed beside the program, named before anything else fails
  // on them with a less telling text; import with --dux checks its own.
  int MissingToolFolder(const std::string& command, const Options& o) {
    auto isFolder = [](const std::string& utf8) {
      std::error_code ec;
      // The UTF-8 text goes through std::u8string so the path is read as UTF-8 and not in the
      // local code page.
      return std::filesystem::is_directory(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())), ec);
    };
    // The framework learns its folder only when it starts.
    char program[kPLT_ProgramFolderSize];
    // When the framework has not started yet, the folder is taken from this program's module path.
    if (PLT_ProgramFolder()[0] == 0 && FND_OsModulePath(program, sizeof program)) PLT_SetProgramFolderFromPath(program);
    const std::string languages = NativePath(std::string(PLT_ProgramFolder()) + "Languages");
    if (!isFolder(languages))
      return Fail(kCliStartup, "the language folder " + languages + " is missing; install the tool again");
    // The language folder is checked for every command that reaches this step. info and mode read
    // no projects or images, and import with --dux checks its own folder, so these three skip the
    // data folder check.
    if (command == "info" || command == "mode" || (command == "import" && o.values.count("--dux"))) return kCliOk;
    char dux[kPLT_PathSize] = {};
    if (!DuxDataFolder(dux, sizeof dux) || !isFolder(NativePath(dux)))
      return Fail(kCliStartup, "the data folder " + NativePath(dux) + " is missing; install the tool again");
    return kCliOk;
  }

  // Refused before any work (an upload would otherwise fail only after the whole
  // transfer): an output over an input of the same command, or in no folder.
  int UnusableOutput(const Options& o) {
    if (!o.values.count("-o")) return kCliOk;
    namespace fs = std::filesystem;
    const fs::path out(o.values.at("-o"));
    std::error_code ec;
    for (const std::u16string& input : o.positional) {
      const fs::path in(input);
      // When both paths exist, equivalent catches the same file under another name or through a
      // link. Otherwise the absolute, normalised paths are compared, so "-o ./a.gwp" with the
      // input "a.gwp" is refused even before the file exists.
      const bool same = fs::exists(out, ec) && fs::exists(in, ec) ? fs::equivalent(out, in, ec)
                                                                   : fs::absolute(out, ec).lexically_normal() ==
                                                                         fs::absolute(in, ec).lexically_normal();
      if (same) return Fail(kCliWrite, "-o " + CliUtf8(o.values.at("-o")) + " would replace the input " + CliUtf8(input) +
                                           "; choose another output file");
    }
    if (fs::is_directory(out, ec)) return Fail(kCliWrite, "cannot write " + CliUtf8(o.values.at("-o")) + ": it is a folder");
    // The parent folder of the absolute path must exist; an output named without a folder passes,
    // since its parent is the current folder.
    const fs::path folder = fs::absolute(out, ec).parent_path();
    if (!fs::is_directory(folder, ec))
      return Fail(kCliWrite, "cannot write " + CliUtf8(o.values.at("-o")) + ": the folder " + CliUtf8(folder.u16string()) +
                                 " does not exist");
    return kCliOk;
  }

  // The last recorded error as the user would read it.
  int FailWithLastError(int code, const std::string& what) {
    return Fail(code, what + ": " + CliUtf8(PLT_ErrorText(0, nullptr)));
  }

  int Run(const std::vector<std::u16string>& args) {
    // With no command, the help goes to the error text with exit code 1; when asked for, it goes
    // to the output with 0.
    if (args.empty()) {
      *myErr += kGeneralHelp;
      return kCliUsage;
    }
    std::string name = CliUtf8(args[0]);
    if (name == "--help" || name == "-h" || name == "help") {
      *myOut += kGeneralHelp;
      return kCliOk;
    }
    auto help = kCommandHelp.find(name);
    if (help == kCommandHelp.end()) return Fail(kCliUsage, "unknown command '" + name + "' (see brovexcli --help)");
    Options options;
    std::string problem;
    if (!ParseOptions(args, &options, &problem)) return Fail(kCliUsage, problem + "\n" + help->second);
    if (options.help) {
      // Each command's help ends with the exit codes, as the general help gives them.
      const std::string general = kGeneralHelp;
      *myOut += help->second + ("\n" + general.substr(general.find("Exit codes:")));
      return kCliOk;
    }
    // ports runs before the folder checks: it needs neither the languages nor the data folder, and
    // no session.
    if (name == "ports") {
      int code = kCliOk;
      if (!Allowed(options, {}, true, 0, help->second, &code)) return code;
      if (options.summary || options.html || options.csv)
        return Fail(kCliUsage, std::string("ports takes --json only\n") + help->second);
      return RunPortsCommand(options.json, myOut);
    }
    // --csv is parsed for every command, so it is refused here for all but map.
    if (options.csv && name != "map")
      return Fail(kCliUsage, std::string("option --csv does not belong to this command\n") + help->second);
    // The tool folders are checked before the output, and both before any session or port is
    // opened.
    if (int missing = MissingToolFolder(name, options); missing != kCliOk) return missing;
    if (int unusable = UnusableOutput(options); unusable != kCliOk) return unusable;
    // diff and the online commands make their own sessions, which need the port settings; the
    // remaining commands share the one session made here.
    if (name == "diff") return Diff(options, help->second);
    if (name == "info" || name == "upload" || name == "download" || name == "mode" || name == "restore")
      return Online(name, options, help->second);
    Session session;
    if (session.App() == nullptr) return Fail(kCliStartup, "cannot start: " + CliUtf8(session.Error()));
    // myApp points into session, so it is valid only until Run returns.
    myApp = session.App();
    if (name == "new") return New(options, help->second);
    if (name == "types") return Types(options, help->second);
    if (name == "show") return Show(options, help->second);
    if (name == "map") return Map(options, help->second);
    if (name == "set") return Set(options, help->second);
    if (name == "image") return Image(options, help->second);
    // Every remaining key of kCommandHelp ends up here.
    return Import(options, help->second);
  }

 private:
  // Every value option must be among keys, and --strict-timing goes only with commands whose keys
  // include --port. With json true, --json, --summary and --html all pass and are left for the
  // command to sort out. The number of file names must match exactly: restore with two files
  // passes 1 and fails with "one input file expected".
  bool Allowed(const Options& o, const std::vector<const char*>& keys, bool json, size_t positional,
               const char* usage, int* code) {
    for (const auto& [key, value] : o.values) {
      bool known = false;
      for (const char* k : keys) known = known || key == k;
      if (!known) {
        *code = Fail(kCliUsage, "option " + key + " does not belong to this command\n" + usage);
        return false;
      }
    }
    bool online = false;
    for (const char* k : keys) online = online || std::strcmp(k, "--port") == 0;
    if (o.strictTiming && !online) {
      *code = Fail(kCliUsage, "option --strict-timing does not belong to this command\n" + std::string(usage));
      return false;
    }
    if ((o.json || o.summary || o.html) && !json) {
      *code = Fail(kCliUsage, std::string("option ") + (o.json ? "--json" : o.summary ? "--summary" : "--html") +
                                  " does not belong to this command\n" + usage);
      return false;
    }
    // Diff passes the actual count, so for it this test always holds.
    if (o.positional.size() != positional) {
      *code = Fail(kCliUsage, std::string(positional == 0 ? "no file name expected" : "one input file expected") +
                                  "\n" + usage);
      return false;
    }
    return true;
  }

  bool NeedOutput(const Options& o, const char* usage, int* code) {
    if (o.values.count("-o")) return true;
    *code = Fail(kCliUsage, std::string("option -o FILE is required\n") + usage);
    return false;
  }

  // Catalogue index or English name (letter case ignored).
  bool ResolveType(const std::u16string& text, uint32_t* entry) {
    std::string t = CliUtf8(text);
    if (!t.empty() && t.find_first_not_of("0123456789") == std::string::npos) {
      unsigned long index = std::strtoul(t.c_str(), nullptr, 10);
      if (index >= kNetworkTypeCount) return false;
      *entry = uint32_t(index);
      return true;
    }
    const NetworkType* catalogue = NetworkTypeCatalogue();
    for (uint32_t i = 0; i < kNetworkTypeCount; ++i) {
      if (FND_TextCompareNoCase(catalogue[i].myName.Text(), text.c_str()) == 0) {
        *entry = i;
        return true;
      }
    }
    return false;
  }

  // The choice is checked against the side's selection list as the project stands now, so the
  // outcome can depend on a type already selected on the other side.
  int SelectSide(int side, const std::u16string& text) {
    const char* sideName = side == kSideUpper ? "upper" : "lower";
    uint32_t entry = 0;
    if (!ResolveType(text, &entry))
      return Fail(kCliValue, "unknown network type '" + CliUtf8(text) + "' (a catalogue index 0 to 28 or a name)");
    NetworkTypeChoice choices[kMaxNetworkTypeChoices];
    uint32_t current = 0;
    uint32_t count = myApp->Project().SelectionList(side, choices, &current);
    bool offered = false;
    for (uint32_t i = 0; i < count; ++i) offered = offered || choices[i].myIndex == entry;
    if (!offered)
      return Fail(kCliValue, "network type '" + CliUtf8(NetworkTypeCatalogue()[entry].myName.Text()) +
                                 "' cannot be used on the " + sideName + " network");
    // The offered check gives its own message; a refusal by SelectNetworkType itself reports the
    // recorded error.
    if (!myApp->Project().SelectNetworkType(side, entry))
      return FailWithLastError(kCliFile, std::string("cannot select the ") + sideName + " network type");
    return kCliOk;
  }

  // What a new project offers on each side, and what selecting the type sets.
  int Types(const Options& o, const char* usage) {
    int code = kCliOk;
    if (!Allowed(o, {}, true, 0, usage, &code)) return code;
    const NetworkType* catalogue = NetworkTypeCatalogue();
    // Indexed by side, which assumes kSideUpper and kSideLower are 0 and 1.
    bool offered[2][kNetworkTypeCount] = {};
    for (int side : {kSideUpper, kSideLower}) {
      NetworkTypeChoice choices[kMaxNetworkTypeChoices];
      uint32_t current = 0;
      // Read from the fresh project the session starts with, before any type is tried.
      const uint32_t count = myApp->Project().SelectionList(side, choices, &current);
      for (uint32_t i = 0; i < count; ++i)
        if (choices[i].myIndex < kNetworkTypeCount) offered[side][choices[i].myIndex] = true;
    }
    // Both the text and the JSON are built in the same pass; only the one asked for is printed.
    std::string text, json = "[\n";
    for (uint32_t entry = 0; entry < kNetworkTypeCount; ++entry) {
      const NetworkType& t = catalogue[entry];
      std::string sides;
      for (int side : {kSideUpper, kSideLower})
        if (offered[side][entry]) sides += std::string(sides.empty() ? "" : ",") + (side == kSideUpper ? "upper" : "lower");
      bool fixed = false;
      uint32_t fixedIn = 0, fixedOut = 0;
      // A type offered on both sides is tried on the upper one.
      const int side = offered[kSideUpper][entry] ? kSideUpper : kSideLower;
      if (!sides.empty()) {
        // Each type is tried on a new project, so earlier tries cannot change the sizes read.
        if (!myApp->NewProject() || !myApp->Project().SelectNetworkType(side, entry))
          return FailWithLastError(kCliStartup, "cannot try the network type " + CliUtf8(t.myName.Text()));
        const ModConfig& m = myApp->Project().myMod[side];
        // Sizes count as fixed for a PROFIBUS master module or for a type whose configuration
        // marks its size fixed; the numbers shown are those that selecting the type set.
        fixed = (IsMasterModuleType(m.myModuleType) && m.myFieldbusType == kFieldbusProfibus) ||
                myApp->Project().myNwTypeCfg[side].myFixedSize;
        fixedIn = m.myIoDataIn;
        fixedOut = m.myIoDataOut;
      }
      char line[256];
      // Lines longer than 256 bytes are cut short by snprintf.
      std::snprintf(line, sizeof line, "%2u  %-36s %-12s in %u, out %u, total %u", unsigned(entry),
                    CliUtf8(t.myName.Text()).c_str(), sides.empty() ? "-" : sides.c_str(), unsigned(t.myMaxIn),
                    unsigned(t.myMaxOut), unsigned(t.myMaxTotal));
      text += line;
      if (fixed) text += "; fixed: in " + std::to_string(fixedIn) + ", out " + std::to_string(fixedOut);
      text += "\n";
      std::snprintf(line, sizeof line,
                    "  {\"index\": %u, \"name\": \"%s\", \"upper\": %s, \"lower\": %s, \"maxIn\": %u, "
                    "\"maxOut\": %u, \"maxTotal\": %u, \"fixed\": ",
                    unsigned(entry), CliUtf8(t.myName.Text()).c_str(), offered[kSideUpper][entry] ? "true" : "false",
                    offered[kSideLower][entry] ? "true" : "false", unsigned(t.myMaxIn), unsigned(t.myMaxOut),
                    unsigned(t.myMaxTotal));
      json += line;
      json += fixed ? "{\"in\": " + std::to_string(fixedIn) + ", \"out\": " + std::to_string(fixedOut) + "}" : "null";
      // No comma follows the last entry, so the array closes cleanly.
      json += entry + 1 < kNetworkTypeCount ? "},\n" : "}\n";
    }
    *myOut += o.json ? json + "]\n" : text;
    return kCliOk;
  }

  int New(const Options& o, const char* usage) {
    int code = kCliOk;
    if (!Allowed(o, {"-o", "--upper", "--lower"}, false, 0, usage, &code) || !NeedOutput(o, usage, &code)) return code;
    // The lower side is selected before the upper one, so the upper side's offered types are read
    // with the lower type already set.
    if (o.values.count("--lower") && (code = SelectSide(kSideLower, o.values.at("--lower"))) != kCliOk) return code;
    if (o.values.count("--upper") && (code = SelectSide(kSideUpper, o.values.at("--upper"))) != kCliOk) return code;
    return Save(o.values.at("-o"));
  }

  int Save(const std::u16string& path) {
    if (!myApp->SaveFile(path.c_str())) return FailWithLastError(kCliWrite, "cannot write " + CliUtf8(path));
    return kCliOk;
  }

  int Open(const std::u16string& path) {
    if (!myApp->OpenFile(path.c_str())) return FailWithLastError(kCliFile, "cannot open " + CliUtf8(path));
    return kCliOk;
  }

  int Map(const Options& o, const char* usage) {
    int code = kCliOk;
    if (!Allowed(o, {}, true, 1, usage, &code)) return code;
    if (o.summary) return Fail(kCliUsage, std::string("option --summary does not belong to this command\n") + usage);
    // Allowed let --json through, so --csv together with it is refused here.
    if (o.csv && o.json) return Fail(kCliUsage, std::string("--csv and --json exclude each other\n") + usage);
    if ((code = Open(o.positional[0])) != kCliOk) return code;
    const MapOutput form = o.csv ? MapOutput::kCsv : o.json ? MapOutput::kJson : MapOutput::kText;
    if (!FormatAddressMap(myApp->Project(), form, myOut)) return FailWithLastError(kCliFile, "cannot map the project");
    return kCliOk;
  }

  int Show(const Options& o, const char* usage) {
    int code = kCliOk;
    if (!Allowed(o, {"-o"}, true, 1, usage, &code)) return code;
    // -o belongs only to the HTML report, so --html and -o must come together, and --html needs
    // --summary. For example, "show a.gwp --summary -o r.html" fails because --html is missing.
    if (o.html != (o.values.count("-o") > 0) || (o.html && !o.summary))
      return Fail(kCliUsage, std::string("--html and -o REPORT.html go together, with --summary\n") + usage);
    if ((code = Open(o.positional[0])) != kCliOk) return code;
    DuxConfig& p = myApp->Project();
    // Checked after the file is opened, so an unreadable file is reported first.
    if (o.json && o.summary) return Fail(kCliUsage, std::string("--json and --summary exclude each other\n") + usage);
    // The project is the reflected JSON of its file members. Indent shifts the nested lines of
    // both parts by two spaces so they sit under their keys.
    if (o.json) {
      *myOut += "{\n  \"project\": " + Indent(PLT_ReflectionToJson(myApp->ProjectType(), &p, kPLT_FileMask)) +
                ",\n  \"image\": " + Indent(ImageJson()) + "\n}\n";
      return kCliOk;
    }
    if (o.summary && o.html) return WriteSummaryReport(p, o.values.at("-o"));
    if (o.summary) return ShowSummary(p);
    ConfigViewModel model(&p);
    TreeNode nodes[kTreeNodeCount];
    // BuildTree fills all kTreeNodeCount nodes, and each node's data names the page that BuildPage
    // builds.
    model.BuildTree(nodes);
    ConfigPage page;
    for (const TreeNode& node : nodes) {
      *myOut += CliUtf8(node.myText) + "\n";
      if (!model.BuildPage(node.myData, &page)) return FailWithLastError(kCliFile, "cannot show the project");
      const char* group = nullptr;
      for (const PageRow& row : page.myRows) {
        // A group heading is printed whenever the group text differs from the previous row's, so
        // rows of one group must come together to print under one heading.
        if (group == nullptr || std::strcmp(group, row.myGroup) != 0) {
          group = row.myGroup;
          *myOut += "  [" + CliUtf8(FND_LocText(group)) + "]\n";
        }
        *myOut += "    " + RowLine(page, row) + "\n";
      }
    }
    return kCliOk;
  }

  // Example: a spec-block row with id 0 and block 3 reads "Label (option.3): value", and one that
  // also has an id reads "Label (id, option.3): ...". Choices also list their items as "text =
  // value" on a second, indented line.
  static std::string RowLine(const ConfigPage& page, const PageRow& row) {
    std::string line = CliUtf8(row.myLabel) + " (";
    if (row.myId != 0) line += std::to_string(row.myId);
    if (row.myField == RowField::kSpecBlock) line += std::string(row.myId != 0 ? ", " : "") + "option." + std::to_string(row.myBlock);
    line += "): ";
    switch (row.myEditor) {
      case RowEditor::kText:
      case RowEditor::kMultiLineText:
      case RowEditor::kReadOnly:
        line += CliUtf8(row.myText);
        break;
      case RowEditor::kButton:
        line += "[" + CliUtf8(row.myText) + "]";
        break;
      case RowEditor::kNumber:
        line += std::to_string(row.myValue) + "  range " + row.myRange;
        break;
      case RowEditor::kChoice:
        line += CliUtf8(page.ShownItem(row)->myText);
        break;
    }
    if (!row.myEnabled) line += "  (disabled)";
    if (row.myEditor == RowEditor::kChoice) {
      line += "\n      items:";
      for (uint32_t i = 0; i < row.myItemCount; ++i) {
        const PageItem& item = page.Items(row)[i];
        line += std::string(i ? ";" : "") + " " + CliUtf8(item.myText) + " = " + std::to_string(item.myValue);
      }
    }
    return line;
  }

  int WriteSummaryReport(const DuxConfig& p, const std::u16string& path) {
    SummaryData summary;
    if (!FillConfigSummary(p, &summary)) return FailWithLastError(kCliFile, "cannot make the summary");
    FND_OsLocalTime now;
    // The report is stamped with the local time at the moment of writing.
    FND_OsGetLocalTime(&now);
    if (!PLT_WriteSummaryReportAt(summary, now, path.c_str()))
      return FailWithLastError(kCliWrite, "cannot write " + CliUtf8(path));
    return kCliOk;
  }

  int ShowSummary(const DuxConfig& p) {
    SummaryData summary;
    if (!FillConfigSummary(p, &summary)) return FailWithLastError(kCliFile, "cannot make the summary");
    *myOut += CliUtf8(summary.myTitle) + ": " + CliUtf8(summary.myHeading) + "\n";
    // Starts at the project section so the project rows get no heading; each change of section
    // prints that section's title once.
    uint32_t section = kSummaryProjectRows;
    for (const SummaryRow& row : summary.myRows) {
      if (row.mySection != section) {
        section = row.mySection;
        *myOut += CliUtf8(summary.mySections[section].myTitle) + "\n";
      }
      // A label that already ends with ':' gets only a space before its value.
      std::string label = CliUtf8(row.myLabel);
      *myOut += "  " + label + (!label.empty() && label.back() == ':' ? " " : ": ") + CliUtf8(row.myValue) + "\n";
    }
    return kCliOk;
  }

  // One FIELD=VALUE of `set`: the page node and the row (by id, or by spec block).
  struct Target {
    uint32_t node = 0;
    uint32_t id = 0;
    bool block = false;
    uint32_t blockIndex = 0;
  };

  // Digits only, at most 12 of them, so the value fits in 64 bits without overflow; signs, spaces
  // and the empty string are refused.
  static bool ParseNumber(const std::string& text, uint64_t* value) {
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
  }

  // Project names and bare numbers name rows of the project or gateway page, chosen by the id's
  // hundreds: 11xx selects the project page and 12xx the gateway page, while any other bare number
  // is refused. Otherwise "upper." or "lower." picks the network page, followed by "option.N", a
  // name from kSide or a row id, as in "lower.in" or "upper.option.2".
  static bool ResolveField(const std::string& field, Target* t) {
    static const std::map<std::string, uint32_t> kProject = {
        {"name", kRowProjectName}, {"creator", kRowProjectCreator}, {"version", kRowProjectVersion},
        {"description", kRowProjectInfo}, {"reboot-after-disconnect", kRowRebootAfterDisconnect}};
    static const std::map<std::string, uint32_t> kSide = {
        {"type", kRowNetworkType},          {"in", kRowIoSizeIn},
        {"out", kRowIoSizeOut},             {"param-in", kRowParamSizeIn},
        {"param-out", kRowParamSizeOut},    {"offline", kRowOffline},
        {"control-status", kRowControlStatus}, {"live-list", kRowLiveList},
        {"ucmm-timeout", kRowUcmmTimeout},  {"stations", kRowOccupiedStations},
        {"system-area", kRowCcLinkSystemArea}, {"diag-location", kRowCcLinkDiagLocation},
        {"valid-data-list", kRowAsiValidDataList}};
    uint64_t number = 0;
    auto project = kProject.find(field);
    if (project != kProject.end() || ParseNumber(field, &number)) {
      t->id = project != kProject.end() ? project->second : uint32_t(number);
      t->node = t->id / 100 == 11 ? kNodeProject : t->id / 100 == 12 ? kNodeGateway : 0;
      return t->node != 0;
    }
    size_t dot = field.find('.');
    if (dot == std::string::npos) return false;
    std::string side = field.substr(0, dot), rest = field.substr(dot + 1);
    if (side != "upper" && side != "lower") return false;
    t->node = side == "upper" ? kNodeUpper : kNodeLower;
    if (rest.rfind("option.", 0) == 0) {
      t->block = true;
      // N must be below kSpecificValueCount, and "option." with nothing after it fails
      // ParseNumber.
      if (!ParseNumber(rest.substr(7), &number) || number >= kSpecificValueCount) return false;
      t->blockIndex = uint32_t(number);
      return true;
    }
    auto named = kSide.find(rest);
    if (named != kSide.end()) {
      t->id = named->second;
      return true;
    }
    if (!ParseNumber(rest, &number)) return false;
    t->id = uint32_t(number);
    return true;
  }

  static std::string AllowedValues(const ConfigPage& page, const PageRow& row) {
    if (row.myEditor == RowEditor::kNumber) return std::string("the allowed range is ") + row.myRange;
    std::string items = "allowed:";
    for (uint32_t i = 0; i < row.myItemCount; ++i) {
      const PageItem& item = page.Items(row)[i];
      items += std::string(i ? "," : "") + " " + CliUtf8(item.myText) + " (" + std::to_string(item.myValue) + ")";
    }
    return items;
  }

  // The item value a choice text names: an item's value, its text, or (spec
  // blocks) the name of the alternative behind it.
  static bool ChoiceValue(const DuxConfig& p, const ConfigPage& page, const PageRow& row, const std::u16string& text,
                          uint32_t* value) {
    uint64_t number = 0;
    // Numeric text is matched only against item values, never against item texts or alternative
    // names.
    const bool numeric = ParseNumber(CliUtf8(text), &number);
    for (uint32_t i = 0; i < row.myItemCount; ++i) {
      const PageItem& item = page.Items(row)[i];
      if ((numeric && item.myValue == number) || (!numeric && FND_TextCompareNoCase(item.myText, text.c_str()) == 0)) {
        *value = item.myValue;
        return true;
      }
    }
    // Alternatives are looked up only for spec-block rows, by name with letter case ignored.
    if (row.myField != RowField::kSpecBlock || numeric) return false;
    const Specblock* block = p.mySpecFile[row.mySide].Block(row.myBlock);
    for (const SpecblockAlternative* alt : block->myAlts) {
      if (FND_TextCompareNoCase(alt->myName.Text(), text.c_str()) == 0) {
        *value = alt->myValue;
        return true;
      }
    }
    return false;
  }

  int ApplyEdit(ConfigViewModel* model, const std::u16string& edit) {
    std::string text = CliUtf8(edit);
    size_t equals = text.find('=');
    // Split at the first '=', so a value may itself contain '='. An empty field is refused; an
    // empty value is not.
    if (equals == std::string::npos || equals == 0)
      return Fail(kCliUsage, "'" + text + "' is not FIELD=VALUE (see brovexcli set --help)");
    const std::string field = text.substr(0, equals);
    // The value is cut from the UTF-16 original so it reaches the model without a round trip
    // through UTF-8. '=' is one unit in both encodings, so the split is the same.
    const std::u16string value = edit.substr(edit.find(u'=') + 1);
    Target target;
    if (!ResolveField(field, &target)) {
      uint64_t id = 0;
      if (ParseNumber(field, &id))
        return Fail(kCliUsage, "unknown field '" + field + "': a network page's row needs upper." + field + " or lower." + field);
      return Fail(kCliUsage, "unknown field '" + field + "' (see brovexcli set --help)");
    }
    ConfigPage page;
    // The page is built again for each edit, so an edit sees rows and ranges as the earlier edits
    // of the same command left them.
    if (!model->BuildPage(target.node, &page)) return FailWithLastError(kCliFile, field + ": cannot build its page");
    const PageRow* row = target.block ? page.FindBlockRow(target.blockIndex) : page.FindRow(target.id);
    if (row == nullptr)
      return Fail(kCliValue, field + ": the project has no such row (see brovexcli show)");
    // A disabled row is refused before its editor is looked at.
    if (!row->myEnabled) return Fail(kCliValue, field + ": the row is disabled");
    const std::string prefix = field + "=" + CliUtf8(value) + ": ";
    switch (row->myEditor) {
      case RowEditor::kText:
      case RowEditor::kMultiLineText:
        // The capacity counts the terminator, so a capacity of 33 allows at most 32 characters;
        // the length is counted in UTF-16 units.
        if (value.size() >= row->myCapacity)
          return Fail(kCliValue, prefix + "longer than " + std::to_string(row->myCapacity - 1) + " characters");
        if (!model->EditText(page, *row, value.c_str())) return FailWithLastError(kCliValue, prefix + "refused");
        return kCliOk;
      case RowEditor::kNumber: {
        uint64_t number = 0;
        // The number is checked against the row's range text before the model sees it, so the
        // message can list the allowed values.
        if (!ParseNumber(CliUtf8(value), &number) || !FND_RangeListContains(row->myRange, int64_t(number)))
          return Fail(kCliValue, prefix + "refused, " + AllowedValues(page, *row));
        if (!model->EditValue(page, *row, uint32_t(number))) return FailWithLastError(kCliValue, prefix + "refused");
        return kCliOk;
      }
      case RowEditor::kChoice: {
        uint32_t chosen = 0;
        if (!ChoiceValue(model->Config(), page, *row, value, &chosen))
          return Fail(kCliValue, prefix + "refused, " + AllowedValues(page, *row));
        if (!model->EditValue(page, *row, chosen)) return FailWithLastError(kCliValue, prefix + "refused");
        return kCliOk;
      }
      // Buttons and read-only rows take no value.
      default:
        return Fail(kCliValue, field + ": the row takes no value");
    }
  }

  // set checks its options here instead of through Allowed, since it takes no value options and
  // any number of edits.
  int Set(const Options& o, const char* usage) {
    if (!o.values.empty() || o.json || o.summary)
      return Fail(kCliUsage, std::string("set takes no options\n") + usage);
    if (o.positional.size() < 2) return Fail(kCliUsage, std::string("a file and at least one FIELD=VALUE expected\n") + usage);
    int code = kCliOk;
    if ((code = Open(o.positional[0])) != kCliOk) return code;
    ConfigViewModel model(&myApp->Project());
    // The first refused edit returns before Save, so the file is written only when every edit was
    // taken.
    for (size_t i = 1; i < o.positional.size(); ++i)
      if ((code = ApplyEdit(&model, o.positional[i])) != kCliOk) return code;
    return Save(o.positional[0]);
  }

  int Image(const Options& o, const char* usage) {
    int code = kCliOk;
    if (!Allowed(o, {"-o"}, false, 1, usage, &code) || !NeedOutput(o, usage, &code)) return code;
    if ((code = Open(o.positional[0])) != kCliOk) return code;
    uint8_t image[kConfigImageBufferSize];
    size_t written = 0;
    // The buffer may be larger than an image, and only a build of exactly kConfigImageSize bytes
    // is accepted.
    if (!BuildConfigImage(myApp->Project(), image, sizeof image, &written) || written != kConfigImageSize)
      return FailWithLastError(kCliValue, "the project does not make a valid image");
    const std::u16string& path = o.values.at("-o");
    FND_Stream out;
    // The short-circuit || reaches Write only after OpenFile succeeded, and Close only after Write
    // did.
    if (!out.OpenFile(path.c_str(), kFND_StreamWrite) || !out.Write(image, written) || !out.Close())
      return FailWithLastError(kCliWrite, "cannot write " + CliUtf8(path));
    return kCliOk;
  }

  int Import(const Options& o, const char* usage) {
    int code = kCliOk;
    if (!Allowed(o, {"-o", "--dux"}, false, 1, usage, &code) || !NeedOutput(o, usage, &code)) return code;
    FND_Stream in;
    if (!in.OpenFile(o.positional[0].c_str(), kFND_StreamRead))
      return FailWithLastError(kCliFile, "cannot read " + CliUtf8(o.positional[0]));
    // Without --dux, the data folder beside the program is used, which MissingToolFolder has
    // already found.
    std::string dux = o.values.count("--dux") ? CliUtf8(o.values.at("--dux")) : std::string();
    char beside[kPLT_PathSize] = {};
    if (dux.empty() && DuxDataFolder(beside, sizeof beside)) dux = beside;
    // Checked before anything is parsed, so no project is written without the folder.
    if (!DataFolderPresent(dux.c_str()))
      return Fail(kCliStartup, "the data folder " + dux + " is missing: without its type.txt and spec files the "
                               "project would lose its option values and area names");
    // The image is parsed into the session's project, which Save then writes.
    if (!ImportConfigImage(in.Data(), in.Size(), &myApp->Project(), dux.c_str()))
      return FailWithLastError(kCliFile, CliUtf8(o.positional[0]) + " is not a usable configuration image");
    return Save(o.values.at("-o"));
  }

  // The image fields by name, read from the image the project builds.
  std::string ImageJson() {
    uint8_t image[kConfigImageBufferSize] = {};
    size_t written = 0;
    // Fields are read from the buffer even when the build fails; since it starts zeroed, they then
    // show as 0 and "valid" is false.
    bool ok = BuildConfigImage(myApp->Project(), image, sizeof image, &written);
    struct Field {
      const char* name;
      uint32_t offset, size;
      bool bytes;
    };
    // Each field is an offset and a size in the image. Byte fields print as arrays, and the others
    // as one number.
    static const Field kFields[] = {
        {"myMod[ 1 ].myIoDataIn", 0, 2, false},       {"myMod[ 1 ].myIoDataOut", 2, 2, false},
        {"myMod[ 1 ].myParamDataIn", 4, 2, false},    {"myMod[ 1 ].myParamDataOut", 6, 2, false},
        {"myMod[ 1 ].myFreezeClear", 8, 2, false},    {"myMod[ 1 ].myControlStatus", 10, 2, false},
        {"myMod[ 1 ].myMasterLiveList", 12, 2, false}, {"myMod[ 1 ].myMasterConfigMode", 14, 2, false},
        {"myMod[ 1 ].networkWords", 16, 16, true},    {"myMod[ 0 ].myIoDataIn", 32, 2, false},
        {"myMod[ 0 ].myIoDataOut", 34, 2, false},     {"myMod[ 0 ].myParamDataIn", 36, 2, false},
        {"myMod[ 0 ].myParamDataOut", 38, 2, false},  {"myMod[ 0 ].myFreezeClear", 40, 2, false},
        {"myMod[ 0 ].myControlStatus", 42, 2, false}, {"myMod[ 0 ].networkWords", 48, 16, true},
        {"myRebootAfterDisconnect", 66, 2, false},    {"myMod[ 1 ].myMasterUcmmTimeout", 80, 2, false},
        {"myMod[ 1 ].myBlVersion", 96, 2, false},     {"myMod[ 1 ].mySwVersion", 98, 2, false},
        {"myMod[ 1 ].myModuleType", 100, 2, false},   {"myMod[ 1 ].myFieldbusType", 102, 2, false},
        {"myMod[ 1 ].mySerialNumber", 104, 4, false}, {"myMod[ 1 ].myEtnMacId", 108, 6, true},
        {"myMod[ 0 ].myBlVersion", 128, 2, false},    {"myMod[ 0 ].mySwVersion", 130, 2, false},
        {"myMod[ 0 ].myModuleType", 132, 2, false},   {"myMod[ 0 ].myFieldbusType", 134, 2, false},
        {"myMod[ 0 ].mySerialNumber", 136, 4, false}, {"myMod[ 0 ].myEtnMacId", 140, 6, true},
        {"myJavaVersion", 162, 2, false},             {"myNativeVersion", 164, 2, false},
        {"mySerialNumber", 166, 4, false},            {"myProductVersion", 170, 2, false},
        {"myMod[ 1 ].myFieldbusSpecific", 192, 20, true}, {"myMod[ 0 ].myFieldbusSpecific", 240, 20, true},
    };
    std::string out = "{\n  \"valid\": " + std::string(ok ? "true" : "false");
    for (const Field& f : kFields) {
      out += ",\n  \"" + std::string(f.name) + "\": ";
      if (f.bytes) {
        out += "[";
        for (uint32_t i = 0; i < f.size; ++i) out += (i ? "," : "") + std::to_string(image[f.offset + i]);
        out += "]";
      } else {
        uint32_t v = 0;
        // Numbers are read big-endian, so the bytes 0x01 0x20 give 288.
        for (uint32_t i = 0; i < f.size; ++i) v = v << 8 | image[f.offset + i];
        out += std::to_string(v);
      }
    }
    return out + "\n}";
  }

  // Adds two spaces after every newline so a nested object's lines sit one level deeper; the first
  // line is left for the caller to place.
  static std::string Indent(const std::string& json) {
    std::string out;
    for (char c : json) {
      out += c;
      if (c == '\n') out += "  ";
    }
    return out;
  }

  // --- Online commands ---------------------------------------------------------

  // The session's plug-in, bound and connected.
  int Connect() {
    // An unbound connection has two causes, which SerialFound tells apart: a plug-in that did not
    // start, with its select error, or no plug-in in the Connections folder.
    if (!myApp->Connection().IsBound()) {
      if (myApp->SerialFound())
        return Fail(kCliConnection, "cannot open the connection: the serial plug-in does not start: " +
                                        CliUtf8(myApp->SelectProblem()));
      char16_t folder[kPLT_PathSize] = {};
      PLT_ProgramRelativePath(u"Connections", folder);
      return Fail(kCliConnection, "cannot open the connection: no serial connection plug-in in " + CliUtf8(folder));
    }
    if (!myApp->Connect()) return FailWithLastError(kCliConnection, "cannot open the connection");
    return kCliOk;
  }

  // diff (cli_diff.cpp); a --gateway operand is uploaded on a session with the port.
  int Diff(const Options& o, const char* usage) {
    CliDiffOperand operands[2];
    std::string problem;
    // CliDiffOperands checks the operands, so Allowed below gets the actual count and checks only
    // the options.
    if (!CliDiffOperands(o.positional, o.gateways, operands, &problem)) return Fail(kCliUsage, problem + "\n" + usage);
    if (o.summary || o.html) return Fail(kCliUsage, std::string("diff takes --json only\n") + usage);
    const bool online = !o.gateways.empty();
    // Port options without --gateway get their own message before Allowed could give a generic
    // one.
    if (!online && (o.values.count("--port") || o.values.count("--baud") || o.strictTiming))
      return Fail(kCliUsage, std::string("PORT options belong to --gateway\n") + usage);
    int code = kCliOk;
    std::vector<const char*> keys;
    if (online) keys = {"--port", "--baud"};
    if (!Allowed(o, keys, true, o.positional.size(), usage, &code)) return code;
    // Set before the session starts, since CliApplication does not apply the timing from the
    // settings itself.
    CNX_SetStrictTiming(o.strictTiming);
    // 57600 is the documented default line speed. Without --port, the other two values stay as
    // given here.
    SerialPortSettings port{-1, kSerialAnySerial, 57600};
    DeviceLink device;  // outlives the session: the plug-in resolves the link when it opens
    if (online && (code = PortSettings(o, &device, &port)) != kCliOk) return code;
    // An offline diff gets a session without a port, so it needs no plug-in.
    Session session(online ? &port : nullptr);
    if (session.App() == nullptr) return Fail(kCliStartup, "cannot start: " + CliUtf8(session.Error()));
    myApp = session.App();
    // The upload lands in the session's project through FinishJob and is then copied into the
    // operand's record. Once connected, the port is closed before the copy, whatever the
    // transfer's result.
    auto upload = [this](DuxConfig* into) {
      int result = Connect();
      if (result != kCliOk) return result;
      result = Transfer(true);
      myApp->Disconnect();
      if (result == kCliOk && !into->CopyFrom(myApp->Project()))
        result = FailWithLastError(kCliCommunication, "cannot hold the uploaded configuration");
      return result;
    };
    return CliDiff(operands, o.json, *myApp, upload, myOut, myErr);
  }

  int Online(const std::string& name, const Options& o, const char* usage) {
    int code = kCliOk;
    const bool upload = name == "upload", download = name == "download", mode = name == "mode";
    const bool restore = name == "restore";
    std::vector<const char*> keys = {"--port", "--baud"};
    if (upload) keys.push_back("-o");
    if (mode) keys.push_back("--set");
    // Example: restore with one file expects 1, with none 0, and with two still 1, so Allowed
    // refuses the second file.
    const size_t files = download ? 1 : restore ? std::min<size_t>(o.positional.size(), 1) : 0;
    if (!Allowed(o, keys, false, files, usage, &code) ||
        (upload && !NeedOutput(o, usage, &code)))
      return code;
    CNX_SetStrictTiming(o.strictTiming);
    std::u16string wantedMode;
    if (mode && o.values.count("--set")) {
      wantedMode = o.values.at("--set");
      // The name is checked before any port is opened.
      if (wantedMode.empty() || wantedMode.size() > 15)
        return Fail(kCliValue, "--set " + CliUtf8(wantedMode) + ": an operation mode has 1 to 15 characters");
    }
    SerialPortSettings port{-1, kSerialAnySerial, 57600};
    DeviceLink device;  // outlives the session: the plug-in resolves the link when it opens
    if ((code = PortSettings(o, &device, &port)) != kCliOk) return code;
    Session session(&port);
    if (session.App() == nullptr) return Fail(kCliStartup, "cannot start: " + CliUtf8(session.Error()));
    myApp = session.App();
    // The project is opened and its image built before connecting, so a project that makes no
    // valid image fails without touching the port. The image built here is not used further.
    if (download) {
      if ((code = Open(o.positional[0])) != kCliOk) return code;
      uint8_t image[kConfigImageBufferSize];
      size_t written = 0;
      if (!BuildConfigImage(myApp->Project(), image, sizeof image, &written) || written != kConfigImageSize)
        return FailWithLastError(kCliValue, "the project does not make a valid image");
    }
    // A given backup is checked before connecting; without one, nothing is checked at this step.
    if (restore && !o.positional.empty() && (code = CliCheckBackup(o.positional[0], myErr)) != kCliOk) return code;
    if ((code = Connect()) != kCliOk) return code;
    if (name == "info")
      code = Info();
    else if (upload || download)
      code = Transfer(upload);
    else if (restore)
      code = Restore(o);
    else
      code = wantedMode.empty() ? ListModes() : SetMode(wantedMode);
    // The connection is closed after every command, failed or not.
    myApp->Disconnect();
    // The project is saved only after a successful upload, and only once the port is closed.
    if (code == kCliOk && upload) code = Save(o.values.at("-o"));
    return code;
  }

  // At most 8 hexadecimal digits, so the value fits in 32 bits.
  static bool ParseHex(const std::string& text, uint32_t* value) {
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return false;
    *value = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    return true;
  }

  int PortSettings(const Options& o, [[maybe_unused]] DeviceLink* device, SerialPortSettings* port) {
    // The speed must be 1 to 0xFFFFFFFF, and ParseNumber already caps the text at 12 digits.
    if (o.values.count("--baud")) {
      uint64_t baud = 0;
      if (!ParseNumber(CliUtf8(o.values.at("--baud")), &baud) || baud == 0 || baud > 0xFFFFFFFFu)
        return Fail(kCliValue, "--baud " + CliUtf8(o.values.at("--baud")) + ": not a line speed");
      port->baudRate = uint32_t(baud);
    }
    if (!o.values.count("--port")) return kCliOk;
    const std::string text = CliUtf8(o.values.at("--port"));
    uint64_t number = 0;
    // Example: "com3" gives port 3, and "COM12345" is refused as out of range. "COM" alone fails
    // ParseNumber and falls through to the hexadecimal test, which refuses it.
    std::string prefix = text.substr(0, 3);
    for (char& c : prefix) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (prefix == "COM" && ParseNumber(text.substr(3), &number)) {
      if (number == 0 || number > 9999) return Fail(kCliValue, "--port " + text + ": no such COM number");
      port->portNumber = int32_t(number);
      return kCliOk;
    }
#if !defined(_WIN32)
    // Off Windows, any text with '/' is a device path, linked as COM1 through DeviceLink.
    if (text.find('/') != std::string::npos) {
      std::string problem;
      if (!device->Make(text, &port->portNumber, &problem))
        return Fail(kCliConnection, "cannot open the connection: " + problem);
      return kCliOk;
    }
#endif
    // Anything else must be a gateway serial number, such as "1A2B".
    if (!ParseHex(text, &port->deviceSerial))
      return Fail(kCliValue, "--port " + text + ": expected COMn, a device path or a gateway serial number (hex)");
    return kCliOk;
  }

  // A failed gateway operation: its text (the gateway's own for 6) and exit code.
  int OnlineFailure(uint32_t error, const std::string& what) {
    // Errors not listed below keep the communication exit code.
    int code = kCliCommunication;
    switch (error) {
      case PLT_LOC_ERR_USER_ABORT:
      case PLT_LOC_ERR_FDT_ABORT:
        // A download cancelled after its image went out has changed the gateway.
        if (myApp->Connection().GatewayMessage()[0] != 0)
          return Fail(kCliCancelled, what + ": cancelled; " + CliUtf8(myApp->Connection().GatewayMessage()));
        return Fail(kCliCancelled, what + ": cancelled");
      case kCNX_ErrIncompatibleGateway:
      case kCNX_ErrSpecFileDiffers:
      case kCNX_ErrNetworkTypeNotFound:
        code = kCliGatewayMismatch;
        break;
      case kCNX_ErrStartupProblem:
        code = kCliGatewayReport;
        break;
      case kCNX_ErrGatewayReport:
        // A stored configuration for other modules is a mismatch found by the tool, not the gateway's report.
        if (FND_TextCompare(myApp->Connection().GatewayMessage(), FND_LocText("LOC_CONFIG_ERR_NETWORK_DIFFER")) == 0)
          return Fail(kCliGatewayMismatch, what + ": " + CliUtf8(myApp->Connection().GatewayMessage()));
        if (myApp->Connection().GatewayMessage()[0] != 0)
          return Fail(kCliGatewayReport, what + ": " + CliUtf8(myApp->Connection().GatewayMessage()));
        code = kCliGatewayReport;
        break;
      case kCNX_ErrOperationModeNotSet:
        code = kCliModeNotSet;
        break;
      case kCNX_ErrVerifyMismatch:
        code = kCliVerifyMismatch;
        break;
      case kCNX_ErrBackupStore:
        code = kCliWrite;
        break;
      case kCNX_ErrBackupDamaged:
        code = kCliFile;
        break;
      default:
        break;
    }
    // The recorded detail belongs to this error only when it is still the last one.
    const char16_t* text = FND_LastErrorCode() == error ? PLT_ErrorText(0, nullptr) : PLT_ErrorText(error, nullptr);
    return Fail(code, what + ": " + CliUtf8(text));
  }

  // The high byte is the major number and the low byte two decimal places, so 0x0103 prints
  // "1.03"; bits above 15 are ignored.
  static std::string Version(uint32_t version) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%02u", unsigned(version >> 8 & 0xFF), unsigned(version & 0xFF));
    return text;
  }

  static std::string Hex(uint32_t value) {
    char text[16];
    // Eight uppercase hexadecimal digits, zero-padded: 0x1A2B prints "00001A2B".
    std::snprintf(text, sizeof text, "%08X", unsigned(value));
    return text;
  }

  int Info() {
    CNX_GatewayInfo gateway{};
    // Each failed read is mapped from its last recorded error. Both reads come before any output,
    // so a failure prints nothing to the output text.
    if (!myApp->ReadGatewayInfo(&gateway))
      return OnlineFailure(FND_LastErrorCode(), "cannot read the gateway information");
    CNX_ModuleInfo modules[2] = {};
    if (!myApp->ReadFieldbusInfo(modules))
      return OnlineFailure(FND_LastErrorCode(), "cannot read the fieldbus information");
    *myOut += "Gateway\n";
    *myOut += "  Bootloader version: " + Version(gateway.myBootloaderVersion) + "\n";
    *myOut += "  Application version: " + Version(gateway.myApplicationVersion) + "\n";
    *myOut += "  Product version: " + Version(gateway.myProductVersion) + "\n";
    *myOut += "  Serial number: " + Hex(gateway.mySerialNumber) + "\n";
    // The upper module comes first because of the order of this list.
    for (int side : {kSideUpper, kSideLower}) {
      const CNX_ModuleInfo& m = modules[side];
      *myOut += std::string(side == kSideUpper ? "Upper" : "Lower") + " module: " + CliUtf8(m.myName.Text()) + "\n";
      *myOut += "  Bootloader version: " + Version(m.myBootloaderVersion) + "\n";
      *myOut += "  Application version: " + Version(m.myApplicationVersion) + "\n";
      *myOut += "  Serial number: " + Hex(m.mySerialNumber) + "\n";
      // A MAC address line appears only when the module reported one.
      if (m.myMac.Length() > 0) *myOut += "  MAC address: " + CliUtf8(m.myMac.Text()) + "\n";
    }
    return kCliOk;
  }

  int Transfer(bool upload) {
    // Both go through RunJob, which waits for the job and calls FinishJob.
    return RunJob(upload ? "upload failed" : "download failed",
                  [this, upload] { return upload ? myApp->Upload() : myApp->Download(); });
  }

  // restore (cli_restore.cpp)
  int Restore(const Options& o) {
    // The restore code gets RunJob and OnlineFailure as callbacks, so its jobs are waited for,
    // cancelled and reported like upload and download.
    CliRestoreSteps steps;
    steps.job = [this](const std::string& what, const std::function<bool()>& start) { return RunJob(what, start); };
    steps.failure = [this](uint32_t error, const std::string& what) { return OnlineFailure(error, what); };
    return CliRestore(*myApp, o.positional.empty() ? std::u16string() : o.positional[0], steps, myOut, myErr);
  }

  // Starts a job with start() and waits for it; Ctrl-C cancels it.
  int RunJob(const std::string& what, const std::function<bool()>& start) {
    CNX_ConnectionHost& host = myApp->Connection();
    // A progress line is shown only when the caller gave a console with a progress callback.
    if (myConsole != nullptr && myConsole->progress) {
      const CliConsole* console = myConsole;
      host.SetProgressObserver(
          [console](uint32_t percent, const char16_t* text, bool) { console->progress(percent, CliUtf8(text)); });
    }
    {
      InterruptScope interrupt;  // before the job starts, so no Ctrl-C falls between
      bool started = start();
      // A start that fails with no job running is reported at once. A start that reports failure
      // while a job is nonetheless running is waited for like a started one.
      if (!started && !host.JobRunning()) {
        // Taken before FinishJob, so nothing recorded after it can replace the start's error.
        uint32_t error = FND_LastErrorCode();
        // Clears any record the start left pending, so the application sees no job in progress
        // afterwards.
        myApp->FinishJob();
        host.SetProgressObserver(nullptr);
        return OnlineFailure(error, what);
      }
      while (host.JobRunning()) {
        // Polled every 20 ms. A Ctrl-C asks the host to cancel, and WaitForJob below then waits
        // until the thread has ended.
        if (gInterrupted) {
          host.Cancel();
          break;
        }
        FND_OsSleep(20);
      }
      // Leaving this block restores the previous Ctrl-C handler, only after the job's thread has
      // ended.
      host.WaitForJob();
    }
    myApp->FinishJob();
    host.SetProgressObserver(nullptr);
    // The job's own error comes from its progress record, not from the last recorded error.
    uint32_t error = host.TakeProgress().myError;
    // A Ctrl-C that came too late to stop anything leaves a finished job: done.
    if (error != 0) return OnlineFailure(error, what);
    return kCliOk;
  }

  int ListModes() {
    CNX_OperationModeList modes;
    CNX_OperationMode current{};
    if (!myApp->ReadOperationModes(&modes, &current))
      return OnlineFailure(FND_LastErrorCode(), "cannot read the operation modes");
    // The current mode is found by text comparison, so it is marked wherever it stands in the
    // list.
    for (const CNX_OperationMode& m : modes)
      *myOut += std::string(FND_TextCompare(m.myText, current.myText) == 0 ? "* " : "  ") + CliUtf8(m.myText) + "\n";
    return kCliOk;
  }

  int SetMode(const std::u16string& wanted) {
    if (myApp->SetOperationMode(wanted.c_str())) return kCliOk;
    const uint32_t error = FND_LastErrorCode();
    const std::string what = "cannot set the operation mode " + CliUtf8(wanted);
    // A name the gateway does not offer is the user's to correct: say which ones it does.
    CNX_OperationModeList modes;
    CNX_OperationMode current{};
    // Any other error, or a list that cannot be read, is reported as it came.
    if (error != kCNX_ErrOperationModeNotSet || !myApp->ReadOperationModes(&modes, &current))
      return OnlineFailure(error, what);
    std::string offered;
    for (const CNX_OperationMode& m : modes) {
      // The gateway offers the name but still refused it, so the plain failure is reported.
      if (FND_TextCompare(m.myText, wanted.c_str()) == 0) return OnlineFailure(error, what);
      offered += (offered.empty() ? "" : ", ") + CliUtf8(m.myText);
    }
    return Fail(kCliModeNotSet, what + ": the gateway does not offer it; it offers " + offered + " and keeps " +
                                    CliUtf8(current.myText));
  }

  std::string* myOut;
  std::string* myErr;
  const CliConsole* myConsole;
  CliApplication* myApp = nullptr;
};

}  // namespace

// Without a console, no progress line is shown; the texts go to out and err, and the exit code is
// returned.
int RunBrovexCli(const std::vector<std::u16string>& arguments, std::string* out, std::string* err) {
  return Command(out, err, nullptr).Run(arguments);
}

int RunBrovexCli(const std::vector<std::u16string>& arguments, std::string* out, std::string* err,
                 const CliConsole& console) {
  return Command(out, err, &console).Run(arguments);
}
