#include <cstdio>

#include "cli.h"
#include "cli_arguments.h"

int main(int argc, char** argv) {
  std::string out, err;
  int code = RunBrovexCli(CommandArguments(argc, argv), &out, &err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
