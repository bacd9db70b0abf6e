// Removing files and folders for the uninstaller: at once where the system
// allows it, else at the next start of Windows with the installer's own
// mechanism (the rename list: WININIT.INI, and the delayed moves on the NT
// family), and each outcome recorded for the final message.
#pragma once

#include <optional>
#include <string>

#include "platform/win.h"
#include "uninstall/report.h"

// Opens the rename list (OpenRenameList) unless this run has opened it.
void UseRenameList();

// True when the system says that the file at `path` is in use: its
// deletion failed with `deleteError` ERROR_SHARING_VIOLATION or
// ERROR_LOCK_VIOLATION, or it cannot be opened for writing for one of those
// reasons (a running program's file on the NT family refuses its deletion
// with ERROR_ACCESS_DENIED).
bool FileInUse(const std::string& path, DWORD deleteError);

// Removes the file at `path`, if there is one, read-only or not (the
// attribute is cleared first), and, when `productFile`, counts it in
// report.filesRemoved: deleted at once, or, when the file is in use
// (FileInUse), scheduled for deletion at the next start of Windows
// (AddDeletion) and listed in report.atRestart. A file that cannot be
// deleted for another reason (the user's rights), or whose deletion cannot
// be scheduled, is listed in report.failed and not counted. A file already
// waiting in report.atRestart is left as it is. False when there was no
// file.
bool RemoveFile(const std::string& path, UninstallReport& report, bool productFile = true);

// Removes the folder at `path` when it is empty. True when it was removed.
bool RemoveFolderIfEmpty(const std::string& path);
