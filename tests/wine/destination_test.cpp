// The destination dialog and the directory browser under Wine: the default
// from Wine's registry, the silent refusal, Browse with the joined path (in
// the Windows folder, which OK then refuses), the directory chain made when
// the copying begins (none by a run killed before), and the Windows folder
// typed as the destination.
#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

namespace {

using installer::DestinationFolder;
using installer::ExitCaption;
using installer::OfferedDestination;
using installer::ProductName;

const char* const Main = "Destination Directory";
const char* const Browser = "Select Directory Location";

// Ends a run that is still at MAIN or LICENSE: Cancel or Exit, Yes, and the
// termination message.
std::string Leave(const std::string& caption) {
  return "click \"" + caption + "\" 2\nbox \"" + ExitCaption + "\" IDYES\nbox \"" + ProductName +
         "\" IDOK\nwaitexit 20000 2\n";
}

const WineScenario Runs[] = {
    {
        "ProposesProgramFilesFromTheRegistry",
        "start ${SETUP}\ntext \"Destination Directory\" 104 \"" + OfferedDestination + "\"\n" + Leave(Main),
        {"text 'Destination Directory' 104 '" + OfferedDestination + "'", "exit 2"},
        {},
    },
    {
        "RefusesABadlyFormedEntryWithoutAWord",
        R"(start ${SETUP}
settext "Destination Directory" 104 ")" + DestinationFolder + R"("
click "Destination Directory" 1
sleep 1000
wait "Destination Directory"
text "Destination Directory" 104 ")" + DestinationFolder + R"("
settext "Destination Directory" 104 "1:\X"
click "Destination Directory" 1
sleep 1000
text "Destination Directory" 104 "1:\X"
)" + Leave(Main),
        {"click 'Destination Directory' 1", "text 'Destination Directory' 104 '" + DestinationFolder + "'",
         "text 'Destination Directory' 104 '1:\\X'", "box '" + ExitCaption + "' *", "exit 2"},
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
text "Destination Directory" 104 "C:\WINDOWS\)" + DestinationFolder + R"("
click "Destination Directory" 106
wait "Select Directory Location"
dblclick "Select Directory Location" 101 'C:\'
click "Select Directory Location" 104
gone "Select Directory Location"
text "Destination Directory" 104 "C:\WINDOWS\)" + DestinationFolder + R"("
click "Destination Directory" 1
box ")" + ProductName + R"(" IDOK
)" + Leave(Main),
        {"dblclick 'Select Directory Location' 101 'windows'", "click 'Select Directory Location' 103",
         "text 'Destination Directory' 104 'C:\\WINDOWS\\" + DestinationFolder + "'",
         "click 'Select Directory Location' 104",
         "text 'Destination Directory' 104 'C:\\WINDOWS\\" + DestinationFolder + "'",
         "box '" + ProductName + "' 'The destination directory is a folder of Windows.*", "exit 2"},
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
  ASSERT_EQ(Wine({"reg", "add", installer::DestinationKey, "/v", "RegDir", "/d", "C:\\Apps\\Tools\\", "/f"})
                .exitCode,
            0);
  StageInstaller();
  const DriverRun run = Drive("start ${SETUP}\ntext \"Destination Directory\" 104 'C:\\APPS\\TOOLS\\'\n" + Leave(Main));
  EXPECT_EQ(run.exitCode, 0) << run.Transcript();
}

// The directory chain is made when the copying begins, not on OK: a run
// killed at the licence leaves no file, folder or key; one killed once the
// copying has begun the archive has made the whole chain.
TEST_F(DestinationWineTest, TheCopyingCreatesTheWholeDirectoryChainAndARunKilledBeforeLeavesNothing) {
  StageInstaller();
  const auto before = FilesUnderC();
  const std::string toTheLicence = R"(timeout 60000
start ${SETUP}
settext "Destination Directory" 104 "C:\Apps\Made\Here"
click "Destination Directory" 1
wait "License Agreement"
)";
  const DriverRun atTheLicence = Drive(toTheLicence + "kill\n");
  EXPECT_EQ(atTheLicence.exitCode, 0) << atTheLicence.Transcript();
  EXPECT_EQ(FilesUnderC(), before) << "killed at the licence";
  EXPECT_NE(Wine({"reg", "query", installer::MakerKey}).exitCode, 0) << "the maker's key is not made before the copying";
  const DriverRun inTheCopying = Drive(toTheLicence + "click \"License Agreement\" 1\nwaitfile 'C:\\APPS\\MADE\\HERE\\*' 1 'C:\\QMSETUP\\" +
                                       installer::VolumeName(1) + "' 60000\nkill\n");
  EXPECT_EQ(inTheCopying.exitCode, 0) << inTheCopying.Transcript();
  // The entry upper-cases what was typed, so the folders are made in capitals.
  EXPECT_TRUE(fs::is_directory(prefix_ / "drive_c" / "APPS" / "MADE" / "HERE"));
}

// The Windows folder, and a folder below the system folder, typed as the
// destination: each is refused with a box that names the folder of Windows,
// the dialog stays, and the run changes no file.
TEST_F(DestinationWineTest, TheWindowsFolderTypedAsTheDestinationIsRefusedAndNothingChanges) {
  StageInstaller();
  const auto before = FilesUnderC();
  const std::string refused = "The destination directory is a folder of Windows.\\r\\n\\r\\n" + ProductName + " cannot be installed in ";
  const DriverRun run = Drive(R"(start ${SETUP}
settext "Destination Directory" 104 "C:\WINDOWS"
click "Destination Directory" 1
box ")" + ProductName + R"(" IDOK
text "Destination Directory" 104 "C:\WINDOWS"
settext "Destination Directory" 104 "C:\WINDOWS\SYSTEM32\)" + DestinationFolder + R"("
click "Destination Directory" 1
box ")" + ProductName + R"(" IDOK
text "Destination Directory" 104 "C:\WINDOWS\SYSTEM32\)" + DestinationFolder + R"("
)" + Leave(Main));
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, {"box '" + ProductName + "' '" + refused + "C:\\windows or in any folder inside it, *",
                               "text 'Destination Directory' 104 'C:\\WINDOWS'",
                               "box '" + ProductName + "' '" + refused +
                                   "C:\\windows\\system32 or in any folder inside it, *",
                               "box '" + ExitCaption + "' *", "exit 2"}));
  EXPECT_EQ(FilesUnderC(), before);
}

}  // namespace
