// The uninstaller under Wine, tried as a user would: a snapshot of the
// prefix (every file under C: with its bytes, and the registry values that
// the installer and the uninstaller touch), the demo product installed with
// both desktop options, the uninstall entry's command run as read from the
// registry, and after the next start of Windows every file and value as in
// the snapshot, except the user's files that the final message names. On
// both families, with the product in use, before the installation's own
// restart, over a shell and a Task Manager of the user's choice (which come
// back as they were), and run a second time; an older installation's removal beside a
// newer one; a removal killed midway, run again and restarted; the user's
// edited, foreign, look-alike and read-only files; another program's files
// the installation kept; an upgrade's stand-in waiting for the restart; an
// installation from disks killed at a disk prompt and while it split the
// files, then run to the end and removed.
#include "tests/wine/installer_facts.h"
#include "tests/wine/machine_snapshot.h"

namespace {

using namespace installer;

const std::string Dest = OfferedDestination;
const std::string KeptText = "Your own files stay in " + Dest + ": DESKTOP.DTP and QUELMAR.LIB.";
// The user's files the final message names, as the snapshot names them.
const std::string DestInSnapshot = Lower("program files/" + DestinationFolder);
const std::vector<std::string> KeptFiles = {DestInSnapshot, DestInSnapshot + "/desktop.dtp",
                                            DestInSnapshot + "/quelmar.lib"};

struct Scenario {
  std::string name;
  bool windows98 = false;
  bool restartAfterInstallation = true;  // false: removed before the installation's restart
  bool productInUse = false;             // the main executable held open while the uninstaller runs
  bool killedRun = false;                // after the restart, a second run killed while it decodes
  bool ownShellAndTaskman = false;       // the machine has a shell and a Task Manager of its user's choice
};

// Shown as its name in the test list and in failure messages.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

// The program of an uninstall entry's command: the command without the
// quotes around it.
std::string Unquoted(const std::string& command) {
  const bool quoted = command.size() >= 2 && command.front() == '"' && command.back() == '"';
  return quoted ? command.substr(1, command.size() - 2) : command;
}

// The driver's line of the removal's final box in `run`; a failure when it
// has none.
std::string FinalBox(const DriverRun& run) {
  for (const std::string& line : run.lines) {
    if (line.rfind("box '" + ProductName + "' '" + ProductName + " has been removed", 0) == 0) return line;
  }
  ADD_FAILURE() << "no final box\n" << run.Transcript();
  return "";
}

// Whether a snapshot's path is C:\QA or lies in it.
bool InQa(const std::string& path) { return path == "qa" || path.rfind("qa/", 0) == 0; }

// The snapshot without C:\QA and what it holds.
Snapshot OutsideQa(Snapshot snapshot) {
  for (auto it = snapshot.begin(); it != snapshot.end();) it = InQa(it->first) ? snapshot.erase(it) : std::next(it);
  return snapshot;
}

class UninstallWineBase : public MachineSnapshotWine {
 protected:
  void SetUp() override {
    MachineSnapshotWine::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(DemoDistDir() / "disk1" / "SETUP.EXE")) << "no demo distribution: build demo-dist";
    // The system's own Task Manager, which a Wine prefix lacks.
    WriteInPrefix("C:\\windows\\TaskMan.Exe", "the system's own Task Manager");
  }

  // The installer staged with every volume, and the system kept up
  // (KeepSystemUp) for the test's installations and removals.
  void Stage() {
    StageInstaller(Layout::AllVolumes);
    KeepSystemUp();
  }

  // Stage(), then the product installed as offered and Windows started
  // again. With `before`, the machine's state before the installation
  // (Take) in it.
  void StageAndInstall(Snapshot* before = nullptr) {
    Stage();
    if (before != nullptr) *before = Take();
    Install();
    RestartSystem();
  }

  // The driver's lines that start the installer, take the destination
  // (`destination` typed in; empty: the one offered, which must be Dest),
  // with `keepOthers` answer Yes to the question naming other programs'
  // files there, and agree to the licence.
  static std::string ToTheCopying(const std::string& destination, bool keepOthers) {
    return "timeout 60000\n"
           "start ${SETUP}\n" +
           (destination.empty() ? "text \"Destination Directory\" 104 '" + Dest + "'\n"
                                : "settext \"Destination Directory\" 104 '" + destination + "'\n") +
           "click \"Destination Directory\" 1\n" + (keepOthers ? "box \"" QM_ProductName "\" IDYES\n" : "") +
           "click \"License Agreement\" 1\n";
  }

  // A whole installation with both desktop options, into `destination` (by
  // default the destination as offered, which is the default under Program
  // Files), keeping other programs' files there with `keepOthers`.
  void Install(const std::string& destination = "", bool keepOthers = false) {
    const std::string group = GroupFolder(RegQuery(ShellFoldersKey, "Programs").value_or(""));
    const DriverRun run = Drive(ToTheCopying(destination, keepOthers) + BothOptions(group, false));
    ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  }

  // A run over the installation, killed once the archive it joined is being
  // decoded into a temporary file in the destination: it leaves the archive
  // and that temporary there.
  void KillWhileDecoding() {
    WriteInPrefix("C:\\QMTEST\\LIKE.EXE", ReadAll(DemoProductDir() / QM_MainExeName));
    const DriverRun run = Drive(ToTheCopying("", false) +
                                "waitfile '" + Dest + "\\~QM*' 200000 C:\\QMTEST\\LIKE.EXE 600000\n"
                                "kill\n");
    ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  }

  // The uninstall entry's command as read from the registry, started as
  // Windows starts it; Yes, OK to the final box, No to the restart question;
  // the removal ends with `exitCode`. The final box's line of the driver.
  // With `productInUse` the main executable is held open as a running
  // program's is: others may read it, but it cannot be deleted.
  std::string Uninstall(const std::string& command, bool productInUse, int exitCode = 0) {
    const std::string held = Dest + "\\" QM_MainExeName;
    const DriverRun run = Drive(std::string("timeout 60000\n") + (productInUse ? "hold '" + held + "' shared\n" : "") +
                                "start '" + Unquoted(command) + "'\n"
                                "box \"" QM_ProductName "\" IDYES \"" + RemovalConfirmText + "\"\n"
                                "box \"" QM_ProductName "\" IDOK\n"
                                "box \"" QM_ProductName "\" IDNO \"" + RemovalRestartText + "\"\n"
                                "waitexit 60000 " + std::to_string(exitCode) + "\n" +
                                (productInUse ? "release '" + held + "'\n" : ""));
    EXPECT_EQ(run.exitCode, 0) << run.Transcript();
    return FinalBox(run);
  }

  // The uninstaller `exe` started as the user starts it: Yes, OK to the
  // final box and No to the restart question when one comes (its file in
  // use while it runs may or may not wait for the restart under Wine). The
  // final box's line of the driver.
  std::string RunUninstaller(const std::string& exe) {
    const DriverRun run = Drive("timeout 60000\n"
                                "start '" + exe + "'\n"
                                "box \"" QM_ProductName "\" IDYES \"" + RemovalConfirmText + "\"\n"
                                "box \"" QM_ProductName "\" IDOK\n"
                                "if \"" QM_ProductName "\" 5000\n"
                                "box \"" QM_ProductName "\" IDNO \"" + RemovalRestartText + "\"\n"
                                "end\n"
                                "waitexit 60000 0\n");
    EXPECT_EQ(run.exitCode, 0) << run.Transcript();
    return FinalBox(run);
  }
};

// Installed into C:\QA, then into C:\QB, which the entry names from then
// on: QA's uninstaller, still in its folder, takes away only QA's files and
// says so; QB keeps its help file, its file in the Windows folder, its
// registry script, its shortcut, the shell and the Task Manager, byte for
// byte. The entry's command (QB's) then gives the machine back as it was.
class TwoInstallationsWine : public UninstallWineBase {};

TEST_F(TwoInstallationsWine, AnOlderInstallationsRemovalTakesOnlyItsOwnFolder) {
  Stage();
  const Snapshot before = Take();
  Install("C:\\QA");
  Install("C:\\QB");
  RestartSystem();
  const Snapshot both = Take();
  ASSERT_EQ(RegQuery(UninstallKey, "UnInstallString"), std::optional<std::string>("C:\\QB\\UnInstal.Exe"));

  const std::string final = RunUninstaller("C:\\QA\\UnInstal.Exe");
  EXPECT_NE(final.find("Only the files in C:\\QA were removed. The installation of " QM_ProductName " in C:\\QB"),
            std::string::npos)
      << final;
  RestartSystem();
  const Snapshot afterQa = Take();
  ExpectSame(OutsideQa(both), OutsideQa(afterQa), {});
  Snapshot qa;
  for (const auto& [path, bytes] : afterQa) {
    if (InQa(path)) qa[path] = bytes;
  }
  EXPECT_EQ(qa.size(), 3u) << "only the user's files stay in C:\\QA";
  EXPECT_EQ(qa.count("qa/desktop.dtp") + qa.count("qa/quelmar.lib"), 2u);

  const std::optional<std::string> command = RegQuery(UninstallKey, "UnInstallString");
  ASSERT_TRUE(command.has_value());
  Uninstall(*command, false);
  RestartSystem();
  ExpectSame(OutsideQa(before), OutsideQa(Take()), {"qb", "qb/desktop.dtp", "qb/quelmar.lib"});
}

// A removal killed a few milliseconds after its first question (wherever
// it has got to by then: the removal takes only some tens of milliseconds
// here, so the delays stop it at various points, before its files go, after
// them, between the entry and the record, the longest while its final box
// is up; which one each reaches depends on the machine's load), then run
// again: by the entry's command while the entry
// is there (it must then name an uninstaller that is there), else from its
// folder while the removal's mark in the record says it was begun; after the
// next start the machine is as it was.
class KilledRemovalWine : public UninstallWineBase, public ::testing::WithParamInterface<int> {};

TEST_P(KilledRemovalWine, IsFinishedByTheNextRunAndTheRestart) {
  Snapshot before;
  StageAndInstall(&before);
  const std::optional<std::string> command = RegQuery(UninstallKey, "UnInstallString");
  ASSERT_TRUE(command.has_value());
  const std::string exe = Unquoted(*command);
  const DriverRun killed = Drive("timeout 60000\n"
                                 "start '" + exe + "'\n"
                                 "box \"" QM_ProductName "\" IDYES \"" + RemovalConfirmText + "\"\n"
                                 "sleep " + std::to_string(GetParam()) + "\n"
                                 "kill\n");
  ASSERT_EQ(killed.exitCode, 0) << killed.Transcript();

  if (RegQuery(UninstallKey, "UnInstallString")) {
    ASSERT_TRUE(ReadFile(exe).has_value()) << "the entry names a missing uninstaller";
    RunUninstaller(exe);
  } else if (ReadFile(exe) && ReadFile(Dest + "\\UnInstal.Ini")) {
    RunUninstaller(exe);
  }
  RestartSystem();
  ExpectSame(before, Take(), KeptFiles);
}

INSTANTIATE_TEST_SUITE_P(Removal, KilledRemovalWine, ::testing::Values(0, 2, 5, 10, 20, 500),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "After" + std::to_string(info.param) + "ms";
                         });

// The uninstaller of an installation started while SETUP.EXE is at its
// first stage: it says that an installation is running, ends with the code
// of a run that could not start, and the machine is as it was; the
// installer goes on (and is cancelled here).
class GuardWine : public UninstallWineBase {};

TEST_F(GuardWine, TheUninstallerStartedDuringAnInstallationSaysSoAndRemovesNothing) {
  StageAndInstall();
  const Snapshot installed = Take();
  const DriverRun run = Drive("timeout 60000\n"
                              "start ${SETUP}\n"
                              "wait \"Destination Directory\"\n"
                              "start '" + Dest + "\\UnInstal.Exe'\n"
                              "box \"" QM_ProductName "\" IDOK \"An installation of " QM_ProductName
                              " is running.\\r\\n"
                              "Please finish it, then start the removal again. Nothing has been changed.\"\n"
                              "waitexit 20000 1\n"
                              "click \"Destination Directory\" 2\n"
                              "box \"Exit " QM_ProductName "\" IDYES\n"
                              "box \"" QM_ProductName "\" IDOK\n"
                              "gone \"Installation\" 20000\n");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  ExpectSame(installed, Take(), {});
}

// No to the first question: the removal ends with the cancelled code (2)
// and changes nothing.
class DeclinedRemovalWine : public UninstallWineBase {};

TEST_F(DeclinedRemovalWine, EndsWithTheCancelledCodeAndChangesNothing) {
  StageAndInstall();
  const Snapshot installed = Take();
  const DriverRun run = Drive("timeout 60000\n"
                              "start '" + Dest + "\\UnInstal.Exe'\n"
                              "box \"" QM_ProductName "\" IDNO \"" + RemovalConfirmText + "\"\n"
                              "waitexit 60000 2\n");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  ExpectSame(installed, Take(), {});
}

class UninstallWine : public UninstallWineBase, public ::testing::WithParamInterface<Scenario> {};

TEST_P(UninstallWine, TheUninstallEntryGivesTheMachineBackAsItWasAfterTheNextStart) {
  const Scenario& s = GetParam();
  StageInstaller(Layout::AllVolumes);
  if (s.windows98) {
    PretendWindows98();
    GiveSystemIniItsShell();
  }
  if (s.ownShellAndTaskman) {
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"Shell", "\"C:\\My Tools\\Desk.exe\" /q"},
                                      {"Taskman", "C:\\TOOLS\\PROCVIEW.EXE"}}) {
      const CommandResult added = Wine({"reg", "add", WinlogonKey, "/v", name, "/d", value, "/f"});
      ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
    }
  }
  KeepSystemUp();
  const Snapshot before = Take();

  Install();
  if (s.restartAfterInstallation) RestartSystem();
  const std::optional<std::string> command = RegQuery(UninstallKey, "UnInstallString");
  ASSERT_TRUE(command.has_value()) << "no uninstall entry";
  if (s.killedRun) KillWhileDecoding();
  const std::string final = Uninstall(*command, s.productInUse);
  EXPECT_NE(final.find(KeptText), std::string::npos) << final;
  EXPECT_NE(final.find(QM_ProductName " as the Windows shell"), std::string::npos) << final;
  if (s.productInUse) {
    EXPECT_NE(final.find("In use now, removed or restored when Windows starts next:"), std::string::npos) << final;
  }
  RestartSystem();
  ExpectSame(before, Take(), KeptFiles);
}

INSTANTIATE_TEST_SUITE_P(Removal, UninstallWine,
                         ::testing::Values(Scenario{"NtFamily", false, true, false},
                                           Scenario{"Windows98", true, true, false},
                                           Scenario{"WhileTheProductRuns", false, true, true},
                                           Scenario{"WhileTheProductRunsOnWindows98", true, true, true},
                                           Scenario{"BeforeTheInstallationsRestart", false, false, false},
                                           Scenario{"BeforeTheInstallationsRestartOnWindows98", true, false, false},
                                           Scenario{"AfterARunKilledWhileItWrote", false, true, false, true},
                                           Scenario{"TheShellAndTaskManagerTheMachineHadComeBack", false, true, false,
                                                    false, true}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// The user's own doings between the installation and its removal: a read
// me edited, the help file edited to the same size, another program's file
// of the same size under the Windows folder helper's name, files whose
// names only look like stand-ins and temporaries, a product file made
// read-only. The removal takes the read-only file and every other file of
// the installation, leaves each of the user's files as it is and names the
// three changed ones; after the restart the machine is as before but for
// those files.
class UsersFilesWine : public UninstallWineBase {};

TEST_F(UsersFilesWine, StayAndTheChangedOnesAreNamed) {
  Snapshot before;
  StageAndInstall(&before);
  const std::string help = ProductTargetOf("QUELMAR.HLP", Dest);
  const std::string helper = ProductTargetOf(Upper(QM_WindowsHelperName), Dest);
  const std::string readMe = Dest + "\\README.TXT";
  std::string helpBytes = ReadFile(help).value_or("");
  ASSERT_FALSE(helpBytes.empty());
  helpBytes[helpBytes.size() / 2] ^= 0x20;
  WriteInPrefix(help, helpBytes);
  WriteInPrefix(helper, std::string(ReadFile(helper).value_or("").size(), 'o'));
  WriteInPrefix(readMe, ReadFile(readMe).value_or("") + "\r\nMy own notes.\r\n");
  const std::string mainLookAlike = fs::path(QM_MainExeName).replace_extension(".100").string();
  const std::vector<std::string> lookAlikes = {"README.123",   "DESKTOP.500", mainLookAlike,
                                               "UnInstal.999", "QMHOOK.$01",  "~QM12345.TMP"};
  for (const std::string& name : lookAlikes) WriteInPrefix(Dest + "\\" + name, "the user's " + name);
  fs::permissions(HostPath(Dest + "\\QMHOOK.DLL"), fs::perms::owner_write | fs::perms::group_write |
                                                          fs::perms::others_write,
                  fs::perm_options::remove);
  const std::optional<std::string> command = RegQuery(UninstallKey, "UnInstallString");
  ASSERT_TRUE(command.has_value()) << "no uninstall entry";
  // Removed with files left: exit code 3.
  const std::string final = Uninstall(*command, false, 3);
  for (const std::string& changed : {help, helper, readMe}) {
    EXPECT_NE(final.find(changed), std::string::npos) << changed << "\n" << final;
  }
  EXPECT_NE(final.find("Left as they are, because they were changed after the installation:"), std::string::npos)
      << final;
  EXPECT_EQ(final.find("Could not be removed"), std::string::npos) << final;
  EXPECT_EQ(final.find("QMHOOK.DLL"), std::string::npos) << final;
  RestartSystem();
  std::vector<std::string> stay = KeptFiles;
  // The snapshot's name of a path on C: (FilesUnderC).
  const auto inSnapshot = [](std::string path) {
    path = path.substr(3);
    for (char& c : path) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
  };
  for (const std::string& path : {help, helper, readMe}) stay.push_back(inSnapshot(path));
  for (const std::string& name : lookAlikes) stay.push_back(inSnapshot(Dest + "\\" + name));
  ExpectSame(before, Take(), stay);
  EXPECT_NE(ReadFile(readMe).value_or("").find("My own notes."), std::string::npos);
  EXPECT_EQ(ReadFile(Dest + "\\QMHOOK.$01"), "the user's QMHOOK.$01");
}

// Another program's files in the chosen folder, kept by the installation on
// Yes (its uninstaller among them, whose place the running uninstaller
// holds): the removal and its restart put each back under its own name, and
// the machine is as before but for the user's files.
class KeptFilesWine : public UninstallWineBase {};

TEST_F(KeptFilesWine, TheRemovalPutsBackTheFilesTheInstallationKept) {
  Stage();
  for (const std::string name : {"README.TXT", "TaskMan.Exe", "UnInstal.Exe"}) {
    WriteInPrefix(Dest + "\\" + name, "another program's " + name);
  }
  const Snapshot before = Take();
  Install("", true);
  ASSERT_TRUE(ReadFile(Dest + "\\README.TXT.KEPT").has_value());
  RestartSystem();
  const std::optional<std::string> command = RegQuery(UninstallKey, "UnInstallString");
  ASSERT_TRUE(command.has_value()) << "no uninstall entry";
  const std::string final = Uninstall(*command, false);
  EXPECT_EQ(final.find("Could not be removed"), std::string::npos) << final;
  RestartSystem();
  ExpectSame(before, Take(), {KeptFiles[1], KeptFiles[2]});
}

// An upgrade not yet followed by a restart leaves its new main executable
// waiting beside the old one (a stand-in its rename line names): the
// removal takes both, and the restart brings neither back.
class UpgradeWine : public UninstallWineBase {};

TEST_F(UpgradeWine, TheRemovalTakesTheStandInsAPendingReplacementNames) {
  Snapshot before;
  StageAndInstall(&before);
  Install();
  ASSERT_TRUE(ReadFile(Dest + "\\" + WaitingName(QM_MainExeName)).has_value()) << "the upgrade's main executable waits";
  const std::optional<std::string> command = RegQuery(UninstallKey, "UnInstallString");
  ASSERT_TRUE(command.has_value()) << "no uninstall entry";
  const std::string final = Uninstall(*command, false);
  EXPECT_EQ(final.find("Could not be removed"), std::string::npos) << final;
  EXPECT_FALSE(ReadFile(Dest + "\\" + WaitingName(QM_MainExeName)).has_value());
  RestartSystem();
  ExpectSame(before, Take(), KeptFiles);
}

class UninstallTwiceWine : public UninstallWineBase {};

TEST_F(UninstallTwiceWine, RunAgainItSaysTheProductIsNotInstalledAndRemovesNothingMore) {
  StageAndInstall();
  const std::optional<std::string> command = RegQuery(UninstallKey, "UnInstallString");
  ASSERT_TRUE(command.has_value());
  Uninstall(*command, false);
  const std::string exe = Unquoted(*command);
  if (!ReadFile(exe)) {
    // The uninstaller removed itself at once: nothing is left to run again.
    EXPECT_FALSE(fs::exists(HostPath(Dest)));
    return;
  }
  const Snapshot afterFirst = Take();
  const DriverRun second = Drive("timeout 60000\nstart '" + exe +
                                 "'\n"
                                 "box \"" QM_ProductName "\" IDOK \"" QM_ProductName " is not installed in " + Dest +
                                 ".\\r\\n\\r\\nNothing has been changed.\"\n"
                                 "waitexit 60000 4\n");  // not installed there
  EXPECT_EQ(second.exitCode, 0) << second.Transcript();
  EXPECT_EQ(Take(), afterFirst);
}

}  // namespace

// An installation from disks stopped twice: killed at the prompt for the
// second disk (it leaves the archive joined so far and its record), then
// run again, which takes that archive for its own and asks nothing about
// it, and killed while it splits the files; then run to the end, Windows
// started again, and removed by the entry's command. After the next start
// the machine is as before: nothing of the stopped runs is left, nothing
// is kept as another program's file.
class KilledInstallationWine : public UninstallWineBase {
 protected:
};

TEST_F(KilledInstallationWine, AtADiskPromptAndWhileSplittingThenRunToTheEndAndRemoved) {
  StageInstaller(Layout::Disks);
  KeepSystemUp();
  const Snapshot before = Take();

  const DriverRun atPrompt = Drive(ToTheCopying("", false) +
                                   "wait \"" QM_ProductName "\" 120000\n"
                                   "kill\n");
  ASSERT_EQ(atPrompt.exitCode, 0) << atPrompt.Transcript();
  EXPECT_TRUE(ReadFile(Dest + "\\" + Upper(QM_ArchiveName)).has_value()) << "the archive joined so far stays";

  WriteInPrefix("C:\\QMTEST\\LIKE.LIB", ReadAll(DemoProductDir() / "QUELMAR.LIB"));
  const DriverRun splitting = Drive(ToTheCopying("", false) + InsertDisks(120000) +
                                    "waitfile '" + Dest + "\\~QM*' 1000000 C:\\QMTEST\\LIKE.LIB 600000\n"
                                    "kill\n");
  ASSERT_EQ(splitting.exitCode, 0) << splitting.Transcript();
  for (const std::string& line : splitting.lines) {
    EXPECT_EQ(line.find("another program"), std::string::npos) << line;
  }

  // The volumes are in the installer's folder now: no disk is asked for.
  Install();
  RestartSystem();
  for (const auto& entry : fs::directory_iterator(HostPath(Dest))) {
    const std::string name = Upper(entry.path().filename().string());
    EXPECT_NE(name.rfind("~QM", 0), 0u) << name << ": a stopped run's temporary";
    EXPECT_EQ(name.find(".KEPT"), std::string::npos) << name << ": kept as another program's";
  }
  ExpectDemoProductInstalled(Dest);
  const std::optional<std::string> command = RegQuery(UninstallKey, "UnInstallString");
  ASSERT_TRUE(command.has_value()) << "no uninstall entry";
  const std::string final = Uninstall(*command, false);
  EXPECT_NE(final.find(KeptText), std::string::npos) << final;
  RestartSystem();
  std::vector<std::string> stay = KeptFiles;
  for (int disk = 2; disk <= 5; ++disk) stay.push_back("qmsetup/" + Lower(VolumeName(disk)));
  ExpectSame(before, Take(), stay);
}
