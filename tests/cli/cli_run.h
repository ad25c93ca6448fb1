#pragma once
// brovexcli run in this process, with what it printed and its exit code.
#include <string>
#include <vector>

#include "cli.h"

struct CliResult {
  int code;
  std::string out, err;
};

inline CliResult Cli(const std::vector<std::u16string>& args, const CliConsole* console = nullptr) {
  CliResult r;
  r.code = console != nullptr ? RunBrovexCli(args, &r.out, &r.err, *console) : RunBrovexCli(args, &r.out, &r.err);
  return r;
}
