// The folders of Windows itself, where no installation may go: the product's
// files there would replace the system's (its Task Manager among them), and
// the removal would then delete them.
#pragma once

#include <string>
#include <vector>

// The folders an installation is kept out of, each without a closing
// backslash: the Windows folder (WindowsDir) and the system folder as this
// program sees it (GetSystemDirectoryA); for a 32-bit program on 64-bit
// Windows also the native System32 and SysWOW64 below the Windows folder.
// A folder the system does not report is left out.
std::vector<std::string> SystemFolders();

// The folder of SystemFolders that `path` (a full path) is or lies inside,
// as written there; "" when none. `path` and each folder above it are
// compared with each system folder without regard to case, and by short
// forms where both exist, so that neither "C:\WINDOW~1" nor a folder not
// yet made below the Windows folder slips through.
std::string SystemFolderHolding(const std::string& path);
