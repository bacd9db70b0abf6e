// The product's uninstall entry as RegisterUninstall writes it, read back:
// by the installer, which takes a folder the entry names for an earlier
// installation of the product, and by the uninstaller, which acts only for
// the installation whose entry names it.
#pragma once

#include <string>

// The entry's key under HKEY_LOCAL_MACHINE: the subkey ProductName of the
// uninstall key.
std::string UninstallEntryKey();

// True when the entry's "UnInstallString" names the file at `path`
// (CommandNames); false when there is no entry or no such value. Reads
// only, in the program's own view, and creates no key.
bool UninstallEntryNames(const std::string& path);
