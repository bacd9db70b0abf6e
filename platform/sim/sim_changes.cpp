// The end of a program's process after a chosen number of changes to the
// disks and the registry (KillAfterChanges): every simulated call that
// changes something counts once, when the change stands.
#include "platform/sim/sim_internal.h"

namespace {

struct ChangeState {
  int depth = 0;        // ChangeCount objects alive: calls inside a call count with it
  uint64_t made = 0;    // changes since KillAfterChanges
  uint64_t killAt = 0;  // 0: no kill waits
  bool inside = false;  // the kill comes in the middle of the change (KillInsideChange)
};

ChangeState& Changes() {
  static ChangeState state;
  return state;
}

}  // namespace

namespace sim {

void KillAfterChanges(uint64_t changes) {
  Changes().made = 0;
  Changes().killAt = changes;
  Changes().inside = false;
}

void KillInsideChange(uint64_t change) {
  KillAfterChanges(change);
  Changes().inside = true;
}

namespace detail {

ChangeCount::ChangeCount() { ++Changes().depth; }

ChangeCount::~ChangeCount() { --Changes().depth; }

void ChangeCount::Done() {
  ChangeState& state = Changes();
  if (state.depth != 1 || state.killAt == 0) return;
  if (++state.made < state.killAt) return;
  state.killAt = 0;
  throw ProcessKilled();
}

bool ChangeCount::TornHere() {
  ChangeState& state = Changes();
  if (state.depth != 1 || state.killAt == 0 || !state.inside || state.made + 1 < state.killAt) return false;
  state.killAt = 0;
  return true;
}

void ForgetKillAfterChanges() { Changes().killAt = 0; }

}  // namespace detail
}  // namespace sim
