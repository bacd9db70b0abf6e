// The licence dialog under Wine: Exit answered No keeps the agreement open,
// and I Agree goes on with the installation.
#include "tests/wine/wine_harness.h"

namespace {

// Feeds one scripted session to the staged installer, then judges it twice: by the driver's exit
// code and by the order of the lines in its transcript.
class LicenseWine : public WineTest {};

TEST_F(LicenseWine, ExitThenNoKeepsTheAgreementAndIAgreeGoesOn) {
  StageInstaller();
  // Both commands after the sleep address the agreement again, so the script gets on only if the
  // dialog outlived the No; the pause gives a dialog that is closing time to go.
  const DriverRun run = Drive(R"(start ${SETUP}
settext "Destination Directory" 104 "C:\QUELMAR"
click "Destination Directory" 1
wait "License Agreement"
text "License Agreement" 102 "IMPORTANT: Please read the following License Agreement"
click "License Agreement" 2
box "Exit Quelmar!" IDNO
sleep 500
wait "License Agreement"
text "License Agreement" 1 "I Agree"
click "License Agreement" 1
gone "License Agreement"
wait "Program Group" 180000
)");
  EXPECT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, {"owner of 'Exit Quelmar!': none",
                               "box 'Exit Quelmar!' 'Do you really want to terminate the Setup program?' -> IDNO",
                               "text 'License Agreement' 1 'I Agree'", "click 'License Agreement' 1",
                               "gone 'License Agreement'", "wait 'Program Group' -> shown [#32770]"}));
}

}  // namespace
