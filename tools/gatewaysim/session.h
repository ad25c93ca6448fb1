#pragma once
// The gateway's terminal: main menu, information screens, operation-mode editor,
// administration mode with its login and command prompt, and the restart.
#include <string>

#include "files.h"
#include "line.h"
#include "options.h"
#include "ymodem.h"

namespace gatewaysim {

// The modules the gateway reports: the profile's, unless a fault fits others.
bool IdentifyFitted(const FileSystem& files, const Options& options, FittedModule fitted[2], std::string* warning);
// The --change-spec-file fault, applied to the gateway's mailbox.
bool ChangeSpecFiles(const FileSystem& files, const Options& options, const FittedModule fitted[2],
                     std::string* error);

class Session {
 public:
  Session(Line& line, const FileSystem& files, const Options& options, const FittedModule fitted[2]);
  // Answers keystrokes until a stop is requested.
  void Run();

 private:
  enum class Screen { kRunning, kMainMenu, kAdministration, kUser, kPassword, kPrompt, kGatewayInfo, kFieldbusInfo,
                      kOperationMode };

  void OnKey(uint8_t c);
  void WrongKey(uint8_t c);
  void StatusLine();
  void EditLine(uint8_t c);
  void OnEnter(const std::string& input);
  void OnModeKey(uint8_t c);
  void Execute(const std::string& command);
  void Prompt();
  void ChangeFolder(const std::string& argument);
  void List(const std::string& argument);
  void SendFilesCommand(const std::string& arguments);
  void ReceiveConfiguration();
  void AfterTransfer(const TransferResult& result);
  void Restart();

  void ShowMainMenu();
  std::string GatewayInfoScreen() const;
  std::string FieldbusInfoScreen() const;
  std::string ModuleSection(int side) const;
  std::string OperationModeScreen() const;
  // The report and where its verdict starts.
  std::string StartupReport(size_t* verdict) const;
  std::string BootLog(size_t bytes) const;

  Line& myLine;
  const FileSystem& myFiles;
  const Options& myOptions;
  GatewayProfile myProfile;
  FittedModule myFitted[2];
  Screen myScreen = Screen::kRunning;
  std::string myInput;
  std::string myUserName;
  std::string myCwd = "\\";
  size_t mySelectedMode = 0;
  unsigned myStatusLines = 0;
};

}  // namespace gatewaysim
