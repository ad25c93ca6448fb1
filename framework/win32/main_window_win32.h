#pragma once
#include <windows.h>

inline constexpr const wchar_t* kPLT_ProductTitleWide = L"Ombrix Configuration Manager - Brovex";

class PLT_ApplicationDataManager;
// Creates the main window of the main view (size and place from the settings
// or centred), its menu and toolbar, the Ctrl key handlers, and shows it. Null
// on failure with the last error recorded. Closing it asks the application to
// exit (the exit command may ask to save first).
HWND PLT_CreateMainWindow(HINSTANCE instance, PLT_ApplicationDataManager* application);
HWND PLT_MainWindow();
// Menu and toolbar from the application's state again (language change).
void PLT_RebuildMainBars();
// Enabling of menu and toolbar for the connected state, Undo and Redo.
void PLT_RefreshMainBars();
// At the end of the program, after the loop.
void PLT_DestroyMainWindow();
