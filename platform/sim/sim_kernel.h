// Internals shared by the simulated kernel objects, files, INI files, registry,
// system, COM and module parts: the table of live handles, the mapping of Windows paths to
// the sandbox (not for tests or logic).
#pragma once

#include <filesystem>
#include <string>

#include "platform/sim/sim_internal.h"

namespace sim::detail {

// Registers a new kernel object and returns it as a handle; CloseHandle
// deletes it. Handles stay valid across Reset until they are closed.
HANDLE AddHandle(SimObject* object);
// True for a handle returned by AddHandle and not yet closed.
bool IsLiveHandle(HANDLE handle);
// Removes the handle from the table and deletes its object; false when it is
// not a live handle.
bool DeleteHandle(HANDLE handle);
// The object of a live handle when it is of type T, else nullptr.
template <class T>
T* HandleAs(HANDLE handle) {
  return IsLiveHandle(handle) ? dynamic_cast<T*>(handle) : nullptr;
}
// How many handles are live (for tests of the owners of handles).
size_t LiveHandleCount();
// The pseudo-handle of the current process: never in the table, and closing
// it succeeds without effect.
HANDLE ProcessPseudoHandle();

// A Windows path mapped into the sandbox.
struct ResolvedPath {
  DWORD error = 0;                 // ERROR_... when the path cannot be mapped at all
  std::string key;                 // canonical form, upper case: "C:\DIR\FILE.TXT"
  std::filesystem::path host;      // where it lives (existing components in their stored case)
  std::filesystem::path hostParent;  // the host folder that holds it
  std::string name;                // the last component as written ("" for a root)
  bool parentExists = false;       // every component but the last exists as a folder
  bool isRoot = false;             // the root folder of a drive
};
// Maps `winPath` (absolute, drive-relative or relative to the current
// directory; "\" or "/" as separators; "." and ".." folded) into the sandbox.
// Components are matched case-insensitively; a missing one keeps its case.
ResolvedPath Resolve(const std::string& winPath);
// ERROR_SUCCESS when the file at `path` may be created, emptied or replaced
// now: not in use, and no open handle denies write sharing. Else the error.
DWORD CheckReplaceable(const ResolvedPath& path);
// Writes `bytes` as the whole new content of the file at `winPath`, through
// the same rules as CreateFileA/WriteFile (in use, sharing, disk space,
// write faults). Returns ERROR_SUCCESS or the error.
DWORD WriteWholeFile(const std::string& winPath, const std::string& bytes);
// Reads the whole file at `winPath` if it exists and may be read now.
DWORD ReadWholeFile(const std::string& winPath, std::string& bytes);

// Case folding of the ANSI code page for comparisons of names.
std::string FoldCase(const std::string& text);

// kernel32's GetDiskFreeSpaceExA, which GetProcAddress hands out when the
// world's Config says the system has it: the exact free space of the drive
// of the existing directory `directory`.
BOOL WINAPI GetDiskFreeSpaceExSim(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                  PULARGE_INTEGER totalFree);

// How many registry keys are open (returned by RegCreateKeyExA or
// RegOpenKeyExA and not yet closed).
int OpenKeyCount();

// Clears the COM state (sim_com.cpp); called by ResetSystem.
void ResetCom();
// Forgets what the DLL search was asked (sim_module.cpp); called by ResetSystem.
void ResetModules();

}  // namespace sim::detail
