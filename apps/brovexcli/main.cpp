#include <cstdio>
#include <string>

#include "cli.h"
#include "cli_arguments.h"
#include "foundation/text.h"

int main(int argc, char** argv) {
#if !defined(_WIN32)
  // Names here are bytes, but the tool's file layer takes UTF-8 only: a name it
  // cannot convert is refused by its bytes rather than opened as an empty name.
  for (int i = 1; i < argc; ++i) {
    if (FND_Utf8ToUtf16(nullptr, 0, argv[i]) >= 0) continue;
    std::string shown;
    for (const char* p = argv[i]; *p != 0; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(c));
      shown += c < 0x80 ? std::string(1, *p) : std::string(escaped);
    }
    std::fprintf(stderr, "brovexcli: %s: the name is not valid UTF-8, which this tool needs; rename the file\n",
                 shown.c_str());
    return kCliFile;
  }
#endif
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
