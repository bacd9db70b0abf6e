// The simulated world as a whole: its configuration, the event log, and
// Reset, which clears every part of the simulation.
#include <system_error>

#include "platform/sim/sim_internal.h"

namespace sim {
namespace detail {

World& TheWorld() {
  static World world;
  return world;
}

void LogEvent(const std::string& event) { TheWorld().events.push_back(event); }

}  // namespace detail

void Reset(const std::filesystem::path& sandbox, const Config& config) {
  auto& w = detail::TheWorld();
  w = detail::World{};
  w.sandbox = sandbox;
  w.config = config;
  std::error_code ec;
  std::filesystem::remove_all(sandbox, ec);
  std::filesystem::create_directories(sandbox);
  detail::ResetWindows();
  detail::ResetGdi();
  detail::ResetFiles();
  detail::ResetRegistry();
  detail::ResetSystem();
  detail::ForgetKillAfterChanges();
}

void EndProcess() {
  detail::ResetWindows();
  detail::ResetGdi();
  detail::CloseOpenFiles();
  detail::ForgetKillAfterChanges();
}

const Config& CurrentConfig() { return detail::TheWorld().config; }

void SetModulePath(const std::string& winPath) { detail::TheWorld().config.modulePath = winPath; }

const std::vector<std::string>& Events() { return detail::TheWorld().events; }

}  // namespace sim
