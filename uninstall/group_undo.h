// The program group and the registry entries of an installation taken back.
#pragma once

#include <string>

#include "uninstall/report.h"

// The shortcut JoinPath(LNKDir, ShortcutName) + ".LNK", where LNKDir is the
// folder recorded under HKEY_CURRENT_USER\<MakerRegistryKey>\<ShortcutName>
// (nothing when it is missing or empty); then that folder and, while they
// are empty or already gone, its parents up to (not including) the user's
// Start menu Programs folder, when the group lies below it; then the LNKDir
// value, and
// the maker's keys (MakerRegistryKey with its ShortcutName and
// DestinationSubkey subkeys) where they are empty.
void UndoProgramGroup(UninstallReport& report);

// The uninstall entry HKEY_LOCAL_MACHINE\...\Uninstall\<ProductName>, when
// its command names `ownPath`, names a program that is gone, or it has none:
// its "DisplayName", then the other values RegisterUninstall writes
// (UninstallEntryDetails), then its "UnInstallString", then the key when
// empty. An entry with neither name nor command (a removal stopped after
// the name) loses the other values and the key, when empty.

void RemoveUninstallEntry(const std::string& ownPath, UninstallReport& report);

// The remembered destination (RememberedDestinationValue under the maker's
// subkey "Quelmar"), when it names DestinationDir, or a folder that is gone
// (another installation's, deleted by hand): the next installation
// proposes the default folder again. The keys themselves go with the
// program group's (UndoProgramGroup) when empty.
void UndoRememberedDestination();
