// Runs the real SETUP.EXE under Wine and looks at what it did.
//
// Which Windows build runs, and with which Wine, is decided by wine-env.sh
// (the i686 build in a 32-bit prefix where this machine can execute i386
// programs, else the x86_64 twin with wine64 in a 64-bit prefix;
// QM_WINE_ARCH=32 or 64 forces it). Every test gets its own prefix, copied
// from a prepared pristine prefix (made once per build folder and
// architecture by make-prefix.sh, remade when Wine or the recipe changes),
// and its own X server (Xvfb, started once per test process). The test
// driver qmdrive.exe plays the user: the test hands it a script (see
// qmdrive.cpp for the commands), the driver starts the installer, and the
// test asserts on the driver's lines and on the prefix's
// files and registry afterwards. Every command has a time limit; on expiry
// the prefix's wineserver is killed, so nothing hangs.
//
// Where things are (each can be overridden by an environment variable of
// the same name): QM_WINDOWS_BUILD_DIR (SETUP.EXE, qmdrive.exe; build/win32
// or build/win64), QM_DEMO_DIST_DIR (disk1 .. diskN of the demo distribution
// packed from that build), QM_WINE_WORK_DIR (pristine prefixes, one prefix
// folder per test). Set QM_WINE_DISPLAY=inherit
// to run on $DISPLAY instead of a private Xvfb (to watch a run),
// QM_WINE_VERBOSE=1 to print every driver transcript, and QM_WINE_DEBUG to
// Wine debug channels (e.g. +loaddll) to have what Wine prints for them kept
// in <QM_WINE_WORK_DIR>/debug/<test name>.log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The Windows build that Wine runs here, and the demo distribution packed
// from it (empty paths when Wine cannot run here).
fs::path WindowsBuildDir();
fs::path DemoDistDir();
// True when the i686 build runs in a 64-bit prefix: the installer is a
// 32-bit program on 64-bit Windows (WoW64), shown Software\Wow6432Node for
// HKLM\Software, SysWOW64 for System32 and "Program Files (x86)".
bool InstallerUnderWow64();
// How many times longer a Wine program may take here than where it runs
// natively: 4 where the i686 build runs emulated (qemu-user), else 1.
int EmulationSlowDown();
// The demo product folder of the Windows build: the files a distribution holds.
fs::path DemoProductDir();
// A host file's bytes ("" when it cannot be read).
std::string ReadAll(const fs::path& path);
// text with the letters a-z made A-Z.
std::string Upper(std::string text);
// text with the letters A-Z made a-z.
std::string Lower(std::string text);
// text without leading and trailing blanks and line ends.
std::string Trim(const std::string& text);

// Where the installer puts the product's file `name` when installing into
// `destination`: help files in the Windows help folder, the Windows-folder
// helper (WindowsHelperName) in the Windows folder, the rest in
// `destination`. The installer's own rule (EntryTargetPath) reads its
// state, so the tests spell it again for this machine's folders.
std::string ProductTargetOf(const std::string& name, const std::string& destination);
// Driver commands that start the installer, type `destination` into the
// destination dialog, take it and agree to the licence.
std::string EnterDestinationAndAgree(const std::string& destination);

// What a finished command left: its exit code (-1 when it had to be killed
// after its time ran out) and its output.
struct CommandResult {
  int exitCode = -1;
  bool timedOut = false;
  std::string out;
  std::string err;
};

// A driver run: its exit code (0 when every command succeeded) and the lines
// it printed, one per thing it saw or did.
struct DriverRun {
  int exitCode = -1;
  bool timedOut = false;
  std::vector<std::string> lines;
  std::string Transcript() const;  // the lines, for failure messages
};

// Succeeds when each expected line is one of the run's lines, in this order
// (other lines may stand between them). Whole lines are compared; an
// expected line ending in "*" matches any line that starts with the rest.
::testing::AssertionResult SawInOrder(const DriverRun& run, const std::vector<std::string>& expected);

// How the installer's files are placed in the prefix.
enum class Layout {
  // C:\QMSETUP holds SETUP.EXE and every volume: no disk is asked for.
  AllVolumes,
  // C:\QMSETUP holds the first disk; disk N (N >= 2) waits in C:\QMDISKS\DISKN
  // for the script to "insert" it (copy ${DISKS}\DISK2\<volume 2> ${SRC}).
  Disks,
};

// One scripted installer run with the outcome it must have.
struct WineScenario {
  std::string name;    // the behaviour, as a test name (letters and digits)
  std::string script;  // driver commands
  std::vector<std::string> seen;             // driver lines, in order (see SawInOrder)
  std::map<std::string, std::string> files;  // Windows path -> exact contents afterwards
};

class WineTest : public ::testing::Test {
 protected:
  // Checks the tools and the build artifacts, prepares the pristine prefix
  // when needed, and copies it into this test's own prefix folder.
  void SetUp() override;
  // Kills the prefix's wineserver; removes the prefix folder of a passing
  // test (a failing test's prefix stays for inspection, its path is logged).
  void TearDown() override;

  // The virtual screen of this test's prefix (default 1024 x 768). Call
  // before the first Wine command of the test.
  void SetScreenSize(int width, int height);

  // Copies the installer into the prefix as the layout says. Takes the demo
  // distribution when it exists (its SETUP.EXE carries the catalogue), else
  // the bare SETUP.EXE of the Windows build alone.
  void StageInstaller(Layout layout = Layout::AllVolumes);

  // Copies a test program of the Windows build (next to SETUP.EXE, e.g.
  // "lnkcheck.exe") into the driver's folder; returns its Windows path.
  std::string StageTool(const std::string& exeName);

  // Runs the driver on the script under Wine and returns what it printed.
  // Before running, ${SETUP} (C:\QMSETUP\SETUP.EXE), ${SRC} (C:\QMSETUP),
  // ${DISKS} (C:\QMDISKS) and ${WORK} (C:\QMTEST, the driver's folder) are
  // replaced in the script. The run is killed after timeoutSeconds.
  DriverRun Drive(const std::string& script, int timeoutSeconds = 300);

  // Stages nothing; drives the scenario's script and checks its lines and
  // files with non-fatal expectations.
  void RunScenario(const WineScenario& scenario, int timeoutSeconds = 300);

  // "wine <args...>" in this test's prefix, e.g. {"wineboot", "--restart"}
  // runs wineboot, {"reg", "query", ...} the registry tool.
  CommandResult Wine(const std::vector<std::string>& args, int timeoutSeconds = 120);
  // "wineserver <args...>" for this test's prefix, e.g. {"-k"}.
  CommandResult WineServer(const std::vector<std::string>& args, int timeoutSeconds = 30);
  // Makes the prefix's Windows report the 95 family (Windows 98) to the
  // installer; call before the installer starts.
  void PretendWindows98();
  // Gives the prefix's SYSTEM.INI the [boot] section with shell=Explorer.exe
  // that the 95 family has and a Wine prefix lacks (left as it is when it
  // has a [boot] section).
  void GiveSystemIniItsShell();

  // Starts a wineserver that stays until it is killed: no restart happens
  // behind the test's back between the commands.
  void KeepSystemUp();
  // Restarts "Windows": every program ends, and the new system works
  // through the pending renames (the NT family's delayed moves and
  // WININIT.INI) before anything else runs.
  void RestartSystem();
  // Writes a file into the prefix, making its folders.
  void WriteInPrefix(const std::string& windowsPath, const std::string& bytes);

  // A registry value read back with "wine reg query"; nullopt when the key
  // or the value does not exist. key like "HKLM\Software\Microsoft".
  std::optional<std::string> RegQuery(const std::string& key, const std::string& value);

  // The host path of a Windows path in the prefix ("C:\windows\WININIT.INI"),
  // each component matched without regard to case as Windows does. A
  // component that does not exist keeps the given spelling.
  fs::path HostPath(const std::string& windowsPath) const;
  // A file's bytes, nullopt when it does not exist.
  std::optional<std::string> ReadFile(const std::string& windowsPath) const;
  // Every file under C: with its bytes, folders as "<folder>", keyed by the
  // path relative to C:\ in lower case with "/" between the names; the rename
  // list and the restart's record of it (windows/wininit.ini, .bak), which
  // are the system's, and the driver's folder (qmtest), which is the test's,
  // are left out. Two snapshots compare equal when a run changed no file.
  std::map<std::string, std::string> FilesUnderC() const;
  // Expects every file of the demo product but those named in `except` at
  // its target (ProductTargetOf) under `destination`, byte for byte.
  void ExpectDemoProductInstalled(const std::string& destination, const std::vector<std::string>& except = {}) const;

  // Converts a screenshot the driver wrote (Windows path of a .bmp) into a
  // PNG at the host path given; true on success.
  bool SaveScreenshot(const std::string& windowsBmp, const fs::path& png);

  fs::path prefix_;  // this test's WINEPREFIX

 private:
  std::vector<std::string> Environment() const;
  // Appends a command's standard error to the test's debug log when
  // QM_WINE_DEBUG is set.
  void KeepDebugOutput(const CommandResult& result) const;
  std::string screen_ = "1024x768";
};

// Printable name of a scenario for INSTANTIATE_TEST_SUITE_P, and for gtest's messages.
std::string ScenarioName(const ::testing::TestParamInfo<WineScenario>& info);
void PrintTo(const WineScenario& scenario, std::ostream* out);

// Runs argv with the given environment, output to files, killed (with its
// whole process group) after timeoutSeconds.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         int timeoutSeconds, const fs::path& workdir = {});
