#pragma once
// The process-wide application registry, the ordered start-up and shutdown, and
// the idle pass that the main loop runs about every 50 ms.
#include <cstddef>
#include <cstdint>

class PLT_Application;

using PLT_ApplicationFactory = PLT_Application* (*)();
using PLT_IdleCallback = void (*)();

inline constexpr size_t kPLT_ProgramFolderSize = 510;  // 509 characters + terminator

// Start-up part 1: the registry (list, lock, first-application flag).
bool PLT_FrameworkStartRegistry();
// Start-up part 2: program folder (a failure is recorded, not fatal), then the
// services that must be up before an application exists. On a fatal failure the
// framework is stopped again and false returned.
bool PLT_FrameworkStartServices();
// Releases whatever the start created; safe after a partial start.
void PLT_FrameworkStop();

// The folder of the running program with its trailing separator, UTF-8; empty
// when it could not be determined.
const char* PLT_ProgramFolder();
// Cuts a program path after its last "\" or "/". A folder of 510 characters or
// more is refused with PLT_LOC_ERR_PATH_TOO_COMPLEX and leaves it empty.
bool PLT_SetProgramFolderFromPath(const char* programPath);

// Creates, sets up and registers the one application; null on failure.
PLT_Application* PLT_CreateApplication(PLT_ApplicationFactory factory);
// Unregisters and destroys the application (its views are closed first), then
// stops the framework.
void PLT_Shutdown(PLT_Application* application);

// Start-up of an application as the program entry runs it: registry, services,
// the application, its command line. Returns 1 to run the loop, 0 on failure,
// -1 when the application declined to run. *application receives the object
// (possibly also on failure, for Shutdown). The main window is the caller's.
int PLT_Initialise(const char16_t* commandLine, PLT_ApplicationFactory factory,
                   PLT_Application** application);

// The idle pass over every registered application, guarded against re-entry.
void PLT_RegistryIdlePass();
// What the main loop calls when it is idle (the registry's pass by default once
// installed during start-up).
void PLT_SetIdleCallback(PLT_IdleCallback callback);
PLT_IdleCallback PLT_GetIdleCallback();

uint32_t PLT_ApplicationCount();
PLT_Application* PLT_CurrentApplication();
PLT_Application* PLT_StartingApplication();
