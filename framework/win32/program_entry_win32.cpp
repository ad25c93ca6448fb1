#include "program_entry_win32.h"

#include "framework/application.h"
#include "framework/instance_limit.h"
#include "foundation/error.h"
#include "main_loop_win32.h"
#include "main_window_win32.h"
#include "win32_text.h"
#include "win32_ui_host.h"

namespace {

HINSTANCE gInstance = nullptr;
constexpr UINT kStartupBoxStyle = MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST;

}  // namespace

HINSTANCE PLT_ProgramInstance() { return gInstance; }

int PLT_RunProgram(HINSTANCE instance, const char* toolName, PLT_ApplicationFactory factory) {
  gInstance = instance;

  // The handle stays open until the process ends: holding it is the slot.
  void* slot = nullptr;
  if (PLT_AcquireInstanceSlot(toolName, &slot) < 0) {
    MessageBoxW(nullptr, kPLT_TooManyInstancesText, L"Error", kStartupBoxStyle);
    return -1;
  }

  PLT_Application* application = nullptr;
  PLT_Win32UiHost host;
  int result = PLT_Initialise(U(GetCommandLineW()), factory, &application);
  if (result == 1) {
    application->SetUiHost(&host);
    if (PLT_CreateMainWindow(instance, application) == nullptr) result = 0;
  }
  if (result == 1 && !application->OpenStartupDocument()) application->ReportError(0);

  if (result == 1) {
    WPARAM exitCode = PLT_RunMainLoop();
    application->SaveSettings();  // a failure keeps the previous file; nothing to show
    PLT_Shutdown(application);
    return int(exitCode);
  }
  if (result == 0) MessageBoxW(nullptr, kPLT_InitFailedText, L"Error", kStartupBoxStyle);
  PLT_Shutdown(application);
  return int(FND_LastErrorCode());
}
