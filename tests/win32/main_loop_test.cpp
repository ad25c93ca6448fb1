#include "framework/win32/main_loop_win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/app_registry.h"

namespace {

struct IdleRun {
  ULONGLONG start = 0;
  int passes = 0;
};
IdleRun gRun;

// Counts passes and ends the loop after one second.
void CountingIdle() {
  ++gRun.passes;
  if (GetTickCount64() - gRun.start >= 1000) PostQuitMessage(0);
}

int RunOneSecond() {
  gRun = {};
  PLT_SetIdleCallback(CountingIdle);
  gRun.start = GetTickCount64();
  PLT_RunMainLoop();
  PLT_SetIdleCallback(nullptr);
  return gRun.passes;
}

TEST(MainLoop, AQuietLoopRunsTheIdlePassAboutEvery50Ms) {
  int passes = RunOneSecond();
  EXPECT_GE(passes, 10);
  EXPECT_LE(passes, 30);
}

TEST(MainLoop, ReturnsTheQuitCode) {
  PLT_SetIdleCallback([] { PostQuitMessage(7); });
  EXPECT_EQ(PLT_RunMainLoop(), WPARAM(7));
  PLT_SetIdleCallback(nullptr);
}

std::atomic<int> gPaints{0};

LRESULT CALLBACK PaintCountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    ++gPaints;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(MainLoop, RepaintingAloneDoesNotDriveIdlePasses) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PaintCountingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"BrovexPaintTest";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"paint", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);

  // Drain what showing the window queued, so only repaints arrive afterwards.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

  gPaints = 0;
  std::atomic<bool> stop{false};
  std::thread painter([&] {
    while (!stop) {
      InvalidateRect(window, nullptr, FALSE);
      Sleep(5);
    }
  });
  int passes = RunOneSecond();
  stop = true;
  painter.join();
  DestroyWindow(window);

  EXPECT_GE(gPaints.load(), 50) << "the window really was repainted often";
  EXPECT_GE(passes, 10);
  EXPECT_LE(passes, 30) << "paint-only passes must not run the idle work";
}

}  // namespace
