#pragma once
#include <windows.h>

#include "framework/app_registry.h"

// The whole life of a tool process: instance limit, start-up, main loop,
// shutdown. Returns the process exit code.
int PLT_RunProgram(HINSTANCE instance, const char* toolName, PLT_ApplicationFactory factory);
HINSTANCE PLT_ProgramInstance();

inline constexpr const wchar_t* kPLT_TooManyInstancesText = L"Too many instances of the application is running!";
inline constexpr const wchar_t* kPLT_InitFailedText = L"Unable to initialize the application!";
