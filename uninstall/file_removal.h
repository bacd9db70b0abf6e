// Removing files and folders for the uninstaller: at once where the system
// allows it, else at the next start of Windows with the installer's own
// mechanism (the rename list: WININIT.INI, and the delayed moves on the NT
// family), and each outcome recorded for the final message.
#pragma once

#include <optional>
#include <string>

#include "uninstall/report.h"

// The whole contents of the file at `path`; nothing when it cannot be read.
std::optional<std::string> FileBytes(const std::string& path);

// True when both files exist and hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b);

// Opens the rename list (OpenRenameList) unless this run has opened it.
void UseRenameList();

// Removes the file at `path`, if there is one, and, when `productFile`,
// counts it in report.filesRemoved: deleted at once, or, when the system refuses (the
// file is in use), scheduled for deletion at the next start of Windows
// (AddDeletion) and listed in report.atRestart; when that cannot be
// scheduled either, listed in report.failed. A file already waiting in
// report.atRestart is left as it is. False when there was no file.
bool RemoveFile(const std::string& path, UninstallReport& report, bool productFile = true);

// Removes the folder at `path` when it is empty. True when it was removed.
bool RemoveFolderIfEmpty(const std::string& path);
