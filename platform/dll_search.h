// Where the process takes the DLLs that are loaded while it runs.
//
// The installer runs with administrator rights from a folder that others
// may have written to (a download folder, a shared drive, a floppy). A DLL
// placed there under the name of a system library must never be loaded: by
// default the system looks in the program's folder first when it loads a
// library by name, which the system's own libraries, COM and the shell do
// on demand.
#pragma once

#include "platform/win.h"

// The flag of SetDefaultDllDirectories that limits the search for libraries
// loaded by name to the system folder.
constexpr DWORD DllSearchSystemFolder = 0x00000800;

// Restricts the DLL search of the whole process for everything loaded from
// now on: libraries given by name come from the system folder only
// (SetDefaultDllDirectories with DllSearchSystemFolder), and the current
// folder is taken out of the search (SetDllDirectoryA with an empty text).
// Both calls are looked up in kernel32 at run time, because the 95 family
// and NT before XP SP1 have neither and later systems up to Windows 7
// without its loader update lack the first; each is made only where the
// system has it, and a failure is ignored (there is nothing better to do
// than run on). Call it as the program's first act, before any window, COM
// or shell call can make the system load a library.
void RestrictDllSearch();

// Loads the system library `fileName` (a bare file name, "shell32.dll") from
// the system folder by its full path (GetSystemDirectoryA), so that no folder
// searched by name can supply it; libraries it needs in turn are found as
// RestrictDllSearch left the search. Returns the module, or nullptr when the
// system folder cannot be read, the full path would not fit MAX_PATH, or the
// system cannot load it (GetLastError says why).
HMODULE LoadSystemLibrary(const char* fileName);
