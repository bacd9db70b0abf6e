/*
 * Cancels pending replacements that involve product files, first in the rename list, then among
 * the NT delayed moves. Each pass notes the sources before it withdraws the entries that name
 * them.
 */
#include "uninstall/pending_undo.h"

#include <algorithm>

#include "setup/delayed_moves.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "uninstall/file_removal.h"

std::vector<std::string> WithdrawEarlierReplacements(const ProductLayout& layout) {
  std::vector<std::string> sources;
  const auto ours = [&layout](const RenameLine& line) {
    return IsProductPath(layout, line.target) || IsProductPath(layout, line.source);
  };
  const std::vector<RenameLine> lines = PendingRenameLines();
  for (const RenameLine& line : lines) {
    // A target of NUL marks a deletion, so its source replaces nothing: the line is withdrawn but
    // not returned.
    if (ours(line) && UpperCase(line.target) != "NUL") sources.push_back(line.source);
  }
  if (std::any_of(lines.begin(), lines.end(), ours)) {
    UseRenameList();
    WithdrawRenamesWhere(ours);
  }
  const auto oursMove = [&layout](const DelayedMove& move) {
    return IsProductPath(layout, move.source) || (!move.target.empty() && IsProductPath(layout, move.target));
  };
  for (const DelayedMove& move : PendingDelayedMoves()) {
    // Here an empty target marks the deletion.
    if (oursMove(move) && !move.target.empty()) sources.push_back(move.source);
  }
  WithdrawDelayedMoves(oursMove);
  return sources;
}
