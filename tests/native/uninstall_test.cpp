// The uninstaller on the simulation: a distribution made by the packer with
// our uninstaller added (carrying the catalogue), a whole installation, then
// UnInstal.Exe run from the destination as the uninstall entry names it, and
// the machine compared, after the next start of Windows, with its state
// before the installation: every file with its bytes and the registry values
// the two programs touch. A table of system states: the shell the
// product's, changed by the user, or set on the 95 family; the Task Manager
// the product's with or without a backup; files in use; pending lines of an
// installation not yet followed by a restart. Beside the table: a removal
// killed after each of its changes, then finished; an older installation's
// removal beside a newer one; the folders the installation made; one
// program at a time.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "integration/completion_steps.h"
#include "platform/sim/sim.h"
#include "setup/completion.h"
#include "setup/exit_codes.h"
#include "setup/install_record.h"
#include "setup/rename_list.h"
#include "setup/setup_run.h"
#include "setup/single_run.h"
#include "setup/state.h"
#include "sim_fixture.h"
#include "qm_product.h"
#include "tests/native/dist_fixture.h"
#include "tests/native/installed_system.h"
#include "tests/native/pe_fixture.h"
#include "tools/mkdist/packer.h"
#include "ui/destination.h"
#include "uninstall/product_layout.h"
#include "uninstall/report.h"
#include "uninstall/uninstall_run.h"

namespace {

namespace fs = std::filesystem;

// `text` in upper case (ASCII).
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The default destination as the installation takes it, and the same folder
// as a snapshot names it.
const std::string kDestFolder = Upper(QM_DefaultDestinationFolder);
const std::string kDest = "C:\\PROGRAM FILES\\" + kDestFolder;
const std::string kDestInSnapshot = [] {
  std::string path = "c/PROGRAM FILES/" + kDestFolder;
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}();
// Program Files and every folder from it down to the destination, as a
// snapshot names them: what stays while the destination holds a file.
const std::vector<std::string> kFoldersToDest = [] {
  std::vector<std::string> folders;
  for (size_t at = kDestInSnapshot.find('/', 2); at != std::string::npos; at = kDestInSnapshot.find('/', at + 1))
    folders.push_back(kDestInSnapshot.substr(0, at));
  folders.push_back(kDestInSnapshot);
  return folders;
}();
// `folders` followed by `paths`.
std::vector<std::string> Joined(std::vector<std::string> folders, const std::vector<std::string>& paths) {
  folders.insert(folders.end(), paths.begin(), paths.end());
  return folders;
}
const std::string kName = QM_ProductName;
const std::string kMainExe = QM_MainExeName;
const std::string kMainStem = kMainExe.substr(0, kMainExe.rfind('.'));
// The product's file that goes to the Windows folder.
const std::string kWindowsFolderFile = Upper(QM_WindowsHelperName);
// The system's Task Manager in the Windows folder, whatever the product's is called.
const std::string kSystemTaskManagerPath = std::string("C:\\WINDOWS\\") + SystemTaskManagerName;
const std::string kUninstaller = kDest + "\\UnInstal.Exe";
const char* const kGroupKey = QM_MakerRegistryKey "\\" QM_ShortcutName;
const char* const kDestinationKey = QM_MakerRegistryKey "\\" QM_DestinationSubkey;
const char* const kSystemTaskManager = "the system's task manager";

// A product with a file of every kind, and no uninstaller of its own.
std::map<std::string, std::string> Product() {
  return {
      {QM_MainExeName, "MZ main executable " + std::string(3000, 'm')},
      {"QMHOOK.DLL", std::string(5000, 'h')},
      {"GUIDE.HLP", "help topics\r\n"},
      {"DESKTOP.DTP", "desktop layout 1\r\n"},
      {"SHAPES.LIB", std::string(2049, 'L')},
      {kWindowsFolderFile, "the file for the Windows folder"},
      {QM_TaskManagerName, "the product's task manager"},
      {QM_ShellProgramName, "MZ shell program"},  // none more where it is the main executable
      {QM_RegistryScriptName, "REGEDIT4\r\n"},
      {QM_DriverName, "driver"},
      {"README.TXT", "read me"},
  };
}

// Every file of the world (but the distribution) with its bytes, and the
// registry values that the installer and the uninstaller touch.
using Snapshot = std::map<std::string, std::string>;

// The restart's own record of the rename list, and the list itself, which
// every installation writes, are the system's.
bool SystemsRenameList(const std::string& relative) {
  std::string upper = relative;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "C/WINDOWS/WININIT.INI" || upper == "C/WINDOWS/WININIT.BAK";
}

// The user's files in the installation's folder `dir` deleted, so that
// nothing of the installation need stay.
void DeleteUsersFiles(const std::string& dir) {
  DeleteFileA((dir + "\\DESKTOP.DTP").c_str());
  DeleteFileA((dir + "\\SHAPES.LIB").c_str());
}

struct System {
  bool ntFamily = true;
  bool systemTaskManager = true;  // the machine has its Task Manager file before the installation
};

class UninstallTest : public SimTest {
 protected:
  void SetUp() override { Start({}); }

  void Start(const System& system) {
    sim::Config config;
    config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
    config.ntFamily = system.ntFamily;
    StartWorld(config);
    const fs::path product = sandbox_ / "product";
    fs::create_directories(product);
    for (const auto& [name, bytes] : Product()) std::ofstream(product / name, std::ios::binary) << bytes;
    distfix::WriteAll(sandbox_ / "installer.exe", pefix::StandInInstaller());
    std::ofstream(sandbox_ / "UnInstal.Exe", std::ios::binary) << std::string(3000, 'U');
    packer::BuildOptions options;
    options.installer = sandbox_ / "installer.exe";
    options.uninstaller = sandbox_ / "UnInstal.Exe";
    options.product = product;
    options.output = sim::HostPath("D:\\DIST");
    options.disks = 1;
    ASSERT_TRUE(packer::Build(options).uninstallerAdded);
    if (system.systemTaskManager) sim::WriteFile(kSystemTaskManagerPath, kSystemTaskManager);
    sim::WriteFile("C:\\WINDOWS\\SYSTEM.INI", "[boot]\r\nshell=Explorer.exe\r\n");
    sim::WriteFile("C:\\WINDOWS\\Help\\WINDOWS.HLP", "the system's help");
    CreateDirectoryA("C:\\WINDOWS\\System32", nullptr);
    CreateDirectoryA("C:\\WINDOWS\\System32\\Drivers", nullptr);
    CreateDirectoryA("C:\\WINDOWS\\Start Menu", nullptr);
    CreateDirectoryA(kPrograms, nullptr);
    sim::RegSetString(HKEY_CURRENT_USER, "Software\\microsoft\\windows\\currentversion\\explorer\\Shell Folders",
                      "programs", kPrograms);
    if (system.ntFamily) sim::RegSetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell", "Explorer.exe");
  }

  Snapshot Take() const {
    Snapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(sandbox_)) {
      const std::string relative = fs::relative(entry.path(), sandbox_).generic_string();
      if (relative.rfind("d/", 0) == 0 || relative.rfind("product", 0) == 0 || relative == "installer.exe" ||
          relative == "UnInstal.Exe" || SystemsRenameList(relative)) {
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      snapshot[relative] = entry.is_directory() ? "<folder>" : std::string(std::istreambuf_iterator<char>(in), {});
    }
    const auto value = [&](HKEY root, const std::string& key, const std::string& name) {
      snapshot["reg:" + key + ":" + name] = sim::RegGetString(root, key, name).value_or("<none>");
    };
    const auto number = [&](HKEY root, const std::string& key, const std::string& name) {
      const auto got = sim::RegGetDword(root, key, name);
      snapshot["reg:" + key + ":" + name] = got ? std::to_string(*got) : "<none>";
    };
    value(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell");
    value(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman");
    value(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName");
    value(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString");
    for (const char* name : {"DisplayIcon", "DisplayVersion", "Publisher", "InstallLocation"}) {
      value(HKEY_LOCAL_MACHINE, kUninstallKey, name);
    }
    for (const char* name : {"EstimatedSize", "NoModify", "NoRepair"}) number(HKEY_LOCAL_MACHINE, kUninstallKey, name);
    value(HKEY_CURRENT_USER, kGroupKey, "LNKDir");
    value(HKEY_CURRENT_USER, kDestinationKey, "RegDir");
    snapshot["key:HKLM uninstall entry"] = sim::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey) ? "yes" : "no";
    snapshot["key:HKCU maker key"] = sim::RegKeyExists(HKEY_CURRENT_USER, QM_MakerRegistryKey) ? "yes" : "no";
    snapshot["moves"] = std::to_string(sim::PendingMoves().size());
    return snapshot;
  }

  // How an installation is driven: every default taken but what is set
  // here, no restart and no start of the product at the end.
  struct Installation {
    std::string destination;      // typed into the destination dialog; empty: the one offered
    bool keepOthers = false;      // Yes to the question naming other programs' files
    std::string othersQuestion;   // that question's exact text; empty: any
    bool desktopOptions = true;   // both options of the Windows Interface stage
    std::string killedAt;         // the stage whose dialog kills the run when it comes up
    // The copying stage, which waits for no step of the user's, kills it
    // as its dialog comes up (before its work), or once its work has made
    // the archive.
    enum class Copying { NotKilled, KilledAsItComesUp, KilledAtTheArchive } copying = Copying::NotKilled;
  };

  // The copying stage's procedure for a run killed as it comes up.
  static INT_PTR CALLBACK KilledAsItComesUp(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) throw sim::ProcessKilled();
    return 0;
  }

  // An installation as `how` says; one killed at a stage ends its process there.
  void Install(const Installation& how) {
    ResetSetupState();
    sim::SetModulePath("D:\\DIST\\DISK1\\SETUP.EXE");
    std::vector<sim::Action> chosen;
    if (!how.destination.empty()) chosen.push_back(sim::SetText(IdDestinationEntry, how.destination));
    chosen.push_back(sim::Press(1));
    std::vector<sim::Step> steps = {sim::OnDialog("Destination Directory", chosen)};
    if (how.keepOthers) {
      steps.push_back(how.othersQuestion.empty() ? sim::AnswerAny(QM_ProductName, IDYES)
                                                 : sim::Answer(QM_ProductName, how.othersQuestion, IDYES));
    }
    steps.push_back(sim::OnDialog("License Agreement", {sim::Press(1)}));
    steps.push_back(sim::OnDialog("Program Group", {sim::Press(1)}));
    if (how.desktopOptions) {
      steps.push_back(sim::OnDialog("Windows Interface", {sim::Check(103), sim::Check(104), sim::Press(1)}));
      steps.push_back(sim::Answer(QM_ProductName, RestartPromptText(), IDNO));
      steps.push_back(sim::Answer(QM_ProductName, RunPromptText(), IDNO));
    } else {
      steps.push_back(sim::OnDialog("Windows Interface", {sim::Press(1)}));
      steps.push_back(sim::Answer(QM_ProductName, ShortCompletionText(), IDNO));
    }
    if (how.killedAt.empty() && how.copying == Installation::Copying::NotKilled) {
      sim::Script(steps);
      SetupRun();
      ASSERT_TRUE(sim::ScriptDone());
      return;
    }
    const std::string lastStep = how.killedAt.empty() ? "License Agreement" : how.killedAt;
    const auto stage = std::find_if(steps.begin(), steps.end(), [&](const sim::Step& step) {
      return step.kind == sim::Step::Dialog && step.caption == lastStep;
    });
    ASSERT_NE(stage, steps.end()) << lastStep;
    if (!how.killedAt.empty()) stage->actions = {sim::Do([] { throw sim::ProcessKilled(); })};
    steps.erase(stage + 1, steps.end());
    if (how.copying == Installation::Copying::KilledAsItComesUp) StageProcedures[StageVolumes] = KilledAsItComesUp;
    if (how.copying == Installation::Copying::KilledAtTheArchive) {
      const std::string archive = Upper("\\" QM_ArchiveName);
      sim::KillWhen([archive](const std::string& key, uint64_t) {
        return key.size() >= archive.size() && key.compare(key.size() - archive.size(), archive.size(), archive) == 0;
      });
    }
    sim::Script(steps);
    EXPECT_THROW(SetupRun(), sim::ProcessKilled);
    sim::EndProcess();
    ResetStageProcedures();
  }

  // An installation with both desktop options into `destination` (empty:
  // the one offered).
  void Install(const std::string& destination = "") { Install(Installation{destination}); }

  // Into the folder offered, Yes to the question naming other programs'
  // files, no desktop option.
  static Installation KeepingOthers() {
    Installation how;
    how.keepOthers = true;
    how.desktopOptions = false;
    return how;
  }

  // Runs `test` on a new machine of each family that has its Task Manager.
  void OnBothFamilies(const std::function<void()>& test) {
    for (const bool nt : {true, false}) {
      SCOPED_TRACE(nt ? "NT family" : "95 family");
      Start({nt, true});
      test();
    }
  }

  // Installed into C:\QA, then into C:\QB, which the uninstall entry names
  // from then on; then the next start of Windows.
  void InstallQaThenQb() {
    Install("C:\\QA");
    Install("C:\\QB");
    sim::Restart();
  }

  // Runs the uninstall entry's command as Windows runs it (the program
  // `program`), answering Yes to the first question, OK to the final box and,
  // when `restartAsked`, No to the restart question. Returns the final text.
  // The exit code says whether that text names files that were left.
  static std::string Uninstall(bool restartAsked, const std::string& program = kUninstaller) {
    ResetSetupState();
    sim::SetModulePath(program);
    std::vector<sim::Step> steps = {sim::Answer(QM_ProductName, ConfirmText(), IDYES), sim::AnswerAny(QM_ProductName, IDOK)};
    if (restartAsked) steps.push_back(sim::Answer(QM_ProductName, RestartQuestionText(), IDNO));
    sim::Script(steps);
    const int exitCode = UninstallRun();
    EXPECT_TRUE(sim::ScriptDone());
    std::string final, all;
    for (const std::string& event : sim::Events()) {
      if (event.find("|'" + kName + " has been removed") != std::string::npos) final = event;
      all += event + "\n";
    }
    if (final.empty()) ADD_FAILURE() << "no final box:\n" << all;
    const bool filesLeft = final.find("Could not be removed:") != std::string::npos ||
                           final.find("Left as they are") != std::string::npos;
    EXPECT_EQ(exitCode, filesLeft ? UninstallFilesLeft : UninstallRemoved) << final;
    return final;
  }

  // Runs the uninstaller `program`, in use while it runs as on Windows,
  // answering Yes to the first question, OK to the final box and No to the
  // restart question (a run that finds nothing left to do says so in its
  // first box), until its end or until the process is killed
  // (sim::KillAfterChanges): true when it was killed.
  static bool RunUntilKilled(const std::string& program) {
    ResetSetupState();
    sim::SetModulePath(program);
    sim::SetInUse(program);
    sim::Script({sim::AnswerAny(QM_ProductName, IDYES), sim::AnswerAny(QM_ProductName, IDOK),
                 sim::AnswerAny(QM_ProductName, IDNO)});
    bool killed = false;
    try {
      UninstallRun();
    } catch (const sim::ProcessKilled&) {
      killed = true;
    }
    sim::EndProcess();
    CloseRenameList();  // the process's own record of the list ends with it
    sim::SetInUse(program, false);
    return killed;
  }
};

// The snapshot without C:\QA and what it holds.
Snapshot OutsideQa(Snapshot snapshot) {
  for (auto it = snapshot.begin(); it != snapshot.end();) {
    it = it->first == "c/QA" || it->first.rfind("c/QA/", 0) == 0 ? snapshot.erase(it) : std::next(it);
  }
  return snapshot;
}

// What C:\QA holds in the snapshot.
Snapshot InQa(const Snapshot& snapshot) {
  Snapshot qa;
  for (const auto& [path, bytes] : snapshot) {
    if (path == "c/QA" || path.rfind("c/QA/", 0) == 0) qa[path] = bytes;
  }
  return qa;
}

// What C:\QA holds once its removal is done: the user's files alone.
Snapshot QaWithTheUsersFilesAlone() {
  return {{"c/QA", "<folder>"},
          {"c/QA/DESKTOP.DTP", Product()["DESKTOP.DTP"]},
          {"c/QA/SHAPES.LIB", Product()["SHAPES.LIB"]}};
}

// `snapshot` without the paths in `stay`, each of which it must hold.
Snapshot Without(Snapshot snapshot, const std::vector<std::string>& stay) {
  for (const std::string& path : stay) EXPECT_EQ(snapshot.erase(path), 1u) << path << " stays";
  return snapshot;
}

// The user's files in C:\QB, which its removal leaves.
const std::vector<std::string> kQbUsersFiles = {"c/QB", "c/QB/DESKTOP.DTP", "c/QB/SHAPES.LIB"};

// The table: a state of the system between the installation and the
// removal, and what the final message must say.
struct Case {
  std::string name;
  System system;
  bool restartFirst = true;   // Windows restarted after the installation
  bool installTwice = false;  // a second installation before that restart
  std::function<void()> between;  // the user's doing between installation and removal
  bool restartAsked = true;
  std::vector<std::string> said;   // parts of the final text
  std::vector<std::string> stays;  // what stays beyond the snapshot, relative to the sandbox
  std::function<void()> before;    // the machine's own settings before the installation
};

// Shown as its name in the test list and in failure messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UninstallStates : public UninstallTest, public ::testing::WithParamInterface<Case> {};

TEST_P(UninstallStates, TheMachineIsAsBeforeTheInstallationAfterTheNextStart) {
  const Case& c = GetParam();
  Start(c.system);
  if (c.before) c.before();
  const Snapshot before = Take();
  Install();
  if (c.installTwice) Install();
  if (c.restartFirst) sim::Restart();
  if (c.between) c.between();
  const std::string final = Uninstall(c.restartAsked);
  for (const std::string& part : c.said) EXPECT_NE(final.find(part), std::string::npos) << part << "\n" << final;
  sim::Restart();
  EXPECT_EQ(Without(Take(), c.stays), before);
}

const std::string kShellBack = kName + " as the Windows shell";
const std::string kKept = "Your own files stay in " + kDest + ": DESKTOP.DTP and SHAPES.LIB.";

const std::vector<std::string> kUserFilesStay =
    Joined(kFoldersToDest, {kDestInSnapshot + "/DESKTOP.DTP", kDestInSnapshot + "/SHAPES.LIB"});

std::vector<std::string> WithUsersTemporary() {
  std::vector<std::string> stays = kUserFilesStay;
  stays.push_back(kDestInSnapshot + "/~QM00001.TMP");
  return stays;
}

INSTANTIATE_TEST_SUITE_P(
    Uninstall, UninstallStates,
    ::testing::Values(
        Case{"ShellOursOnTheNtFamily", {}, true, false, nullptr, true,
             {kShellBack, "the " + kName + " Task Manager, ", "the shortcut", "the program group", "the uninstall entry",
              kKept, "Windows must be restarted"},
             kUserFilesStay},
        Case{"ShellOnThe95FamilyPutsBackTheTaskManager", {false, true}, true, false, nullptr, true,
             {kShellBack, "the " + kName + " Task Manager (the system's own is back)", kKept}, kUserFilesStay},
        // The shell and the Task Manager the machine had come back as they
        // were, quotes and arguments included.
        Case{"TheUsersShellAndTaskManagerComeBackOnTheNtFamily", {}, true, false, nullptr, true,
             {kShellBack, "the " + kName + " Task Manager, ", kKept}, kUserFilesStay,
             [] {
               sim::RegSetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell", "\"C:\\My Tools\\Desk Top.exe\" /quiet");
               sim::RegSetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman", "C:\\TOOLS\\PROCVIEW.EXE");
             }},
        Case{"TheUsersShellComesBackOnThe95Family", {false, true}, true, false, nullptr, true, {kShellBack, kKept},
             kUserFilesStay, [] { sim::WriteFile("C:\\WINDOWS\\SYSTEM.INI", "[boot]\r\nshell=progman.exe\r\n"); }},
        Case{"ShellOnThe95Family", {false, true}, true, false, nullptr, true, {kShellBack, kKept}, kUserFilesStay},
        Case{"ShellChangedByTheUser", {}, true, false,
             [] { sim::RegSetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell", "Explorer.exe"); }, false,
             {"No restart of Windows is needed."}, kUserFilesStay},
        Case{"NoTaskManagerBeforeTheInstallationSoNoBackup", {true, false}, true, false, nullptr, true,
             {"the " + kName + " Task Manager", kKept}, kUserFilesStay},
        Case{"FilesInUse", {}, true, false,
             [] {
               DeleteUsersFiles(kDest);
               sim::SetInUse(kDest + "\\" + kMainExe);
               sim::SetInUse(kUninstaller);
               sim::SetInUse(kSystemTaskManagerPath);
             },
             true,
             {"Removed: " + std::to_string(Product().size() + 1) + " files of " + kName, "In use now, removed or restored when Windows starts next:",
              "\r\n    " + kDest + "\\" + kMainExe + "\r\n",
              "\r\n    " + kUninstaller + "\r\n", "\r\n    " + kDest + "\r\n",
              "\r\n    C:\\PROGRAM FILES\r\n", "Windows must be restarted"},
             {}},
        Case{"FilesInUseOnThe95Family", {false, true}, true, false,
             [] {
               sim::SetInUse(kDest + "\\" + kMainExe);
               sim::SetInUse(kUninstaller);
               sim::SetInUse(kSystemTaskManagerPath);
             },
             true, {"In use now", kKept}, kUserFilesStay},
        Case{"TemporariesOfARunKilledWhileItWrote", {}, true, false,
             [] {
               // What the killed run listed in the record before it wrote.
               RecordTemporary(kDest, 1, kDest + "\\~QM00000.TMP");
               RecordTemporary(kDest, 2, "C:\\WINDOWS\\Help\\~qm00007.tmp");
               sim::WriteFile(kDest + "\\~QM00000.TMP", "cut short");
               sim::WriteFile("C:\\WINDOWS\\Help\\~qm00007.tmp", "cut short");
               sim::WriteFile(kDest + "\\~QM00001.TMP", "the user's own, of the same form");
             },
             true, {kShellBack, kKept}, WithUsersTemporary()},
        Case{"TwoInstallationsNotYetFollowedByARestart", {false, true}, false, true, nullptr, true,
             {kShellBack, kKept}, kUserFilesStay},
        Case{"TwoInstallationsNotYetFollowedByARestartOnTheNtFamily", {}, false, true, nullptr, true,
             {kShellBack, kKept}, kUserFilesStay}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Everything, the rename list included, for the runs that must change nothing.
Snapshot Everything(const fs::path& sandbox) {
  Snapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(sandbox)) {
    std::ifstream in(entry.path(), std::ios::binary);
    snapshot[entry.path().generic_string()] =
        entry.is_directory() ? "<folder>" : std::string(std::istreambuf_iterator<char>(in), {});
  }
  return snapshot;
}

TEST_F(UninstallTest, ASecondRunBeforeTheRestartSaysTheProductIsNotInstalledAndChangesNothing) {
  Install();
  sim::Restart();
  sim::SetInUse(kUninstaller);  // the running uninstaller waits for the restart
  Uninstall(true);
  ASSERT_TRUE(sim::Exists(kUninstaller));
  const Snapshot afterFirst = Everything(sandbox_);
  const auto moves = sim::PendingMoves().size();

  ResetSetupState();
  sim::Script({sim::Answer(QM_ProductName, NotInstalledText(kDest), IDOK)});
  EXPECT_EQ(UninstallRun(), UninstallNotInstalled);
  EXPECT_EQ(Everything(sandbox_), afterFirst);
  EXPECT_EQ(sim::PendingMoves().size(), moves);
}

TEST_F(UninstallTest, StartedFromAFolderThatIsNotTheInstallationItChangesNothing) {
  Install();
  sim::Restart();
  sim::WriteFile("C:\\OTHER\\UnInstal.Exe", *sim::ReadFile(kUninstaller));
  const Snapshot before = Everything(sandbox_);
  sim::SetModulePath("C:\\OTHER\\UnInstal.Exe");
  sim::Script({sim::Answer(QM_ProductName, NotInstalledText("C:\\OTHER"), IDOK)});
  EXPECT_EQ(UninstallRun(), UninstallNotInstalled);
  EXPECT_EQ(Everything(sandbox_), before);
}

TEST_F(UninstallTest, AnUninstallerWithoutACatalogueSaysSoAndChangesNothing) {
  Install();
  sim::WriteFile("C:\\OTHER\\UnInstal.Exe", "MZ");
  const Snapshot before = Everything(sandbox_);
  sim::SetModulePath("C:\\OTHER\\UnInstal.Exe");
  sim::Script({sim::AnswerAny(QM_ProductName, IDOK)});
  EXPECT_EQ(UninstallRun(), UninstallCouldNotStart);
  EXPECT_NE(sim::Events().back().find("cannot be read"), std::string::npos) << sim::Events().back();
  EXPECT_EQ(Everything(sandbox_), before);
}

TEST_F(UninstallTest, NoAtTheQuestionChangesNothing) {
  Install();
  const Snapshot before = Everything(sandbox_);
  ResetSetupState();
  sim::SetModulePath(kUninstaller);
  sim::Script({sim::Answer(QM_ProductName, ConfirmText(), IDNO)});
  EXPECT_EQ(UninstallRun(), UninstallCancelled);
  EXPECT_EQ(Everything(sandbox_), before);
}

TEST_F(UninstallTest, AFileThatCanBeNeitherRemovedNorScheduledIsNamed) {
  Install();
  sim::Restart();
  sim::SetInUse(kDest + "\\" + kMainExe);
  sim::SetInUse("C:\\WINDOWS\\WININIT.INI");  // the rename list cannot be written either
  const std::string final = Uninstall(true);
  EXPECT_NE(final.find("has been removed, except for what is named below."), std::string::npos) << final;
  EXPECT_NE(final.find("Could not be removed:\r\n    " + kDest + "\\" + kMainExe), std::string::npos) << final;
  EXPECT_TRUE(sim::Exists(kDest + "\\" + kMainExe));
}

TEST_F(UninstallTest, ATaskManagerChangedSinceTheInstallationStaysWithItsBackup) {
  Start({false, true});
  Install();
  sim::Restart();
  sim::WriteFile(kSystemTaskManagerPath, "another program's task manager");
  const std::string final = Uninstall(true);
  EXPECT_NE(final.find("Left as they are, because they were changed after the installation:\r\n    " +
                       kSystemTaskManagerPath),
            std::string::npos)
      << final;
  EXPECT_EQ(sim::ReadFile(kSystemTaskManagerPath), "another program's task manager");
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\" QM_TaskManagerBackupName), kSystemTaskManager);
}

// On the NT family a Task Manager that the user chose since the installation
// stays, and so does the shell the user chose.
TEST_F(UninstallTest, AWinlogonTaskManagerChangedSinceTheInstallationStays) {
  Install();
  sim::Restart();
  sim::RegSetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman", "C:\\TOOLS\\PROCVIEW.EXE");
  const std::string final = Uninstall(true);
  EXPECT_EQ(final.find("Task Manager"), std::string::npos) << final;
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman"), "C:\\TOOLS\\PROCVIEW.EXE");
  EXPECT_EQ(sim::ReadFile(kSystemTaskManagerPath), kSystemTaskManager);
}

// A file under a product file's name whose bytes are not the installation's
// (another program's, or the user's edit, also one of the same size) stays
// wherever it lies, and the final box names it; every other file goes.
struct ForeignFile {
  std::string name;
  std::string path;
  std::string bytes;
};

// Shown as its name in the test list and in failure messages.
void PrintTo(const ForeignFile& c, std::ostream* os) { *os << c.name; }

class UninstallForeignFiles : public UninstallTest, public ::testing::WithParamInterface<ForeignFile> {};

TEST_P(UninstallForeignFiles, StaysAndIsNamed) {
  const ForeignFile& c = GetParam();
  Install();
  sim::Restart();
  ASSERT_TRUE(sim::Exists(c.path));
  sim::WriteFile(c.path, c.bytes);
  const std::string final = Uninstall(true);
  EXPECT_NE(final.find("Left as they are, because they were changed after the installation:\r\n    " + c.path),
            std::string::npos)
      << final;
  EXPECT_EQ(sim::ReadFile(c.path), c.bytes);
  for (const char* gone : {"\\QMHOOK.DLL", "\\" QM_MainExeName, "\\UnInstal.Exe", "\\" QM_TaskManagerName}) {
    if (kDest + gone != c.path) {
      EXPECT_FALSE(sim::Exists(kDest + gone)) << gone;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Uninstall, UninstallForeignFiles,
    ::testing::Values(
        ForeignFile{"AnotherProgramsHelpFileOfTheSameSize", "C:\\WINDOWS\\Help\\GUIDE.HLP", "HELP TOPICS\r\n"},
        ForeignFile{"AnotherProgramsWindowsFolderFile", "C:\\WINDOWS\\" + kWindowsFolderFile, "another program's own"},
        ForeignFile{"AReadMeTheUserEdited", kDest + "\\README.TXT", "read me, and my notes"},
        ForeignFile{"AReadMeEditedToTheSameSize", kDest + "\\README.TXT", "READ ME"},
        ForeignFile{"ALibraryEditedToTheSameSize", kDest + "\\QMHOOK.DLL", std::string(4999, 'h') + "H"}),
    [](const ::testing::TestParamInfo<ForeignFile>& info) { return info.param.name; });

// Read-only files of the installation go at once, like any other; nothing
// is announced for the restart.
TEST_F(UninstallTest, ReadOnlyFilesAreRemoved) {
  Install();
  sim::Restart();
  for (const std::string& path : {kDest + "\\README.TXT", std::string("C:\\WINDOWS\\Help\\GUIDE.HLP"),
                                  kDest + "\\" + kMainExe}) {
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
  }
  const std::string final = Uninstall(true);
  EXPECT_EQ(final.find("In use now"), std::string::npos) << final;
  EXPECT_EQ(final.find("Could not be removed"), std::string::npos) << final;
  EXPECT_FALSE(sim::Exists(kDest + "\\README.TXT"));
  EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\Help\\GUIDE.HLP"));
  EXPECT_FALSE(sim::Exists(kDest + "\\" + kMainExe));
}

// A file the system refuses to delete without saying it is in use (the
// user lacks the rights) is named as one that could not be removed, and no
// deletion waits for the restart in its name.
TEST_F(UninstallTest, AFileThatCannotBeDeletedIsNamedAndNotAnnouncedForTheRestart) {
  OnBothFamilies([&] {
    Install();
    sim::Restart();
    const std::string hook = kDest + "\\QMHOOK.DLL";
    sim::SetChangeDenied(hook);
    const std::string final = Uninstall(true);
    EXPECT_NE(final.find("Could not be removed:\r\n    " + hook), std::string::npos) << final;
    EXPECT_EQ(final.find("In use now"), std::string::npos) << final;
    EXPECT_TRUE(sim::PendingMoves().empty());
    EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI").value_or("").find("QMHOOK"), std::string::npos);
    sim::Restart();
    EXPECT_TRUE(sim::Exists(hook));
  });
}

// An upgrade replaces a read-only file of the earlier installation in place
// instead of leaving a stand-in for the restart.
TEST_F(UninstallTest, AnUpgradeReplacesAReadOnlyFileOfTheEarlierInstallation) {
  Install();
  sim::Restart();
  const std::string readMe = kDest + "\\README.TXT";
  sim::WriteFile(readMe, "the earlier version");
  ASSERT_TRUE(SetFileAttributesA(readMe.c_str(), FILE_ATTRIBUTE_READONLY));
  Install();
  EXPECT_EQ(sim::ReadFile(readMe), Product()["README.TXT"]);
  EXPECT_FALSE(sim::Exists(kDest + "\\README.$$$"));
}

// Another program's files in the chosen folder (its uninstaller and its
// record of the same names as ours among them), kept by the installation on
// Yes to the question, come back under their own names with the removal; a
// kept file whose place holds a file that is not the installation's stays
// beside it and is named.
TEST_F(UninstallTest, TheFilesTheInstallationKeptComeBack) {
  OnBothFamilies([&] {
    const std::map<std::string, std::string> others = {{kDest + "\\README.TXT", "another program's read me"},
                                                       {kDest + "\\QMHOOK.DLL", "another program's library"},
                                                       {kUninstaller, "another program's uninstaller"},
                                                       {kDest + "\\UnInstal.Ini", "[Setup]\r\nApp=Other\r\n"}};
    for (const auto& [path, bytes] : others) sim::WriteFile(path, bytes);
    ASSERT_TRUE(SetFileAttributesA((kDest + "\\README.TXT").c_str(), FILE_ATTRIBUTE_READONLY));
    Install(KeepingOthers());
    ASSERT_TRUE(sim::Exists(kDest + "\\README.TXT.KEPT"));
    sim::Restart();
    sim::WriteFile(kDest + "\\QMHOOK.DLL", "the user's own library now");
    sim::SetInUse(kUninstaller);  // the running uninstaller
    const std::string final = Uninstall(true);
    EXPECT_NE(final.find(kDest + "\\QMHOOK.DLL.KEPT (kept from before the installation; " + kDest +
                         "\\QMHOOK.DLL is not " + kName + "'s and stays)"),
              std::string::npos)
        << final;
    sim::Restart();
    EXPECT_EQ(sim::ReadFile(kDest + "\\README.TXT"), others.at(kDest + "\\README.TXT"));
    EXPECT_NE(GetFileAttributesA((kDest + "\\README.TXT").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(sim::ReadFile(kUninstaller), others.at(kUninstaller)) << final;
    EXPECT_EQ(sim::ReadFile(kDest + "\\QMHOOK.DLL"), "the user's own library now");
    EXPECT_EQ(sim::ReadFile(kDest + "\\QMHOOK.DLL.KEPT"), others.at(kDest + "\\QMHOOK.DLL"));
    EXPECT_FALSE(sim::Exists(kDest + "\\README.TXT.KEPT"));
    EXPECT_FALSE(sim::Exists(kDest + "\\UnInstal.Exe.KEPT"));
    EXPECT_EQ(sim::ReadFile(kDest + "\\UnInstal.Ini"), others.at(kDest + "\\UnInstal.Ini"));
    EXPECT_FALSE(sim::Exists(kDest + "\\UnInstal.Ini.KEPT"));
  });
}

// A removal stopped after it put a kept file back: the next run leaves that
// file, which is the other program's again, and does not name it as changed.
TEST_F(UninstallTest, AKeptFileAlreadyPutBackByAStoppedRemovalIsNotNamed) {
  const std::string readMe = kDest + "\\README.TXT";
  sim::WriteFile(readMe, "another program's read me");
  Install(KeepingOthers());
  sim::Restart();
  // What the stopped removal did: its mark, then the file put back.
  RecordRemovalBegun(kDest);
  ASSERT_TRUE(MoveFileExA((readMe + ".KEPT").c_str(), readMe.c_str(), MOVEFILE_REPLACE_EXISTING));
  const std::string final = Uninstall(false);
  EXPECT_EQ(final.find(readMe), std::string::npos) << final;
  EXPECT_EQ(sim::ReadFile(readMe), "another program's read me");
  EXPECT_FALSE(sim::Exists(kDest + "\\QMHOOK.DLL"));
}

// Files whose names only look like what an installation leaves (the
// stand-in names .$$$, .$01-.$99, .100-.999 and the temporary ~QMnnnnn.TMP)
// are the user's and stay; a stand-in holding a product file's bytes, or
// named by a pending replacement, a temporary the record lists and a copy
// of a record change cut short go.
TEST_F(UninstallTest, LookAlikesOfStandInsAndTemporariesStayAndTrueOnesGo) {
  OnBothFamilies([&] {
    Install();
    sim::Restart();
    const std::vector<std::string> users = {kDest + "\\README.123",   kDest + "\\DESKTOP.500",
                                            kDest + "\\" + kMainStem + ".100",   kDest + "\\UnInstal.999",
                                            kDest + "\\QMHOOK.$01",   kDest + "\\~QM00003.TMP",
                                            "C:\\WINDOWS\\Help\\GUIDE.$$$"};
    for (const std::string& path : users) sim::WriteFile(path, "the user's " + path);
    std::vector<std::string> ours = {kDest + "\\QMHOOK.$02", "C:\\WINDOWS\\Help\\GUIDE.$01",
                                     kDest + "\\~QM00004.TMP"};
    sim::WriteFile(ours[0], Product()["QMHOOK.DLL"]);
    sim::WriteFile(ours[1], Product()["GUIDE.HLP"]);
    RecordTemporary(kDest, 1, ours[2]);
    sim::WriteFile(ours[2], "cut short");
    // A copy of a record change cut short: the record's first bytes.
    ours.push_back(kDest + "\\" + InstallRecordChangeName);
    sim::WriteFile(ours.back(), sim::ReadFile(InstallRecordPath(kDest)).value_or("").substr(0, 5));
    const std::string final = Uninstall(true);
    sim::Restart();
    for (const std::string& path : users) EXPECT_EQ(sim::ReadFile(path), "the user's " + path) << path;
    for (const std::string& path : ours) EXPECT_FALSE(sim::Exists(path)) << path;
  });
}

// A stand-in that a replacement still waiting for the restart names goes
// with the removal whatever its bytes (the main executable's of an upgrade,
// which no CRC states).
TEST_F(UninstallTest, AStandInNamedByAPendingReplacementGoes) {
  OnBothFamilies([&] {
    Install();
    sim::Restart();
    Install();  // the upgrade's main executable waits under the ".$$$" name
    ASSERT_TRUE(sim::Exists(kDest + "\\" + kMainStem + ".$$$"));
    Uninstall(true);
    EXPECT_FALSE(sim::Exists(kDest + "\\" + kMainStem + ".$$$"));
    sim::Restart();
    EXPECT_FALSE(sim::Exists(kDest + "\\" + kMainExe));
  });
}

// The installer's sweep of what a killed run left takes the temporaries the
// record lists, in each folder it names (a program group's too, where a
// shortcut is written), and leaves the user's files of the same form; the
// installation's end forgets the list.
TEST_F(UninstallTest, TheInstallersSweepTakesOnlyTheTemporariesTheRecordLists) {
  const std::string left = kDest + "\\~QM00007.TMP", leftHelp = "C:\\WINDOWS\\Help\\~QM00002.TMP";
  const std::string leftGroup = "C:\\GROUP\\~QM00001.TMP";
  const std::string users = kDest + "\\~QM00000.TMP", usersHelp = "C:\\WINDOWS\\Help\\~QM00009.TMP";
  const std::string usersGroup = "C:\\GROUP\\~QM00003.TMP";
  for (const std::string& path : {left, leftHelp, leftGroup, users, usersHelp, usersGroup}) {
    sim::WriteFile(path, "bytes of " + path);
  }
  RecordTemporary(kDest, 1, left);
  RecordTemporary(kDest, 2, leftHelp);
  RecordTemporary(kDest, 3, leftGroup);
  Install();
  EXPECT_FALSE(sim::Exists(left));
  EXPECT_FALSE(sim::Exists(leftHelp));
  EXPECT_FALSE(sim::Exists(leftGroup));
  EXPECT_EQ(sim::ReadFile(users), "bytes of " + users);
  EXPECT_EQ(sim::ReadFile(usersHelp), "bytes of " + usersHelp);
  EXPECT_EQ(sim::ReadFile(usersGroup), "bytes of " + usersGroup);
  EXPECT_TRUE(RecordedTemporaries(kDest).empty());
  EXPECT_EQ(sim::ReadFile(kDest + "\\" + kMainExe), Product()[QM_MainExeName]);
}

}  // namespace

// A removal whose files in use wait for the restart, then an installation
// before that restart: every file the installation writes withdraws the
// deletion the removal left for it, so the restart leaves the new
// installation whole (a "NUL" line on the 95 family, a delayed deletion on
// the NT family).
TEST_F(UninstallTest, ARemovalThenAnInstallationThenOneRestartLeavesTheNewInstallation) {
  OnBothFamilies([&] {
    Install();
    sim::Restart();
    const std::optional<std::string> ourUninstaller = sim::ReadFile(kUninstaller);
    ASSERT_TRUE(ourUninstaller);
    sim::SetInUse(kDest + "\\" + kMainExe);  // the running shell
    sim::SetInUse(kUninstaller);             // the running uninstaller
    Uninstall(true);
    ASSERT_TRUE(sim::Exists(kUninstaller)) << "the uninstaller waits for the restart";
    sim::SetInUse(kUninstaller, false);  // it has ended

    Install();
    sim::Restart();
    EXPECT_TRUE(sim::ReadFile(kUninstaller) == ourUninstaller) << "the new uninstaller is in place";
    EXPECT_EQ(sim::ReadFile(kDest + "\\" + kMainExe), Product()[QM_MainExeName]);
    EXPECT_FALSE(sim::Exists(kDest + "\\" + kMainStem + ".$$$"));
    EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString"), "\"" + kUninstaller + "\"");
    for (const auto& [name, bytes] : Product()) {
      if (name == "GUIDE.HLP" || name == kWindowsFolderFile) continue;
      EXPECT_TRUE(sim::Exists(kDest + "\\" + name)) << name;
    }
  });
}

// One program at a time: while an installation or a removal holds its
// mutex, the uninstaller and SETUP.EXE say which one runs and end having
// changed nothing; once it has ended, they run as usual.
TEST_F(UninstallTest, WhileAnInstallationOrARemovalRunsTheOtherProgramSaysSoAndChangesNothing) {
  const struct {
    const char* what;
    SingleRun (*holder)();
    bool setupStarted;  // SETUP.EXE is started, else the uninstaller
    std::string text;
  } cases[] = {
      {"the uninstaller during an installation", ClaimSingleRun, false, InstallationRunningText()},
      {"the uninstaller during a removal", ClaimSingleRemoval, false, RemovalAlreadyRunningText()},
      {"SETUP.EXE during a removal", ClaimSingleRemoval, true, RemovalRunningText()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start({});
    Install();
    sim::Restart();
    const Snapshot before = Everything(sandbox_);
    SingleRun underWay = c.holder();
    ASSERT_TRUE(underWay.mutex);
    ASSERT_FALSE(underWay.otherRunning);
    ResetSetupState();
    sim::SetModulePath(c.setupStarted ? "D:\\DIST\\DISK1\\SETUP.EXE" : kUninstaller);
    sim::Script({sim::Answer(QM_ProductName, c.text, IDOK)});
    if (c.setupStarted) {
      EXPECT_EQ(SetupRun(), SetupCouldNotStart);
    } else {
      EXPECT_EQ(UninstallRun(), UninstallCouldNotStart);
    }
    EXPECT_TRUE(sim::ScriptDone());
    EXPECT_EQ(Everything(sandbox_), before);

    underWay.mutex.reset();
    if (c.setupStarted) {
      Install();
    } else {
      Uninstall(true);
      EXPECT_FALSE(sim::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    }
  }
}

// Killed after each change the removal makes to the disks and the registry
// (a file deleted or renamed, a line or a delayed move registered, a folder
// or a registry value removed), with the uninstaller in use while it runs
// as on Windows: right after the kill, an uninstall entry still names an
// uninstaller that is there; the entry's command, or else the uninstaller
// left in its folder, run again to the end, and after the next start the
// machine is as before the installation. On the NT family without the
// user's files, so that every folder must go too.
TEST_F(UninstallTest, ARemovalKilledAfterAnyOfItsChangesIsFinishedByTheNextRunAndTheRestart) {
  const struct {
    const char* family;
    System system;
    bool userFiles;
  } families[] = {{"NT family", {true, true}, false}, {"95 family", {false, true}, true}};
  for (const auto& f : families) {
    bool killed = true;
    for (uint64_t change = 1; killed; ++change) {
      SCOPED_TRACE(std::string(f.family) + ", killed after change " + std::to_string(change));
      Start(f.system);
      const Snapshot before = Take();
      Install();
      sim::Restart();
      if (!f.userFiles) DeleteUsersFiles(kDest);
      sim::KillAfterChanges(change);
      killed = RunUntilKilled(kUninstaller);
      if (killed) {
        const auto command = sim::RegGetString(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString");
        if (command) {
          ASSERT_TRUE(sim::Exists(CommandProgram(*command))) << "the entry names a missing uninstaller";
          ASSERT_FALSE(RunUntilKilled(CommandProgram(*command)));
        } else if (sim::Exists(kUninstaller)) {
          ASSERT_FALSE(RunUntilKilled(kUninstaller));
        }
        sim::Script({});
      }
      sim::Restart();
      ASSERT_EQ(Without(Take(), f.userFiles ? kUserFilesStay : std::vector<std::string>{}), before);
    }
  }
}

// Installed into C:\QA, then into C:\QB, which the uninstall entry names
// from then on: QA's uninstaller takes away only its own folder (the
// user's files stay there) and says so; the help file, the Windows folder's
// file, the driver, the registry script, the shell, the Task Manager, the
// group with its shortcut, LNKDir and the entry stay QB's, byte for byte.
// QB's uninstaller then gives the machine back as it was.
TEST_F(UninstallTest, AnOlderInstallationsRemovalTakesOnlyItsOwnFolderAndLeavesTheNewerWhole) {
  OnBothFamilies([&] {
    const Snapshot before = Take();
    InstallQaThenQb();
    const Snapshot bothInstalled = Take();

    const std::string final = Uninstall(false, "C:\\QA\\UnInstal.Exe");
    EXPECT_NE(final.find("Only the files in C:\\QA were removed. The installation of " + kName + " in C:\\QB, which "
                         "Windows lists for removal, keeps"),
              std::string::npos)
        << final;
    EXPECT_NE(final.find("No restart of Windows is needed."), std::string::npos) << final;
    sim::Restart();
    const Snapshot afterQa = Take();
    EXPECT_EQ(OutsideQa(afterQa), OutsideQa(bothInstalled));
    EXPECT_EQ(InQa(afterQa), QaWithTheUsersFilesAlone());

    Uninstall(true, "C:\\QB\\UnInstal.Exe");
    sim::Restart();
    EXPECT_EQ(Without(OutsideQa(Take()), kQbUsersFiles), before);
  });
}

// Another program's help file of the product's name, kept by the first
// installation (C:\QA, nothing registered yet) before it wrote its own:
// QA's removal beside the newer QB hands the kept file over to QB's record,
// as the help file is QB's now; QB's removal puts it back, and the machine
// is as it was before both.
TEST_F(UninstallTest, AKeptFileOfASharedFolderGoesWithTheNewerInstallationAndComesBackWithItsRemoval) {
  Start({true, true});
  const std::string help = "C:\\WINDOWS\\Help\\GUIDE.HLP";
  sim::WriteFile(help, "another program's help");
  const Snapshot before = Take();
  Installation keeping{"C:\\QA"};
  keeping.keepOthers = true;
  keeping.othersQuestion = ForeignFilesText("C:\\QA", {help});
  Install(keeping);
  Install("C:\\QB");
  sim::Restart();

  Uninstall(false, "C:\\QA\\UnInstal.Exe");
  sim::Restart();
  EXPECT_NE(sim::ReadFile(help), "another program's help") << "the help file stays QB's";
  ASSERT_EQ(KeptFiles("C:\\QB").size(), 1u) << "QB's record now holds the kept file";
  EXPECT_EQ(KeptFiles("C:\\QB")[0].target, help);

  Uninstall(true, "C:\\QB\\UnInstal.Exe");
  sim::Restart();
  EXPECT_EQ(sim::ReadFile(help), "another program's help");
  EXPECT_EQ(Without(OutsideQa(Take()), kQbUsersFiles), OutsideQa(before));
}

// The destination's parent folders that the installation made are recorded
// and taken back once empty, deepest first: at once, or, where the
// uninstaller in use keeps the destination until the next start, by the NT
// family's delayed deletions after its files. A parent that holds anything
// else stays with it, and one that was there before stays even when empty.
TEST_F(UninstallTest, TheParentFoldersTheInstallationMadeGoWhenEmpty) {
  const struct {
    const char* what;
    bool nt;
    std::string destination;
    bool uninstallerInUse;
    std::string othersFile;  // a file of another program, put there after the installation
    std::string folderBefore;  // an empty folder on the way, there before the installation
  } cases[] = {
      {"a parent with a letter of the code page", true, "C:\\Programme\\\xDC" "ber Toolbox", false, "", ""},
      {"a deep path, removed at the restart", true, "C:\\A\\B\\C\\D\\E\\Toolbox", true, "", ""},
      {"a deep path on the 95 family", false, "C:\\A\\B\\C\\D\\E\\Toolbox", false, "", ""},
      {"a parent that holds another file", true, "C:\\Programme\\\xDC" "ber Toolbox", true,
       "C:\\Programme\\NOTES.TXT", ""},
      {"a maker's folder that was there before", true, "C:\\Maker\\Toolbox", false, "", "C:\\Maker"},
      {"a maker's folder there before, above a new one", true, "C:\\Maker\\Tools\\Toolbox", true, "", "C:\\Maker"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start({c.nt, true});
    if (!c.folderBefore.empty()) {
      ASSERT_TRUE(CreateDirectoryA(c.folderBefore.c_str(), nullptr));
    }
    const Snapshot before = Take();
    Install(c.destination);
    sim::Restart();
    DeleteUsersFiles(c.destination);
    if (!c.othersFile.empty()) sim::WriteFile(c.othersFile, "another program's");
    if (c.uninstallerInUse) sim::SetInUse(c.destination + "\\UnInstal.Exe");
    Uninstall(true, c.destination + "\\UnInstal.Exe");
    sim::Restart();
    // (the installer made the folders as the entry field gave it the text, in capitals)
    const std::vector<std::string> others = {"c/PROGRAMME", "c/PROGRAMME/NOTES.TXT"};
    EXPECT_EQ(Without(Take(), c.othersFile.empty() ? std::vector<std::string>{} : others), before);
  }
}

// A first run killed at a stage, a whole run into the same destination,
// then the removal gives the machine back as it was. Killed once the
// copying has made the archive, the run leaves the destination's parent
// folders it made; the next run finds them there and makes none, but the
// record the first run wrote as it made them still names them, so the
// removal takes them back all the same.
// Killed once its files, the main executable with them, are in place (at
// the program group): the next run knows the main executable by the bytes
// the record states and asks nothing (a question would be a box no step
// expects). A main executable the user replaced afterwards is not the
// installation's: it stays, named.
TEST_F(UninstallTest, ARunKilledAndRunAgainIsRemovedWhole) {
  const std::string mainExe = kDest + "\\" + kMainExe;
  const struct {
    const char* what;
    std::string destination;  // empty: the one offered
    const char* killedAt;  // "": at the archive the copying made
    std::string left;  // what the killed run left
    bool replacedByTheUser;  // the main executable, after the whole run
  } cases[] = {
      {"killed at the archive: its parent folders", "C:\\Programme\\\xDC" "ber Toolbox", "",
       "C:\\Programme\\\xDC" "ber Toolbox", false},
      {"killed at the program group: its main executable", "", "Program Group", mainExe, false},
      {"killed at the program group: its main executable, replaced by the user", "", "Program Group", mainExe, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start({true, true});
    const Snapshot before = Take();
    Installation killed{c.destination};
    killed.killedAt = c.killedAt;
    if (killed.killedAt.empty()) killed.copying = Installation::Copying::KilledAtTheArchive;
    Install(killed);
    ASSERT_TRUE(sim::Exists(c.left)) << "the killed run left it";
    Install(c.destination);
    sim::Restart();
    DeleteUsersFiles(c.destination.empty() ? kDest : c.destination);
    if (c.replacedByTheUser) sim::WriteFile(mainExe, "the user's own program");
    const std::string final = Uninstall(true, (c.destination.empty() ? kDest : c.destination) + "\\UnInstal.Exe");
    sim::Restart();
    if (!c.replacedByTheUser) {
      EXPECT_EQ(Take(), before);
      continue;
    }
    EXPECT_NE(final.find(mainExe), std::string::npos) << final;
    EXPECT_EQ(sim::ReadFile(mainExe), "the user's own program");
    EXPECT_EQ(Without(Take(), Joined(kFoldersToDest, {kDestInSnapshot + "/" + kMainExe})), before);
  }
}

// A run killed before the copying stage's work (at the licence, or as the
// copying stage comes up) has written nothing: the destination's folders,
// its record and the copies of another program's files it was let replace
// are made only then. The machine is as it was, but for the maker's key,
// which proposing the destination opens and so makes; and after a whole
// run into another folder, or into the same one, and its removal, it is as
// it was in full.
TEST_F(UninstallTest, ARunKilledBeforeTheCopyingLeavesNothing) {
  using Copying = Installation::Copying;
  const std::string othersFile = kDest + "\\README.TXT";
  const std::string elsewhere = "C:\\QA";
  const struct {
    const char* what;
    const char* killedAt;
    Copying copying;
    bool othersFileKept;  // another program's file in the destination, Yes to keeping it
  } kills[] = {
      {"at the licence", "License Agreement", Copying::NotKilled, false},
      {"at the licence, another program's file kept", "License Agreement", Copying::NotKilled, true},
      {"as the copying comes up", "", Copying::KilledAsItComesUp, false},
      {"as the copying comes up, another program's file kept", "", Copying::KilledAsItComesUp, true},
  };
  const auto withoutMakersKey = [](Snapshot snapshot) {
    snapshot.erase("key:HKCU maker key");
    return snapshot;
  };
  for (const auto& c : kills) {
    for (const bool sameFolder : {false, true}) {
      SCOPED_TRACE(std::string("killed ") + c.what + (sameFolder ? ", run again there" : ", run again elsewhere"));
      Start({true, true});
      if (c.othersFileKept) sim::WriteFile(othersFile, "another program's read me");
      const Snapshot before = Take();
      Installation killed;
      killed.keepOthers = c.othersFileKept;
      killed.killedAt = c.killedAt;
      killed.copying = c.copying;
      Install(killed);
      EXPECT_EQ(withoutMakersKey(Take()), withoutMakersKey(before));

      Installation next{sameFolder ? "" : elsewhere};
      next.keepOthers = sameFolder && c.othersFileKept;
      Install(next);
      sim::Restart();
      const std::string folder = sameFolder ? kDest : elsewhere;
      DeleteUsersFiles(folder);
      Uninstall(true, folder + "\\UnInstal.Exe");
      sim::Restart();
      EXPECT_EQ(Take(), before);
    }
  }
}

// The uninstaller of an earlier installation started while SETUP.EXE is at
// its program group stage: it says that an installation runs and ends at
// once, and the installation goes on to a complete product.
TEST_F(UninstallTest, TheUninstallerStartedDuringAnInstallationEndsAndTheInstallationCompletes) {
  Install();
  sim::Restart();
  ResetSetupState();
  sim::SetModulePath("D:\\DIST\\DISK1\\SETUP.EXE");
  const auto removalMeanwhile = sim::Do([] {
    sim::SetModulePath(kUninstaller);
    UninstallRun();
    sim::SetModulePath("D:\\DIST\\DISK1\\SETUP.EXE");
  });
  sim::Script({sim::OnDialog("Destination Directory", {sim::Press(1)}),
               sim::OnDialog("License Agreement", {sim::Press(1)}),
               sim::OnDialog("Program Group", {removalMeanwhile, sim::Press(1)}),
               sim::Answer(QM_ProductName, InstallationRunningText(), IDOK),
               sim::OnDialog("Windows Interface", {sim::Press(1)}),
               sim::AnswerAny(QM_ProductName, IDNO), sim::AnswerAny(QM_ProductName, IDNO)});
  SetupRun();
  EXPECT_TRUE(sim::ScriptDone());
  for (const auto& [name, bytes] : Product()) {
    if (name == "GUIDE.HLP" || name == kWindowsFolderFile) continue;
    EXPECT_EQ(sim::ReadFile(kDest + "\\" + name), bytes) << name;
  }
  EXPECT_TRUE(sim::Exists(kUninstaller));
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString"), "\"" + kUninstaller + "\"");
}

// QA's removal beside QB's installation killed after each of its changes,
// then run again from its folder while its record is there: after the next
// start QB is whole and QA holds only the user's files.
TEST_F(UninstallTest, AnOlderInstallationsRemovalKilledAnywhereIsFinishedAndLeavesTheNewerWhole) {
  const std::string qa = "C:\\QA\\UnInstal.Exe";
  bool killed = true;
  for (uint64_t change = 1; killed; ++change) {
    SCOPED_TRACE("killed after change " + std::to_string(change));
    Start({});
    InstallQaThenQb();
    const Snapshot both = OutsideQa(Take());
    sim::KillAfterChanges(change);
    killed = RunUntilKilled(qa);
    if (killed && sim::Exists(qa) && sim::Exists("C:\\QA\\UnInstal.Ini")) {
      ASSERT_FALSE(RunUntilKilled(qa));
    }
    sim::Script({});
    sim::Restart();
    const Snapshot after = Take();
    ASSERT_EQ(OutsideQa(after), both);
    ASSERT_EQ(InQa(after), QaWithTheUsersFilesAlone());
  }
}

// The newer installation's folder deleted by hand, its entry left naming an
// uninstaller that is gone: the older installation's removal takes back
// everything, the stale entry with it.
TEST_F(UninstallTest, AnEntryNamingAGoneUninstallerLeavesTheOlderInstallationsRemovalWhole) {
  Start({});
  const Snapshot before = Take();
  InstallQaThenQb();
  std::filesystem::remove_all(sim::HostPath("C:\\QB"));
  const std::string final = Uninstall(true, "C:\\QA\\UnInstal.Exe");
  EXPECT_EQ(final.find("Only the files in"), std::string::npos) << final;
  EXPECT_NE(final.find("the uninstall entry"), std::string::npos) << final;
  sim::Restart();
  EXPECT_EQ(OutsideQa(Take()), before);
}
