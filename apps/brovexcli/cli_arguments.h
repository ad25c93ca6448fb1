#pragma once
#include <string>
#include <vector>

// The arguments after the program name as UTF-16 (from the wide command line on
// Windows, from UTF-8 elsewhere).
std::vector<std::u16string> CommandArguments(int argc, char** argv);

// True when standard error goes to a terminal a person watches.
bool ErrorOutputIsTerminal();
