/*
 * Runs the gateway's configuration console as a state machine driven one received byte at a time.
 * Run reads bytes and hands them to OnKey, which dispatches on myScreen to the menu, login,
 * command-line and operation-mode handlers. Each handler sets myScreen and sends the next screen
 * through myLine. At the command prompt, folder commands use the FileSystem, and sb and config
 * hand the line to the YMODEM transfer functions until they finish. ChangeSpecFiles works on the
 * fitted modules that IdentifyFitted resolves.
 */
#include "session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "texts.h"
#include "ymodem.h"

namespace gatewaysim {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBell = 0x07;
constexpr size_t kMaxInput = 255;
// A menu answers a key it does not offer with this and its prompt again.
constexpr std::string_view kInvalidSelection = "\r\nInvalid selection\r\n>";

// Pads the label to 23 columns after one leading space, then appends the value and CRLF so values
// line up; the 128-byte buffer cuts longer lines.
std::string Label(std::string_view label, const std::string& value) {
  char line[128];
  std::snprintf(line, sizeof line, " %-23.*s%s\r\n", int(label.size()), label.data(), value.c_str());
  return line;
}

std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::string MacText(const ModuleProfile& module) {
  if (!module.myMac.empty()) return module.myMac;
  // A locally administered address made from the serial number.
  char text[32];
  // Writes the four serial bytes from high to low after 02-00, e.g. serial 0x12345678 gives
  // 02-00-12-34-56-78.
  uint32_t s = module.mySerial;
  std::snprintf(text, sizeof text, "02-00-%02X-%02X-%02X-%02X", s >> 24, (s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF);
  return text;
}

}  // namespace

// Reads type.txt once and identifies each side by its --fit-module name if given, else by the
// profile's module name. Both sides are always tried, so the warning can name two modules. The
// result is false if either is unknown, but fitted[] is filled either way.
bool IdentifyFitted(const FileSystem& files, const Options& options, FittedModule fitted[2], std::string* warning) {
  std::vector<TypeRecord> types = ReadTypeTable(files.Root() / "type.txt");
  bool known = true;
  for (int side : {kLower, kUpper}) {
    const std::string& swapped = options.myFaults.myFitModule[side];
    fitted[side] = Identify(types, swapped.empty() ? options.myProfile.myModule[side].myName : swapped);
    if (!fitted[side].myKnown) {
      *warning += "module " + fitted[side].myName + " is not named in " + (files.Root() / "type.txt").string() + "\n";
      known = false;
    }
  }
  return known;
}

bool ChangeSpecFiles(const FileSystem& files, const Options& options, const FittedModule fitted[2],
                     std::string* error) {
  for (const std::string& wanted : options.myFaults.myChangeSpecFiles) {
    std::string name = wanted;
    // "lower" or "upper" means that fitted module's spec file. SpecFileName picks it from the
    // mailbox listing by module type, fieldbus type and the profile's application version; if
    // listing fails, names stays empty and the error below follows.
    if (wanted == "lower" || wanted == "upper") {
      int side = wanted == "lower" ? kLower : kUpper;
      std::vector<std::string> names;
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(files.Root() / "mailbox", ec))
        names.push_back(entry.path().filename().string());
      name = SpecFileName(names, fitted[side].myModuleType, fitted[side].myFieldbusType,
                          options.myProfile.myModule[side].myApplication);
      if (name.empty()) {
        *error = "the " + wanted + " module has no spec file in mailbox";
        return false;
      }
    }
    fs::path path = files.Root() / "mailbox" / name;
    std::vector<uint8_t> bytes;
    std::string text;
    if (ReadFile(path, &bytes)) text.assign(bytes.begin(), bytes.end());
    // Fails on a missing or empty file and on a text ChangeSpecText does not change; files earlier
    // in the list stay altered.
    if (text.empty() || !ChangeSpecText(&text)) {
      *error = "cannot change spec file " + path.string();
      return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      *error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

Session::Session(Line& line, const FileSystem& files, const Options& options, const FittedModule fitted[2])
    : myLine(line), myFiles(files), myOptions(options), myProfile(options.myProfile) {
  myFitted[kLower] = fitted[kLower];
  myFitted[kUpper] = fitted[kUpper];
}

// Passes a wait of -1 except on the idle screens with --idle-status set, so only there can a
// kTimeout produce a status line; other negative reads go back to the stop check.
void Session::Run() {
  while (!StopRequested()) {
    // Left alone at the menu (or after a restart) the gateway reports its state now and then.
    bool idle = myScreen == Screen::kMainMenu || myScreen == Screen::kRunning;
    int wait = idle && myOptions.myLoad.myIdleStatusMs > 0 ? myOptions.myLoad.myIdleStatusMs : -1;
    int c = myLine.ReadByte(wait);
    if (c >= 0) OnKey(uint8_t(c));
    else if (c == kTimeout && wait > 0) StatusLine();
  }
}

void Session::StatusLine() {
  ++myStatusLines;
  char number[16];
  // The count is unbounded, but only four digits are shown: the 10001st line reads 0001, while the
  // log note keeps the full count.
  std::snprintf(number, sizeof number, "%04u", unsigned(myStatusLines % 10000));
  myLine.Note("idle status line " + std::to_string(myStatusLines));
  myLine.Send(std::string("\r\nStatus ") + number + ": upper network " + myFitted[kUpper].myName +
              " exchanging data, lower network " + myFitted[kLower].myName + " exchanging data\r\n");
}

void Session::OnKey(uint8_t c) {
  // ESC leaves every screen for the main menu, and logs out.
  if (c == kEsc) {
    myLine.Event("menu");
    ShowMainMenu();
    return;
  }
  switch (myScreen) {
    // After a restart every key but ESC, handled above, is ignored.
    case Screen::kRunning:
      return;
    case Screen::kMainMenu:
      if (c == '1') {
        myLine.Event("gateway-info");
        myScreen = Screen::kGatewayInfo;
        myLine.Send(GatewayInfoScreen());
      } else if (c == '2') {
        myLine.Event("fieldbus-info");
        myScreen = Screen::kFieldbusInfo;
        myLine.Send(FieldbusInfoScreen());
      } else if (c == '9') {
        myLine.Event("opmode");
        myScreen = Screen::kOperationMode;
        const std::vector<std::string>& modes = myProfile.myModes;
        // Starts the editor on the current mode. If myMode is not in the list, find returns the
        // list size and % wraps it to 0, the first mode.
        mySelectedMode = modes.empty() ? 0
                                       : size_t(std::find(modes.begin(), modes.end(), myProfile.myMode) - modes.begin()) %
                                             modes.size();
        myLine.Send(OperationModeScreen());
      } else if (c == 'A') {
        myLine.Event("admin");
        myScreen = Screen::kAdministration;
        myLine.Send("\r\n" + text::Banner(text::kAdministration) + "\r\n 5  Command prompt\r\n ESC  Main menu\r\n\r\n>");
      } else {
        WrongKey(c);
      }
      return;
    case Screen::kAdministration:
      if (c == '5') {
        myLine.Event("user");
        myScreen = Screen::kUser;
        myInput.clear();
        myLine.Send("\r\n" + text::Banner(text::kCommandPrompt) + "\r\n" + std::string(text::kUser));
      } else {
        WrongKey(c);
      }
      return;
    case Screen::kUser:
    case Screen::kPassword:
    case Screen::kPrompt:
      // The user, password and command-line screens share one line editor; CR hands the finished
      // line to OnEnter.
      EditLine(c);
      return;
    // Enter draws an information screen again: the tool reads its values from
    // that second drawing. Other keys only ring the bell.
    case Screen::kGatewayInfo:
      if (c == '\r') myLine.Send(GatewayInfoScreen());
      else WrongKey(c);
      return;
    case Screen::kFieldbusInfo:
      if (c == '\r') myLine.Send(FieldbusInfoScreen());
      else WrongKey(c);
      return;
    case Screen::kOperationMode:
      OnModeKey(c);
      return;
  }
}

void Session::WrongKey(uint8_t c) {
  myLine.Note("wrong key " + std::to_string(c));
  // Menus answer with the error text and their prompt; every other screen rings the bell.
  if (myScreen == Screen::kMainMenu || myScreen == Screen::kAdministration) myLine.Send(kInvalidSelection);
  else myLine.Send(&kBell, 1);
}

void Session::EditLine(uint8_t c) {
  // Enter is CR alone, as on the gateway's own console.
  if (c == '\r') {
    myLine.Send("\r\n");
    std::string input;
    // The swap empties myInput before OnEnter runs, so whichever screen follows starts with an
    // empty line.
    input.swap(myInput);
    OnEnter(input);
    return;
  }
  // BS and DEL both erase one character; on an empty line nothing is sent.
  if (c == 0x08 || c == 0x7F) {
    if (!myInput.empty()) {
      myInput.pop_back();
      myLine.Send("\b \b");
    }
    return;
  }
  if (c < 0x20 || c > 0x7E) {
    WrongKey(c);
    return;
  }
  // Past 255 characters, further keys are dropped without echo or bell.
  if (myInput.size() >= kMaxInput) return;
  myInput += char(c);
  myLine.Send(myScreen == Screen::kPassword ? std::string("*") : std::string(1, char(c)));
}

void Session::OnEnter(const std::string& input) {
  if (myScreen == Screen::kUser) {
    myUserName = input;
    myScreen = Screen::kPassword;
    myLine.Send(text::kPassword);
  } else if (myScreen == Screen::kPassword) {
    // Both must match exactly, case included. A failure starts over at the user name, not the
    // password.
    if (myUserName == myProfile.myUser && input == myProfile.myPassword) {
      myLine.Event("login");
      myScreen = Screen::kPrompt;
      // Every login starts in the root folder.
      myCwd = "\\";
      myLine.Send(text::Banner(text::kCommandPrompt) + "\r\n Logged in. Type help for the commands.\r\n\r\n");
      Prompt();
    } else {
      myScreen = Screen::kUser;
      myLine.Send("Login incorrect\r\n\r\n" + std::string(text::kUser));
    }
  } else {
    Execute(input);
  }
}

void Session::OnModeKey(uint8_t c) {
  const std::vector<std::string>& modes = myProfile.myModes;
  if (modes.empty()) {
    // Nothing to cycle through or set: ENTER only draws the empty label again.
    if (c == '\r') myLine.Send("\r\n\r\n" + std::string(text::kModeLabel) + " ");
    else if (c != '+' && c != '-') WrongKey(c);
    return;
  }
  if (c == '+' || c == '-') {
    // Backspace, blank, backspace over the shown mode, then the next one in its place.
    std::string erase;
    for (size_t i = 0; i < modes[mySelectedMode].size(); ++i) erase += "\b \b";
    // Adding size - 1 steps back without going below zero: with three modes at index 0, '-' gives
    // (0 + 2) % 3 = 2, the last mode.
    mySelectedMode = (mySelectedMode + (c == '+' ? 1 : modes.size() - 1)) % modes.size();
    myLine.Send(erase + modes[mySelectedMode]);
  } else if (c == '\r' && myOptions.myFaults.myRefuseModeChange && modes[mySelectedMode] != myProfile.myMode) {
    myLine.Event("mode-refused");
    // The selection snaps back to the current mode, and the label is redrawn with it.
    mySelectedMode = size_t(std::find(modes.begin(), modes.end(), myProfile.myMode) - modes.begin()) % modes.size();
    myLine.Send("\r\nOperation mode cannot be changed now.\r\n\r\n" + std::string(text::kModeLabel) + " " +
                myProfile.myMode);
  } else if (c == '\r') {
    myProfile.myMode = modes[mySelectedMode];
    myLine.Note("operation mode now " + myProfile.myMode);  // what tests read back from the log
    myLine.Send("\r\nOperation mode set to " + myProfile.myMode + ".\r\n\r\n" + std::string(text::kModeLabel) + " " +
                myProfile.myMode);
  } else {
    WrongKey(c);
  }
}

void Session::Prompt() { myLine.Send(myCwd + ">"); }

void Session::Execute(const std::string& command) {
  // The first word is the command, and the rest is its argument, minus leading whitespace and
  // trailing spaces. For example, "sb  a.txt b.txt " gives sb and "a.txt b.txt".
  std::istringstream words(command);
  std::string name;
  words >> name;
  std::string rest;
  std::getline(words >> std::ws, rest);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  // Commands are lower case; "DIR" is unknown.
  if (name.empty()) {
    // An empty line only prompts again.
    Prompt();
  } else if (name == "cd") {
    myLine.Event("cd");
    ChangeFolder(rest);
  } else if (name == "dir") {
    myLine.Event("dir");
    List(rest);
  } else if (name == "sb") {
    myLine.Event("sb");
    SendFilesCommand(rest);
  } else if (name == "config") {
    myLine.Event("config");
    ReceiveConfiguration();
  } else if (name == "reboot") {
    myLine.Event("reboot");
    Restart();
  } else if (name == "exit") {
    // Reaches the main menu like ESC, but without a menu event.
    ShowMainMenu();
  } else if (name == "help") {
    myLine.Send(
        " cd [FOLDER]   show or change the current folder\r\n"
        " dir [FOLDER]  list a folder\r\n"
        " sb NAME...    send files to the host by YMODEM\r\n"
        " config        receive \\cfg\\config.cfg from the host by YMODEM\r\n"
        " reboot        restart the gateway\r\n"
        " exit          back to the main menu (ESC does the same)\r\n");
    Prompt();
  } else {
    myLine.Send("Unknown command " + name + ". Type help for the commands.\r\n");
    Prompt();
  }
}

void Session::ChangeFolder(const std::string& argument) {
  if (argument.empty()) {
    myLine.Send(myCwd + "\r\n");
  } else {
    // Resolve yields nothing for a path it cannot resolve; that, or a target that is not a folder,
    // keeps the current folder.
    std::optional<std::string> folder = FileSystem::Resolve(myCwd, argument);
    if (folder && myFiles.IsFolder(*folder)) myCwd = *folder;
    else myLine.Send("Folder not found: " + argument + "\r\n");
  }
  Prompt();
}

void Session::List(const std::string& argument) {
  // With no argument the current folder is listed.
  std::optional<std::string> folder = FileSystem::Resolve(myCwd, argument.empty() ? "." : argument);
  if (folder && myFiles.IsFolder(*folder)) myLine.Send(myFiles.Listing(*folder));
  else myLine.Send("Folder not found: " + argument + "\r\n");
  Prompt();
}

void Session::SendFilesCommand(const std::string& arguments) {
  std::istringstream names(arguments);
  std::vector<fs::path> files;
  std::string name;
  std::string missing;
  // Every name is matched before anything is sent, and each name's matches are appended in order;
  // any name that matches nothing aborts the whole command.
  while (names >> name) {
    std::vector<fs::path> matched = myFiles.Match(myCwd, name);
    if (matched.empty()) missing += "File not found: " + name + "\r\n";
    files.insert(files.end(), matched.begin(), matched.end());
  }
  // With no names at all, only the usage line is sent.
  if (arguments.empty()) missing = "Usage: sb NAME...\r\n";
  if (!missing.empty()) {
    myLine.Send(missing);
    Prompt();
    return;
  }
  // No line end after the marker: the host's first read must end with it.
  myLine.Send(text::kWaitingForHost);
  // SendFiles holds the line until the transfer ends; its message and a fresh prompt follow.
  AfterTransfer(SendFiles(myLine, files, myOptions.myFaults));
}

void Session::AfterTransfer(const TransferResult& result) {
  myLine.Send("\r\n" + result.myMessage + "\r\n");
  Prompt();
}

void Session::ReceiveConfiguration() {
  myLine.Send(text::kWaitingForHost);
  std::error_code ec;
  // Makes \cfg first so the received file has a folder to land in; an error here is ignored.
  fs::create_directories(myFiles.HostPath("\\cfg"), ec);
  AfterTransfer(ReceiveFile(myLine, myFiles.HostPath("\\cfg\\config.cfg"), myOptions.myFaults));
}

void Session::Restart() {
  myLine.Send("Restarting the gateway...\r\n");
  // From here until ESC, keys are ignored.
  myScreen = Screen::kRunning;
  myCwd = "\\";
  myInput.clear();
  // The boot time passes in Discard before the report is built.
  myLine.Discard(myProfile.myBootMs);
  size_t verdict = 0;
  std::string report = StartupReport(&verdict);
  // The report goes out in two parts split at the verdict offset, so --restart-pause stops it just
  // before the verdict.
  myLine.Send(std::string_view(report).substr(0, verdict));
  if (myOptions.myLoad.myRestartPauseMs > 0) {
    myLine.Note("restart pause " + std::to_string(myOptions.myLoad.myRestartPauseMs) + " ms");
    myLine.Discard(myOptions.myLoad.myRestartPauseMs);
  }
  myLine.Send(std::string_view(report).substr(verdict));
}

std::string Session::BootLog(size_t bytes) const {
  std::string log;
  // Appends lines until at least the requested size is reached, so it can overshoot by part of a
  // line. Free space falls by 512 per block and wraps: block 0 shows 65536, block 1 shows 65024,
  // and block 128 shows 65536 again.
  for (unsigned block = 0; log.size() < bytes; ++block) {
    char line[96];
    std::snprintf(line, sizeof line, "Boot: file system block %04u checked, %u bytes free\r\n", block,
                  65536u - (block * 512u) % 65536u);
    log += line;
  }
  return log;
}

std::string Session::StartupReport(size_t* verdict) const {
  // --startup-error replaces the judgement. Otherwise the stored config.cfg is judged against the
  // fitted modules, with a missing file passed as null.
  std::string error = myOptions.myFaults.myStartupError;
  if (error.empty()) {
    std::vector<uint8_t> image;
    bool present = ReadFile(myFiles.HostPath("\\cfg\\config.cfg"), &image);
    error = JudgeImage(present ? &image : nullptr, myFitted);
  }
  std::string report = "\r\nOmbrix Brovex gateway, bootloader " + VersionText(myProfile.myBootloader) +
                       ", application " + VersionText(myProfile.myApplication) + "\r\n" +
                       "Upper network: " + myFitted[kUpper].myName + "\r\n" +
                       "Lower network: " + myFitted[kLower].myName + "\r\n";
  size_t wanted = myOptions.myLoad.myStartupReportBytes;
  // Pads the header to at least the wanted size. With a 150-byte header and --startup-report 1000,
  // BootLog(850) is added; a wanted size below the header adds nothing.
  if (wanted > report.size()) report += BootLog(wanted - report.size());
  *verdict = report.size();
  // The verdict starts at this offset, which Restart uses. An empty error gives the modules-ok
  // line; any error text follows the verifying line.
  if (error.empty()) report += std::string(text::kModulesOk) + "\r\n";
  else report += std::string(text::kVerifying) + "\r\n" + error + "\r\n";
  return report + "\r\n" + std::string(text::kPressEscToConfigure) + "\r\n";
}

void Session::ShowMainMenu() {
  myScreen = Screen::kMainMenu;
  myInput.clear();
  // The bursty line also has a menu item with a '>' in it, and pauses behind it.
  myLine.Send("\r\n" + text::Banner(text::kMainMenu) +
              "\r\n"
              " 1  Gateway System information\r\n"
              " 2  Fieldbus System information\r\n" +
              std::string(myOptions.myBursty ? " 9  Change operation mode -> restarts the modules\r\n"
                                             : " 9  Change operation mode\r\n") +
              " A  Administration mode\r\n"
              "\r\n>");
}

std::string Session::GatewayInfoScreen() const {
  return "\r\n" + text::Banner(text::kGatewayInfo) + "\r\n" +
         Label(text::kBootloaderVersion, VersionText(myProfile.myBootloader)) +
         Label(text::kApplicationVersion, VersionText(myProfile.myApplication)) +
         Label(text::kProductVersion, VersionText(myProfile.myProduct)) +
         Label(text::kSerialNumber, Hex8(myProfile.mySerial)) + "\r\n" + std::string(text::kPressEscToContinue);
}

std::string Session::ModuleSection(int side) const {
  const ModuleProfile& module = myProfile.myModule[side];
  const FittedModule& fitted = myFitted[side];
  // The tool takes the name from the text before the last " (".
  std::string role = !fitted.myKnown ? "unknown" : IsMaster(fitted.myModuleType) ? "master" : "slave";
  std::string section = fitted.myName + " (" + role + ")\r\n" +
                        Label(text::kBootloaderVersion, VersionText(module.myBootloader)) +
                        Label(text::kApplicationVersion, VersionText(module.myApplication)) +
                        Label(text::kSerialNumber, Hex8(module.mySerial));
  // Only known modules of an Ethernet fieldbus get a MAC line.
  if (fitted.myKnown && IsEthernet(fitted.myFieldbusType)) section += Label(text::kMacId, MacText(module));
  return section + std::string(text::kRule) + "\r\n";
}

std::string Session::FieldbusInfoScreen() const {
  return "\r\n" + text::Banner(text::kFieldbusInfo) + "\r\n" + ModuleSection(kUpper) + ModuleSection(kLower) +
         "\r\n" + std::string(text::kPressEscToContinue);
}

// The selected mode follows the label with no line end, so the +/- handler can backspace over it
// in place; with no modes, nothing follows the label.
std::string Session::OperationModeScreen() const {
  return "\r\n" + text::Banner(text::kOperationMode) +
         "\r\n"
         " Select with + and -, set with ENTER, leave with ESC.\r\n"
         "\r\n" +
         std::string(text::kModeLabel) + " " + (myProfile.myModes.empty() ? "" : myProfile.myModes[mySelectedMode]);
}

}  // namespace gatewaysim
