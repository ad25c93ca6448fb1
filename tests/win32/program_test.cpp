// The real brovexcfg.exe, started as separate processes under the same desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/win32/main_window_win32.h"
#include "framework/win32/program_entry_win32.h"
#include "win32_test_support.h"

namespace {

std::string SlotName(int slot) { return "brovexcfg_" + std::to_string(slot); }

HWND WaitForMainWindow(const Process& p) {
  HWND window = nullptr;
  WaitUntil([&] { return (window = FindProcessWindow(p.id, kPLT_ProductTitleWide)) != nullptr; });
  return window;
}

DWORD CloseMainWindow(Process& p) {
  HWND window = WaitForMainWindow(p);
  if (window == nullptr) return STILL_ACTIVE;
  PostMessageW(window, WM_CLOSE, 0, 0);
  return WaitForExit(p);
}

TEST(Program, EightInstancesTakeSlotsSevenToZeroANinthIsRefused) {
  std::wstring program = StagedProgram(L"brovexcfg.exe");
  for (int slot = 7; slot >= 0; --slot) ASSERT_FALSE(NamedMutexExists(SlotName(slot).c_str())) << slot;

  std::vector<Process> running;
  running.reserve(8);
  Process ninth;
  ProcessGuard guard({&ninth});
  struct AllRunning {
    std::vector<Process>& list;
    ~AllRunning() {
      for (Process& p : list) CloseProcess(p);
    }
  } allRunning{running};
  for (int slot = 7; slot >= 0; --slot) {
    running.push_back(StartProcess(program));
    ASSERT_NE(running.back().handle, nullptr);
    ASSERT_TRUE(WaitForMainWindow(running.back()) != nullptr) << "instance for slot " << slot;
    EXPECT_TRUE(NamedMutexExists(SlotName(slot).c_str())) << slot;
    if (slot > 0) {
      EXPECT_FALSE(NamedMutexExists(SlotName(slot - 1).c_str())) << "taken from the top";
    }
  }

  ninth = StartProcess(program);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindProcessWindow(ninth.id, L"Error", L"#32770")) != nullptr; }));
  wchar_t text[128] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 128);  // the message box's text control
  EXPECT_STREQ(text, kPLT_TooManyInstancesText);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(WaitForExit(ninth), 0xFFFFFFFFu) << "-1 as Windows reports it";
  CloseProcess(ninth);

  // The third instance holds slot 5; when it ends, the next start takes slot 5.
  EXPECT_EQ(CloseMainWindow(running[2]), 0u);
  CloseProcess(running[2]);
  EXPECT_TRUE(WaitUntil([] { return !NamedMutexExists("brovexcfg_5"); }));
  running[2] = StartProcess(program);
  ASSERT_TRUE(WaitForMainWindow(running[2]) != nullptr);
  EXPECT_TRUE(NamedMutexExists("brovexcfg_5"));

  for (Process& p : running) {
    EXPECT_EQ(CloseMainWindow(p), 0u) << "a normal end exits with 0";
    CloseProcess(p);
  }
}

TEST(Program, MainWindowIsFoundByItsTitleAndIsNotBlank) {
  Process p = StartProcess(StagedProgram(L"brovexcfg.exe"));
  ProcessGuard guard({&p});
  HWND window = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    return (window = FindProcessWindow(p.id, kPLT_ProductTitleWide, L"PelmStandaloneBaseWindow")) != nullptr;
  }));
  // The tool starts with an untitled project (no recent file in a fresh prefix).
  std::wstring expected = std::wstring(L"Untitled - ") + kPLT_ProductTitleWide;
  wchar_t title[256] = {};
  EXPECT_TRUE(WaitUntil([&] {
    GetWindowTextW(window, title, 256);
    return expected == title;
  }, 5000)) << "title: " << std::string(title, title + wcslen(title));
  Sleep(300);  // let the first paint reach the screen

  RECT r;
  GetWindowRect(window, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  ASSERT_GT(width, 100);
  ASSERT_GT(height, 100);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::set<uint32_t> colours;
  const uint32_t* pixel = static_cast<const uint32_t*>(bits);
  for (int i = 0; i < width * height; ++i) colours.insert(pixel[i] & 0xFFFFFF);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  EXPECT_GE(colours.size(), 3u) << "frame, client area and title text";
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(p), 0u);
  CloseProcess(p);
}

}  // namespace

TEST(Program, StartupFailsWithoutAUsableConnectionsFolder) {
  namespace fs = std::filesystem;
  fs::path staged = fs::path(StagedProgram(L"brovexcfg.exe"));
  for (bool folderExists : {false, true}) {
    fs::path dir = fs::temp_directory_path() / (L"brovex-noplugin-" + std::to_wstring(GetCurrentProcessId()) +
                                                (folderExists ? L"-empty" : L"-missing"));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    fs::copy_file(staged, dir / "brovexcfg.exe");
    fs::copy(staged.parent_path() / "Languages", dir / "Languages", fs::copy_options::recursive, ec);
    if (folderExists) fs::create_directories(dir / "Connections");

    Process p = StartProcess((dir / "brovexcfg.exe").wstring());
    ProcessGuard guard({&p});
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = FindProcessWindow(p.id, L"Error", L"#32770")) != nullptr; }))
        << (folderExists ? "empty" : "missing") << " Connections folder";
    wchar_t text[128] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 128);
    EXPECT_STREQ(text, kPLT_InitFailedText);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    DWORD code = WaitForExit(p);
    EXPECT_NE(code, 0u) << "the recorded error is the exit code";
    EXPECT_NE(code, DWORD(STILL_ACTIVE));
    CloseProcess(p);
    fs::remove_all(dir, ec);
  }
}
