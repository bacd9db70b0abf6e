// The tables of Win32 calls (tests/tables/) against the simulation: every
// row of every table, each on a fresh simulated world of the row's family.
// The same rows run against the system under Wine (tests/wine/sim_tables_test.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"
#include "sim_fixture.h"
#include "tests/tables/table.h"

namespace tables {
// A table is shown as its name in the test list, in failure messages and as the case's name.
static void PrintTo(const Table* table, std::ostream* os) { *os << table->name; }
}  // namespace tables

namespace {

// Each row gets a new simulated world, started by the test fixture.
class SimBackend : public tables::Backend {
 public:
  explicit SimBackend(std::function<void(const sim::Config&)> startWorld) : startWorld_(std::move(startWorld)) {}
  bool Fresh(tables::Family family) override {
    sim::Config config;
    config.ntFamily = family != tables::Family::Windows95;
    config.currentDir = "C:\\";
    startWorld_(config);
    return true;
  }
  void ChangeDirectory(const std::string& dir) override { sim::detail::TheWorld().config.currentDir = dir; }
  std::string Link(const std::string& path) override {
    const std::optional<sim::Shortcut> link = sim::ReadShortcut(path);
    if (!link) return "<none>";
    return "path=" + link->path + ";dir=" + link->workingDir + ";show=" + std::to_string(link->showCmd);
  }

 private:
  std::function<void(const sim::Config&)> startWorld_;
};

class SimTablesTest : public SimTest, public ::testing::WithParamInterface<const tables::Table*> {};

TEST_P(SimTablesTest, EveryRowHoldsOnTheSimulation) {
  SimBackend backend([this](const sim::Config& config) { StartWorld(config); });
  for (const tables::Row& row : GetParam()->rows) {
    const tables::Outcome outcome = tables::RunRow(row, backend);
    EXPECT_NE(outcome.kind, tables::Outcome::Fail) << GetParam()->name << ": " << row.what << ": " << outcome.detail;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, SimTablesTest, ::testing::ValuesIn(tables::AllTables()),
                         ::testing::PrintToStringParamName());

}  // namespace
