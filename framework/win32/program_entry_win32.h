#pragma once
#include <windows.h>

#include "framework/app_registry.h"

// The whole life of a tool process: instance limit, start-up, main loop,
// shutdown. Returns the process exit code.
int PLT_RunProgram(HINSTANCE instance, const char* toolName, PLT_ApplicationFactory factory);
HINSTANCE PLT_ProgramInstance();

class PLT_UiHost;
// Start-up without the instance limit and the loop (GUI tests run these
// in-process): toolkit, framework, application, main window with the start-up
// document. 1 to run, 0 on failure, -1 when the application declined.
int PLT_StartProgram(HINSTANCE instance, PLT_ApplicationFactory factory, const char16_t* commandLine,
                     PLT_UiHost* host, PLT_Application** application);
// The normal end after the loop: open views closed, settings saved, main
// window destroyed, application and framework stopped.
void PLT_EndProgram(PLT_Application* application);

inline constexpr const wchar_t* kPLT_TooManyInstancesText = L"Too many instances of the application is running!";
inline constexpr const wchar_t* kPLT_InitFailedText = L"Unable to initialize the application!";
