#include <windows.h>

#include "application.h"
#include "framework/win32/program_entry_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return PLT_RunProgram(instance, "brovexcfg", Application::Create);
}
