// The simulated clock: GetTickCount moves on by the configured step at every
// query, so that time passes only as the program asks for it.
#include "platform/sim/sim_internal.h"

using sim::detail::TheWorld;

DWORD GetTickCount() {
  auto& w = TheWorld();
  w.tick += w.config.msPerTickQuery;
  return static_cast<DWORD>(w.tick);
}
