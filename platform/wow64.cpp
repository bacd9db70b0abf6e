/*
 * Detects WoW64 through a run-time lookup, since a static import would stop the program loading
 * where the call is missing.
 */
#include "platform/wow64.h"

#include "platform/kernel_proc.h"

bool RunsUnderWow64() {
  typedef BOOL(WINAPI * IsWow64ProcessProc)(HANDLE process, BOOL* wow64);
  const auto isWow64Process = KernelProc<IsWow64ProcessProc>("IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64Process != nullptr && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}
