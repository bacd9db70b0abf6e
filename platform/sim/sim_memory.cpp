// Process memory: LocalAlloc and LocalFree over the C heap, with the faults
// and the count of live blocks that the world keeps.
#include <cstdlib>

#include "platform/sim/sim_internal.h"

using sim::detail::TheWorld;

HLOCAL LocalAlloc(UINT, SIZE_T bytes) {
  auto& w = TheWorld();
  if (w.localAllocFails) return nullptr;
  void* block = std::calloc(bytes > 0 ? bytes : 1, 1);
  if (block != nullptr) ++w.liveLocalBlocks;
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  auto& w = TheWorld();
  if (block == nullptr) return nullptr;
  std::free(block);
  --w.liveLocalBlocks;
  return w.localFreeFails ? block : nullptr;
}

namespace sim {

void SetLocalMemoryFaults(bool allocFails, bool freeFails) {
  TheWorld().localAllocFails = allocFails;
  TheWorld().localFreeFails = freeFails;
}

int LiveLocalBlocks() { return TheWorld().liveLocalBlocks; }

}  // namespace sim
