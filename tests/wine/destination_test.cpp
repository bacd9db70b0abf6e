// The destination dialog and the directory browser under Wine: the default
// from Wine's registry, the silent refusal, Browse with the joined path (in
// the Windows folder, which OK then refuses), the directory chain made on
// OK, and the Windows folder typed as the destination.
#include "tests/wine/wine_harness.h"

namespace {

const char* const Main = "Destination Directory";
const char* const Browser = "Select Directory Location";

// Ends a run that is still at MAIN or LICENSE: Cancel or Exit, Yes, and the
// termination message.
std::string Leave(const std::string& caption) {
  return "click \"" + caption + "\" 2\nbox \"Exit Quelmar!\" IDYES\nbox \"Quelmar!\" IDOK\nwaitexit 20000 2\n";
}

const WineScenario Runs[] = {
    {
        "ProposesProgramFilesFromTheRegistry",
        "start ${SETUP}\ntext \"Destination Directory\" 104 \"C:\\PROGRAM FILES\\QUELMAR\"\n" + Leave(Main),
        {"text 'Destination Directory' 104 'C:\\PROGRAM FILES\\QUELMAR'", "exit 2"},
        {},
    },
    {
        "RefusesABadlyFormedEntryWithoutAWord",
        R"(start ${SETUP}
settext "Destination Directory" 104 "QUELMAR"
click "Destination Directory" 1
sleep 1000
wait "Destination Directory"
text "Destination Directory" 104 "QUELMAR"
settext "Destination Directory" 104 "1:\X"
click "Destination Directory" 1
sleep 1000
text "Destination Directory" 104 "1:\X"
)" + Leave(Main),
        {"click 'Destination Directory' 1", "text 'Destination Directory' 104 'QUELMAR'",
         "text 'Destination Directory' 104 '1:\\X'", "box 'Exit Quelmar!' *", "exit 2"},
        {},
    },
    {
        "BrowsePicksADirectoryAndTheEntryGetsTheJoinedPath",
        R"(start ${SETUP}
click "Destination Directory" 106
wait "Select Directory Location"
select "Select Directory Location" 102 "C:"
dblclick "Select Directory Location" 101 "windows"
dblclick "Select Directory Location" 101 "system32"
dblclick "Select Directory Location" 101 "windows"
click "Select Directory Location" 103
gone "Select Directory Location"
text "Destination Directory" 104 "C:\WINDOWS\QUELMAR"
click "Destination Directory" 106
wait "Select Directory Location"
dblclick "Select Directory Location" 101 'C:\'
click "Select Directory Location" 104
gone "Select Directory Location"
text "Destination Directory" 104 "C:\WINDOWS\QUELMAR"
click "Destination Directory" 1
box "Quelmar!" IDOK
)" + Leave(Main),
        {"dblclick 'Select Directory Location' 101 'windows'", "click 'Select Directory Location' 103",
         "text 'Destination Directory' 104 'C:\\WINDOWS\\QUELMAR'", "click 'Select Directory Location' 104",
         "text 'Destination Directory' 104 'C:\\WINDOWS\\QUELMAR'",
         "box 'Quelmar!' 'The destination directory is a folder of Windows.*", "exit 2"},
        {},
    },
};

class DestinationWine : public WineTest, public ::testing::WithParamInterface<WineScenario> {};

TEST_P(DestinationWine, BehavesAsScripted) {
  StageInstaller();
  RunScenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Main, DestinationWine, ::testing::ValuesIn(Runs), ScenarioName);

class DestinationWineTest : public WineTest {};

TEST_F(DestinationWineTest, ProposesTheRememberedDirectory) {
  ASSERT_EQ(Wine({"reg", "add", "HKCU\\Software\\Brevanto\\Quelmar", "/v", "RegDir", "/d", "C:\\Apps\\Tools\\", "/f"})
                .exitCode,
            0);
  StageInstaller();
  const DriverRun run = Drive("start ${SETUP}\ntext \"Destination Directory\" 104 'C:\\APPS\\TOOLS\\'\n" + Leave(Main));
  EXPECT_EQ(run.exitCode, 0) << run.Transcript();
}

TEST_F(DestinationWineTest, OkCreatesTheWholeDirectoryChain) {
  StageInstaller();
  const DriverRun run = Drive(R"(start ${SETUP}
settext "Destination Directory" 104 "C:\Brevanto\Quelmar\Test"
click "Destination Directory" 1
wait "License Agreement"
kill
)");
  EXPECT_EQ(run.exitCode, 0) << run.Transcript();
  // The entry upper-cases what was typed, so the folders are made in capitals.
  // (The installer is killed at the licence: a run that is left takes back
  // the folders it made.)
  EXPECT_TRUE(fs::is_directory(prefix_ / "drive_c" / "BREVANTO" / "QUELMAR" / "TEST"));
}

// The Windows folder, and a folder below the system folder, typed as the
// destination: each is refused with a box that names the folder of Windows,
// the dialog stays, and the run changes no file.
TEST_F(DestinationWineTest, TheWindowsFolderTypedAsTheDestinationIsRefusedAndNothingChanges) {
  StageInstaller();
  const auto before = FilesUnderC();
  const std::string refused = "The destination directory is a folder of Windows.\\r\\n\\r\\nQuelmar! cannot be installed in ";
  const DriverRun run = Drive(R"(start ${SETUP}
settext "Destination Directory" 104 "C:\WINDOWS"
click "Destination Directory" 1
box "Quelmar!" IDOK
text "Destination Directory" 104 "C:\WINDOWS"
settext "Destination Directory" 104 "C:\WINDOWS\SYSTEM32\QUELMAR"
click "Destination Directory" 1
box "Quelmar!" IDOK
text "Destination Directory" 104 "C:\WINDOWS\SYSTEM32\QUELMAR"
)" + Leave(Main));
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, {"box 'Quelmar!' '" + refused + "C:\\windows or in any folder inside it, *",
                               "text 'Destination Directory' 104 'C:\\WINDOWS'",
                               "box 'Quelmar!' '" + refused + "C:\\windows\\system32 or in any folder inside it, *",
                               "box 'Exit Quelmar!' *", "exit 2"}));
  EXPECT_EQ(FilesUnderC(), before);
}

}  // namespace
