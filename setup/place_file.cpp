#include "setup/place_file.h"

#include "platform/rtl.h"
#include "platform/win.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/run_files.h"
#include "setup/stand_ins.h"

namespace {

// Moves `temporary` onto `target` in one step where the system can (the NT
// family), else deletes `target` first. True when done.
bool MoveOnto(const std::string& temporary, const std::string& target) {
  if (MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  // The 95 family has no MoveFileEx: the old file goes first.
  if (!DeleteFileA(target.c_str()) && FileExists(target)) return false;
  return MoveFileA(temporary.c_str(), target.c_str()) != FALSE;
}

// Replaces the complete, closed temporary file `temporary` (in the folder of
// `target`) onto `target`, whether or not a file is there: true when done.
// A read-only target (an earlier installation's file the user protected)
// loses that attribute first, since Windows refuses to replace it; on
// failure (the target is in use) both files stay as they were, the
// attribute included.
bool ReplaceWith(const std::string& temporary, const std::string& target) {
  const DWORD attributes = GetFileAttributesA(target.c_str());
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly) ClearReadOnly(target);
  if (MoveOnto(temporary, target)) return true;
  if (readOnly && FileExists(target)) SetFileAttributesA(target.c_str(), attributes);
  return false;
}

}  // namespace

Placed PlaceFile(const std::string& temporary, const std::string& target, bool keepExisting) {
  Placed placed;
  const bool existed = GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!existed && MoveFileA(temporary.c_str(), target.c_str())) {
    NoteFileCreated(target);
    placed.how = Placed::InPlace;
  } else if (existed && !keepExisting && ReplaceWith(temporary, target)) {
    placed.how = Placed::InPlace;
  }
  if (placed.how == Placed::InPlace) {
    WithdrawRenamesFor(target);
    placed.path = target;
    return placed;
  }
  const std::string dir = ExtractFilePath(target);
  const std::string standIn = ClaimStandIn(dir, target.substr(dir.size()));
  if (!MoveFileA(temporary.c_str(), standIn.c_str())) {
    DeleteFileA(temporary.c_str());
    return placed;
  }
  StandInWritten(standIn);
  placed.how = Placed::StandIn;
  placed.path = standIn;
  placed.scheduled = AddRename(ShortForm(target), ShortForm(standIn));
  return placed;
}

bool ClearReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  return SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) != FALSE;
}

Placed PlaceCopy(const std::string& source, const std::string& target) {
  const std::string temporary = ClaimTemporary(ExtractFilePath(target));
  if (temporary.empty()) return {};
  if (!CopyFileA(source.c_str(), temporary.c_str(), FALSE)) {
    DeleteFileA(temporary.c_str());
    return {};
  }
  return PlaceFile(temporary, target);
}

bool CopyInPlace(const std::string& source, const std::string& target) {
  const std::string temporary = ClaimTemporary(ExtractFilePath(target));
  if (temporary.empty()) return false;
  if (CopyFileA(source.c_str(), temporary.c_str(), FALSE) && ReplaceWith(temporary, target)) return true;
  DeleteFileA(temporary.c_str());
  return false;
}

bool MoveOver(const std::string& source, const std::string& target) { return ReplaceWith(source, target); }
