/*
 * Builds the UTF-16 argument list by converting each UTF-8 argument after the program name, and
 * tests whether standard error is a terminal.
 */
#include <unistd.h>

#include <string>

#include "cli_arguments.h"
#include "foundation/text.h"

std::vector<std::u16string> CommandArguments(int argc, char** argv) {
  std::vector<std::u16string> out;
  for (int i = 1; i < argc; ++i) {
    long needed = FND_Utf8ToUtf16(nullptr, 0, argv[i]);
    // A failed length count yields an empty argument.
    if (needed < 0) needed = 0;
    std::u16string arg(size_t(needed) + 1, u'\0');
    FND_Utf8ToUtf16(arg.data(), arg.size(), argv[i]);
    arg.resize(size_t(needed));
    out.push_back(arg);
  }
  return out;
}

bool ErrorOutputIsTerminal() { return isatty(STDERR_FILENO) == 1; }
