// The installer's run from start to end, under Wine: the stage sequence,
// the termination path and the completion prompt, as a table of scripted
// runs. Each case starts SETUP.EXE in a fresh prefix through the driver.
#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

namespace {

using installer::ExitCaption;
using installer::ProductName;

const char* const ConfirmExit = QM_MsgConfirmExit;
const char* const Terminated = QM_MsgTerminated;
// The second installer's message, as the driver's scripts write it.
const std::string AlreadyRunning =
    "An installation of " + ProductName + " is already running.\\r\\nPlease finish it before you start the Setup program again.";

const WineScenario Runs[] = {
    {
        "CancelAtMainThenYesTerminates",
        R"(start ${SETUP}
wait "Installation"
click "Destination Directory" 2
box ")" + ExitCaption + R"(" IDYES
box ")" + ProductName + R"(" IDOK
waitexit 20000
)",
        {
            "wait 'Installation' -> shown [BVSetUp]",
            "click 'Destination Directory' 2",
            "owner of '" + ExitCaption + "': none",
            "box '" + ExitCaption + "' '" + ConfirmExit + "' -> IDYES",
            "owner of '" + ProductName + "': 'Installation' [BVSetUp]",
            "box '" + ProductName + "' '" + Terminated + "' -> IDOK",
            "exit 2",  // cancelled by the user
        },
        {{"C:\\windows\\WININIT.INI", "[Rename]\r\n"}},
    },
    {
        "FullRunEndsWithShortCompletionPrompt",
        R"(start ${SETUP}
settext "Destination Directory" 104 ")" + installer::RootDestination + R"("
click "Destination Directory" 1
click "License Agreement" 1
# The volume and extraction stages pass by themselves.
wait "Program Group" 180000
click "Program Group" 1
click "Windows Interface" 1
box ")" + ProductName + R"(" IDNO
waitexit 20000
)",
        {
            "click 'Destination Directory' 1",
            "click 'License Agreement' 1",
            "wait 'Program Group' -> shown [#32770]",
            "click 'Program Group' 1",
            "click 'Windows Interface' 1",
            "owner of '" + ProductName + "': none",
            "box '" + ProductName + "' '" + installer::ShortText + "' -> IDNO",
            "exit 0",
        },
        {{"C:\\windows\\WININIT.INI", "[Rename]\r\n"}},
    },
};

// A second SETUP.EXE started while the first is at its first stage says
// that an installation is running and ends with nothing written; the first
// goes on as if nothing had happened.
const WineScenario SecondRun = {
    "SecondInstallerWhileOneRunsSaysSoAndEnds",
    R"(start ${SETUP}
wait "Destination Directory"
echo second
start ${SETUP}
box ")" + ProductName + R"(" IDOK ")" + AlreadyRunning + R"("
waitexit 20000 1
echo first
click "Destination Directory" 2
box ")" + ExitCaption + R"(" IDYES
box ")" + ProductName + R"(" IDOK
gone "Installation" 20000
)",
    {
        "echo second",
        "owner of '" + ProductName + "': none",
        "box '" + ProductName + "' '" + AlreadyRunning + "' -> IDOK",
        "exit 1",  // could not start
        "echo first",
        "box '" + ExitCaption + "' '" + ConfirmExit + "' -> IDYES",
        "box '" + ProductName + "' '" + Terminated + "' -> IDOK",
    },
    {{"C:\\windows\\WININIT.INI", "[Rename]\r\n"}},
};

class SetupRunWine : public WineTest, public ::testing::WithParamInterface<WineScenario> {};

TEST_P(SetupRunWine, EndsAsScripted) {
  StageInstaller();
  RunScenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Runs, SetupRunWine, ::testing::ValuesIn(Runs), ScenarioName);
INSTANTIATE_TEST_SUITE_P(TwoProcesses, SetupRunWine, ::testing::Values(SecondRun), ScenarioName);

}  // namespace
