#pragma once
// `brovexcli restore`: a stored backup of a gateway's configuration sent back to
// it, after the download's checks and with its backup and read-back.
#include <functional>
#include <string>

class Application;

struct CliRestoreSteps {
  // Runs a job that start() begins and waits for it; its exit code, the failure
  // printed with what in front.
  std::function<int(const std::string& what, const std::function<bool()>& start)> job;
  // Prints a failed gateway request (the last error) with what in front; its exit code.
  std::function<int(uint32_t error, const std::string& what)> failure;
};

// A named backup is read and parsed before the port is opened: kCliFile when it
// is not a configuration image (kCliStartup without the tool's data folder).
int CliCheckBackup(const std::u16string& path, std::string* err);

// Sends named, or without a name the connected gateway's newest backup (found
// by its serial number; kCliFile when it has none). Prints the restored file.
int CliRestore(Application& app, const std::u16string& named, const CliRestoreSteps& steps, std::string* out,
               std::string* err);
