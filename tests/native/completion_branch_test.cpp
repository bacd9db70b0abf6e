// The completion branch as a whole: the real GROUP and REPLACE stages and the
// system changes after them, behind stand-ins for the first four stages that
// leave the product's files at the destination as the extraction would.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "integration/completion_steps.h"
#include "integration/group.h"
#include "package/catalog.h"
#include "integration/replace.h"
#include "setup/completion.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/install_record.h"
#include "setup/rename_list.h"
#include "setup/setup_run.h"
#include "ui/destination.h"
#include "sim_fixture.h"
#include "tests/native/dist_fixture.h"

namespace {

// `name` in upper case (ASCII).
std::string Upper(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return name;
}

// The short name of a folder name without dots: itself when it fits 8.3,
// else its first six characters other than blanks and "~1".
std::string ShortFolderName(const std::string& name) {
  if (name.size() <= 8 && name.find(' ') == std::string::npos) return name;
  std::string kept;
  for (char ch : name) if (ch != ' ') kept += ch;
  return kept.substr(0, 6) + "~1";
}

// The names of the description the build was made for. The destination
// (which the stand-in stage chooses) is named after the product's subkey.
const std::string kDestFolder = Upper(QM_DestinationSubkey);
const std::string kDest = "C:\\PROGRAM FILES\\" + kDestFolder;
const std::string kDestShort = "C:\\PROGRA~1\\" + ShortFolderName(kDestFolder);
const std::string kName = QM_ProductName;
const std::string kMainExe = QM_MainExeName;
const std::string kMainWaiting = ChangeExtension(kMainExe, ".$$$");  // the main executable waiting for the restart
const std::string kShell = QM_ShellProgramName;
const char kGroup[] = "C:\\WINDOWS\\Start Menu\\Programs\\" QM_MakerFolder "\\" QM_ShortcutName;
const char kPrograms[] = "C:\\WINDOWS\\Start Menu\\Programs";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" QM_ProductName;
const char kWinlogonKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char kSystemIni[] = "C:\\WINDOWS\\SYSTEM.INI";
const char kSystemIniBefore[] = "[boot]\r\nshell=Explorer.exe\r\n[386Enh]\r\n";
const char kSystemTaskManager[] = "the system's own Task Manager";
const std::string kDriverName = QM_DriverName;
const std::string kDriver = "C:\\WINDOWS\\System32\\Drivers\\" + kDriverName;
const std::string kTaskManName = QM_TaskManagerName;
// The system's Task Manager, which the product's replaces on the 95 family.
const std::string kTaskMan = std::string("C:\\WINDOWS\\") + SystemTaskManagerName;
const char kBackup[] = "C:\\WINDOWS\\" QM_TaskManagerBackupName;
const std::string kScriptName = QM_RegistryScriptName;
const std::string kScriptCopy = kDest + "\\" QM_RegistryScriptCopyName;
const std::string kTaskmanOurs = "\"" + kDest + "\\" + kTaskManName + "\"";
const char kLink[] = "C:\\WINDOWS\\Start Menu\\Programs\\" QM_MakerFolder "\\" QM_ShortcutName "\\" QM_ShortcutName ".LNK";

// The product's files; the shell program too where it is not the main executable.
std::vector<std::string> ProductFiles() {
  std::vector<std::string> files = {kMainExe, "UnInstal.Exe", kDriverName, kTaskManName, kScriptName};
  if (Upper(kShell) != Upper(kMainExe)) files.push_back(kShell);
  return files;
}

int ProductVersion = 1;
std::string Content(const std::string& name, int version) { return name + " version " + std::to_string(version); }

// The first four stages: each does its part and ends with 1 at once.
INT_PTR CALLBACK ChooseDestination(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    DestinationDir = kDest;
    MakeDirectories(kDest);
    EndDialog(dialog, 1);
  }
  return 0;
}
INT_PTR CALLBACK PassOn(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) EndDialog(dialog, 1);
  return 0;
}
// Writes the product's files; the main executable under the ".$$$" name with
// its rename line when an earlier one is there, as the extraction does.
INT_PTR CALLBACK Extract(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return 0;
  for (const std::string& name : ProductFiles()) {
    std::string path = JoinPath(DestinationDir, name);
    if (name == SetupConfig.MainExeName && sim::Exists(path)) {
      SetupConfig.MainExeName = ChangeExtension(SetupConfig.MainExeName, ".$$$");
      const std::string newPath = JoinPath(DestinationDir, SetupConfig.MainExeName);
      sim::WriteFile(newPath, Content(name, ProductVersion));
      char oldShort[256] = {}, newShort[256] = {};
      GetShortPathNameA(path.c_str(), oldShort, 255);
      GetShortPathNameA(newPath.c_str(), newShort, 255);
      AddRename(oldShort, newShort);
      continue;
    }
    sim::WriteFile(path, Content(name, ProductVersion));
  }
  EndDialog(dialog, 1);
  return 0;
}

struct Options {
  bool groupOk = true;
  bool taskManager = false;
  bool desktop = false;
  bool replaceOk = true;
  std::vector<std::string> failed;  // the steps the final prompt names
  bool restart = false;             // a restart is asked for without an option (a file waits for it)
  // The Task Manager option alone asks for no restart: the NT family's
  // Winlogon value without a registry script to schedule.
  bool taskManagerNeedsNoRestart = false;
};

class CompletionBranchTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    Prepare();
  }
  void TearDown() override {
    ResetStageProcedures();
    SimTest::TearDown();
  }

  // A machine with the Windows folder as a first installation finds it;
  // `wow64`: the installer runs as a 32-bit program on 64-bit Windows.
  void StartMachine(bool ntFamily, bool wow64 = false) {
    sim::Config config;
    config.ntFamily = ntFamily;
    config.wow64 = wow64;
    StartWorld(config);
    Prepare();
  }
  void Prepare() {
    ProductVersion = 1;
    sim::WriteFile("A:\\SETUP.EXE", distfix::SmallSetup());
    sim::WriteFile(kTaskMan, kSystemTaskManager);
    sim::WriteFile(kSystemIni, kSystemIniBefore);
    std::filesystem::create_directories(sim::HostPath("C:\\WINDOWS\\System32\\Drivers"));
    std::filesystem::create_directories(sim::HostPath(kPrograms));
    sim::RegSetString(HKEY_CURRENT_USER, kShellFolders, "Programs", kPrograms);
    sim::RegSetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell", "Explorer.exe");
    StageProcedures = {ChooseDestination, PassOn, PassOn, Extract, GroupDlgProc, ReplaceDlgProc};
  }

  // One installation with the given answers; the final prompts are answered
  // No. Returns the first prompt's text.
  std::string Install(const Options& o) {
    // Every run is a new process: the settings start from their build values.
    SetupConfig = InitialSetupConfig();
    std::string firstPrompt;
    const bool restart =
        o.restart || (o.replaceOk && ((o.taskManager && !o.taskManagerNeedsNoRestart) || o.desktop));
    std::vector<sim::Step> script = {
        sim::OnDialog("Program Group", {sim::Press(o.groupOk ? IDOK : IDCANCEL)}),
        sim::OnDialog("Windows Interface", {sim::Check(ReplaceTaskManagerBox, o.taskManager),
                                            sim::Check(ActiveDesktopBox, o.desktop),
                                            sim::Press(o.replaceOk ? IDOK : IDCANCEL)}),
    };
    if (restart) {
      script.push_back(sim::Answer(kName, RestartPromptText(o.failed), IDNO));
      script.push_back(sim::Answer(kName, RunPromptText(), IDNO));
    } else {
      script.push_back(sim::Answer(kName, ShortCompletionText(o.failed), IDNO));
    }
    sim::Script(script);
    SetupRun();
    EXPECT_TRUE(sim::ScriptDone()) << sim::StepsLeft() << " step(s) left";
    EXPECT_FALSE(SetupTerminated);
    return restart ? "restart" : "short";
  }

  static std::optional<std::string> Reg(HKEY root, const char* key, const char* name) {
    return sim::RegGetString(root, key, name);
  }
  static std::optional<std::string> File(const std::string& path) { return sim::ReadFile(path); }
  static std::string IniShell() {
    char value[256] = {};
    GetPrivateProfileStringA("boot", "shell", "", value, sizeof value, kSystemIni);
    return value;
  }
};

const std::string kScriptLine = "C:\\WINDOWS\\" + kScriptName + "=" + kDestShort + "\\" QM_RegistryScriptCopyName "\r\n";

TEST_F(CompletionBranchTest, EachOptionOnBothFamilies) {
  struct Case {
    const char* name;
    Options options;
  };
  const Case cases[] = {
      {"no option", {true, false, false, true}},
      {"Task Manager", {true, true, false, true}},
      {"desktop", {true, false, true, true}},
      {"both", {true, true, true, true}},
      {"both ticked, then Cancel", {true, true, true, false}},
  };
  for (bool nt : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(nt ? "NT family, " : "95 family, ") + c.name);
      StartMachine(nt);
      Install(c.options);
      const bool taskManager = c.options.replaceOk && c.options.taskManager;
      const bool desktop = c.options.replaceOk && c.options.desktop;

      // The uninstall entry, always; quoted for the blank in the destination.
      EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), kName);
      EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString"), "\"" + kDest + "\\UnInstal.Exe\"");
      // The driver, on the NT family whatever REPLACE said.
      EXPECT_EQ(File(kDriver), nt ? std::optional<std::string>(Content(kDriverName, 1)) : std::nullopt);

      // The Task Manager: on the NT family the Winlogon value, the Windows
      // folder's file untouched; on the 95 family the file with its backup.
      // Then the registry script's copy and its line.
      EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman"),
                nt && taskManager ? std::optional<std::string>(kTaskmanOurs) : std::nullopt);
      EXPECT_EQ(File(kTaskMan), taskManager && !nt ? Content(kTaskManName, 1) : kSystemTaskManager);
      EXPECT_EQ(File(kBackup), taskManager && !nt ? std::optional<std::string>(kSystemTaskManager) : std::nullopt);
      EXPECT_EQ(File(kScriptCopy), taskManager ? std::optional<std::string>(Content(kScriptName, 1)) : std::nullopt);
      EXPECT_EQ(File("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\n" + (taskManager ? kScriptLine : ""));
      if (nt) {
        EXPECT_EQ(sim::PendingMoves().size(), taskManager ? 1u : 0u);
      }

      // The shell: Winlogon on the NT family, SYSTEM.INI by the short path on the 95 family.
      const bool ntShell = nt && desktop, iniShell = !nt && desktop;
      EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell"),
                ntShell ? "\"" + kDest + "\\" + kShell + "\"" : "Explorer.exe");
      EXPECT_EQ(File(kSystemIni), iniShell ? "[boot]\r\nshell=" + kDestShort + "\\" + kShell + "\r\n[386Enh]\r\n"
                                           : kSystemIniBefore);

      // GROUP ended with 1: the shortcut is there.
      const auto link = sim::ReadShortcut(kLink);
      ASSERT_TRUE(link);
      EXPECT_EQ(link->path, kDest + "\\" + kMainExe);
      EXPECT_EQ(link->workingDir, kDest);
      EXPECT_EQ(link->showCmd, 1);
    }
  }
}

// Besides its two names, the entry tells the system's list of programs the
// icon, version, maker, folder and size, and that it offers the removal
// only; the folder is remembered for the next installation. Whatever REPLACE
// said, on both families.
TEST_F(CompletionBranchTest, TheEntryDescribesTheInstallationAndTheFolderIsRemembered) {
  for (const bool nt : {true, false}) {
    for (const bool replaceOk : {true, false}) {
      SCOPED_TRACE(std::string(nt ? "NT family" : "95 family") + (replaceOk ? ", OK" : ", Cancel"));
      StartMachine(nt);
      Install({true, false, false, replaceOk});
      EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayIcon"), kDest + "\\UnInstal.Exe");
      EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion"), QM_Version);
      EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "Publisher"), QM_Publisher);
      EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation"), kDest);
      ASSERT_GT(TotalUnpackedSize, 0);
      EXPECT_EQ(sim::RegGetDword(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize"),
                static_cast<DWORD>((TotalUnpackedSize + 1023) / 1024));
      EXPECT_EQ(sim::RegGetDword(HKEY_LOCAL_MACHINE, kUninstallKey, "NoModify"), 1u);
      EXPECT_EQ(sim::RegGetDword(HKEY_LOCAL_MACHINE, kUninstallKey, "NoRepair"), 1u);
      EXPECT_EQ(Reg(HKEY_CURRENT_USER, QM_MakerRegistryKey "\\" QM_DestinationSubkey, "RegDir"), kDest);
      EXPECT_EQ(ReadDefaultDestination(), kDest) << "the next installation proposes the same folder";
    }
  }
}

TEST(EstimatedSize, IsTheCataloguesLengthInKilobytesRoundedUp) {
  const struct {
    int32_t bytes;
    DWORD kilobytes;
  } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {0x7fffffff, 2097152}};
  for (const auto& c : cases) {
    TotalUnpackedSize = c.bytes;
    EXPECT_EQ(EstimatedSizeKb(), c.kilobytes) << c.bytes;
  }
  TotalUnpackedSize = 0;
}

// The shell and the NT family's Task Manager value found before the
// installation are kept in its record for the removal, quotes and all; a
// second installation finds its own and keeps the first one's record.
TEST_F(CompletionBranchTest, TheShellAndTheTaskManagerFoundBeforeAreRecorded) {
  struct Case {
    const char* name;
    bool nt;
    std::function<void()> before;
    std::optional<std::string> shell, taskman;
  };
  const Case cases[] = {
      {"NT family, both values", true,
       [] {
         sim::RegSetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell", "\"C:\\My Tools\\Desk Top.exe\" /quiet");
         sim::RegSetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman", "C:\\TOOLS\\PROCVIEW.EXE");
       },
       "\"C:\\My Tools\\Desk Top.exe\" /quiet", "C:\\TOOLS\\PROCVIEW.EXE"},
      {"NT family, no Taskman", true, nullptr, "Explorer.exe", std::nullopt},
      {"NT family, no shell value", true,
       [] { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kWinlogonKey); }, std::nullopt, std::nullopt},
      {"95 family", false, [] { sim::WriteFile(kSystemIni, "[boot]\r\nshell=progman.exe\r\n"); }, "progman.exe",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartMachine(c.nt);
    if (c.before) c.before();
    Install({true, true, true, true});
    EXPECT_EQ(PreviousValue(kDest, PreviousShell), c.shell);
    EXPECT_EQ(PreviousValue(kDest, PreviousTaskman), c.taskman);
    EXPECT_TRUE(IsInstallRecord(kDest));
    ProductVersion = 2;
    Install({true, true, true, true});
    EXPECT_EQ(PreviousValue(kDest, PreviousShell), c.shell) << "the second installation found its own";
    EXPECT_EQ(PreviousValue(kDest, PreviousTaskman), c.taskman);
  }
}

TEST_F(CompletionBranchTest, CancelledGroupMakesNoShortcutButTheBranchGoesOn) {
  StartMachine(false);
  Install({false, true, true, true});
  EXPECT_FALSE(sim::Exists(kLink));
  EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, QM_MakerRegistryKey "\\" QM_ShortcutName));
  EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), kName);
  EXPECT_EQ(IniShell(), kDestShort + "\\" + kShell);
  EXPECT_EQ(File(kTaskMan), Content(kTaskManName, 1));
}

// The driver of the first installation is not the second one's: it is
// renewed, as the Task Manager is.
TEST_F(CompletionBranchTest, ASecondInstallationKeepsBackupAndRenewsDriverScriptCopyAndTaskManager) {
  {
    SCOPED_TRACE("95 family");
    StartMachine(false);
    Install({true, true, true, true});
    ProductVersion = 2;
    Install({true, true, true, true});
    EXPECT_EQ(File(kBackup), kSystemTaskManager);
    EXPECT_EQ(File(kTaskMan), Content(kTaskManName, 2));
  }
  StartMachine(true);
  Install({true, true, true, true});
  ProductVersion = 2;
  Install({true, true, true, true});

  EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman"), kTaskmanOurs);
  EXPECT_EQ(File(kTaskMan), kSystemTaskManager);
  EXPECT_EQ(File(kDriver), Content(kDriverName, 2));
  EXPECT_EQ(File(kScriptCopy), Content(kScriptName, 2)) << "the script the restart puts in place is this run's";
  // The new main executable waits under the ".$$$" name; the shell entries
  // and the shortcut name the ".Exe" name it will have after the restart.
  EXPECT_EQ(File(kDest + "\\" + kMainWaiting), Content(kMainExe, 2));
  EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell"), "\"" + kDest + "\\" + kShell + "\"");
  EXPECT_EQ(sim::ReadShortcut(kLink)->path, kDest + "\\" + kMainExe);
  // The second run's script line supersedes the first run's: one line per target.
  EXPECT_EQ(File("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\n" + kDestShort + "\\" + kMainExe + "=" + kDestShort + "\\" +
                                                  kMainWaiting + "\r\n" + kScriptLine);
}

TEST_F(CompletionBranchTest, ASecondInstallationOnThe95FamilyKeepsTheIniShellAndCopiesNoDriver) {
  StartMachine(false);
  Install({true, false, true, true});
  ProductVersion = 2;
  Install({true, false, true, true});
  EXPECT_EQ(IniShell(), kDestShort + "\\" + kShell);
  EXPECT_FALSE(sim::Exists(kDriver));
}

// Without the rights under HKEY_LOCAL_MACHINE the NT family takes no
// delayed move and no shell: the final prompt names both; the uninstall
// entry is simply missing.
TEST_F(CompletionBranchTest, RefusedRegistryWritesAreDroppedAndTheRestIsDone) {
  sim::RegDenyWrites(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(Install({true, true, true, true,
                     {"The Task Manager was not replaced, because the system refused the change.",
                      "The registry script C:\\WINDOWS\\" + kScriptName + " could not be scheduled.",
                      kName + " was not made the Windows shell, because the system refused the change."}}),
            "restart");
  EXPECT_FALSE(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"));
  EXPECT_FALSE(Reg(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString"));
  EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell"), "Explorer.exe");
  EXPECT_EQ(File(kDriver), Content(kDriverName, 1));
  EXPECT_FALSE(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman"));
  EXPECT_EQ(File(kTaskMan), kSystemTaskManager);
}

TEST_F(CompletionBranchTest, MissingProductFilesAreSkippedSilently) {
  // An installation whose product lacks the driver, the Task Manager and the
  // registry script: nothing is copied.
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt ? "NT family" : "95 family");
    StartMachine(nt);
    StageProcedures[StageExtract] = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
      if (message == WM_INITDIALOG) {
        sim::WriteFile(JoinPath(DestinationDir, kMainExe), "exe");
        EndDialog(dialog, 1);
      }
      return 0;
    };
    Options options{true, true, false, true};
    // Nothing waits for the restart on the NT family.
    options.taskManagerNeedsNoRestart = nt;
    Install(options);
    EXPECT_FALSE(sim::Exists(kDriver));
    EXPECT_FALSE(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman"));
    EXPECT_EQ(File(kTaskMan), kSystemTaskManager);
    EXPECT_FALSE(sim::Exists(kBackup)) << "nothing replaced the system's Task Manager, so nothing keeps it";
    EXPECT_FALSE(sim::Exists(kScriptCopy));
    // No line names a missing file: it would make Windows delete the script
    // in the Windows directory and put nothing in its place.
    EXPECT_EQ(File("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\n");
  }
}

// Windows reads the shell from the registry's native view; the uninstall
// entry of a 32-bit program belongs in the 32-bit view, where the system's
// list of programs looks for it.
TEST_F(CompletionBranchTest, OnSixtyFourBitWindowsTheShellGoesToTheNativeViewAndTheEntryToThe32BitView) {
  const std::string wow = "Software\\Wow6432Node\\";
  const std::string winlogon32 = wow + (kWinlogonKey + std::strlen("Software\\"));
  const std::string uninstall32 = wow + (kUninstallKey + std::strlen("Software\\"));
  struct Case {
    bool wow64;
    const char* uninstallKey;  // where the entry lands
  } const cases[] = {{false, kUninstallKey}, {true, uninstall32.c_str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wow64 ? "32-bit program on 64-bit Windows" : "program of the system's own width");
    StartMachine(true, c.wow64);
    Install({true, true, true, true});
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell"), "\"" + kDest + "\\" + kShell + "\"");
    EXPECT_FALSE(Reg(HKEY_LOCAL_MACHINE, winlogon32.c_str(), "Shell"));
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman"), kTaskmanOurs);
    EXPECT_FALSE(Reg(HKEY_LOCAL_MACHINE, winlogon32.c_str(), "Taskman"));
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, c.uninstallKey, "DisplayName"), kName);
    EXPECT_EQ(sim::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey), !c.wow64);
  }
}

TEST_F(CompletionBranchTest, AVersionRecordLeftEmptyByAFailedQueryCountsAsThe95Family) {
  OsVersion = OSVERSIONINFOA{};
  DestinationDir = kDest;
  WindowsDir = "C:\\WINDOWS";
  MakeDirectories(kDest);
  sim::WriteFile(JoinPath(kDest, kShell), "exe");
  StepFailures failed;
  InstallShell(failed);
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(IniShell(), kDestShort + "\\" + kShell);
  EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell"), "Explorer.exe");
}

// Whatever the completion wrote in `dir` under a name of its own making: its
// temporaries and its stand-ins.
std::vector<std::string> LeftBehind(const std::string& dir) {
  std::vector<std::string> left;
  for (const char* pattern : {"~QM*.TMP", "*.$*"}) {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((dir + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do left.push_back(dir + "\\" + found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return left;
}

// The Windows drive full once the product's files are at the destination
// (on the same drive): no file of the completion is written, nor the
// shortcut, none is left cut short or under a temporary name, the system's
// Task Manager file stays, and the final prompt names every step instead of
// saying "successfully installed".
TEST_F(CompletionBranchTest, AFullWindowsDriveLeavesEveryFileWholeAndTheFinalPromptNamesEachStep) {
  StageProcedures[StageExtract] = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    const INT_PTR result = Extract(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) sim::SetFreeSpace('C', 0);
    return result;
  };
  Install({true, true, true, true,
           {std::string("The shortcut ") + kLink + " could not be written.",
            "The driver " + kDriver + " could not be installed.",
            "The registry script C:\\WINDOWS\\" + kScriptName + " could not be scheduled."}});
  EXPECT_FALSE(sim::Exists(kLink));
  EXPECT_FALSE(sim::Exists(kDriver));
  EXPECT_EQ(File(kTaskMan), kSystemTaskManager);
  EXPECT_FALSE(sim::Exists(kBackup));
  EXPECT_FALSE(sim::Exists(kScriptCopy));
  EXPECT_EQ(File("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\n");
  EXPECT_TRUE(sim::PendingMoves().empty());
  for (const std::string& dir :
       std::vector<std::string>{"C:\\WINDOWS", "C:\\WINDOWS\\System32\\Drivers", kDest, kGroup}) {
    EXPECT_EQ(LeftBehind(dir), std::vector<std::string>{}) << dir;
  }
  // The shell and the Task Manager need no room on the disk, and their
  // programs are in place.
  EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell"), "\"" + kDest + "\\" + kShell + "\"");
  EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman"), kTaskmanOurs);
}

// The same on the 95 family, whose shell is SYSTEM.INI's line: SYSTEM.INI
// stays whole as it was (a SYSTEM.INI cut short can keep Windows from
// starting), and the shell is named among the steps that failed.
TEST_F(CompletionBranchTest, AFullWindowsDriveOnThe95FamilyLeavesSystemIniAsItWas) {
  StartMachine(false);
  StageProcedures[StageExtract] = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    const INT_PTR result = Extract(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) sim::SetFreeSpace('C', 0);
    return result;
  };
  Install({true, true, true, true,
           {std::string("The shortcut ") + kLink + " could not be written.",
            "The backup C:\\WINDOWS\\" QM_TaskManagerBackupName " of the Task Manager could not be made, so the Task Manager " +
                kTaskMan + " was not replaced.",
            "The registry script C:\\WINDOWS\\" + kScriptName + " could not be scheduled.",
            kName + " was not made the Windows shell, because the system refused the change."}});
  EXPECT_EQ(File(kSystemIni), kSystemIniBefore);
  EXPECT_EQ(File(kTaskMan), kSystemTaskManager);
  EXPECT_EQ(LeftBehind("C:\\WINDOWS"), std::vector<std::string>{});
}

// The system's Task Manager running on the 95 family: the product's waits
// beside it for the next start of Windows, which puts it in place; the
// backup is the system's. (The NT family leaves the file alone.)
TEST_F(CompletionBranchTest, ATaskManagerInUseIsReplacedAtTheNextStart) {
  {
    StartMachine(false);
    sim::SetInUse(kTaskMan);
    Install({true, true, false, true});
    EXPECT_EQ(File(kTaskMan), kSystemTaskManager);
    EXPECT_EQ(File(ChangeExtension(kTaskMan, ".$$$")), Content(kTaskManName, 1));
    EXPECT_EQ(File(kBackup), kSystemTaskManager);
    EXPECT_EQ(File("C:\\WINDOWS\\WININIT.INI"),
              "[Rename]\r\n" + kTaskMan + "=" + ChangeExtension(kTaskMan, ".$$$") + "\r\n" + kScriptLine);
    sim::Restart();
    EXPECT_EQ(File(kTaskMan), Content(kTaskManName, 1));
    EXPECT_FALSE(sim::Exists(ChangeExtension(kTaskMan, ".$$$")));
    EXPECT_EQ(File(kBackup), kSystemTaskManager);
  }
}

// An earlier run's driver cut short (a full disk, a kill) or left empty is
// not the product's: it is replaced. One in use waits for the next start,
// and the final prompt asks for it even without an option.
TEST_F(CompletionBranchTest, ADriverThatIsNotTheProductsIsReplacedAndOneInUseAtTheNextStart) {
  struct Case {
    const char* name;
    std::string before;
    bool inUse;
  };
  const Case cases[] = {
      {"cut to 8192 bytes", std::string(8192, 'c'), false},
      {"empty", "", false},
      {"an earlier version in use", Content(kDriverName, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartMachine(true);
    sim::WriteFile(kDriver, c.before);
    if (c.inUse) sim::SetInUse(kDriver);
    Options options;
    options.restart = c.inUse;
    Install(options);
    if (c.inUse) {
      EXPECT_EQ(File(kDriver), c.before);
      EXPECT_EQ(File("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\n" + kDriver + "=C:\\WINDOWS\\System32\\Drivers\\" +
                                                  ChangeExtension(kDriverName, ".$$$") + "\r\n");
      sim::Restart();
    }
    EXPECT_EQ(File(kDriver), Content(kDriverName, 1));
    EXPECT_EQ(LeftBehind("C:\\WINDOWS\\System32\\Drivers"), std::vector<std::string>{});
  }
}

// A 64-bit system's SysWOW64\Drivers (the folder a 32-bit installer sees as
// System32\Drivers) may be missing: it is made, and the installation's
// record names it as the installation's, after the folders the stages made
// (the destination and the program group with their missing parents),
// each chain from its outermost end.
TEST_F(CompletionBranchTest, AMissingDriverFolderIsMadeAndRecordedAsTheInstallations) {
  std::filesystem::remove_all(sim::HostPath("C:\\WINDOWS\\System32"));
  Install({});
  EXPECT_EQ(File(kDriver), Content(kDriverName, 1));
  EXPECT_EQ(CreatedFolders(kDest),
            (std::vector<std::string>{"C:\\PROGRAM FILES", kDest,
                                      "C:\\WINDOWS\\Start Menu\\Programs\\" QM_MakerFolder, kGroup,
                                      "C:\\WINDOWS\\System32", "C:\\WINDOWS\\System32\\Drivers"}));
}

// An installation into the Windows folder itself: a product Task Manager
// of the system's name is the file there once the files are split, and the
// backup is never made of it; one of another name leaves the system's own
// to be kept.
TEST_F(CompletionBranchTest, TheBackupIsNeverOfTheProductsTaskManager) {
  StartMachine(false);
  StageProcedures[StageMain] = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      DestinationDir = "C:\\WINDOWS";
      EndDialog(dialog, 1);
    }
    return 0;
  };
  Install({true, true, false, true});
  EXPECT_EQ(File(kTaskMan), Content(kTaskManName, 1));
  if (UpperCase(kTaskManName) == UpperCase(SystemTaskManagerName)) {
    // Extracted over the system's own: nothing of the system's is left to keep.
    EXPECT_FALSE(sim::Exists(kBackup));
  } else {
    // Extracted beside it under its own name: the system's own is kept.
    EXPECT_EQ(File(kBackup), kSystemTaskManager);
  }
}

// A build whose main executable is not the file the shell entries name: the
// shell stays as it was, and the final prompt says why.
TEST_F(CompletionBranchTest, TheShellIsNotWrittenWhenItsProgramIsMissing) {
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt ? "NT family" : "95 family");
    StartMachine(nt);
    StageProcedures[StageExtract] = [](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) -> INT_PTR {
      const INT_PTR result = Extract(dialog, message, wParam, lParam);
      if (message == WM_INITDIALOG) DeleteFileA(JoinPath(DestinationDir, kShell).c_str());
      return result;
    };
    const std::string program = kDest + "\\" + (nt ? kShell : std::string(QM_ShellProgramIniName));
    Install({true, false, true, true, {kName + " was not made the Windows shell, because " + program +
                                       " is not installed."}});
    EXPECT_EQ(Reg(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell"), "Explorer.exe");
    EXPECT_EQ(File(kSystemIni), kSystemIniBefore);
  }
}

}  // namespace
