// The real brovexcfg.exe started the way the file association starts it: with a
// project's path on its command line. The processes are ended without a normal
// exit, so the settings (and their recent list) stay as the other tests need them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/win32/main_window_win32.h"
#include "win32_test_support.h"

namespace {

namespace fs = std::filesystem;

std::wstring TitleOf(HWND window) {
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  return title;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// A folder and file name with blanks, as projects on a plant PC have them.
struct ProjectCopy {
  ProjectCopy() {
    folder = fs::temp_directory_path() / (L"brovex start " + std::to_wstring(GetCurrentProcessId()));
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    fs::copy_file(fs::path(std::wstring(self, n)).parent_path() / L"fixtures" / L"plant.gwp", folder / L"north hall.gwp");
  }
  ~ProjectCopy() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
};

TEST(StartupDocument, AProjectNamedOnTheCommandLineOpensAtStart) {
  ProjectCopy copy;
  std::wstring expected = std::wstring(L"north hall.gwp - ") + kPLT_ProductTitleWide;
  for (const wchar_t* before : {L"", L"/COMLOG "}) {
    Process p = StartProcess(StagedProgram(L"brovexcfg.exe"),
                             std::wstring(before) + L"\"" + (copy.folder / L"north hall.gwp").wstring() + L"\"");
    ProcessGuard guard({&p});
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (window = FindProcessWindow(p.id, kPLT_ProductTitleWide)) != nullptr; }));
    EXPECT_TRUE(WaitUntil([&] { return TitleOf(window) == expected; }, 5000))
        << Narrow(before) << "title: " << Narrow(TitleOf(window));
    Sleep(300);  // a failed open would show its message box by now
    EXPECT_EQ(FindProcessWindow(p.id, L"Error", L"#32770"), nullptr) << "no message";
  }
}

TEST(StartupDocument, AMissingProjectGivesTheErrorMessageAndANewProject) {
  ProjectCopy copy;
  Process p = StartProcess(StagedProgram(L"brovexcfg.exe"), L"\"" + (copy.folder / L"gone.gwp").wstring() + L"\"");
  ProcessGuard guard({&p});
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindProcessWindow(p.id, L"Error", L"#32770")) != nullptr; }));
  wchar_t text[512] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 512);
  EXPECT_NE(text[0], 0) << "the message names the failure";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  HWND window = FindProcessWindow(p.id, kPLT_ProductTitleWide);
  ASSERT_NE(window, nullptr);
  std::wstring expected = std::wstring(L"Untitled - ") + kPLT_ProductTitleWide;
  EXPECT_TRUE(WaitUntil([&] { return TitleOf(window) == expected; }, 5000)) << "title: " << Narrow(TitleOf(window));
}

}  // namespace
