#pragma once
// Screenshots of windows for people reviewing the GUI: every GUI test program
// saves the windows it shows as PNG files.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Captures the window's rectangle on the screen and writes "<name>.png" into
// the folder named by BROVEX_SCREENSHOTS, else "../../screenshots" (tests run in
// build/<preset>/tests, so that is build/screenshots), creating it.
bool SaveWindowScreenshot(HWND window, const char* name);

// The pixels of a window's screen rectangle, top row first, 0x00RRGGBB.
bool CaptureWindowPixels(HWND window, int* width, int* height, std::vector<uint32_t>* pixels);

// An RGB PNG (8 bits per channel, stored deflate blocks) of 0x00RRGGBB pixels.
std::string EncodePng(int width, int height, const std::vector<uint32_t>& pixels);
