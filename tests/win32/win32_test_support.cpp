#include "win32_test_support.h"

#include <vector>

bool WaitUntil(const std::function<bool()>& cond, DWORD timeoutMs) {
  ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!cond()) {
    if (GetTickCount64() > end) return false;
    Sleep(10);
  }
  return true;
}

std::wstring StagedProgram(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  path = path.substr(0, path.find_last_of(L"\\/") + 1);
  std::string relative = BROVEX_STAGE_RELATIVE;
  path += std::wstring(relative.begin(), relative.end()) + L"\\" + name;
  return path;
}

Process StartProcess(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(0);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  Process p;
  if (CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                     &pi)) {
    CloseHandle(pi.hThread);
    p.handle = pi.hProcess;
    p.id = pi.dwProcessId;
  }
  return p;
}

DWORD WaitForExit(const Process& process, DWORD timeoutMs) {
  if (WaitForSingleObject(process.handle, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  GetExitCodeProcess(process.handle, &code);
  return code;
}

void CloseProcess(Process& process) {
  if (process.handle == nullptr) return;
  if (WaitForSingleObject(process.handle, 0) == WAIT_TIMEOUT) TerminateProcess(process.handle, 1);
  CloseHandle(process.handle);
  process = {};
}

ProcessGuard::~ProcessGuard() {
  for (Process* p : processes) CloseProcess(*p);
}

namespace {
struct Search {
  DWORD processId;
  const wchar_t* title;
  const wchar_t* className;
  HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != s->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  // A title matches exactly or as the end of "<document> - <title>".
  size_t length = wcslen(text), wanted = wcslen(s->title);
  bool matches = wcscmp(text, s->title) == 0 ||
                 (length > wanted + 3 && wcscmp(text + length - wanted, s->title) == 0 &&
                  wcsncmp(text + length - wanted - 3, L" - ", 3) == 0);
  if (!matches) return TRUE;
  if (s->className != nullptr) {
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (wcscmp(cls, s->className) != 0) return TRUE;
  }
  s->found = window;
  return FALSE;
}
}  // namespace

HWND FindProcessWindow(DWORD processId, const wchar_t* title, const wchar_t* className) {
  Search s{processId, title, className, nullptr};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

bool NamedMutexExists(const char* name) {
  // Close at once: an open handle of ours would keep a freed slot alive.
  HANDLE h = OpenMutexA(SYNCHRONIZE, FALSE, name);
  if (h == nullptr) return false;
  CloseHandle(h);
  return true;
}
