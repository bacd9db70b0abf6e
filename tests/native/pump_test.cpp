// The long stages' message pump: every waiting message dispatched, a quit
// dropped, and one empty look to end with.
#include "package/pump.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "sim_fixture.h"

namespace {

int Commands = 0;

INT_PTR CALLBACK CountCommands(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_COMMAND) ++Commands;
  return 0;
}

struct PumpCase {
  const char* what;
  int commandsPosted;
  bool quitPosted;
  uint64_t peeks;  // PeekMessageA calls the pump makes: one per message, and the empty one
};

void PrintTo(const PumpCase& c, std::ostream* os) { *os << c.what; }

const PumpCase PumpCases[] = {
    {"nothing waits: one empty look", 0, false, 1},
    {"one command waits", 1, false, 2},
    {"two commands and a quit wait", 2, true, 4},
    {"only a quit waits", 0, true, 2},
};

class PumpTest : public SimTest, public testing::WithParamInterface<PumpCase> {};

TEST_P(PumpTest, DispatchesEveryWaitingMessageAndDropsAQuit) {
  const PumpCase& c = GetParam();
  Commands = 0;
  HWND dialog = sim::CreateDialogForTest("PROGRESS", CountCommands);
  for (int k = 0; k < c.commandsPosted; ++k) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  if (c.quitPosted) PostQuitMessage(0);
  const uint64_t peeks = sim::PeekCount();
  PumpMessages();
  EXPECT_EQ(sim::PeekCount() - peeks, c.peeks);
  EXPECT_EQ(Commands, c.commandsPosted);
  MSG left{};
  EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) << "nothing is left in the queue, the quit neither";
}
INSTANTIATE_TEST_SUITE_P(Pump, PumpTest, testing::ValuesIn(PumpCases), NamedByWhat());

}  // namespace
