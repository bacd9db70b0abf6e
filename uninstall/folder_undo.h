// The folders of an installation taken back: the destination and the
// folders the installation recorded as made by it (setup/install_record.h),
// each only once nothing but what the removal takes away is in it. A folder
// that holds anything else (the user's files, another program's) stays.
#pragma once

#include <string>
#include <vector>

#include "uninstall/report.h"

// `folders` without repeats (compared without regard to case, without a
// trailing backslash), the deepest first: a folder always before the
// folders that hold it.
std::vector<std::string> DeepestFirst(const std::vector<std::string>& folders);

// On the NT family, which can delete an empty folder at its next start:
// each of `folders` (deepest first) whose every entry goes at that start
// (is listed in report.atRestart, a file or a folder scheduled here) or is
// about to be deleted now (`goingNow`), and at least one of them at the
// start, has its deletion registered after theirs (a delayed move) and is
// listed in report.atRestart. Nothing on the 95 family, whose start-up
// deletes files only.
void ScheduleFolderDeletions(const std::vector<std::string>& folders, const std::vector<std::string>& goingNow,
                             UninstallReport& report);

// Removes each of `folders` that is empty now, deepest first; one removed so
// is no longer listed in report.atRestart.
void RemoveEmptyFolders(const std::vector<std::string>& folders, UninstallReport& report);
