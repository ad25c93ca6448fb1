#pragma once
// The command-line tool for offline work on project files: the same
// application core as the configurator, with a headless host.
#include <string>
#include <vector>

enum CliExitCode : int {
  kCliOk = 0,
  kCliUsage = 1,      // unknown command or option, missing argument
  kCliFile = 2,       // a file cannot be read, or is not a valid project or image
  kCliValue = 3,      // an unknown network type or a value out of range
  kCliWrite = 4,      // a file cannot be written
  kCliStartup = 5,    // the tool's own files (languages, data folder) are missing
};

// Runs one command line (without the program name); what a terminal would
// show goes to out and err.
int RunBrovexCli(const std::vector<std::u16string>& arguments, std::string* out, std::string* err);
