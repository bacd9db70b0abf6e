// What a run creates on the disks, so that nothing it leaves is lost or cut:
// every file is written under a temporary name in its own folder and put in
// place under its real name only once it is complete (setup/place_file.h),
// and a run that is stopped takes back every file and folder it created
// (TakeBackRunFiles). A run that was killed leaves at most temporaries,
// which the next run removes (RemoveLeftTemporaries).
#pragma once

#include <string>
#include <vector>

// True for the name (not the path) of a temporary file: "~QM" followed by
// five decimal digits and ".TMP", compared without regard to case. No other
// file of the installer is ever called so.
bool IsTemporaryName(const std::string& name);

// A path in `dir` for a new temporary file: the first "~QMnnnnn.TMP" (from
// 00000 on) that exists neither on disk nor among this run's claims. The
// claim is remembered, and the file, if it is then created, goes with the
// termination clean-up unless it was renamed first. "" when all are taken.
std::string ClaimTemporary(const std::string& dir);

// The temporary files (IsTemporaryName) in `dir` that are not this run's,
// as full paths: what a run killed while it wrote left there.
std::vector<std::string> LeftTemporaries(const std::string& dir);

// Deletes every temporary file (IsTemporaryName) in `dir` that is not this
// run's: what a run killed while it wrote left there. Files that cannot be
// deleted stay.
void RemoveLeftTemporaries(const std::string& dir);

// Records that `path` is a file this run created where none was before (a
// file put in place where its target did not exist, the archive).
void NoteFileCreated(const std::string& path);

// Records that this run created the folder `path`. Folders are taken back
// in the reverse order of their creation, so a chain of folders goes from
// its deepest end.
void NoteFolderCreated(const std::string& path);

// The folders this run created (NoteFolderCreated), in the order it created
// them: a chain from its outermost end.
const std::vector<std::string>& RunCreatedFolders();

// The termination clean-up of the files: deletes this run's temporaries,
// every file it created (NoteFileCreated) and every stand-in it wrote
// (setup/stand_ins.h), withdrawing each rename line whose source is one of
// them (long or short form); then removes the folders it created, when
// they are empty. A file that existed before the run is never touched here:
// it is as it was, or whole in its new version. Failures are ignored.
void TakeBackRunFiles();

// Forgets every claim and every record (a new run).
void ResetRunFiles();
