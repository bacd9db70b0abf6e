#include "setup/completion.h"

#include "setup/config.h"
#include "setup/rename_list.h"
#include "sim_fixture.h"

namespace {

class CompletionTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    WindowsDir = "C:\\WINDOWS";
    DestinationDir = "C:\\PROGRAM FILES\\QUELMAR";
  }
};

TEST_F(CompletionTest, PromptTextsAreBuiltFromTheSettings) {
  EXPECT_EQ(ShortCompletionText(),
            "Quelmar! has been successfully installed.\r\n\r\nDo you wish to run Quelmar!?");
  EXPECT_EQ(RestartPromptText(),
            "Quelmar! had been successfully installed\r\n\r\n"
            "The system should be rebooted for the Quelmar! changes to take effect.\r\n\r\n"
            "Reboot Windows?");
  EXPECT_EQ(RunPromptText(), "Do you wish to run Quelmar!?");
}

TEST_F(CompletionTest, RestartPromptIsCutToItsBuffer) {
  SetupConfig.ProductName = std::string(200, 'Q');
  EXPECT_EQ(RestartPromptText().size(), 255u);
}

// A step that failed replaces "successfully installed" and is named on a
// line of its own; such a text is never cut.
TEST_F(CompletionTest, FailedStepsAreNamedInsteadOfSuccess) {
  const std::vector<std::string> failed = {"The driver D could not be installed.", std::string(300, 'x')};
  EXPECT_EQ(ShortCompletionText(failed),
            "Quelmar! has been installed, except for what is named below.\r\n\r\n"
            "The driver D could not be installed.\r\n" + failed[1] + "\r\n\r\nDo you wish to run Quelmar!?");
  EXPECT_EQ(RestartPromptText(failed),
            "Quelmar! had been installed, except for what is named below\r\n\r\n"
            "The driver D could not be installed.\r\n" + failed[1] + "\r\n\r\n"
            "The system should be rebooted for the Quelmar! changes to take effect.\r\n\r\n"
            "Reboot Windows?");
}

TEST_F(CompletionTest, RunProductStartsTheExeFormInTheDestination) {
  SetupConfig.MainExeName = "Quelmr.$$$";
  RunProduct();
  EXPECT_EQ(SetupConfig.MainExeName, "Quelmr.Exe");
  ASSERT_EQ(sim::ShellExecutes().size(), 1u);
  const auto& call = sim::ShellExecutes()[0];
  EXPECT_EQ(call.file, "C:\\PROGRAM FILES\\QUELMAR\\Quelmr.Exe");
  EXPECT_EQ(call.dir, "C:\\PROGRAM FILES\\QUELMAR");
  EXPECT_EQ(call.verb, "");
  EXPECT_EQ(call.show, SW_SHOW);
}

TEST_F(CompletionTest, RebootClosesTheListFirstThenAsksForARestart) {
  OpenRenameList();
  sim::WriteFile("C:\\Q\\QUELMR.$$$", "new");
  AddRename("C:\\Q\\QUELMR.EXE", "C:\\Q\\QUELMR.$$$");
  RebootSystem();
  EXPECT_FALSE(RenameListOpen());
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI").value_or(""), "[Rename]\r\nC:\\Q\\QUELMR.EXE=C:\\Q\\QUELMR.$$$\r\n");
  EXPECT_EQ(sim::RebootRequests(), 1);
  EXPECT_TRUE(sim::ShutdownPrivilegeEnabled());
}

TEST_F(CompletionTest, RebootIsRequestedEvenWithoutProcessTokens) {
  sim::Config config;
  config.ntFamily = false;
  StartWorld(config);
  RebootSystem();
  EXPECT_EQ(sim::RebootRequests(), 1);
  EXPECT_FALSE(sim::ShutdownPrivilegeEnabled());
}

TEST_F(CompletionTest, RestartNoLeadsToTheRunPromptWhoseNoStartsNothing) {
  sim::Script({sim::Answer("Quelmar!", RestartPromptText(), IDNO), sim::Answer("Quelmar!", RunPromptText(), IDNO)});
  RestartPrompt();
  EXPECT_EQ(sim::RebootRequests(), 0);
  EXPECT_TRUE(sim::ShellExecutes().empty());
}

TEST_F(CompletionTest, OnlyYesCounts) {
  sim::Script({sim::Answer("Quelmar!", ShortCompletionText(), IDCANCEL)});
  ShortCompletionPrompt();
  EXPECT_TRUE(sim::ShellExecutes().empty());
}

}  // namespace
