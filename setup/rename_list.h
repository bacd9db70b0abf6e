// The rename-on-reboot list: WININIT.INI in the Windows directory, section
// [Rename], one "target=source" line per replacement that waits for the next
// start of Windows. The 95 family works through every such line at its next
// start: it deletes the target, then renames the source onto it, so a line
// whose source is gone deletes its target and puts nothing in its place.
// The list therefore never holds two lines for one target, nor a line whose
// source this run deleted again, whichever run wrote it. The NT family
// carries out the same replacements as the system's delayed moves, which
// are registered with each line and cannot be taken back: a move is voided
// by deleting its source, and no new file is ever given a name that a
// pending line or move names (NamedByPendingRename).
//
// Withdrawing what waits for the restart (an uninstaller, say):
// WithdrawRenamesFor(target) for each file, or WithdrawRename(source) and
// deleting the source.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The list's file: JoinPath(WindowsDir, "WinInit.Ini").
std::string RenameListPath();

// Opens the list at start-up (after WindowsDir is known):
// JoinPath(WindowsDir, "WinInit.Ini"), keeping every line an existing file
// holds. This run's lines go at the end of the file's first [Rename]
// section; a file without one gets the header "[Rename]" appended (on a line
// of its own). Failures are silent; later lines are then lost.
void OpenRenameList();

// Schedules the replacement of `target` by `source`, in both of the forms
// Windows knows, at once: the line target + "=" + source in this run's part
// of the file (written out before it returns), and, on the NT family, which
// never reads WININIT.INI, the system's delayed move of source onto target
// (replace-existing; an existing target named by its long name, which the
// file keeps). Callers hand over only a source that is complete and
// closed. Every earlier line for the same target (compared without regard
// to case, and by short forms where the files exist), this run's or an
// earlier run's, is withdrawn first and its source deleted, unless it is
// this source: a delayed move registered for it earlier then finds no
// source and does nothing. Every deletion of `target` that waits for the
// restart (a "NUL" line, an NT delayed deletion), left by a removal, say, is
// withdrawn too. When `source` lies on another drive than
// `target` (a rename cannot cross drives, so Windows would drop the line),
// the source is first copied to a stand-in beside the target (through a
// temporary, ClaimStandIn, StandInWritten), and the line names that copy by
// its short form. Returns false when the list is not open, the source does
// not exist or the copy fails (nothing written then), when the file cannot
// be written (the line is taken out again and no delayed move registered),
// or when the delayed move is refused; the callers whose write is checked
// turn that into an EInOutError.
bool AddRename(const std::string& target, const std::string& source);

// Withdraws every line of the file's [Rename] sections whose source is
// `source` (compared without regard to case), this run's or an earlier
// run's, so that no line is left naming a file that was deleted again. The
// caller deletes the source itself, which also voids its delayed move.
void WithdrawRename(const std::string& source);

// Withdraws every line whose target is `target` (as AddRename compares
// targets), this run's or an earlier run's, and deletes the source of each:
// for a file that is now written in place directly, or taken away, so that
// nothing replaces it at the next start (the delayed moves of those sources
// find none); and withdraws every deletion of `target` that waits for the
// restart ("NUL" lines, NT delayed deletions, whichever program left them),
// so that a file written now is not deleted then. Every writer of a file
// calls this (or AddRename) for it.
void WithdrawRenamesFor(const std::string& target);

// The source of the open list's last line whose target is `target` (as
// AddRename compares targets): the file that replaces it at the next start
// of Windows, which this run or an earlier one wrote. Nothing when no line
// of the open list replaces `target`.
std::optional<std::string> PendingSourceFor(const std::string& target);

// True when `path` is named, as source or target, by a line of the open
// list or by a delayed move that waits for the next start of the NT family
// (the system's list in the registry), whether or not the file exists. Names
// are compared without regard to case, and by the short form of their folder.
bool NamedByPendingRename(const std::string& path);

// Schedules the deletion of the existing file at `path` at the next start of
// Windows: appends the line "NUL=" + its short form (its long form when it
// has none), and on the NT family registers the system's delayed deletion
// of the file at once. False, writing nothing, when the list is not open,
// the file does not exist or the list cannot be written; false also when
// the delayed deletion is refused.
bool AddDeletion(const std::string& path);

// One line of a [Rename] section: the file replaced or deleted (left of the
// first "=", "NUL" for a deletion) and the file put in its place (right).
struct RenameLine {
  std::string target;
  std::string source;
};

// The lines of every [Rename] section of JoinPath(WindowsDir, "WinInit.Ini")
// as the file stands, read without opening the list; empty when there is no
// such file.
std::vector<RenameLine> PendingRenameLines();

// Withdraws every line of the open list's [Rename] sections, this run's or
// an earlier run's, for which `matches` holds. Nothing when the list is not
// open.
void WithdrawRenamesWhere(const std::function<bool(const RenameLine&)>& matches);

// Writes out the list and closes it. A second call does nothing.
void CloseRenameList();

// True between OpenRenameList and CloseRenameList.
bool RenameListOpen();
