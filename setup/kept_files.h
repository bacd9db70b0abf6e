// Other programs' files that the user let the installation write over in
// the destination: before anything of the installation is written, each is
// kept as a copy beside it and recorded in the installation record there
// (setup/install_record.h), so that the uninstaller puts it back; a run that
// is stopped puts it back itself.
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

// The termination clean-up's part, for a run stopped after KeepFiles: puts
// each file kept back (its copy renamed over the installation's file; a
// copy whose bytes the file still has is deleted), then removes the record
// when this run created it, and last puts back another program's record
// that stood in its place. When a file cannot be put back (it is in use),
// its copy and the record stay, so that nothing is lost. Failures are not
// reported.
void PutBackKeptFiles();

// Forgets what this run kept (a new run).
void ResetKeptFiles();
