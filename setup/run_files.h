// What a run creates on the disks, so that nothing it leaves is lost or cut:
// every file is written under a temporary name in its own folder and put in
// place under its real name only once it is complete (setup/place_file.h),
// and a run that is stopped takes back every file and folder it created
// (TakeBackRunFiles). A run that was killed leaves at most temporaries and
// the list of them in the installation record of DestinationDir (each is
// listed there before it is created, and the list is forgotten when a run
// ends), which the next run into the same folder removes
// (RemoveLeftTemporaries). A file is taken for a temporary of ours only when
// a run listed it: one of the same form that no run listed (the user's) is
// never touched.
#pragma once

#include <string>
#include <vector>

// True for the name (not the path) of a temporary file: "~QM" followed by
// five decimal digits and ".TMP", compared without regard to case. No other
// file of the installer is ever called so.
bool IsTemporaryName(const std::string& name);

// A path in `dir` for a new temporary file: the first "~QMnnnnn.TMP" (from
// 00000 on) that exists neither on disk nor among this run's claims. The
// claim is remembered, and listed in the installation record of
// DestinationDir (RecordTemporary; not when the record there is another
// program's file), and the file, if it is then created, goes with the
// termination clean-up unless it was renamed first. "" when all are taken.
std::string ClaimTemporary(const std::string& dir);

// The temporary files in `dir` that an earlier run claimed and did not take
// back, as full paths: the files of a temporary name (IsTemporaryName)
// there that the installation record of DestinationDir lists
// (RecordedTemporaries), that exist and are not this run's. What a run
// killed while it wrote left there; the one rule by which the installer's
// sweep and the uninstaller know a temporary of ours.
std::vector<std::string> LeftTemporaries(const std::string& dir);

// Deletes every temporary file that LeftTemporaries(dir) names: what a run
// killed while it wrote left there. Files that cannot be deleted stay.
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
// them (long or short form); forgets the record's list of this run's
// temporaries (ForgetRunTemporaries); then removes the folders it created,
// when they are empty. A file that existed before the run is never touched
// here: it is as it was, or whole in its new version. Failures are ignored.
void TakeBackRunFiles();

// Removes the list of this run's temporaries from the installation record
// (ForgetTemporaries; the record goes when nothing else is in it), at the
// end of a run that was not stopped: every temporary is renamed or deleted
// by then.
void ForgetRunTemporaries();

// Forgets every claim and every record (a new run).
void ResetRunFiles();
