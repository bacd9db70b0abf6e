// What the two timing tools under Wine (installtime, stagetime) share: their
// clock, their failure report and the start of the installer they time.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace timing {

// The installer started by StartInstaller, or nullptr before that.
inline HANDLE Program = nullptr;

// Milliseconds on QueryPerformanceCounter, from an arbitrary origin.
inline double NowMs() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Prints "FAIL <why>", ends the installer when one was started and exits
// with code 1.
[[noreturn]] inline void Fail(const std::string& why) {
  printf("FAIL %s\n", why.c_str());
  fflush(stdout);
  if (Program) TerminateProcess(Program, 1);
  exit(1);
}

// Starts `installer` (a Windows path) in its own folder, its command line
// its quoted path followed by `arguments` (each after a blank). Program
// becomes its process; returns its process id. Fails when it cannot start.
inline DWORD StartInstaller(const std::string& installer, const std::string& arguments = "") {
  std::string commandLine = "\"" + installer + "\"" + arguments;
  const std::string folder = installer.substr(0, installer.find_last_of('\\') + 1);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(installer.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &info))
    Fail("cannot start " + installer);
  CloseHandle(info.hThread);
  Program = info.hProcess;
  return info.dwProcessId;
}

}  // namespace timing
