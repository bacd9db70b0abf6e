// Internals shared by the simulated kernel objects, files, INI files, registry,
// system, COM and module parts: the table of live handles (sim_handles.cpp),
// the mapping of Windows paths to the sandbox and the short names
// (sim_paths.cpp), the drives (sim_drives.cpp) and the files (sim_file.cpp).
// Not for tests or logic.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

// ---- paths (sim_paths.cpp) ----
// The upper case of a character of the ANSI code page (a-z and the Latin-1
// letters); others stay as they are.
char UpperChar(char c);
bool IsDriveLetter(char c);
// True when the upper-case letter `drive` is one of the configured drives.
bool DriveAvailable(char drive);
// A path taken apart: its drive (upper case) and its components, "." and
// ".." folded.
struct ParsedPath {
  char drive = 'C';
  std::vector<std::string> parts;
};
// The configured current directory, which is an absolute path.
ParsedPath CurrentDirectory();
// The current folder of the upper-case letter `drive`: the current directory
// when it lies there, else the drive's folder in Config::driveDirs, else its
// root.
ParsedPath CurrentDirectoryOf(char drive);
// The sandbox folder of the upper-case letter `drive`.
std::filesystem::path DriveFolder(char drive);
// Tests of host paths that never throw.
bool IsFile(const std::filesystem::path& p);
bool IsDir(const std::filesystem::path& p);
bool ExistsHost(const std::filesystem::path& p);
// The short form of the entry `name` stored in `folder`: the name itself when
// it is a valid 8.3 name, else the first six characters and "~N", numbered
// among the entries that share those characters and extension.
std::string ShortNameOf(const std::filesystem::path& folder, const std::string& name);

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
// now: not in use, no open handle denies write sharing
// (ERROR_SHARING_VIOLATION), and, where it exists, neither read-only nor
// denied to this user (ERROR_ACCESS_DENIED). Else the error.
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

// ---- drives (sim_drives.cpp) ----
// Forgets the error mode and the drives' sizes; called by ResetFiles.
void ResetDrives();
// The bytes free on the upper-case letter `drive`: its size (SetFreeSpace)
// less what its files take, or PlentyOfSpace for a drive given no size.
uint64_t FreeBytes(char drive);
// How many of the `want` bytes of a write that makes the file `key` (now
// `size` bytes) reach `end` bytes its drive has room for; sets `error` to
// ERROR_DISK_FULL when that is fewer than `want`.
uint64_t RoomOnDrive(const std::string& key, uint64_t size, uint64_t end, uint64_t want, DWORD& error);

// How many registry keys are open (returned by RegCreateKeyExA or
// RegOpenKeyExA and not yet closed).
int OpenKeyCount();

// Clears the COM state (sim_com.cpp); called by ResetSystem.
void ResetCom();
// Forgets what the DLL search was asked (sim_module.cpp); called by ResetSystem.
void ResetModules();

}  // namespace sim::detail
