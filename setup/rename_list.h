// The rename-on-reboot list: WININIT.INI in the Windows directory, section
// [Rename], one "target=source" line per replacement that waits for the next
// start of Windows. The 95 family works through every such line at its next
// start: it deletes the target, then renames the source onto it, so a line
// whose source is gone deletes its target and puts nothing in its place.
// The list therefore never holds two lines for one target, nor a line whose
// source this run deleted again, whichever run wrote it.
#pragma once

#include <string>

// The list's file: JoinPath(WindowsDir, "WinInit.Ini").
std::string RenameListPath();

// Opens the list at start-up (after WindowsDir is known):
// JoinPath(WindowsDir, "WinInit.Ini"), keeping every line an existing file
// holds. This run's lines go at the end of the file's first [Rename]
// section; a file without one gets the header "[Rename]" appended (on a line
// of its own). Failures are silent; later lines are then lost.
void OpenRenameList();

// Schedules the replacement of `target` by `source`: appends the line
// target + "=" + source to this run's lines, after withdrawing every line of
// the file's [Rename] sections whose target is the same file (compared
// without regard to case, and by short forms where the files exist): the new
// source supersedes what an earlier run scheduled. When `source` lies on
// another drive than `target` (a rename cannot cross drives, so Windows would
// drop the line), the source is first copied to a stand-in beside the
// target (ClaimStandIn, StandInWritten), and the line names that copy by its
// short form. Returns false, writing nothing, when the list is not open, the
// source does not exist, the copy fails, or the file cannot be written; the
// callers whose write is checked turn that into an EInOutError.
bool AddRename(const std::string& target, const std::string& source);

// Withdraws every line of the file's [Rename] sections whose source is
// `source` (compared without regard to case), this run's or an earlier
// run's, so that no line is left naming a file that was deleted again.
void WithdrawRename(const std::string& source);

// Writes out the list and closes it. On the NT family, which never reads
// WININIT.INI, each of this run's lines still standing is also registered
// with the system's delayed move (replace-existing). A second call does
// nothing.
void CloseRenameList();

// True between OpenRenameList and CloseRenameList.
bool RenameListOpen();
