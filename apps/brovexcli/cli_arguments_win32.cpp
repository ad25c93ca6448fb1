/*
 * Reads the arguments, program name skipped, from the process's wide command line; when the line
 * cannot be split, there are none.
 */
#include <windows.h>
#include <shellapi.h>
#include <io.h>

#include <cstdio>

#include "cli_arguments.h"

std::vector<std::u16string> CommandArguments(int, char**) {
  std::vector<std::u16string> out;
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; args != nullptr && i < count; ++i)
    out.emplace_back(reinterpret_cast<const char16_t*>(args[i]));
  LocalFree(args);
  return out;
}

bool ErrorOutputIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
