// Simulated modules: the program's own, the libraries of the system folder,
// and kernel32 with the calls that only some systems have (the two that
// restrict the DLL search, GetDiskFreeSpaceExA, IsWow64Process), found only
// through GetProcAddress and only when the world's Config says the system
// has them. What they are asked is kept for the tests and logged as events,
// so that a test sees where in the program's run the search was restricted.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/sim/sim_kernel.h"

namespace {

SimModule_* ProgramModule() { return reinterpret_cast<SimModule_*>(static_cast<uintptr_t>(0x400000)); }
SimModule_* KernelModule() { return reinterpret_cast<SimModule_*>(static_cast<uintptr_t>(0x7C800000)); }

struct ModuleState {
  sim::DllSearchState search;
  std::map<std::string, uintptr_t> libraries;  // folded full path -> module
};

ModuleState& Modules() {
  static ModuleState state;
  return state;
}

sim::DllSearchState& Search() { return Modules().search; }

BOOL WINAPI SimSetDefaultDllDirectories(DWORD flags) {
  char event[64];
  std::snprintf(event, sizeof event, "SetDefaultDllDirectories 0x%08X", static_cast<unsigned>(flags));
  sim::detail::LogEvent(event);
  Search().defaultDirectories = flags;
  return TRUE;
}

BOOL WINAPI SimSetDllDirectoryA(LPCSTR folder) {
  sim::detail::LogEvent(folder ? "SetDllDirectoryA '" + std::string(folder) + "'" : "SetDllDirectoryA NULL");
  if (folder) {
    Search().dllDirectory = folder;
  } else {
    Search().dllDirectory.reset();
  }
  return TRUE;
}

BOOL WINAPI SimIsWow64Process(HANDLE, BOOL* wow64) {
  if (wow64 == nullptr) return FALSE;
  *wow64 = sim::detail::TheWorld().config.wow64 ? TRUE : FALSE;
  return TRUE;
}

bool IsKernelName(const std::string& name) {
  const std::string folded = sim::detail::FoldCase(name);
  return folded == sim::detail::FoldCase("kernel32.dll") || folded == sim::detail::FoldCase("kernel32");
}

}  // namespace

namespace sim::detail {

void ResetModules() { Modules() = ModuleState{}; }

}  // namespace sim::detail

HMODULE GetModuleHandleA(LPCSTR name) {
  if (name == nullptr) return ProgramModule();
  if (IsKernelName(name)) return KernelModule();
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE LoadLibraryA(LPCSTR name) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  sim::detail::LogEvent("LoadLibraryA " + std::string(name));
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  const std::string path = sim::detail::FoldCase(name);
  const std::string prefix = sim::detail::FoldCase(std::string(folder, length)) + "\\";
  if (length == 0 || path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
      path.find('\\', prefix.size()) != std::string::npos) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto& libraries = Modules().libraries;
  const uintptr_t module = libraries.emplace(path, 0x10000000u + 0x100000u * libraries.size()).first->second;
  return reinterpret_cast<HMODULE>(module);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  const sim::Config& config = sim::detail::TheWorld().config;
  const bool byName = name != nullptr && (reinterpret_cast<uintptr_t>(name) >> 16) != 0;
  if (module == KernelModule() && byName) {
    if (config.hasSetDefaultDllDirectories && std::strcmp(name, "SetDefaultDllDirectories") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&SimSetDefaultDllDirectories));
    if (config.hasSetDllDirectory && std::strcmp(name, "SetDllDirectoryA") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&SimSetDllDirectoryA));
    if (config.hasGetDiskFreeSpaceEx && std::strcmp(name, "GetDiskFreeSpaceExA") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&sim::detail::GetDiskFreeSpaceExSim));
    if (std::strcmp(name, "IsWow64Process") == 0)
      return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&SimIsWow64Process));
  }
  SetLastError(module == KernelModule() || module == ProgramModule() ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
  return nullptr;
}

namespace sim {

const DllSearchState& DllSearch() { return Search(); }

}  // namespace sim
