#pragma once
#include <windows.h>

inline constexpr const wchar_t* kPLT_ProductTitleWide = L"Ombrix Configuration Manager - Brovex";

// Creates and shows the top-level window; null on failure with
// PLT_LOC_ERR_FAILED_WINDOWS_INIT recorded. Closing it ends the main loop with 0.
class PLT_ApplicationDataManager;
// Closing the window asks the application to exit (its queue runs the exit
// command, which may ask to save first).
HWND PLT_CreateMainWindow(HINSTANCE instance, PLT_ApplicationDataManager* application);
HWND PLT_MainWindow();
