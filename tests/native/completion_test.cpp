/*
 * Checks the texts and actions that end an installation, run against a simulated Windows. Expected
 * texts are put together from the build's product name and compared whole, so a changed word or
 * line break fails. For the prompts, answers are scripted first, then the prompt runs, and the
 * simulator's records of started programs and reboot requests show what followed.
 */
#include "setup/completion.h"

#include "setup/config.h"
#include "setup/rename_list.h"
#include "qm_product.h"
#include "sim_fixture.h"

#include <string>

namespace {

// The product's name and its main executable (with the extension as the
// installer writes it) from the description the build was made for.
const std::string kName = QM_ProductName;
const std::string kDest = "C:\\PROGRAM FILES\\" QM_DefaultDestinationFolder;
const std::string kMainExe = QM_MainExeName;
// Cuts at the last dot, so "A.B.EXE" gives "A.B"; a name without a dot stays whole, since rfind
// then returns npos.
const std::string kMainStem = kMainExe.substr(0, kMainExe.rfind('.'));

class CompletionTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // Set before each test because the expected paths depend on it: WININIT.INI is looked for
    // here, and the started program under DestinationDir.
    WindowsDir = "C:\\WINDOWS";
    DestinationDir = kDest;
  }
};

TEST_F(CompletionTest, PromptTextsAreBuiltFromTheSettings) {
  EXPECT_EQ(ShortCompletionText(),
            QM_MsgInstalled + kName + "?");
  EXPECT_EQ(RestartPromptText(),
            kName + " had been successfully installed\r\n\r\n"
            "The system should be rebooted for the " + kName + " changes to take effect.\r\n\r\n"
            "Reboot Windows?");
  EXPECT_EQ(RunPromptText(), "Do you wish to run " + kName + "?");
}

TEST_F(CompletionTest, RestartPromptIsCutToItsBuffer) {
  // With 200 characters the name alone fits, but the text holds it twice, so the full prompt would
  // pass 400 and the cut at 255 must act.
  SetupConfig.ProductName = std::string(200, 'Q');
  EXPECT_EQ(RestartPromptText().size(), 255u);
}

// A step that failed replaces "successfully installed" and is named on a
// line of its own; such a text is never cut.
TEST_F(CompletionTest, FailedStepsAreNamedInsteadOfSuccess) {
  // The second step is longer than 255 characters by itself, so a cut would break the exact
  // comparisons below.
  const std::vector<std::string> failed = {"The driver D could not be installed.", std::string(300, 'x')};
  EXPECT_EQ(ShortCompletionText(failed),
            kName + " has been installed, except for what is named below.\r\n\r\n"
            "The driver D could not be installed.\r\n" + failed[1] + "\r\n\r\nDo you wish to run " + kName + "?");
  EXPECT_EQ(RestartPromptText(failed),
            kName + " had been installed, except for what is named below\r\n\r\n"
            "The driver D could not be installed.\r\n" + failed[1] + "\r\n\r\n"
            "The system should be rebooted for the " + kName + " changes to take effect.\r\n\r\n"
            "Reboot Windows?");
}

TEST_F(CompletionTest, RunProductStartsTheExeFormInTheDestination) {
  // RunProduct rewrites this setting as well as using it: a stem of MAIN goes from MAIN.$$$ to
  // MAIN.Exe.
  SetupConfig.MainExeName = kMainStem + ".$$$";
  RunProduct();
  EXPECT_EQ(SetupConfig.MainExeName, kMainStem + ".Exe");
  // An assertion that stops the test, since the next line reads element 0.
  ASSERT_EQ(sim::ShellExecutes().size(), 1u);
  const auto& call = sim::ShellExecutes()[0];
  EXPECT_EQ(call.file, kDest + "\\" + kMainStem + ".Exe");
  EXPECT_EQ(call.dir, kDest);
  EXPECT_EQ(call.verb, "");
  EXPECT_EQ(call.show, SW_SHOW);
}

TEST_F(CompletionTest, RebootClosesTheListFirstThenAsksForARestart) {
  OpenRenameList();
  sim::WriteFile("C:\\Q\\MAIN.$$$", "new");
  AddRename("C:\\Q\\MAIN.EXE", "C:\\Q\\MAIN.$$$");
  RebootSystem();
  EXPECT_FALSE(RenameListOpen());
  // A missing file reads as empty text and fails the comparison. The entry puts the final name
  // left of the equals sign and the waiting file right.
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI").value_or(""), "[Rename]\r\nC:\\Q\\MAIN.EXE=C:\\Q\\MAIN.$$$\r\n");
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
  // One call to RestartPrompt has to meet both answers, in this order.
  sim::Script({sim::Answer(kName, RestartPromptText(), IDNO), sim::Answer(kName, RunPromptText(), IDNO)});
  RestartPrompt();
  EXPECT_EQ(sim::RebootRequests(), 0);
  EXPECT_TRUE(sim::ShellExecutes().empty());
}

TEST_F(CompletionTest, OnlyYesCounts) {
  // Cancel is neither Yes nor No, so a check for No alone would start the program here.
  sim::Script({sim::Answer(kName, ShortCompletionText(), IDCANCEL)});
  ShortCompletionPrompt();
  EXPECT_TRUE(sim::ShellExecutes().empty());
}

}  // namespace
