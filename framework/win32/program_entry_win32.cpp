#include "program_entry_win32.h"

#include <vector>

#include "framework/application.h"
#include "framework/instance_limit.h"
#include "foundation/error.h"
#include "main_loop_win32.h"
#include "main_window_win32.h"
#include "win32_text.h"
#include "win32_ui_host.h"
#include "widgets/wgt_core.h"

namespace {

HINSTANCE gInstance = nullptr;
constexpr UINT kStartupBoxStyle = MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST;

}  // namespace

HINSTANCE PLT_ProgramInstance() { return gInstance; }

int PLT_StartProgram(HINSTANCE instance, PLT_ApplicationFactory factory, const char16_t* commandLine,
                     PLT_UiHost* host, PLT_Application** application) {
  gInstance = instance;
  *application = nullptr;
  if (!WGT_Core::Instance().Start(instance)) return 0;
  int result = PLT_Initialise(commandLine, factory, application);
  if (result != 1) return result;
  (*application)->SetUiHost(host);
  // Creation opens the start-up document and shows the window.
  if (PLT_CreateMainWindow(instance, *application) == nullptr) return 0;
  return 1;
}

void PLT_EndProgram(PLT_Application* application) {
  if (application != nullptr) {
    // Views still open remember where they stood before the settings go out.
    std::vector<PLT_ViewBase*> open = application->OpenViews();
    PLT_ViewBase* main = application->MainView();
    for (PLT_ViewBase* view : open)
      if (view != main) application->CloseView(view->Id());
    application->SaveSettings();  // a failure keeps the previous file; nothing to show
  }
  PLT_DestroyMainWindow();
  PLT_Shutdown(application);
  WGT_Core::Instance().Stop();
}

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
  int result = PLT_StartProgram(instance, factory, U(GetCommandLineW()), &host, &application);
  if (result == 1) {
    WPARAM exitCode = PLT_RunMainLoop();
    PLT_EndProgram(application);
    return int(exitCode);
  }
  if (result == 0) MessageBoxW(nullptr, kPLT_InitFailedText, L"Error", kStartupBoxStyle);
  PLT_DestroyMainWindow();
  PLT_Shutdown(application);
  WGT_Core::Instance().Stop();
  return int(FND_LastErrorCode());
}
