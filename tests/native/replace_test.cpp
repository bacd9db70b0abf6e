// REPLACE: the two options of the desktop replacement.
#include "integration/replace.h"

#include "sim_fixture.h"

namespace {

class ReplaceTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ScreenWidth = 1024;
    ScreenHeight = 768;
  }
  static INT_PTR Run(std::vector<sim::Action> actions) {
    sim::Script({sim::OnDialog("Windows Interface", std::move(actions))});
    return DialogBoxParamA(nullptr, "REPLACE", nullptr, ReplaceDlgProc, 0);
  }
};

TEST_F(ReplaceTest, OpensAsWindowsInterfaceCentredWithOkFocusedAndNothingTicked) {
  HWND dialog = sim::CreateDialogForTest("REPLACE", ReplaceDlgProc);
  char caption[64] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "Windows Interface");
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
  EXPECT_EQ(IsDlgButtonChecked(dialog, ReplaceTaskManagerBox), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, ActiveDesktopBox), BST_UNCHECKED);
  RECT r{};
  GetWindowRect(dialog, &r);
  EXPECT_EQ(r.left, 512 - (r.right - r.left) / 2);
  EXPECT_EQ(r.top, 384 - (r.bottom - r.top) / 2);
  EXPECT_EQ(sim::ControlText(dialog, ReplaceTaskManagerBox), " Replace Windows Task Manager.");
  EXPECT_EQ(sim::ControlText(dialog, ActiveDesktopBox), " Make Quelmar! the active Windows desktop.");
}

TEST_F(ReplaceTest, OkTakesEachFlagFromItsBox) {
  struct Case {
    bool taskManager, desktop;
  };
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
    for (const auto& event : sim::Events()) EXPECT_EQ(event.rfind("box ", 0), std::string::npos) << event;
  }
}

TEST_F(ReplaceTest, DestroyingTheDialogEndsItWithZero) {
  HWND dialog = sim::CreateDialogForTest("REPLACE", ReplaceDlgProc);
  ReplaceDlgProc(dialog, WM_DESTROY, 0, 0);
  INT_PTR result = -1;
  ASSERT_TRUE(sim::DialogEnded(dialog, &result));
  EXPECT_EQ(result, 0);
}

}  // namespace
