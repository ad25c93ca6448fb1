#pragma once
// Starting and watching real tool processes from a test.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Polls cond every 10 ms until it holds or timeoutMs passes.
bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs = 20000);

// The staged brovexcfg.exe beside the test build.
std::wstring StagedProgram(const wchar_t* name);

struct Process {
  HANDLE handle = nullptr;
  DWORD id = 0;
};
// Ends whatever it still holds when the test leaves early (a failed ASSERT), so
// later tests never meet a left-over instance.
struct ProcessGuard {
  explicit ProcessGuard(std::vector<Process*> watched) : processes(std::move(watched)) {}
  ~ProcessGuard();
  std::vector<Process*> processes;
};

Process StartProcess(const std::wstring& program, const std::wstring& arguments = L"");
// Waits for the end and returns the exit code (STILL_ACTIVE on time-out).
DWORD WaitForExit(const Process& process, DWORD timeoutMs = 20000);
void CloseProcess(Process& process);

// First visible top-level window of the process with that title, alone or after
// a document name and " - " (class optional).
HWND FindProcessWindow(DWORD processId, const wchar_t* title, const wchar_t* className = nullptr);

// True while some process holds the named mutex.
bool NamedMutexExists(const char* name);
