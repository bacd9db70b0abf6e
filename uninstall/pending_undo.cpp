/*
 * Cancels waiting renames and delayed moves that name a product path on either side, using
 * IsProductPath for both mechanisms.
 */
#include "uninstall/pending_undo.h"

#include <algorithm>

#include "setup/delayed_moves.h"
#include "setup/rename_list.h"
#include "uninstall/file_removal.h"

void WithdrawEarlierReplacements(const ProductLayout& layout) {
  const auto ours = [&layout](const RenameLine& line) {
    return IsProductPath(layout, line.target) || IsProductPath(layout, line.source);
  };
  const std::vector<RenameLine> lines = PendingRenameLines();
  if (std::any_of(lines.begin(), lines.end(), ours)) {
    UseRenameList();
    WithdrawRenamesWhere(ours);
  }
  WithdrawDelayedMoves([&layout](const DelayedMove& move) {
    // An empty target marks a delayed deletion, so only its source can be tested.
    return IsProductPath(layout, move.source) || (!move.target.empty() && IsProductPath(layout, move.target));
  });
}
