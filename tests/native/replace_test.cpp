// REPLACE: the two options of the desktop replacement.
#include "integration/replace.h"

#include "sim_fixture.h"
#include "qm_product.h"

namespace {

// Drives the REPLACE dialog in the simulated Windows and checks how its two check boxes end up in
// ReplaceTaskManager and MakeActiveDesktop. Run lays down the scripted actions, opens the dialog
// modally and passes on its end code, 1 for OK and 0 for leaving. The looping tests call
// StartWorld before each run.
class ReplaceTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ScreenWidth = 1024;
    ScreenHeight = 768;
  }
  static INT_PTR Run(std::vector<sim::Action> actions) {
    // The script has to be in place first, since DialogBoxParamA returns only once the dialog has
    // ended.
    sim::Script({sim::OnDialog("Windows Interface", std::move(actions))});
    return DialogBoxParamA(nullptr, "REPLACE", nullptr, ReplaceDlgProc, 0);
  }
};

// The caption, the focus and the centring: stage_dialogs_test.cpp.
TEST_F(ReplaceTest, OpensWithNothingTicked) {
  HWND dialog = sim::CreateDialogForTest("REPLACE", ReplaceDlgProc);
  EXPECT_EQ(IsDlgButtonChecked(dialog, ReplaceTaskManagerBox), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, ActiveDesktopBox), BST_UNCHECKED);
  EXPECT_EQ(sim::ControlText(dialog, ReplaceTaskManagerBox), " Replace Windows Task Manager.");
  EXPECT_EQ(sim::ControlText(dialog, ActiveDesktopBox), " Make " QM_ProductName " the active Windows desktop.");
}

TEST_F(ReplaceTest, OkTakesEachFlagFromItsBox) {
  struct Case {
    bool taskManager, desktop;
  };
  // All four combinations are tried, so boxes wired to each other's flags would fail at {true,
  // false}.
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "task manager " << c.taskManager << ", desktop " << c.desktop);
    StartWorld();
    EXPECT_EQ(Run({sim::Check(ReplaceTaskManagerBox, c.taskManager), sim::Check(ActiveDesktopBox, c.desktop),
                   sim::Press(IDOK)}),
              1);
    EXPECT_EQ(ReplaceTaskManager, c.taskManager);
    EXPECT_EQ(MakeActiveDesktop, c.desktop);
  }
}

TEST_F(ReplaceTest, CancelOrTheCloseBoxEndsWithZeroLeavingTheFlagsClearWithoutAsking) {
  for (const sim::Action& leave : {sim::Press(IDCANCEL), sim::Close()}) {
    StartWorld();
    EXPECT_EQ(Run({sim::Check(ReplaceTaskManagerBox), sim::Check(ActiveDesktopBox), leave}), 0);
    EXPECT_FALSE(ReplaceTaskManager);
    EXPECT_FALSE(MakeActiveDesktop);
    // rfind with position 0 matches only at the start, so npos means the event is no message box.
    for (const auto& event : sim::Events()) EXPECT_EQ(event.rfind("box ", 0), std::string::npos) << event;
  }
}

}  // namespace
