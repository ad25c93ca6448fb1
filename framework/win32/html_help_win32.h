#pragma once
#include <windows.h>

#include <cstdint>

// Opens a help file with HTML Help (loaded by name; context 0: the default
// topic). False when HTML Help is not there or refuses the file.
bool PLT_OpenHtmlHelp(HWND owner, const char16_t* file, uint32_t context);
