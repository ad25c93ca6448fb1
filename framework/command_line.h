#pragma once
// The project a program start names: "brovexcfg.exe [/COMLOG] "C:\path\plant.gwp"",
// as the file association and the command prompt start it.
#include "foundation/strings.h"

// The command line is the process's whole line, the program's own name first.
// The project is the first argument after it that is not a switch ("/" and
// letters or digits only); double quotes group blanks into one argument. A
// relative name is made absolute against the current folder. Returns false when no project is named; *tooLong
// tells a name that does not fit a path of 511 characters (out is then empty).
bool PLT_CommandLineDocument(const char16_t* commandLine, FND_StaticString<512>* out, bool* tooLong);
