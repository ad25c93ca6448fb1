// The program version as the build sets it once for every shipped file.
#include "application.h"

#ifndef BROVEX_VERSION
#error "the build names the version"
#endif

const char16_t* const kPLT_ProgramVersion = u"" BROVEX_VERSION;
