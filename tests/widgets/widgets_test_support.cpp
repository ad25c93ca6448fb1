#include "widgets_test_support.h"

namespace {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (WGT_Core::ForwardToChild(message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool PumpUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (cond()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int RecordingDialog::Count(uint32_t event) const {
  int count = 0;
  for (const RecordedEvent& e : events) count += e.event == event ? 1 : 0;
  return count;
}

HBITMAP MakeTestImage(COLORREF colour, int shape) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 16, 16};
  HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(dc, &all, key);
  DeleteObject(key);
  RECT body = {2, 3, 14, 13};
  HBRUSH fill = CreateSolidBrush(colour);
  FillRect(dc, &body, fill);
  DeleteObject(fill);
  HBRUSH ink = CreateSolidBrush(RGB(40, 40, 40));
  FrameRect(dc, &body, ink);
  DeleteObject(ink);
  if (shape == 1) {
    RECT bar = {4, 7, 12, 9};
    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

const wchar_t* HostClassName() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"WidgetsTestHost";
    RegisterClassExW(&wc);
    registered = true;
  }
  return L"WidgetsTestHost";
}

HWND CreateHostWindow(int clientWidth, int clientHeight, const wchar_t* title, bool withMenu, int x, int y) {
  UINT dpi = WGT_Core::WindowDpi(nullptr);
  RECT rect = {0, 0, WGT_Core::Scale(clientWidth, dpi), WGT_Core::Scale(clientHeight, dpi)};
  AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, withMenu ? TRUE : FALSE, 0);
  HWND window = CreateWindowExW(0, HostClassName(), title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y,
                                rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetForegroundWindow(window);
  return window;
}

void WidgetsTest::SetUpTestSuite() { ASSERT_TRUE(WGT_Core::Instance().Start(GetModuleHandleW(nullptr))); }

void WidgetsTest::SetUp() { Rebuild(0); }

void WidgetsTest::Rebuild(UINT dpiOverride) {
  dialog.reset();
  if (host != nullptr) DestroyWindow(host);
  WGT_Core::Instance().SetDpiOverride(dpiOverride);
  host = CreateHostWindow(600, 440);
  ASSERT_NE(host, nullptr);
  dialog = std::make_unique<RecordingDialog>();
  ASSERT_TRUE(dialog->Create(host, WGT_Rect{0, 0, 600, 440}));
  Pump();
}

void WidgetsTest::TearDown() {
  dialog.reset();
  if (host != nullptr) DestroyWindow(host);
  host = nullptr;
  WGT_Core& core = WGT_Core::Instance();
  core.SetDpiOverride(0);
  core.SetClassicDrawing(false);
  core.SetGlobalEnable(true);
  WGT_KeyPress press;
  while (core.TakeKeyPress(&press)) {
  }
}
