// Putting a complete file in place. Every file the installer writes is first
// written whole, and closed, under a temporary name in the folder where it
// belongs (ClaimTemporary); only then does it take its real name, so that a
// file under its real name is always whole: the one that was there before,
// or the new one.
#pragma once

#include <string>

// How PlaceFile put a file in place.
struct Placed {
  enum How { InPlace, StandIn, Failed } how = Failed;
  std::string path;          // where the file is now ("" when Failed)
  bool scheduled = false;    // StandIn: its rename line (and delayed move) was written
};

// Puts the complete, closed temporary file `temporary` (in the folder of
// `target`) in place of `target`:
// - no file at `target`: renamed to it; the file counts as created by this
//   run (NoteFileCreated);
// - a file at `target` that may be replaced now (and `keepExisting` false):
//   replaced by it (on the NT family in one move, on the 95 family deleted,
//   then renamed), a read-only one after its attribute is cleared;
// either way every earlier rename line for `target` is withdrawn with its
// stand-in (WithdrawRenamesFor): InPlace.
// - a file at `target` that cannot be replaced now (in use), or any file
//   there when `keepExisting` is set: renamed to a stand-in beside `target`
//   (ClaimStandIn, StandInWritten) and scheduled to replace it at the next
//   start of Windows: AddRename(short form of target, short form of the
//   stand-in), whose outcome is `scheduled`: StandIn.
// Failed when the temporary could not be renamed; it is deleted then.
Placed PlaceFile(const std::string& temporary, const std::string& target, bool keepExisting = false);

// Clears the read-only attribute of the file at `path` (Windows refuses to
// delete, replace or write a read-only file). True when the file now has no
// such attribute, also when there is no file; false when the system refuses
// the change.
bool ClearReadOnly(const std::string& path);

// Copies the complete, closed file `source` to a temporary beside `target`
// (ClaimTemporary) and puts that in place of `target` as PlaceFile does: in
// place, or, when `target` is in use, as a stand-in scheduled for the next
// start of Windows. Failed, leaving `target` as it was and no temporary,
// when the copy fails (a full disk, a missing source or folder).
Placed PlaceCopy(const std::string& source, const std::string& target);

// Copies `source` over `target` (allowed to exist, read-only or not)
// through a temporary beside `target`, so that `target` is at every moment either as it was or the
// whole copy. False, leaving `target` as it was and no temporary, when the
// copy or the replacement fails.
bool CopyInPlace(const std::string& source, const std::string& target);

// Renames the complete, closed file `source` over `target`, whether or not a
// file is there (on the 95 family, which has no MoveFileEx, `target` is
// deleted first): true when done. On failure (the target is in use) both
// files stay as they were.
bool MoveOver(const std::string& source, const std::string& target);
