/*
 * Runs the message loop, interleaving message dispatch with an idle callback. The callback is
 * driven by a one-shot waitable timer that is re-armed after each idle pass. If the timer cannot
 * be created or armed, the loop falls back to sleeping for the same period and then polling
 * messages.
 */
#include "main_loop_win32.h"

#include "framework/app_registry.h"

namespace {

bool Arm(HANDLE timer) {
  LARGE_INTEGER due;
  // A negative due time means a relative one: 50 ms times 10000 gives 500000 units of 100 ns.
  due.QuadPart = -LONGLONG(kPLT_IdlePeriodMs) * 10000;  // relative, 100 ns units
  return SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != FALSE;
}

void RunIdle() {
  if (PLT_IdleCallback idle = PLT_GetIdleCallback()) idle();
}

}  // namespace

WPARAM PLT_RunMainLoop() {
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  if (timer != nullptr && !Arm(timer)) {
    CloseHandle(timer);
    timer = nullptr;
  }
  for (;;) {
    bool inputAvailable;
    if (timer != nullptr) {
      DWORD r = MsgWaitForMultipleObjects(1, &timer, FALSE, INFINITE, QS_ALLINPUT);
      // A timer expiry leaves this false and goes straight to the idle pass; WAIT_OBJECT_0 + 1
      // means messages are queued.
      inputAvailable = r == WAIT_OBJECT_0 + 1;
    } else {
      Sleep(kPLT_IdlePeriodMs);
      inputAvailable = true;
    }

    bool sawPaint = false;
    bool sawOther = false;
    if (inputAvailable) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          if (timer != nullptr) CloseHandle(timer);
          return msg.wParam;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (msg.message == WM_PAINT)
          sawPaint = true;
        else
          sawOther = true;
      }
    }
    // Repainting alone must not drive the idle work; the armed timer still
    // brings the next pass.
    if (sawPaint && !sawOther) continue;

    RunIdle();
    // Re-arming after the idle work makes the next expiry come a full period after that work ends.
    if (timer != nullptr && !Arm(timer)) {
      CloseHandle(timer);
      timer = nullptr;
    }
  }
}
