/*
 * Windows entry point: runs the program "brovexcfg" with GuiApplication as its application.
 */
#include <windows.h>

#include "framework/win32/program_entry_win32.h"
#include "gui_application_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return PLT_RunProgram(instance, "brovexcfg", GuiApplication::Create);
}
