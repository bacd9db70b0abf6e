// GROUP ("Program Group"): the folder of the product's program group, where
// the shortcut goes (declared in shortcut.h; SetupRun writes it when the
// stage ends with 1).
#pragma once

#include "integration/shortcut.h"
#include "platform/win.h"

// Where the Start menu Programs folder is read: the value ProgramsValue of
// the subkey ShellFoldersSection of ExplorerKey under HKEY_CURRENT_USER.
constexpr const char* ExplorerKey = "Software\\microsoft\\windows\\currentversion\\explorer";
constexpr const char* ShellFoldersSection = "Shell Folders";
constexpr const char* ProgramsValue = "programs";
// The value that records the program group folder, in the subkey
// ShortcutName of MakerRegistryKey under HKEY_CURRENT_USER.
constexpr const char* GroupFolderValue = "LNKDir";

// Control identifiers of the GROUP template.
constexpr int GroupEntry = 102;
constexpr int GroupBrowseButton = 106;

// Dialog procedure of GROUP. Initialisation: caption "Program Group", centred
// on the screen, the entry filled with
// JoinPath(JoinPath(Programs, MakerFolder), ShortcutName), where Programs is
// the "programs" value of "Shell Folders" under the current user's Explorer
// key ("" when it cannot be read), focus on OK.
// Browse: the directory picked in the browser, started from the entry,
// replaces the entry as it is; the entry stays when the browser is left
// without a choice.
// OK: the entry's text (at most 254 characters, not tested for form) is
// recorded as LNKDir in the subkey ShortcutName of MakerRegistryKey under
// HKEY_CURRENT_USER (errors dropped), created with its missing parents when
// it is not a directory, and ShortcutName becomes JoinPath(folder,
// ShortcutName); the dialog ends with 1.
// Cancel ends with 0 at once, without confirmation, touching nothing;
// destruction ends with 0. Returns 0 for every message.
INT_PTR CALLBACK GroupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
