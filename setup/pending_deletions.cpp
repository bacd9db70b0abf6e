/*
 * Searches only the queue that the running Windows family carries out, so an entry left in the
 * other one does not count.
 */
#include "setup/pending_deletions.h"

#include "integration/path_forms.h"
#include "platform/os_version.h"
#include "setup/delayed_moves.h"
#include "setup/paths.h"
#include "setup/rename_list.h"

bool DeletionPending(const std::string& path) {
  if (IsNtFamily()) {
    for (const DelayedMove& move : PendingDelayedMoves()) {
      // An empty target marks the delayed move as a deletion.
      if (move.target.empty() && SamePlace(move.source, path)) return true;
    }
    return false;
  }
  for (const RenameLine& line : PendingRenameLines()) {
    if (UpperCase(line.target) == "NUL" && SamePlace(line.source, path)) return true;
  }
  return false;
}
