// The NT family's own list of delayed moves: the renames and deletions that
// MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT registered for the next start
// of Windows, whichever program registered them. The system keeps them in
// the REG_MULTI_SZ value PendingFileRenameOperations of
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager, as
// pairs of texts: the source, then the target ("" for a deletion, "!" before
// it when an existing target is replaced), each path after "\??\". The 95
// family has no such list.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct DelayedMove {
  std::string source;  // the file moved or deleted, without "\??\"
  std::string target;  // where it goes, without "!" and "\??\"; "" for a deletion
};

// The delayed moves waiting for the next start of Windows, in order; empty
// when there are none or the list cannot be read.
std::vector<DelayedMove> PendingDelayedMoves();

// Takes every delayed move for which `matches` holds out of the system's
// list, keeping the others as they were. True when none was left matching
// (also when none matched); false when the list could not be written back
// (no rights under HKEY_LOCAL_MACHINE).
bool WithdrawDelayedMoves(const std::function<bool(const DelayedMove&)>& matches);
