// The tables of Win32 calls (tests/tables/) against the system under Wine:
// the rows that the native tests run against the simulation must hold here
// too, or the simulation says something the system does not.
#include <sstream>

#include "tests/wine/wine_harness.h"

namespace {

using SimTablesWine = WineTest;

TEST_F(SimTablesWine, EveryRowHoldsOnTheSystem) {
  const std::string program = StageTool("simtables.exe");
  const CommandResult run = Wine({program}, 300);
  std::istringstream lines(run.out);
  std::string failures, summary;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("FAIL ", 0) == 0) failures += "    " + line + "\n";
    if (line.rfind("rows: ", 0) == 0) summary = line;
  }
  EXPECT_EQ(failures, "") << "rows where the system and the simulation part";
  EXPECT_NE(summary, "") << "simtables.exe did not finish (exit " << run.exitCode << (run.timedOut ? ", timed out" : "")
                         << "):\n"
                         << run.out << run.err;
  EXPECT_EQ(run.exitCode, 0) << summary;
  std::cout << "[ wine     ] " << summary << std::endl;
}

}  // namespace
