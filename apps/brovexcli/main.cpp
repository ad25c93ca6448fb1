#include <cstdio>
#include <string>

#include "cli.h"
#include "cli_arguments.h"

int main(int argc, char** argv) {
  CliConsole console;
  size_t shown = 0;  // width of the progress line on screen, 0 for none
  if (ErrorOutputIsTerminal()) {
    console.progress = [&shown](uint32_t percent, const std::string& text) {
      std::string line = std::to_string(percent) + "% " + text;
      // Spaces rub out the rest of a longer line before; no escape sequences needed.
      size_t width = line.size();
      if (width < shown) line.append(shown - width, ' ');
      shown = width > shown ? width : shown;
      std::fprintf(stderr, "\r%s", line.c_str());
      std::fflush(stderr);
    };
  }
  std::string out, err;
  int code = RunBrovexCli(CommandArguments(argc, argv), &out, &err, console);
  if (shown > 0) std::fputc('\n', stderr);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
