// No DLL planted beside SETUP.EXE is ever loaded: a whole installation from a
// source folder that also holds planted.dll under the name of every library
// the run loads, at start and on demand (the browser opened and cancelled at MAIN and at
// GROUP, every stage, the shortcut made through COM, both desktop options,
// the restart and the run declined). Each planted copy writes a mark in
// C:\QMPLANTED when it is loaded; none may, and the installation must end as
// it does without them.
#include <string>
#include <vector>

#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

namespace {

const std::string Dest = installer::OfferedDestination;
const std::string MarkFolder = "C:\\QMPLANTED";
using installer::ProductName;
using installer::ShellFoldersKey;
using installer::UninstallKey;
using installer::WinlogonKey;

// The libraries that Wine 8 loaded into SETUP.EXE's process during a plain
// run of this scenario (WINEDEBUG=+loaddll; the x86_64 build with wine64),
// each planted beside the installer: those bound at start (the imports and
// the libraries they need), those loaded on demand by the system's libraries,
// COM and the shell, and a few more that other versions load on demand.
const std::vector<std::string> PlantedLibraries = {
    // At start.
    "kernelbase.dll", "kernel32.dll", "msvcrt.dll", "ucrtbase.dll", "sechost.dll", "advapi32.dll", "zlib1.dll",
    "version.dll", "win32u.dll", "user32.dll", "gdi32.dll", "imm32.dll",
    // On demand: the display driver and themes, then COM, the shell link
    // object and what the shell needs.
    "winex11.drv", "uxtheme.dll", "rpcrt4.dll", "combase.dll", "ole32.dll", "shcore.dll", "shlwapi.dll",
    "shell32.dll",
    // Seen on demand with an earlier build that bound the shell at start, or
    // named where the hole was first reported.
    "msimg32.dll", "propsys.dll", "comctl32.dll",
};

// The whole installation, with the browser opened and cancelled in both
// stages that have one.
std::string WholeInstallation() {
  return R"(timeout 60000
start ${SETUP}
click "Destination Directory" 106
wait "Select Directory Location"
click "Select Directory Location" 104
gone "Select Directory Location"
text "Destination Directory" 104 ')" +
         Dest + R"('
click "Destination Directory" 1
click "License Agreement" 1
wait "Program Group" 600000
click "Program Group" 106
wait "Select Directory Location"
click "Select Directory Location" 104
gone "Select Directory Location"
click "Program Group" 1
wait "Windows Interface"
check "Windows Interface" 103
check "Windows Interface" 104
click "Windows Interface" 1
box ")" + ProductName + R"(" IDNO
box ")" + ProductName + R"(" IDNO ")" + installer::RunText + R"("
waitexit 30000 0
)";
}

class DllSearchWine : public WineTest {
 protected:
  // The marks planted copies left: file name -> what it says.
  std::map<std::string, std::string> Marks() const {
    std::map<std::string, std::string> marks;
    const fs::path folder = HostPath(MarkFolder);
    if (!fs::is_directory(folder)) return marks;
    for (const auto& entry : fs::directory_iterator(folder))
      marks[entry.path().filename().string()] = ReadAll(entry.path());
    return marks;
  }
};

TEST_F(DllSearchWine, NoLibraryPlantedBesideTheInstallerIsLoadedThroughAWholeInstallation) {
  StageInstaller(Layout::AllVolumes);
  const std::string planted = StageTool("planted.dll");
  ASSERT_FALSE(HasFailure());

  // The planted DLL does mark its loading on this system: loaded on purpose
  // by its full path, it writes planted.dll.loaded.
  Wine({"rundll32", planted + ",Probe"});
  ASSERT_EQ(Marks().count("planted.dll.loaded"), 1u) << "planted.dll left no mark when loaded on purpose";
  fs::remove_all(HostPath(MarkFolder));

  const fs::path source = HostPath("C:\\QMSETUP");
  for (const std::string& name : PlantedLibraries)
    fs::copy_file(HostPath(planted), source / name, fs::copy_options::overwrite_existing);

  const DriverRun run = Drive(WholeInstallation());
  // A planted library that was loaded may well have broken the run: name it first.
  for (const auto& [mark, text] : Marks()) ADD_FAILURE() << "loaded: " << mark << "\n" << text;
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, {"click 'Select Directory Location' 104", "click 'Program Group' 1",
                               "click 'Windows Interface' 1",
                               "box '" + ProductName + "' '" + ProductName + " had been successfully*",
                               "box '" + ProductName + "' '" + installer::RunText + "' -> IDNO", "exit 0"}));

  // The installation ended as it does without the planted files.
  EXPECT_TRUE(ReadFile(Dest + "\\" QM_MainExeName) == ReadAll(DemoProductDir() / QM_MainExeName));
  EXPECT_EQ(RegQuery(WinlogonKey, "Taskman"), "\"" + Dest + "\\" QM_TaskManagerName "\"");
  EXPECT_EQ(RegQuery(UninstallKey, "DisplayName"), ProductName);
  EXPECT_EQ(RegQuery(WinlogonKey, "Shell"), "\"" + Dest + "\\" QM_ShellProgramName "\"");
  const std::string programs = RegQuery(ShellFoldersKey, "Programs").value_or("");
  EXPECT_TRUE(ReadFile(installer::ShortcutFile(programs))) << "no shortcut in " << programs;
}

}  // namespace
