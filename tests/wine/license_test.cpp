// The licence dialog under Wine: Exit answered No keeps the agreement open,
// and I Agree goes on with the installation.
#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

namespace {

// Runs one driver script through the dialogs in sequence, then checks the driver's exit code and
// the order of the lines in its transcript, so both a step that fails and a step out of order are
// caught.
class LicenseWine : public WineTest {};

TEST_F(LicenseWine, ExitThenNoKeepsTheAgreementAndIAgreeGoesOn) {
  StageInstaller();
  // The half-second sleep after the No gives an agreement that was wrongly closing time to go
  // away, before the second wait looks for it.
  const DriverRun run = Drive(R"(start ${SETUP}
settext "Destination Directory" 104 ")" + installer::RootDestination + R"("
click "Destination Directory" 1
wait "License Agreement"
text "License Agreement" 102 "IMPORTANT: Please read the following License Agreement"
click "License Agreement" 2
box ")" + installer::ExitCaption + R"(" IDNO
sleep 500
wait "License Agreement"
text "License Agreement" 1 "I Agree"
click "License Agreement" 1
gone "License Agreement"
wait "Program Group" 180000
)");
  EXPECT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, {"owner of '" + installer::ExitCaption + "': none",
                               "box '" + installer::ExitCaption + "' '" QM_MsgConfirmExit "' -> IDNO",
                               "text 'License Agreement' 1 'I Agree'", "click 'License Agreement' 1",
                               "gone 'License Agreement'", "wait 'Program Group' -> shown [#32770]"}));
}

}  // namespace
