#pragma once
// The command-line tool: offline work on project files and the gateway
// operations over a serial line, on the same application core as the
// configurator with a headless host.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum CliExitCode : int {
  kCliOk = 0,
  kCliUsage = 1,            // unknown command or option, missing argument
  kCliFile = 2,             // a file cannot be read, or is not a valid project or image
  kCliValue = 3,            // an unknown network type or a value out of range
  kCliWrite = 4,            // a file cannot be written
  kCliStartup = 5,          // the tool's own files (languages, data folder) are missing
  kCliConnection = 6,       // no serial plug-in, or the port cannot be opened
  kCliCommunication = 7,    // the gateway did not answer as expected, or a transfer failed
  kCliGatewayMismatch = 8,  // the fitted modules or the gateway's spec files do not fit the project
  kCliGatewayReport = 9,    // the gateway reported a start-up problem or an error of its own
  kCliModeNotSet = 10,      // the gateway kept another operation mode
  kCliCancelled = 11,       // stopped by Ctrl-C
  kCliDifferent = 12,       // diff: the compared configurations differ
  kCliVerifyMismatch = 13,  // a download was sent, but the gateway stores another configuration
};

// What an interactive terminal adds to a run.
struct CliConsole {
  // Each progress step of an upload or download, from the job's thread.
  std::function<void(uint32_t percent, const std::string& text)> progress;
};

// Runs one command line (without the program name); what a terminal would
// show goes to out and err.
// A tool text for the console ("?" when it is not valid UTF-16; null is empty).
std::string CliUtf8(const std::u16string& text);
std::string CliUtf8(const char16_t* text);

int RunBrovexCli(const std::vector<std::u16string>& arguments, std::string* out, std::string* err);
int RunBrovexCli(const std::vector<std::u16string>& arguments, std::string* out, std::string* err,
                 const CliConsole& console);
