// The installer's run from start to end, under Wine: the stage sequence,
// the termination path and the completion prompt, as a table of scripted
// runs. Each case starts SETUP.EXE in a fresh prefix through the driver.
#include "tests/wine/wine_harness.h"

namespace {

const char* const ConfirmExit = "Do you really want to terminate the Setup program?";
const char* const Terminated = "The Installation process has been terminated.";

const WineScenario Runs[] = {
    {
        "CancelAtMainThenYesTerminates",
        R"(start ${SETUP}
wait "Installation"
click "Destination Directory" 2
box "Exit Quelmar!" IDYES
box "Quelmar!" IDOK
waitexit 20000
)",
        {
            "wait 'Installation' -> shown [BVSetUp]",
            "click 'Destination Directory' 2",
            "owner of 'Exit Quelmar!': none",
            std::string("box 'Exit Quelmar!' '") + ConfirmExit + "' -> IDYES",
            "owner of 'Quelmar!': 'Installation' [BVSetUp]",
            std::string("box 'Quelmar!' '") + Terminated + "' -> IDOK",
            "exit 2",  // cancelled by the user
        },
        {{"C:\\windows\\WININIT.INI", "[Rename]\r\n"}},
    },
    {
        "FullRunEndsWithShortCompletionPrompt",
        R"(start ${SETUP}
settext "Destination Directory" 104 "C:\QUELMAR"
click "Destination Directory" 1
click "License Agreement" 1
# The volume and extraction stages pass by themselves.
wait "Program Group" 180000
click "Program Group" 1
click "Windows Interface" 1
box "Quelmar!" IDNO
waitexit 20000
)",
        {
            "click 'Destination Directory' 1",
            "click 'License Agreement' 1",
            "wait 'Program Group' -> shown [#32770]",
            "click 'Program Group' 1",
            "click 'Windows Interface' 1",
            "owner of 'Quelmar!': none",
            "box 'Quelmar!' 'Quelmar! has been successfully installed.\\r\\n\\r\\nDo you wish to run Quelmar!?' -> IDNO",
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
box "Quelmar!" IDOK "An installation of Quelmar! is already running.\r\nPlease finish it before you start the Setup program again."
waitexit 20000 1
echo first
click "Destination Directory" 2
box "Exit Quelmar!" IDYES
box "Quelmar!" IDOK
gone "Installation" 20000
)",
    {
        "echo second",
        "owner of 'Quelmar!': none",
        "box 'Quelmar!' 'An installation of Quelmar! is already running.\\r\\n"
        "Please finish it before you start the Setup program again.' -> IDOK",
        "exit 1",  // could not start
        "echo first",
        std::string("box 'Exit Quelmar!' '") + ConfirmExit + "' -> IDYES",
        std::string("box 'Quelmar!' '") + Terminated + "' -> IDOK",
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
