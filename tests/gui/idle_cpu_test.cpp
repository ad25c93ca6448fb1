// What brovexcfg.exe costs while nobody uses it: processor time of the real
// program over 10 s, not connected and connected to the simulated gateway.
// Prints figures and asserts nothing about them; scripts/check-wine-gui runs it
// with BROVEX_GUI_IDLE_BENCH set (it needs the gateway on BROVEX_GUI_COM).
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "foundation/loc_table.h"
#include "framework/commands.h"
#include "framework/win32/main_window_win32.h"
#include "framework/win32/program_entry_win32.h"
#include "gui_harness_win32.h"
#include "win32/win32_test_support.h"

namespace {

namespace fs = std::filesystem;

// The settings file the real program reads from the user's local data folder.
fs::path ProgramSettingsFile() {
  wchar_t folder[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder) != S_OK) return {};
  return fs::path(folder) / L"Zel" / L"brovexcfg" / L"settings.dat";
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a settings file in place for the test's length and the old one back after.
class SettingsSwap {
 public:
  SettingsSwap(const fs::path& target, const std::string& bytes) : myTarget(target) {
    std::error_code ec;
    myHadFile = fs::exists(target, ec);
    if (myHadFile) myOld = ReadBytes(target);
    fs::create_directories(target.parent_path(), ec);
    std::ofstream(target, std::ios::binary) << bytes;
  }
  ~SettingsSwap() {
    std::error_code ec;
    if (myHadFile) std::ofstream(myTarget, std::ios::binary) << myOld;
    else fs::remove(myTarget, ec);
  }

 private:
  fs::path myTarget;
  bool myHadFile = false;
  std::string myOld;
};

// Wine reports no processor times of other processes, so they are read from
// the Linux side: user and system ticks (1/100 s) of the processes whose
// command line names the program, through Wine's view of /proc.
double LinuxSeconds(const std::string& commandPart) {
  double seconds = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(L"Z:\\proc"), ec)) {
    std::wstring name = entry.path().filename().wstring();
    if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    if (ReadBytes(entry.path() / L"cmdline").find(commandPart) == std::string::npos) continue;
    std::string stat = ReadBytes(entry.path() / L"stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    seconds += double(utime + stime) / 100.0;
  }
  return seconds;
}

struct Shares {
  double program = 0;
  double server = 0;
};

// Percent of one core used over the next seconds by the program and by Wine's server.
Shares IdleShares(DWORD seconds) {
  double program = LinuxSeconds("brovexcfg.exe"), server = LinuxSeconds("wineserver");
  ULONGLONG start = GetTickCount64();
  Sleep(seconds * 1000);
  double wall = double(GetTickCount64() - start) / 1000.0;
  return {100.0 * (LinuxSeconds("brovexcfg.exe") - program) / wall, 100.0 * (LinuxSeconds("wineserver") - server) / wall};
}

TEST(IdleBench, ProcessorUseOfTheProgramNotConnectedAndConnected) {
  if (SimulatedGatewayPort() == 0 || std::getenv("BROVEX_GUI_IDLE_BENCH") == nullptr)
    GTEST_SKIP() << "run by check-wine-gui with the simulated gateway";
  // The settings of an engineer who chose the gateway's port: made by the tool.
  TempFolder folder;
  std::wstring infoTitle;
  uint32_t infoId = 0;
  {
    GuiSession session(folder);
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(ConnectToSimulatedGateway(session));
    infoTitle = reinterpret_cast<const wchar_t*>(FND_LocText("LOC_INFO"));
    infoId = session.App().myInfoView.Id();
    session.Command(kPLT_CmdDisconnect);
    ASSERT_TRUE(session.PumpUntil([&] { return !session.App().IsConnected(); }));
    session.End();
  }
  fs::path made;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(folder.WidePath(""))))
    if (entry.path().filename() == L"settings.dat") made = entry.path();
  ASSERT_FALSE(made.empty());
  fs::path target = ProgramSettingsFile();
  ASSERT_FALSE(target.empty());
  SettingsSwap swap(target, ReadBytes(made));

  Process program = StartProcess(StagedProgram(L"brovexcfg.exe"));
  ProcessGuard guard({&program});
  HWND main = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (main = FindProcessWindow(program.id, kPLT_ProductTitleWide)) != nullptr; }));
  Sleep(2000);  // start-up settles
  Shares notConnected = IdleShares(10);

  PostMessageW(main, WM_COMMAND, kPLT_CmdConnect, 0);
  Sleep(3000);
  Shares connected = IdleShares(10);
  // Connected indeed: the gateway's information opens in its own window.
  PostMessageW(main, WM_COMMAND, kPLT_CmdShowViewFirst + infoId, 0);
  HWND info = nullptr;
  EXPECT_TRUE(WaitUntil([&] { return (info = FindProcessWindow(program.id, infoTitle.c_str())) != nullptr; }))
      << "the information view (only while connected)";
  if (info != nullptr) PostMessageW(info, WM_CLOSE, 0, 0);

  std::printf("brovexcfg.exe idle for 10 s under Wine, percent of one core: not connected %.2f (wineserver %.2f), "
              "connected to the gateway %.2f (wineserver %.2f); goal under 2\n",
              notConnected.program, notConnected.server, connected.program, connected.server);
  PostMessageW(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForExit(program), 0u);
  CloseProcess(program);
}

}  // namespace
