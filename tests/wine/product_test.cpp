// The whole product under Wine: the demo distribution installed by the real
// SETUP.EXE through all six stages, and what it leaves in the system: the
// product's files, the shortcut (loaded back through IShellLinkA by
// lnkcheck.exe), the uninstall entry, the shell, the Task Manager, the NT
// driver, the rename list, and the product started at the end. Also a
// second installation over the first, a run with GROUP and REPLACE
// cancelled, and a run on a system that reports the 95 family. Also two
// installations before one restart, a destination drive too small for the
// product, and a destination on another drive than Windows. Also runs
// killed while they write, files held open outside the destination, a
// drive that fills up while the files are split, and the completion on a
// full Windows drive and with the system's Task Manager running.
//
// A restart of Windows is Wine's: when a new wineserver starts, it works
// through the pending renames (the NT family's delayed moves and
// WININIT.INI). Each test keeps its wineserver running from before the
// installation until it restarts the system on purpose, so that what the
// installer left is seen as it left it.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

namespace {

using namespace installer;

const std::string Dest = OfferedDestination;
const std::string SystemTaskManager = "the system's own Task Manager";
const std::string Driver = "C:\\windows\\system32\\drivers\\" QM_DriverName;

// "key=value" lines of one section of an INI text (names without regard to
// case), as the system's profile reader sees them.
std::map<std::string, std::string> IniSection(const std::string& text, const std::string& section) {
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (!line.empty() && line[0] == '[') {
      inside = Upper(line) == "[" + Upper(section) + "]";
      continue;
    }
    const size_t eq = line.find('=');
    if (inside && eq != std::string::npos) values[Upper(Trim(line.substr(0, eq)))] = Trim(line.substr(eq + 1));
  }
  return values;
}

// The stages through the destination (accepted as offered, which must be
// `dest`, the default under Program Files) and the licence.
std::string FirstStages(const std::string& dest = Dest) {
  return "timeout 60000\n"
         "start ${SETUP}\n"
         "text \"Destination Directory\" 104 '" +
         dest +
         "'\n"
         "click \"Destination Directory\" 1\n"
         "click \"License Agreement\" 1\n";
}


class ProductWine : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(DemoDistDir() / "disk5" / VolumeName(5)))
        << "no 5-disk demo distribution in " << DemoDistDir() << ": build the demo-dist target";
    ASSERT_TRUE(fs::is_directory(DemoProductDir())) << "no demo product in " << DemoProductDir();
    // The system's own Task Manager, which a Wine prefix lacks.
    WriteInPrefix(SystemTaskManagerFile, SystemTaskManager);
    lnkcheck_ = StageTool("lnkcheck.exe");
  }

  std::string Product(const std::string& name) const { return ReadAll(DemoProductDir() / name); }

  // The uninstall entry's values beside its two names, as `reg query` reads
  // them: the uninstaller as its icon, the version and the maker of the
  // version resources, the folder, the product's size in kilobytes (the
  // demo product's files, with the uninstaller that mkdist adds to a folder
  // without one, as installed), and no change or repair offered.
  void ExpectEntryDetails(const std::string& key, const std::string& dest) {
    EXPECT_EQ(RegQuery(key, "DisplayIcon"), dest + "\\UnInstal.Exe");
    EXPECT_EQ(RegQuery(key, "DisplayVersion"), QM_Version);
    EXPECT_EQ(RegQuery(key, "Publisher"), QM_Publisher);
    EXPECT_EQ(RegQuery(key, "InstallLocation"), dest);
    EXPECT_EQ(RegQuery(key, "NoModify"), "0x1");
    EXPECT_EQ(RegQuery(key, "NoRepair"), "0x1");
    uint64_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(DemoProductDir())) bytes += fs::file_size(entry.path());
    const std::optional<std::string> size = RegQuery(key, "EstimatedSize");
    ASSERT_TRUE(size.has_value()) << "no EstimatedSize";
    const uint64_t kilobytes = std::stoull(*size, nullptr, 16);
    const uint64_t uninstaller =
        fs::exists(DemoProductDir() / "UnInstal.Exe") ? 0 : ReadFile(dest + "\\UnInstal.Exe").value_or("").size();
    EXPECT_EQ(kilobytes, (bytes + uninstaller + 1023) / 1024) << *size;
  }

  // The short (8.3) path that the system gives for an existing path.
  std::string ShortPath(const std::string& path) {
    const CommandResult result = Wine({lnkcheck_, "short", path});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    return Trim(result.out);
  }

  // The rename list's line that puts the registry script's copy in `dest`
  // in place of the Windows folder's script at the restart.
  std::string ScriptRenameLine(const std::string& dest) {
    return "C:\\windows\\" QM_RegistryScriptName "=" + ShortPath(dest + "\\" QM_RegistryScriptCopyName) + "\r\n";
  }

  // The shell link loaded back through IShellLinkA: path, workdir, show.
  std::map<std::string, std::string> LoadLink(const std::string& path) {
    const CommandResult result = Wine({lnkcheck_, "link", path});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    std::map<std::string, std::string> link;
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) link[line.substr(0, eq)] = Trim(line.substr(eq + 1));
    }
    return link;
  }

  // The record the demo product writes when it starts (it may take a moment
  // after the installer has ended).
  std::optional<std::string> AwaitProductRecord(const std::string& dest = Dest) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30 * EmulationSlowDown());
    for (;;) {
      const auto record = ReadFile(dest + "\\QUELMR.RAN");
      if ((record && record->find("dll=") != std::string::npos) || std::chrono::steady_clock::now() > deadline)
        return record;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  std::string ProgramsFolder() { return RegQuery(ShellFoldersKey, "Programs").value_or(""); }

  // The uninstall entry of an earlier installation into `dest`, which makes
  // the files there the product's to replace.
  void EarlierInstallationEntry(const std::string& dest = Dest) {
    const std::string key = InstallerUnderWow64() ? Wow64UninstallKey : UninstallKey;
    const CommandResult added = Wine({"reg", "add", key, "/v", "UnInstallString", "/d",
                                      "\"" + dest + "\\UnInstal.Exe\"", "/f"});
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
  }

  std::string lnkcheck_;
};

// Also run with the i686 build in a 64-bit prefix, as most users run it on
// 64-bit Windows: the default destination is then under "Program Files
// (x86)", the uninstall entry is where a 32-bit program's belongs, the
// driver lands where the 32-bit installer and uninstaller see System32
// (SysWOW64), and the shell still goes to the view Windows reads at logon.
TEST_F(ProductWine, FiveDisksBothOptionsRestartDeclinedAndTheProductStarted) {
  const bool wow64 = InstallerUnderWow64();
  const std::string Dest = wow64 ? DestinationUnder("C:\\Program Files (x86)") : ::Dest;
  const std::string UninstallKey = wow64 ? installer::Wow64UninstallKey : installer::UninstallKey;
  const std::string Driver = wow64 ? "C:\\windows\\syswow64\\drivers\\" QM_DriverName : ::Driver;
  StageInstaller(Layout::Disks);
  KeepSystemUp();
  const std::string programs = ProgramsFolder();
  ASSERT_NE(programs, "") << "the prefix has no Programs folder";
  const std::string group = GroupFolder(programs);
  const std::string winlogonBefore = RegQuery(WinlogonKey, "Shell").value_or("<none>");
  const std::optional<std::string> wow64ShellBefore = RegQuery(Wow64WinlogonKey, "Shell");
  // A Wine prefix lacks the driver folder that 32-bit programs see on
  // 64-bit Windows: the installer makes it.

  const DriverRun run = Drive(FirstStages(Dest) + InsertDisks(120000) + BothOptions(group, true));
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, {"box '" QM_ProductName "' 'Please Insert Disk number 5' -> IDOK",
                               "click 'Program Group' 1", "click 'Windows Interface' 1",
                               "box '" QM_ProductName "' '" + std::string(RestartText) + "' -> IDNO",
                               "box '" QM_ProductName "' '" + std::string(RunText) + "' -> IDYES", "exit 0"}));

  // The product's files, the help file in the Windows Help folder included.
  ExpectDemoProductInstalled(Dest);
  EXPECT_FALSE(ReadFile(Dest + "\\" QM_ArchiveName)) << "the archive is deleted";

  // The uninstall entry and the shell, quoted for the blank in the path.
  EXPECT_EQ(RegQuery(UninstallKey, "DisplayName"), QM_ProductName);
  EXPECT_EQ(RegQuery(UninstallKey, "UnInstallString"), "\"" + Dest + "\\UnInstal.Exe\"");
  ExpectEntryDetails(UninstallKey, Dest);
  EXPECT_EQ(RegQuery(DestinationKey, "RegDir"), Dest) << "the next installation proposes the same folder";
  EXPECT_EQ(RegQuery(WinlogonKey, "Shell"), "\"" + Dest + "\\" QM_ShellProgramName "\"") << "was " << winlogonBefore;
  if (wow64) {
    EXPECT_EQ(RegQuery(Wow64WinlogonKey, "Shell"), wow64ShellBefore) << "the shell went to the 32-bit view";
    EXPECT_EQ(RegQuery(installer::UninstallKey, "DisplayName"), std::nullopt) << "the entry went to the 64-bit view";
  }

  // The program group and the shortcut in it.
  EXPECT_EQ(RegQuery(GroupKey, "LNKDir"), group);
  const auto link = LoadLink(group + "\\" QM_ShortcutName ".LNK");
  EXPECT_EQ(link.count("path") ? Upper(link.at("path")) : "", Upper(Dest + "\\" QM_MainExeName));
  EXPECT_EQ(link.count("workdir") ? Upper(link.at("workdir")) : "", Upper(Dest));
  EXPECT_EQ(link.count("show") ? link.at("show") : "", "1");

  // The NT driver, the Task Manager as Winlogon's Taskman value in the view
  // Windows reads (the Windows folder's file untouched), and the registry
  // script waiting for the restart.
  EXPECT_TRUE(ReadFile(Driver) == Product(QM_DriverName)) << Driver;
  EXPECT_EQ(RegQuery(WinlogonKey, "Taskman"), "\"" + Dest + "\\" QM_TaskManagerName "\"");
  if (wow64) {
    EXPECT_EQ(RegQuery(Wow64WinlogonKey, "Taskman"), std::nullopt) << "Taskman went to the 32-bit view";
  }
  EXPECT_EQ(ReadFile("C:\\windows\\" QM_TaskManagerBackupName), std::nullopt);
  EXPECT_EQ(ReadFile(SystemTaskManagerFile), SystemTaskManager);
  EXPECT_TRUE(ReadFile(Dest + "\\" QM_RegistryScriptCopyName) == Product(QM_RegistryScriptName));
  EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI"), "[Rename]\r\n" + ScriptRenameLine(Dest));

  // The product ran, from the destination, with the destination as its folder.
  const auto record = AwaitProductRecord(Dest);
  ASSERT_TRUE(record.has_value()) << "the product did not start";
  EXPECT_NE(record->find("program=" + Dest + "\\" QM_MainExeName "\r\n"), std::string::npos) << *record;
  EXPECT_NE(record->find("cwd=" + Dest + "\r\n"), std::string::npos) << *record;

  // At the next start the registry script takes its place in the Windows folder.
  RestartSystem();
  EXPECT_TRUE(ReadFile("C:\\windows\\" QM_RegistryScriptName) == Product(QM_RegistryScriptName));
  EXPECT_FALSE(ReadFile(Dest + "\\" QM_RegistryScriptCopyName));
}

TEST_F(ProductWine, ASecondInstallationOverTheFirstWaitsForTheRestartAndKeepsWhatItMustKeep) {
  StageInstaller(Layout::AllVolumes);
  KeepSystemUp();
  const std::string group = GroupFolder(ProgramsFolder());
  const DriverRun first = Drive(FirstStages() + BothOptions(group, true));
  ASSERT_EQ(first.exitCode, 0) << first.Transcript();
  RestartSystem();

  // Marks of the first installation, so that what is kept and what is
  // replaced shows.
  WriteInPrefix(Driver, "the driver the first installation put there");
  WriteInPrefix(SystemTaskManagerFile, "changed since the first installation");
  WriteInPrefix(Dest + "\\" QM_MainExeName, "the first installation's executable");
  WriteInPrefix(Dest + "\\" QM_RegistryScriptCopyName, "a registry script copy left behind");

  // The run prompt is declined: the old executable is no longer a program.
  const DriverRun second = Drive(FirstStages() + BothOptions(group, false));
  ASSERT_EQ(second.exitCode, 0) << second.Transcript();
  // The new executable waits beside the old one, which was started.
  EXPECT_EQ(ReadFile(Dest + "\\" QM_MainExeName), "the first installation's executable");
  EXPECT_TRUE(ReadFile(Dest + "\\" + WaitingName(QM_MainExeName)) == Product(QM_MainExeName));
  EXPECT_EQ(ReadFile("C:\\windows\\" QM_TaskManagerBackupName), std::nullopt) << "the NT family keeps no backup";
  EXPECT_EQ(ReadFile(SystemTaskManagerFile), "changed since the first installation")
      << "not the NT family's";
  EXPECT_EQ(RegQuery(WinlogonKey, "Taskman"), "\"" + Dest + "\\" QM_TaskManagerName "\"");
  EXPECT_TRUE(ReadFile(Driver) == Product(QM_DriverName)) << "a driver that is not the product's is replaced";
  EXPECT_TRUE(ReadFile(Dest + "\\" QM_RegistryScriptCopyName) == Product(QM_RegistryScriptName)) << "this run's script";
  const std::string exeLine =
      ShortPath(Dest + "\\" QM_MainExeName) + "=" + ShortPath(Dest + "\\" + WaitingName(QM_MainExeName)) + "\r\n";
  const std::string scriptLine = ScriptRenameLine(Dest);
  EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI"), "[Rename]\r\n" + exeLine + scriptLine);
  // The shortcut and the shell name the executable by the name it has after the restart.
  EXPECT_EQ(RegQuery(WinlogonKey, "Shell"), "\"" + Dest + "\\" QM_ShellProgramName "\"");
  const auto link = LoadLink(group + "\\" QM_ShortcutName ".LNK");
  EXPECT_EQ(link.count("path") ? Upper(link.at("path")) : "", Upper(Dest + "\\" QM_MainExeName));

  RestartSystem();
  EXPECT_TRUE(ReadFile(Dest + "\\" QM_MainExeName) == Product(QM_MainExeName)) << "renamed from its waiting name";
  EXPECT_FALSE(ReadFile(Dest + "\\" + WaitingName(QM_MainExeName)));
  EXPECT_TRUE(ReadFile("C:\\windows\\" QM_RegistryScriptName) == Product(QM_RegistryScriptName))
      << "the latest run's script";
}

TEST_F(ProductWine, GroupAndReplaceCancelledStillRegisterTheUninstallerAndTheDriver) {
  StageInstaller(Layout::AllVolumes);
  KeepSystemUp();
  const std::string winlogonBefore = RegQuery(WinlogonKey, "Shell").value_or("<none>");
  const DriverRun run = Drive(FirstStages() +
                              "wait \"Program Group\" 600000\n"
                              "click \"Program Group\" 2\n"
                              "wait \"Windows Interface\"\n"
                              "check \"Windows Interface\" 103\n"
                              "check \"Windows Interface\" 104\n"
                              "click \"Windows Interface\" 2\n"
                              "box \"" QM_ProductName "\" IDNO \"" + std::string(ShortText) + "\"\n"
                              "waitexit 30000 0\n");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  ExpectDemoProductInstalled(Dest);
  EXPECT_EQ(RegQuery(UninstallKey, "DisplayName"), QM_ProductName);
  EXPECT_EQ(RegQuery(UninstallKey, "UnInstallString"), "\"" + Dest + "\\UnInstal.Exe\"");
  EXPECT_TRUE(ReadFile(Driver) == Product(QM_DriverName));
  // No program group, no shortcut, no replacement.
  EXPECT_EQ(RegQuery(GroupKey, "LNKDir"), std::nullopt);
  EXPECT_FALSE(fs::exists(HostPath(ProgramsFolder() + "\\" QM_MakerFolder)));
  EXPECT_EQ(RegQuery(WinlogonKey, "Shell").value_or("<none>"), winlogonBefore);
  EXPECT_EQ(ReadFile(SystemTaskManagerFile), SystemTaskManager);
  EXPECT_FALSE(ReadFile("C:\\windows\\" QM_TaskManagerBackupName));
  EXPECT_FALSE(ReadFile(Dest + "\\" QM_RegistryScriptCopyName));
  EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI"), "[Rename]\r\n");
}

TEST_F(ProductWine, OnThe95FamilySystemIniNamesTheProductByItsShortPathAndNoDriverIsCopied) {
  StageInstaller(Layout::AllVolumes);
  PretendWindows98();
  KeepSystemUp();
  const std::string winlogonBefore = RegQuery(WinlogonKey, "Shell").value_or("<none>");
  const std::string group = GroupFolder(ProgramsFolder());
  const DriverRun run = Drive(FirstStages() + BothOptions(group, false));
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  ExpectDemoProductInstalled(Dest);

  const auto boot = IniSection(ReadFile("C:\\windows\\system.ini").value_or(""), "boot");
  ASSERT_EQ(boot.count("SHELL"), 1u) << "no shell= in [boot]";
  const std::string shortExe = ShortPath(Dest + "\\" QM_ShellProgramIniName);
  EXPECT_EQ(boot.at("SHELL"), shortExe);
  EXPECT_EQ(shortExe.find(' '), std::string::npos) << shortExe;
  EXPECT_FALSE(ReadFile(Driver)) << "the driver is for the NT family only";
  EXPECT_EQ(RegQuery(WinlogonKey, "Shell").value_or("<none>"), winlogonBefore);
  EXPECT_EQ(RegQuery(UninstallKey, "UnInstallString"), "\"" + Dest + "\\UnInstal.Exe\"");
  EXPECT_TRUE(ReadFile(SystemTaskManagerFile) == Product(QM_TaskManagerName));
  EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI"), "[Rename]\r\n" + ScriptRenameLine(Dest));

  // The 95 family works through WININIT.INI at its next start.
  RestartSystem();
  EXPECT_TRUE(ReadFile("C:\\windows\\" QM_RegistryScriptName) == Product(QM_RegistryScriptName));
}

TEST_F(ProductWine, OnThe95FamilyASecondInstallationBeforeTheRestartKeepsTheNewMainExecutable) {
  StageInstaller(Layout::AllVolumes);
  PretendWindows98();
  KeepSystemUp();
  EarlierInstallationEntry();
  WriteInPrefix(Dest + "\\" QM_MainExeName, "the earlier installation's executable");
  const std::string group = GroupFolder(ProgramsFolder());
  // Twice over the earlier installation, the restart declined both times.
  for (int run = 1; run <= 2; ++run) {
    const DriverRun installation = Drive(FirstStages() + BothOptions(group, false));
    ASSERT_EQ(installation.exitCode, 0) << "run " << run << "\n" << installation.Transcript();
  }
  // One line per target: the second run's lines took the place of the
  // first's, and its stand-in has a name that no earlier line named; the
  // first run's stand-in is gone.
  const std::string secondStandIn = fs::path(QM_MainExeName).replace_extension(".$01").string();
  const std::string exeLine =
      ShortPath(Dest + "\\" QM_MainExeName) + "=" + ShortPath(Dest + "\\" + secondStandIn) + "\r\n";
  const std::string scriptLine = ScriptRenameLine(Dest);
  EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI"), "[Rename]\r\n" + exeLine + scriptLine);
  EXPECT_FALSE(ReadFile(Dest + "\\" + WaitingName(QM_MainExeName)));

  RestartSystem();
  EXPECT_TRUE(ReadFile(Dest + "\\" QM_MainExeName) == Product(QM_MainExeName)) << "the new main executable is in place";
  EXPECT_FALSE(ReadFile(Dest + "\\" + secondStandIn));
  EXPECT_TRUE(ReadFile("C:\\windows\\" QM_RegistryScriptName) == Product(QM_RegistryScriptName));
}

// The installer killed while it writes a file, chosen by the file's size:
// first while the new main executable of an upgrade is written, then while
// QUELMAR.LIB is; then a run to the end and the restart. Nothing is ever
// under its own name cut short, nothing waits for the restart that is not
// whole, and in the end every file is the product's.
TEST_F(ProductWine, KilledTwiceWhileWritingThenInstalledAndRestartedEveryFileIsTheProducts) {
  StageInstaller(Layout::AllVolumes);
  KeepSystemUp();
  EarlierInstallationEntry();
  WriteInPrefix(Dest + "\\" QM_MainExeName, "the earlier installation's executable");
  WriteInPrefix("C:\\QMTEST\\LIKE.EXE", Product(QM_MainExeName));
  WriteInPrefix("C:\\QMTEST\\LIKE.LIB", Product("QUELMAR.LIB"));
  const std::string group = GroupFolder(ProgramsFolder());
  const std::string pendingKey = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager";
  struct Kill {
    const char* what;
    const char* like;
    int bytes;
  };
  const Kill kills[] = {{"the new main executable", "C:\\QMTEST\\LIKE.EXE", 300000},
                        {"QUELMAR.LIB", "C:\\QMTEST\\LIKE.LIB", 3000000}};
  for (const Kill& kill : kills) {
    SCOPED_TRACE(std::string("killed while writing ") + kill.what);
    const DriverRun run = Drive(FirstStages() + "waitfile '" + Dest + "\\*' " + std::to_string(kill.bytes) + " " +
                                kill.like + " 600000\nkill\n");
    ASSERT_EQ(run.exitCode, 0) << run.Transcript();
    EXPECT_TRUE(SawInOrder(run, {"waitfile '~QM*", "kill"}));
    for (const auto& entry : fs::directory_iterator(DemoProductDir())) {
      const std::string name = entry.path().filename().string();
      const std::optional<std::string> now = ReadFile(ProductTargetOf(name, Dest));
      if (!now || *now == ReadAll(entry.path())) continue;
      EXPECT_TRUE(name == QM_MainExeName && *now == "the earlier installation's executable") << name << " is cut";
    }
    EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI").value_or("[Rename]\r\n"), "[Rename]\r\n");
    const std::string pending = RegQuery(pendingKey, "PendingFileRenameOperations").value_or("");
    EXPECT_EQ(Upper(pending).find(Upper(fs::path(QM_MainExeName).stem().string())), std::string::npos) << pending;
  }

  const DriverRun last = Drive(FirstStages() + BothOptions(group, false));
  ASSERT_EQ(last.exitCode, 0) << last.Transcript();
  for (const auto& entry : fs::directory_iterator(HostPath(Dest))) {
    EXPECT_NE(Upper(entry.path().filename().string()).rfind("~QM", 0), 0u)
        << entry.path() << ": the killed runs' temporaries are gone";
  }
  EXPECT_EQ(ReadFile(Dest + "\\" QM_MainExeName), "the earlier installation's executable");
  RestartSystem();
  ExpectDemoProductInstalled(Dest);
  EXPECT_FALSE(ReadFile(Dest + "\\" + WaitingName(QM_MainExeName)));
}

// An older help file and the Windows folder's helper held open while the
// product is installed: each new version waits beside its old one and takes
// its place at the restart; nothing of them lands in the destination.
TEST_F(ProductWine, FilesHeldOpenOutsideTheDestinationAreReplacedWhereTheyBelongAtTheRestart) {
  StageInstaller(Layout::AllVolumes);
  KeepSystemUp();
  const std::string help = "C:\\windows\\Help\\QUELMAR.HLP", helper = "C:\\windows\\" + Upper(QM_WindowsHelperName);
  // An earlier installation, elsewhere, whose files these are.
  EarlierInstallationEntry("C:\\QOLD");
  WriteInPrefix(help, "an older help file");
  WriteInPrefix(helper, "an older helper");
  const DriverRun run = Drive("hold " + help + "\nhold " + helper + "\n" + FirstStages() +
                              "wait \"Program Group\" 600000\n"
                              "click \"Program Group\" 1\n"
                              "wait \"Windows Interface\"\n"
                              "click \"Windows Interface\" 1\n"
                              "box \"" QM_ProductName "\" IDNO \"" + std::string(ShortText) + "\"\n"
                              "waitexit 30000 0\n");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_EQ(ReadFile(help), "an older help file");
  EXPECT_EQ(ReadFile(helper), "an older helper");
  EXPECT_FALSE(ReadFile(Dest + "\\QUELMAR.HLP"));
  EXPECT_FALSE(ReadFile(Dest + "\\QUELMAR.$$$"));
  EXPECT_FALSE(ReadFile(Dest + "\\" + Upper(QM_WindowsHelperName)));
  EXPECT_TRUE(ReadFile("C:\\windows\\Help\\QUELMAR.$$$") == Product("QUELMAR.HLP"));
  const std::string list = ReadFile("C:\\windows\\WININIT.INI").value_or("");
  EXPECT_NE(list.find(ShortPath(help) + "=" + ShortPath("C:\\windows\\Help\\QUELMAR.$$$") + "\r\n"),
            std::string::npos)
      << list;

  RestartSystem();
  ExpectDemoProductInstalled(Dest);
  EXPECT_FALSE(ReadFile("C:\\windows\\Help\\QUELMAR.$$$"));
}

// A drive of its own: a memory file system of `megabytes` mounted beside the
// prefix for the test and mapped to the drive `letter` of the prefix. Being
// another file system, nothing is renamed onto it from the prefix's C: or back.
class SmallDrive {
 public:
  SmallDrive(const fs::path& prefix, char letter, int megabytes)
      : where_(prefix.parent_path() / (prefix.filename().string() + "-" + letter)) {
    fs::create_directories(where_);
    const CommandResult mounted = RunCommand(
        {"mount", "-t", "tmpfs", "-o", "size=" + std::to_string(megabytes) + "m", "tmpfs", where_.string()},
        SystemPath(), 30);
    mounted_ = mounted.exitCode == 0;
    error_ = mounted.err;
    if (mounted_) fs::create_directory_symlink(where_, prefix / "dosdevices" / (std::string(1, letter) + ":"));
  }
  ~SmallDrive() {
    if (mounted_) RunCommand({"umount", where_.string()}, SystemPath(), 30);
    std::error_code ec;
    fs::remove(where_, ec);
  }
  SmallDrive(const SmallDrive&) = delete;
  SmallDrive& operator=(const SmallDrive&) = delete;
  bool Mounted() const { return mounted_; }
  static std::vector<std::string> SystemPath() { return {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}; }
  const std::string& Error() const { return error_; }
  // Every file on the drive (folders are not counted).
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(where_)) {
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    return files;
  }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string error_;
};

TEST_F(ProductWine, ADestinationDriveTooSmallGivesTheFreeSpaceQuestionAndNothingIsWrittenThere) {
  StageInstaller(Layout::AllVolumes);
  // 4 MB: far less than the demo product needs.
  const SmallDrive drive(prefix_, 'q', 4);
  ASSERT_TRUE(drive.Mounted()) << "mount -t tmpfs needs root: " << drive.Error();
  KeepSystemUp();
  const DriverRun run = Drive(
      "timeout 60000\n"
      "start ${SETUP}\n"
      "settext \"Destination Directory\" 104 'Q:\\" + DestinationFolder + "'\n"
      "click \"Destination Directory\" 1\n"
      "click \"License Agreement\" 1\n"
      "box \"" QM_ProductName "\" IDNO\n"
      "box \"" QM_ProductName "\" IDOK \"" QM_MsgTerminated "\"\n"
      "waitexit 30000 3\n");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  const std::string question =
      "box '" QM_ProductName "' 'There is not enough free space on drive Q: to install " QM_ProductName ".";
  EXPECT_TRUE(SawInOrder(run, {question + "*", "box '" QM_ProductName "' '" QM_MsgTerminated "' -> IDOK"}));
  // The destination's folder and the installation's record, which names it
  // from the moment it is made, take the drive's first block.
  for (const std::string& line : run.lines) {
    if (line.rfind(question, 0) == 0) {
      EXPECT_NE(line.find("\\r\\nSpace free: 4092 KB\\r\\n"), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(drive.Files().empty()) << "written on the small drive: " << drive.Files().front();
}

// The destination's drive fills up while the files are split (another
// program takes the space left once QUELMAR.LIB is begun): the run says which
// file could not be written, is terminated, and takes back every file it
// created, on that drive and in the Windows folder, and the folder it made.
TEST_F(ProductWine, ADriveThatFillsWhileSplittingIsLeftAsItWasAndSoIsTheWindowsFolder) {
  StageInstaller(Layout::AllVolumes);
  uint64_t archive = 0, unpacked = 0;
  for (const auto& disk : fs::directory_iterator(DemoDistDir())) {
    for (const auto& file : fs::directory_iterator(disk.path())) {
      if (Upper(file.path().extension().string()).rfind(".00", 0) == 0) archive += fs::file_size(file.path());
    }
  }
  for (const auto& file : fs::directory_iterator(DemoProductDir())) unpacked += fs::file_size(file.path());
  // More than the free-space check asks for: the archive and the image, and
  // the image and the files split out of it.
  const int megabytes = static_cast<int>((archive + 2 * unpacked) >> 20) + 2;
  const SmallDrive drive(prefix_, 'q', megabytes);
  ASSERT_TRUE(drive.Mounted()) << "mount -t tmpfs needs root: " << drive.Error();
  KeepSystemUp();
  WriteInPrefix("C:\\QMTEST\\LIKE.LIB", Product("QUELMAR.LIB"));
  const DriverRun run = Drive(EnterDestinationAndAgree("Q:\\" + DestinationFolder) +
                              "waitfile 'Q:\\" + DestinationFolder + "\\*' 64 C:\\QMTEST\\LIKE.LIB 600000\n"
                              "suspend\n"
                              "fill Q:\\FILLER.BIN\n"
                              "resume\n"
                              "box \"Error\" IDOK\n"
                              "box \"" QM_ProductName "\" IDOK \"" QM_MsgTerminated "\"\n"
                              "waitexit 30000 3\n");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  // The file named is the one being written when the drive filled up:
  // QUELMAR.LIB, or, when its last piece was already written as the driver
  // suspended the run, one after it.
  EXPECT_TRUE(SawInOrder(run, {"box 'Error' '" QM_ProductName " was unable to install its files.\\r\\nThe file "
                               "Q:\\" + DestinationFolder + "\\*"}));
  for (const std::string& line : run.lines) {
    if (line.rfind("box 'Error'", 0) == 0) {
      EXPECT_NE(line.find(" cannot be written.' -> IDOK"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(drive.Files().size(), 1u) << "only the filler is left on the drive";
  EXPECT_FALSE(fs::exists(HostPath("Q:\\" + DestinationFolder))) << "the folder the run made is gone";
  EXPECT_FALSE(ReadFile("C:\\windows\\Help\\QUELMAR.HLP"));
  EXPECT_FALSE(ReadFile("C:\\windows\\" + Upper(QM_WindowsHelperName)));
  EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI"), "[Rename]\r\n");
  EXPECT_EQ(RegQuery(UninstallKey, "DisplayName"), std::nullopt);
}

TEST_F(ProductWine, ADestinationOnAnotherDriveHasTheRegistryScriptCopiedBesideItsTargetForTheRestart) {
  StageInstaller(Layout::AllVolumes);
  const SmallDrive drive(prefix_, 'd', 64);
  ASSERT_TRUE(drive.Mounted()) << "mount -t tmpfs needs root: " << drive.Error();
  KeepSystemUp();
  const std::string dest = "D:\\" + DestinationFolder;
  const std::string group = GroupFolder(ProgramsFolder());
  const DriverRun run = Drive(EnterDestinationAndAgree(dest) + BothOptions(group, false));
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  ExpectDemoProductInstalled(dest);

  // The script waits on C:, beside its target: a rename from D: would be dropped.
  const std::optional<std::string> list = ReadFile("C:\\windows\\WININIT.INI");
  ASSERT_TRUE(list.has_value());
  const std::string head = "[Rename]\r\nC:\\windows\\" QM_RegistryScriptName "=C:\\windows\\";
  ASSERT_EQ(list->rfind(head, 0), 0u) << *list;
  const size_t from = list->find('=') + 1;
  const std::string standIn = list->substr(from, list->find("\r\n", from) - from);
  EXPECT_TRUE(ReadFile(standIn) == Product(QM_RegistryScriptName)) << standIn;

  EXPECT_FALSE(ReadFile(dest + "\\" QM_RegistryScriptCopyName)) << "no copy where no rename reaches";

  RestartSystem();
  EXPECT_TRUE(ReadFile("C:\\windows\\" QM_RegistryScriptName) == Product(QM_RegistryScriptName));
  EXPECT_FALSE(ReadFile(standIn)) << standIn << " was renamed into place";
}

// The Windows folder on a small drive of its own: a memory file system
// mounted over the prefix's windows folder, into which its files are copied,
// with its big folders (system32, syswow64, winsxs) bound back in from
// where they lie; the driver folder gets a small drive of its own as well.
// On its end, what the test left there goes back into the prefix's own
// folders.
class SmallWindowsDrive {
 public:
  SmallWindowsDrive(const fs::path& prefix, int megabytes)
      : windows_(prefix / "drive_c" / "windows"), original_(prefix / "drive_c" / "windows.qm-original") {
    // A failure is kept for Error(); the destructor puts back what was done.
    try {
      Build(megabytes);
    } catch (const std::exception& e) {
      error_ += e.what();
    }
  }
  ~SmallWindowsDrive() {
    std::error_code ec;
    if (mounted_) {
      CopyBack(drivers_, original_ / "system32" / "drivers");
      CopyBack(windows_, original_);
      for (auto it = bound_.rbegin(); it != bound_.rend(); ++it) Unmount(*it);
      Unmount(windows_);
    }
    fs::remove(windows_, ec);
    fs::rename(original_, windows_, ec);
  }
  SmallWindowsDrive(const SmallWindowsDrive&) = delete;
  SmallWindowsDrive& operator=(const SmallWindowsDrive&) = delete;
  bool Mounted() const { return mounted_ && bound_.size() >= 2; }
  const std::string& Error() const { return error_; }

 private:
  void Build(int megabytes) {
    fs::rename(windows_, original_);
    fs::create_directory(windows_);
    mounted_ = Mount({"-t", "tmpfs", "-o", "size=" + std::to_string(megabytes) + "m", "tmpfs", windows_.string()});
    if (!mounted_) return;
    // Mounts inside stay inside: none shows through a bound folder in the
    // original.
    Mount({"--make-private", windows_.string()});
    for (const auto& entry : fs::directory_iterator(original_)) {
      const std::string name = entry.path().filename().string();
      const fs::path inside = windows_ / name;
      if (entry.is_directory() && (name == "system32" || name == "syswow64" || name == "winsxs")) {
        fs::create_directory(inside);
        if (Mount({"--bind", entry.path().string(), inside.string()})) {
          bound_.push_back(inside);
          Mount({"--make-private", inside.string()});
        }
      } else {
        fs::copy(entry.path(), inside, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      }
    }
    drivers_ = windows_ / "system32" / "drivers";
    const fs::path driversOriginal = original_ / "system32" / "drivers";
    fs::create_directories(driversOriginal);
    if (Mount({"-t", "tmpfs", "-o", "size=8m", "tmpfs", drivers_.string()})) {
      bound_.push_back(drivers_);
      fs::copy(driversOriginal, drivers_, fs::copy_options::recursive);
    }
  }

  // Every file under `from` (but in the bound folders) that is new or
  // changed, into `to`. A file there may be a link to the template prefix's
  // file: it is removed first, never written through.
  void CopyBack(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      const fs::path relative = fs::relative(it->path(), from, ec);
      const std::string top = relative.begin()->string();
      if (from == windows_ && (top == "system32" || top == "syswow64" || top == "winsxs")) {
        it.disable_recursion_pending();
        continue;
      }
      const fs::path target = to / relative;
      if (it->is_directory()) {
        fs::create_directories(target, ec);
      } else if (it->is_regular_file() && (!fs::exists(target) || ReadAll(target) != ReadAll(it->path()))) {
        fs::remove(target, ec);
        fs::copy_file(it->path(), target, ec);
      }
    }
  }

  bool Mount(std::vector<std::string> args) {
    args.insert(args.begin(), "mount");
    const CommandResult result = RunCommand(args, SmallDrive::SystemPath(), 30);
    if (result.exitCode != 0) error_ += result.err;
    return result.exitCode == 0;
  }
  // Lazily: a program of the prefix may still hold a file there.
  static void Unmount(const fs::path& where) { RunCommand({"umount", "-l", where.string()}, SmallDrive::SystemPath(), 30); }

  fs::path windows_, original_, drivers_;
  std::vector<fs::path> bound_;
  bool mounted_ = false;
  std::string error_;
};

// Every file of the Windows folder but its big system folders, and of the
// driver folder, with its bytes (names relative to C:\windows, lower-cased).
std::map<std::string, std::string> WindowsFiles(const fs::path& windows) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(windows); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = Lower(fs::relative(it->path(), windows).generic_string());
    if (it->is_directory() && (relative == "system32" || relative == "syswow64" || relative == "winsxs")) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files[relative] = ReadAll(it->path());
  }
  const fs::path drivers = windows / "system32" / "drivers";
  for (const auto& entry : fs::recursive_directory_iterator(drivers)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = "system32/drivers/" + fs::relative(entry.path(), drivers).generic_string();
    for (char& c : relative) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    files[relative] = ReadAll(entry.path());
  }
  return files;
}

// The Windows drive (and the driver's) full once the product's files are
// split: the completion writes no file there, leaves none cut short or
// under a temporary name, keeps the system's Task Manager file (the NT
// family's Task Manager is Winlogon's value, which needs no room), and its
// final prompt names each step that failed in
// place of "successfully installed". Every file of the Windows folder is compared
// with what it held before.
TEST_F(ProductWine, TheCompletionOnAFullWindowsDriveWritesNothingThereAndNamesEveryStep) {
  StageInstaller(Layout::AllVolumes);
  const SmallWindowsDrive drive(prefix_, 48);
  ASSERT_TRUE(drive.Mounted()) << "mount needs root: " << drive.Error();
  KeepSystemUp();
  const std::string group = GroupFolder(ProgramsFolder());
  const auto before = WindowsFiles(HostPath("C:\\windows"));
  const std::string failed =
      QM_ProductName " had been installed, except for what is named below\\r\\n\\r\\n"
      "The driver C:\\windows\\System32\\Drivers\\" QM_DriverName " could not be installed.\\r\\n\\r\\n"
      "The system should be rebooted for the " QM_ProductName " changes to take effect.\\r\\n\\r\\nReboot Windows?";
  const DriverRun run = Drive(FirstStages() +
                              "wait \"Program Group\" 600000\n"
                              "fill C:\\windows\\FILLER.BIN\n"
                              "fill C:\\windows\\system32\\drivers\\FILLER.BIN\n"
                              "click \"Program Group\" 1\n"
                              "wait \"Windows Interface\"\n"
                              "check \"Windows Interface\" 103\n"
                              "check \"Windows Interface\" 104\n"
                              "click \"Windows Interface\" 1\n"
                              "box \"" QM_ProductName "\" IDNO\n"
                              "box \"" QM_ProductName "\" IDNO \"" + std::string(RunText) + "\"\n"
                              "waitexit 30000 0\n");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, {"box '" QM_ProductName "' '" + failed + "' -> IDNO"})) << run.Transcript();

  // The Windows folder: the split's two files, the rename list with the
  // script's line (the list's first block of the drive has room for it) and
  // the fillers; nothing else changed, nothing added.
  auto after = WindowsFiles(HostPath("C:\\windows"));
  EXPECT_TRUE(after["help/quelmar.hlp"] == Product("QUELMAR.HLP"));
  const std::string helper = Lower(QM_WindowsHelperName);
  EXPECT_TRUE(after[helper] == Product(Upper(QM_WindowsHelperName)));
  EXPECT_EQ(after["wininit.ini"], "[Rename]\r\n" + ScriptRenameLine(Dest));
  for (const std::string& added : {std::string("help/quelmar.hlp"), helper, std::string("wininit.ini"),
                                   std::string("filler.bin"), std::string("system32/drivers/filler.bin")}) {
    after.erase(added);
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadFile(SystemTaskManagerFile), SystemTaskManager);
  // The destination's drive has room: the product is whole there, the
  // script's copy too, and the shell names the program.
  ExpectDemoProductInstalled(Dest);
  EXPECT_EQ(RegQuery(WinlogonKey, "Shell"), "\"" + Dest + "\\" QM_ShellProgramName "\"");
  EXPECT_EQ(RegQuery(WinlogonKey, "Taskman"), "\"" + Dest + "\\" QM_TaskManagerName "\"");
}

// The 95 family's Task Manager running (its file readable, but neither
// writable nor to be replaced): its backup is made, and the product's waits
// beside it for the next start of Windows, which puts it in place.
TEST_F(ProductWine, ATaskManagerInUseIsBackedUpAndReplacedAtTheNextStart) {
  StageInstaller(Layout::AllVolumes);
  PretendWindows98();
  KeepSystemUp();
  const std::string group = GroupFolder(ProgramsFolder());
  const DriverRun run = Drive("hold " + SystemTaskManagerFile + " shared\n" + FirstStages() +
                              BothOptions(group, false) + "release " + SystemTaskManagerFile + "\n");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_EQ(ReadFile(SystemTaskManagerFile), SystemTaskManager);
  EXPECT_EQ(ReadFile("C:\\windows\\" QM_TaskManagerBackupName), SystemTaskManager);
  EXPECT_TRUE(ReadFile("C:\\windows\\" + WaitingName(SystemTaskManagerName)) == Product(QM_TaskManagerName));
  EXPECT_EQ(ReadFile("C:\\windows\\WININIT.INI"), "[Rename]\r\n" + ShortPath(SystemTaskManagerFile) + "=" +
                                                      ShortPath("C:\\windows\\" + WaitingName(SystemTaskManagerName)) +
                                                      "\r\n" + ScriptRenameLine(Dest));

  RestartSystem();
  EXPECT_TRUE(ReadFile(SystemTaskManagerFile) == Product(QM_TaskManagerName));
  EXPECT_FALSE(ReadFile("C:\\windows\\" + WaitingName(SystemTaskManagerName)));
  EXPECT_EQ(ReadFile("C:\\windows\\" QM_TaskManagerBackupName), SystemTaskManager);
  EXPECT_TRUE(ReadFile("C:\\windows\\" QM_RegistryScriptName) == Product(QM_RegistryScriptName));
}

// A folder that holds another program's README.TXT, Task Manager and
// UnInstal.Exe, chosen as the destination: the question names the three.
// No goes back to the destination with every file as it was; Yes installs
// and keeps each as a copy, recorded beside the uninstaller.
TEST_F(ProductWine, AnotherProgramsFilesInTheDestinationAreNamedAndKeptOnlyOnYes) {
  StageInstaller(Layout::AllVolumes);
  KeepSystemUp();
  const std::map<std::string, std::string> foreign = {{"README.TXT", "another program's readme"},
                                                      {QM_TaskManagerName, "another program's task manager"},
                                                      {"UnInstal.Exe", "another program's uninstaller"}};
  for (const auto& [name, bytes] : foreign) WriteInPrefix(Dest + "\\" + name, bytes);
  const auto before = FilesUnderC();
  const std::string question = "box '" QM_ProductName "' 'The directory " + Dest +
                               " holds files of another program, which the installation would replace:"
                               "\\r\\n\\r\\nREADME.TXT\\r\\n" QM_TaskManagerName
                               "\\r\\nUnInstal.Exe\\r\\n\\r\\nEach of them *";

  const DriverRun no = Drive("timeout 60000\n"
                             "start ${SETUP}\n"
                             "text \"Destination Directory\" 104 '" + Dest + "'\n"
                             "click \"Destination Directory\" 1\n"
                             "box \"" QM_ProductName "\" IDNO\n"
                             "wait \"Destination Directory\"\n"
                             "click \"Destination Directory\" 2\n"
                             "box \"Exit " QM_ProductName "\" IDYES\n"
                             "box \"" QM_ProductName "\" IDOK\n"
                             "waitexit 30000 2\n");
  ASSERT_EQ(no.exitCode, 0) << no.Transcript();
  EXPECT_TRUE(SawInOrder(no, {question, "box 'Exit " QM_ProductName "' *", "exit 2"}));
  EXPECT_EQ(FilesUnderC(), before) << "No leaves every file as it was";

  const DriverRun yes = Drive(std::string("timeout 60000\n"
                                          "start ${SETUP}\n"
                                          "click \"Destination Directory\" 1\n"
                                          "box \"" QM_ProductName "\" IDYES\n"
                                          "click \"License Agreement\" 1\n") +
                              DeclineGroupAndOptionsToTheEnd);
  ASSERT_EQ(yes.exitCode, 0) << yes.Transcript();
  EXPECT_TRUE(SawInOrder(yes, {question, "exit 0"}));
  ExpectDemoProductInstalled(Dest);
  const std::string record = ReadFile(Dest + "\\UnInstal.Ini").value_or("");
  for (const auto& [name, bytes] : foreign) {
    EXPECT_EQ(ReadFile(Dest + "\\" + name + ".KEPT"), bytes) << name;
    const std::string line = Dest + "\\" + name + "|" + Dest + "\\" + name + ".KEPT";
    EXPECT_NE(record.find(line), std::string::npos) << line << " in\n" << record;
  }
}

}  // namespace
