#include "main_window_win32.h"

#include "foundation/error.h"
#include "framework/application.h"

namespace {

constexpr const wchar_t* kClassName = L"BrovexMainWindow";
HWND gMainWindow = nullptr;
PLT_ApplicationDataManager* gApplication = nullptr;

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  DrawTextW(dc, kPLT_ProductTitleWide, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(window, &ps);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_CLOSE:
      if (gApplication != nullptr) {
        gApplication->QueueRequest(kPLT_RequestExit, 0, true);
        return 0;
      }
      break;
    case WM_DESTROY:
      gMainWindow = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND PLT_CreateMainWindow(HINSTANCE instance, PLT_ApplicationDataManager* application) {
  gApplication = application;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(102));
  wc.lpszClassName = kClassName;
  if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
    return nullptr;
  }
  gMainWindow = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_NOPARENTNOTIFY, kClassName, kPLT_ProductTitleWide,
                                WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800, 560, nullptr,
                                nullptr, instance, nullptr);
  if (gMainWindow == nullptr) {
    FND_RecordError(PLT_LOC_ERR_FAILED_WINDOWS_INIT);
    return nullptr;
  }
  ShowWindow(gMainWindow, SW_SHOWNORMAL);
  UpdateWindow(gMainWindow);
  return gMainWindow;
}

HWND PLT_MainWindow() { return gMainWindow; }
