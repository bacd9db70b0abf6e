// Shared internals of the simulated platform (not for tests or logic).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

// Base of every kernel-style handle (files, find handles, tokens); CloseHandle
// deletes it.
struct SimObject {
  virtual ~SimObject() = default;
};

namespace sim::detail {

struct World {
  std::filesystem::path sandbox;
  Config config;
  std::vector<std::string> events;
  DWORD lastError = 0;
  uint64_t tick = 0;
};
World& TheWorld();

void LogEvent(const std::string& event);

// Each part of the simulation keeps its own state and clears it here; Reset
// calls every one of them (sim_window.cpp, sim_gdi.cpp, sim_file.cpp,
// sim_registry.cpp, sim_system.cpp).
void ResetWindows();
void ResetGdi();
void ResetFiles();
void ResetRegistry();
void ResetSystem();

}  // namespace sim::detail
