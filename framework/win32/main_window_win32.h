#pragma once
#include <windows.h>

inline constexpr const wchar_t* kPLT_ProductTitleWide = L"Ombrix Configuration Manager - Brovex";

// Creates and shows the top-level window; null on failure with
// PLT_LOC_ERR_FAILED_WINDOWS_INIT recorded. Closing it ends the main loop with 0.
HWND PLT_CreateMainWindow(HINSTANCE instance);
HWND PLT_MainWindow();
