#pragma once
#include <windows.h>

// Runs until WM_QUIT and returns its wParam. Sleeps in MsgWaitForMultipleObjects
// on a 50 ms one-shot waitable timer; every timer expiry and every burst of
// input other than pure repainting is followed by the idle callback.
WPARAM PLT_RunMainLoop();

inline constexpr DWORD kPLT_IdlePeriodMs = 50;
