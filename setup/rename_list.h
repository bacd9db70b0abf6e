// The rename-on-reboot list: WININIT.INI in the Windows directory, section
// [Rename], one "target=source" line per replacement that waits for the next
// start of Windows (the target is deleted, then the source renamed onto it).
#pragma once

#include <string>

// Opens the list at start-up (after WindowsDir is known): appends the header
// "[Rename]" to JoinPath(WindowsDir, "WinInit.Ini"), keeping every line an
// existing file holds. Failures are silent; later lines are then lost.
void OpenRenameList();

// Appends the line target + "=" + source. Returns false when the line could
// not be written (list not open, write failed); callers whose write is
// checked turn that into an EInOutError.
bool AddRename(const std::string& target, const std::string& source);

// Withdraws every line whose source is `source` (compared ignoring case), so
// that no line is left naming a file this run deleted again: such a line
// would make Windows delete its target and put nothing in its place.
void WithdrawRename(const std::string& source);

// Writes out the list and closes it. On the NT family, which never reads
// WININIT.INI, each line still standing is also registered with the system's
// delayed move (replace-existing). A second call does nothing.
void CloseRenameList();

// True between OpenRenameList and CloseRenameList.
bool RenameListOpen();
