// Other programs' files that the user let the installation write over in
// the destination: the destination stage makes sure they can be kept and
// plans them; when the copying begins, before anything of the installation
// is written, each is kept as a copy beside it and recorded in the
// installation record there (setup/install_record.h), so that the
// uninstaller puts it back; a run that is stopped puts it back itself. A
// run that ends before the copying (killed at the licence) has written
// nothing of them.
#pragma once

#include <string>
#include <vector>

// Keeps each file of `files` (full paths in DestinationDir) before the
// installation writes over it: copies it through a temporary and a rename
// (CopyInPlace), so that a kill never leaves a copy cut short, to the copy
// that the record in DestinationDir names for it already when that is
// there (a run that was killed after keeping it), else to
// KeptCopyPath(file); then records each (RecordKeptFile). Another program's
// installation record among `files` is kept like the others and then
// removed, so that the record starts afresh. "" when every file was kept;
// otherwise the path of the first file that could not be copied, and the
// copies this call made are deleted again: nothing has been written then.
std::string KeepFiles(const std::vector<std::string>& files);

// The destination stage's test, which writes nothing: "" when each file of
// `files` can be opened for reading as its copy is made, and the copies of
// them all, each in whole clusters, fit in the free space of their drives
// (QueryDiskSpace; a drive that does not tell is not held against them);
// otherwise the path of the first file that fails. The copies themselves
// may still fail (a folder this user may not write in): KeepFiles says so.
std::string FileThatCannotBeKept(const std::vector<std::string>& files);

// Remembers `files` (full paths, as ForeignFilesInDestination gives them)
// as what KeepPlannedFiles is to keep; replaces an earlier plan.
void PlanKeptFiles(const std::vector<std::string>& files);

// KeepFiles(the planned files), once: the plan is forgotten. "" when there
// is none.
std::string KeepPlannedFiles();

// The termination clean-up's part, for a run stopped after KeepFiles: puts
// each file kept back (its copy renamed over the installation's file; a
// copy whose bytes the file still has is deleted), then removes the record
// when this run created it, and last puts back another program's record
// that stood in its place. When a file cannot be put back (it is in use),
// its copy and the record stay, so that nothing is lost. Failures are not
// reported.
void PutBackKeptFiles();

// Forgets what this run planned and kept (a new run).
void ResetKeptFiles();
