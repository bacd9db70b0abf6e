// Whole installations on the simulation: a distribution made by the packer,
// every stage real, the user scripted from the first dialog to the last
// prompt, and everything the run leaves on the machine checked afterwards.
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "integration/completion_steps.h"
#include "lzh/lzhuf.h"
#include "package/byte_streams.h"
#include "package/catalog.h"
#include "package/distribution.h"
#include "package/pump.h"
#include "platform/sim/sim.h"
#include "setup/completion.h"
#include "setup/config.h"
#include "setup/exit_codes.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/setup_run.h"
#include "ui/destination.h"
#include "sim_fixture.h"
#include "qm_product.h"
#include "tests/native/dist_fixture.h"
#include "tests/native/installed_system.h"
#include "tests/native/pe_fixture.h"
#include "tests/native/short_name.h"
#include "tools/mkdist/packer.h"

namespace {

// The destination the installer proposes, as it records it: the product's
// own folder under Program Files, upper-cased.
const std::string kDestination = UpperCase("C:\\Program Files\\" QM_DefaultDestinationFolder);
const char* const kDest = kDestination.c_str();
// The destination as short names spell it.
const std::string kShortDest = "C:\\PROGRA~1\\" + ShortPathAlias(UpperCase(QM_DefaultDestinationFolder));
// The main executable, and the name it is written under beside an earlier one.
const std::string kExe = QM_MainExeName;
const std::string kStandInExe = ChangeExtension(QM_MainExeName, ".$$$");
// The one file that goes to the Windows folder, and its stand-in there.
const std::string kHelper = QM_WindowsHelperName;
const std::string kHelperStandIn = ChangeExtension(QM_WindowsHelperName, ".$$$");
// The program group the installer proposes and the shortcut in it.
const std::string kGroupPath = std::string(kPrograms) + "\\" QM_MakerFolder "\\" QM_ShortcutName;
const std::string kShortcut = kGroupPath + "\\" QM_ShortcutName ".LNK";
// The system's Task Manager in the Windows folder, whatever the product's is called.
const std::string kSystemTaskManagerFile = std::string("C:\\WINDOWS\\") + SystemTaskManagerName;

// Volume `k` of the distribution by its name.
std::string VolumeName(int k) { return distfix::Volume("", k).filename().string(); }

// A small product with a file of every kind the extraction treats apart.
std::map<std::string, std::string> Product() {
  std::string exe = "MZ main executable ";
  for (int i = 0; i < 300; ++i) exe += "code block " + std::to_string(i * 7919 % 1000) + "; ";
  std::string dll(5000, '\0');
  for (size_t i = 0; i < dll.size(); ++i) dll[i] = static_cast<char>((i * 37 + i / 100) & 0xFF);
  std::map<std::string, std::string> product = {
      {QM_MainExeName, exe},
      {"QMHOOK.DLL", dll},
      {"GUIDE.HLP", "help topics\r\n"},
      {"DESKTOP.DTP", "desktop layout 1\r\n"},
      {"SHAPES.LIB", std::string(2049, 'L')},
      {kHelper, "the file for the Windows folder"},
      {QM_TaskManagerName, "the product's task manager"},
      {QM_RegistryScriptName, "REGEDIT4\r\n"},
      {QM_DriverName, "driver"},
      {"UnInstal.Exe", "uninstaller"},
      {"README.TXT", ""},
      {"README.DOC", "the document"},
  };
  // The shell program, when the product names another file than the main executable.
  product.emplace(QM_ShellProgramName, "the shell program");
  return product;
}

class InstallTest : public SimTest {
 protected:
  void SetUp() override {
    sim::Config config;
    config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
    StartWith(config);
  }

  // A fresh world of the given family with a distribution of `disks`
  // volumes on D:\DIST and a machine as Windows leaves it.
  // A fresh machine of the NT family (`nt`) or the 95 family, with the
  // distribution on D: as StartWith makes it.
  void StartFamily(bool nt) {
    sim::Config config;
    config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
    config.ntFamily = nt;
    StartWith(config);
  }

  void StartWith(const sim::Config& config, int disks = 5) {
    StartWorld(config);
    const std::filesystem::path product = sandbox_ / "product";
    std::filesystem::create_directories(product);
    for (const auto& [name, bytes] : Product()) {
      std::ofstream(product / name, std::ios::binary) << bytes;
    }
    distfix::WriteAll(sandbox_ / "installer.exe", pefix::StandInInstaller());
    packer::BuildOptions options;
    options.installer = sandbox_ / "installer.exe";
    options.product = product;
    options.output = sim::HostPath("D:\\DIST");
    options.disks = disks;
    packer::Build(options);
    sim::WriteFile(kSystemTaskManagerFile, "the system's task manager");
    sim::WriteFile("C:\\WINDOWS\\SYSTEM.INI", "[boot]\r\nshell=Explorer.exe\r\n");
    CreateDirectoryA("C:\\WINDOWS\\Help", nullptr);
    CreateDirectoryA("C:\\WINDOWS\\System32", nullptr);
    CreateDirectoryA("C:\\WINDOWS\\System32\\Drivers", nullptr);
    sim::RegSetString(HKEY_CURRENT_USER, "Software\\microsoft\\windows\\currentversion\\explorer\\Shell Folders",
                      "programs", kPrograms);
  }

  static sim::Step InsertDisk(int k) {
    sim::Step step = sim::Answer(QM_ProductName, "Please Insert Disk number " + std::to_string(k), IDOK);
    step.actions = {sim::Do([k] {
      const std::string name = VolumeName(k);
      sim::WriteFile("D:\\DIST\\DISK1\\" + name,
                     *sim::ReadFile("D:\\DIST\\DISK" + std::to_string(k) + "\\" + name));
    })};
    return step;
  }

  // The stages up to the extraction, accepting every default and inserting
  // disks 2 to `disks`.
  static std::vector<sim::Step> ThroughCopying(int disks) {
    std::vector<sim::Step> steps = {sim::OnDialog("Destination Directory", {sim::Press(1)}),
                                    sim::OnDialog("License Agreement", {sim::Press(1)})};
    for (int k = 2; k <= disks; ++k) steps.push_back(InsertDisk(k));
    return steps;
  }

  // The stages up to REPLACE: ThroughCopying, then the program group taken.
  static std::vector<sim::Step> ThroughGroup(int disks = 5) {
    std::vector<sim::Step> steps = ThroughCopying(disks);
    steps.push_back(sim::OnDialog("Program Group", {sim::Press(1)}));
    return steps;
  }

  // A whole run: ThroughGroup, no desktop option, the short prompt declined.
  static std::vector<sim::Step> ThroughTheEnd(int disks = 5) {
    std::vector<sim::Step> steps = ThroughGroup(disks);
    steps.push_back(sim::OnDialog("Windows Interface", {sim::Press(1)}));
    steps.push_back(sim::Answer(QM_ProductName, ShortCompletionText(), IDNO));
    return steps;
  }

  static std::filesystem::path Dist() { return sim::HostPath("D:\\DIST"); }

  // The uninstall entry of an earlier installation into the destination,
  // which makes its files there the product's to replace.
  static void EarlierInstallationEntry() {
    sim::RegSetString(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString",
                      "\"" + std::string(kDest) + "\\UnInstal.Exe\"");
  }

  // The uninstall entry of an earlier installation into another folder,
  // which makes the files of the shared folders (Help, Windows) possibly
  // the product's, not another program's.
  static void EarlierInstallationElsewhereEntry() {
    sim::RegSetString(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString", "C:\\QOLD\\UnInstal.Exe");
  }

  // Every product file where it belongs, byte for byte.
  static void ExpectProductInstalled() {
    for (const auto& [name, bytes] : Product()) {
      if (name == "GUIDE.HLP") {
        EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\Help\\GUIDE.HLP"), bytes);
      } else if (name == kHelper) {
        EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\" + kHelper), bytes);
      } else {
        EXPECT_EQ(Installed(name), bytes) << name;
      }
    }
  }

  // Nothing of the product in the destination and no line waiting for a
  // restart: what a terminated run leaves.
  static void ExpectNothingInstalled() {
    for (const auto& [name, bytes] : Product()) {
      EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" + name)) << name;
    }
    EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" QM_ArchiveName));
    EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\n");
  }

  // Where the product file `name` belongs.
  static std::string TargetOf(const std::string& name) {
    if (name == "GUIDE.HLP") return "C:\\WINDOWS\\Help\\" + name;
    if (name == kHelper) return "C:\\WINDOWS\\" + name;
    return std::string(kDest) + "\\" + name;
  }

  // The temporary files left in the folders an installation writes to.
  static std::vector<std::string> Temporaries() {
    std::vector<std::string> left;
    for (const std::string& dir : {std::string(kDest), std::string("C:\\WINDOWS"), std::string("C:\\WINDOWS\\Help")}) {
      WIN32_FIND_DATAA found{};
      HANDLE search = FindFirstFileA((dir + "\\~QM*.TMP").c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do left.push_back(dir + "\\" + found.cFileName);
      while (FindNextFileA(search, &found));
      FindClose(search);
    }
    return left;
  }

  // The disks a run inserted are taken out again for the next run.
  static void TakeDisksOut() {
    for (int k = 2; k <= 5; ++k) DeleteFileA(("D:\\DIST\\DISK1\\" + VolumeName(k)).c_str());
  }

  // After a run that was killed: every product file under its own name is
  // whole (the product's or `earlier`'s bytes, or absent), and every
  // replacement waiting for the restart has a whole source.
  static void ExpectNothingCutShort(const std::map<std::string, std::string>& earlier) {
    for (const auto& [name, bytes] : Product()) {
      const auto now = sim::ReadFile(TargetOf(name));
      const auto before = earlier.find(name);
      if (now && *now != bytes) {
        EXPECT_TRUE(before != earlier.end() && *now == before->second) << name << " is cut short";
      }
    }
    const std::string list = sim::ReadFile("C:\\WINDOWS\\WININIT.INI").value_or("");
    for (size_t eq = list.find('='); eq != std::string::npos; eq = list.find('=', eq + 1)) {
      const size_t end = list.find("\r\n", eq);
      const std::string source = list.substr(eq + 1, end - eq - 1);
      EXPECT_TRUE(sim::Exists(source)) << "a line names " << source << ", which is not there";
    }
    for (const sim::PendingMove& move : sim::PendingMoves()) {
      EXPECT_TRUE(sim::Exists(move.source)) << "a delayed move names " << move.source;
    }
  }

  static std::string Installed(const std::string& name) {
    return sim::ReadFile(std::string(kDest) + "\\" + name).value_or("<missing>");
  }
};

TEST_F(InstallTest, AFullInstallationWithBothOptionsOnTheNtFamily) {
  std::vector<sim::Step> script = ThroughGroup();
  script.push_back(sim::OnDialog("Windows Interface", {sim::Check(103), sim::Check(104), sim::Press(1)}));
  script.push_back(sim::Answer(QM_ProductName, RestartPromptText(), IDNO));
  script.push_back(sim::Answer(QM_ProductName, RunPromptText(), IDYES));
  sim::Script(script);
  SetupRun();

  // Every product file where it belongs, byte for byte; the archive gone and
  // the main executable cut back to its own length.
  const auto product = Product();
  for (const auto& [name, bytes] : product) {
    if (name == "GUIDE.HLP") {
      EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\Help\\GUIDE.HLP"), bytes);
      EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\GUIDE.HLP"));
    } else if (name == kHelper) {
      EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\" + kHelper), bytes);
    } else {
      EXPECT_EQ(Installed(name), bytes) << name;
    }
  }
  EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" QM_ArchiveName));

  // The shortcut, the group folder recorded, the uninstall entry and the shell.
  const auto link = sim::ReadShortcut(kShortcut);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->path, std::string(kDest) + "\\" + kExe);
  EXPECT_EQ(link->workingDir, kDest);
  EXPECT_EQ(link->showCmd, 1);
  EXPECT_EQ(sim::RegGetString(HKEY_CURRENT_USER, QM_MakerRegistryKey "\\" QM_ShortcutName, "LNKDir"),
            kGroupPath);
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayName"), QM_ProductName);
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString"),
            "\"" + std::string(kDest) + "\\UnInstal.Exe\"");
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell"), "\"" + std::string(kDest) + "\\" QM_ShellProgramName "\"");

  // The driver, the Task Manager as Winlogon's (the Windows folder's file
  // untouched, no backup), and the registry script waiting for the next
  // start.
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\System32\\Drivers\\" QM_DriverName), "driver");
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Taskman"),
            "\"" + std::string(kDest) + "\\" QM_TaskManagerName "\"");
  EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\" QM_TaskManagerBackupName));
  EXPECT_EQ(sim::ReadFile(kSystemTaskManagerFile), "the system's task manager");
  EXPECT_EQ(Installed(QM_RegistryScriptCopyName), "REGEDIT4\r\n");
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI"),
            "[Rename]\r\nC:\\WINDOWS\\" QM_RegistryScriptName "=" + kShortDest + "\\" QM_RegistryScriptCopyName "\r\n");
  ASSERT_EQ(sim::PendingMoves().size(), 1u);
  EXPECT_EQ(sim::PendingMoves()[0].target, "C:\\WINDOWS\\" QM_RegistryScriptName);

  // No restart; the product started in its folder.
  EXPECT_EQ(sim::RebootRequests(), 0);
  ASSERT_EQ(sim::ShellExecutes().size(), 1u);
  EXPECT_EQ(sim::ShellExecutes()[0].file, std::string(kDest) + "\\" + kExe);
  EXPECT_EQ(sim::ShellExecutes()[0].dir, kDest);
  EXPECT_EQ(sim::LiveDcs(), 0);
}

TEST_F(InstallTest, ASecondInstallationWritesTheNewExecutableBesideTheOldAndAsksForARestart) {
  std::vector<sim::Step> first = ThroughTheEnd();
  sim::Script(first);
  SetupRun();
  ASSERT_TRUE(sim::ScriptDone());
  sim::WriteFile(std::string(kDest) + "\\DESKTOP.DTP", "the user's own layout");
  sim::WriteFile(std::string(kDest) + "\\" + kExe, "the running old version");
  for (int k = 2; k <= 5; ++k) DeleteFileA(("D:\\DIST\\DISK1\\" + VolumeName(k)).c_str());

  ResetSetupState();
  std::vector<sim::Step> second = ThroughGroup();
  second.push_back(sim::OnDialog("Windows Interface", {sim::Press(1)}));
  second.push_back(sim::Answer(QM_ProductName, RestartPromptText(), IDYES));
  sim::Script(second);
  SetupRun();

  EXPECT_EQ(Installed(kExe), "the running old version");
  EXPECT_EQ(Installed(kStandInExe), Product()[kExe]);
  EXPECT_EQ(Installed("DESKTOP.DTP"), "the user's own layout");
  EXPECT_EQ(Installed("QMHOOK.DLL"), Product()["QMHOOK.DLL"]);
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI"),
            "[Rename]\r\n" + kShortDest + "\\" + kExe + "=" + kShortDest + "\\" + kStandInExe + "\r\n");
  EXPECT_EQ(sim::RebootRequests(), 1);
  EXPECT_TRUE(sim::ShellExecutes().empty());
}

// Two runs over an earlier installation before Windows was restarted: the
// second run's lines supersede the first run's, and a second run that is
// cancelled while it decompresses leaves the first run's stand-in and line
// as they were (its own image never had a name). Then the 95 family
// restarts, deleting each target and renaming its source onto it, line by
// line.
TEST_F(InstallTest, ASecondRunBeforeTheRestartNeverLeavesTheMainExecutableDeletedOnThe95Family) {
  struct Case {
    const char* name;
    bool cancelSecond;
    std::string exeAfterRestart;
  };
  const Case cases[] = {
      {"second run to the end", false, Product()[kExe]},
      {"second run cancelled while uncompressing", true, Product()[kExe]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Config config;
    config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
    config.ntFamily = false;
    config.msPerTickQuery = PumpIntervalMs;  // the decoder pumps at every block it reads
    StartWith(config);
    EarlierInstallationEntry();
    sim::WriteFile(std::string(kDest) + "\\" + kExe, "the old version");
    sim::WriteFile("C:\\WINDOWS\\" QM_RegistryScriptName, "the old script");

    std::vector<sim::Step> first = ThroughGroup();
    first.push_back(sim::OnDialog("Windows Interface", {sim::Check(103), sim::Press(1)}));
    first.push_back(sim::Answer(QM_ProductName, RestartPromptText(), IDNO));
    first.push_back(sim::Answer(QM_ProductName, RunPromptText(), IDNO));
    sim::Script(first);
    SetupRun();
    ASSERT_TRUE(sim::ScriptDone());
    for (int k = 2; k <= 5; ++k) DeleteFileA(("D:\\DIST\\DISK1\\" + VolumeName(k)).c_str());

    ResetSetupState();
    std::vector<sim::Step> second = ThroughGroup();
    if (c.cancelSecond) {
      second.pop_back();  // the program group is never reached
      second.push_back(sim::AfterPumps("Please Stand By...", 2, {sim::Press(2)}));
      second.push_back(sim::Answer("Exit " QM_ProductName, QM_MsgConfirmExit, IDYES));
      second.push_back(sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK));
    } else {
      second.push_back(sim::OnDialog("Windows Interface", {sim::Check(103), sim::Press(1)}));
      second.push_back(sim::Answer(QM_ProductName, RestartPromptText(), IDNO));
      second.push_back(sim::Answer(QM_ProductName, RunPromptText(), IDNO));
    }
    sim::Script(second);
    SetupRun();
    ASSERT_TRUE(sim::ScriptDone());
    if (c.cancelSecond) {
      const auto& events = sim::Events();
      EXPECT_NE(std::find(events.begin(), events.end(), "end PROGRESS 0"), events.end()) << "cancelled while uncompressing";
      EXPECT_EQ(Installed(kStandInExe), Product()[kExe]) << "the first run's stand-in stays";
      EXPECT_EQ(Temporaries(), std::vector<std::string>{});
    }

    sim::Restart();
    EXPECT_EQ(Installed(kExe), c.exeAfterRestart);
    EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" + kStandInExe));
    EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\" QM_RegistryScriptName), Product()[QM_RegistryScriptName]) << "the first run's line stands";
  }
}

// Windows on C:, the product on D:: a rename cannot cross drives, so the
// registry script is copied beside its target first and that copy is
// scheduled.
TEST_F(InstallTest, TheRegistryScriptReachesTheWindowsFolderFromAnotherDriveAtTheRestart) {
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt ? "NT family" : "95 family");
    StartFamily(nt);
    sim::WriteFile("C:\\WINDOWS\\" QM_RegistryScriptName, "the old script");
    std::vector<sim::Step> script = ThroughGroup();
    script[0] = sim::OnDialog("Destination Directory", {sim::SetText(104, "D:\\" QM_DefaultDestinationFolder), sim::Press(1)});
    script.push_back(sim::OnDialog("Windows Interface", {sim::Check(103), sim::Press(1)}));
    script.push_back(sim::Answer(QM_ProductName, RestartPromptText(), IDYES));
    sim::Script(script);
    SetupRun();
    EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\nC:\\WINDOWS\\" QM_RegistryScriptName "=C:\\WINDOWS\\" + ChangeExtension(QM_RegistryScriptName, ".$$$") + "\r\n");
    sim::Restart();
    EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\" QM_RegistryScriptName), Product()[QM_RegistryScriptName]);
    EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\" + ChangeExtension(QM_RegistryScriptName, ".$$$")));
    EXPECT_FALSE(sim::Exists("D:\\" QM_DefaultDestinationFolder "\\" QM_RegistryScriptCopyName)) << "no copy where no rename reaches";
  }
}

TEST_F(InstallTest, OnThe95FamilyTheShellGoesToSystemIniByItsShortPathAndNoDriverIsCopied) {
  sim::Config config;
  config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
  config.ntFamily = false;
  StartWith(config);
  std::vector<sim::Step> script = ThroughGroup();
  script.push_back(sim::OnDialog("Windows Interface", {sim::Check(104), sim::Press(1)}));
  script.push_back(sim::Answer(QM_ProductName, RestartPromptText(), IDYES));
  sim::Script(script);
  SetupRun();

  char shell[256] = {};
  GetPrivateProfileStringA("boot", "shell", "", shell, sizeof shell, "C:\\WINDOWS\\SYSTEM.INI");
  EXPECT_EQ(shell, kShortDest + "\\" + ShortAlias(QM_ShellProgramName));
  EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\System32\\Drivers\\" QM_DriverName));
  EXPECT_FALSE(sim::RegGetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell").has_value());
  EXPECT_EQ(sim::ReadFile(kSystemTaskManagerFile), "the system's task manager");
  EXPECT_EQ(sim::RebootRequests(), 1);
}

TEST_F(InstallTest, ADriveTooSmallIsRefusedBeforeAnythingIsWritten) {
  sim::SetFreeSpace('C', 16 * 1024);
  sim::Step full = sim::AnswerAny(QM_ProductName, IDNO);
  sim::Script({sim::OnDialog("Destination Directory", {sim::Press(1)}),
               sim::OnDialog("License Agreement", {sim::Press(1)}), full,
               sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK)});
  SetupRun();
  const auto& events = sim::Events();
  const auto box = std::find_if(events.begin(), events.end(), [](const std::string& e) {
    return e.find("There is not enough free space on drive C: to install " QM_ProductName ".") != std::string::npos;
  });
  EXPECT_NE(box, events.end());
  EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" QM_ArchiveName));
  EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" + kExe));
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\n");
}

TEST_F(InstallTest, CancelWhileCopyingRemovesThePartialArchiveAndKeepsNothing) {
  sim::Script({sim::OnDialog("Destination Directory", {sim::Press(1)}),
               sim::OnDialog("License Agreement", {sim::Press(1)}),
               sim::Answer(QM_ProductName, "Please Insert Disk number 2", IDCANCEL),
               sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK)});
  SetupRun();
  EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" QM_ArchiveName));
  EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" + kExe));
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\n");
}

TEST_F(InstallTest, DistributionsOfOneThreeAndSixVolumesAskForEachFurtherDiskOnce) {
  for (int disks : {1, 3, 6}) {
    SCOPED_TRACE(std::to_string(disks) + " volumes");
    sim::Config config;
    config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
    StartWith(config, disks);
    std::vector<sim::Step> script = ThroughTheEnd(disks);  // a prompt for disks 2 .. N, none beyond
    sim::Script(script);
    SetupRun();
    EXPECT_TRUE(sim::ScriptDone()) << sim::StepsLeft() << " step(s) never ran";
    int prompts = 0;
    for (const auto& e : sim::Events()) prompts += e.find("Please Insert Disk number") != std::string::npos;
    EXPECT_EQ(prompts, disks - 1);
    ExpectProductInstalled();
    EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" QM_ArchiveName));
  }
}

TEST_F(InstallTest, AFlippedByteOnDiskThreeIsReportedByItsNumberAndAGoodCopyLetsTheInstallationFinish) {
  const distfix::Bytes good = distfix::ReadAll(distfix::Volume(Dist(), 3));
  distfix::FlipByte(distfix::Volume(Dist(), 3), good.size() / 2);
  std::vector<sim::Step> script = ThroughCopying(3);  // disk 3 goes in damaged
  sim::Step question = sim::Answer(QM_ProductName, DamagedDiskText(3, VolumeName(3)), IDYES);
  question.type = MB_YESNO;
  question.actions = {sim::Do([&good] {
    sim::WriteFile("D:\\DIST\\DISK1\\" + VolumeName(3), std::string(good.begin(), good.end()));
  })};
  script.push_back(question);
  script.push_back(InsertDisk(4));
  script.push_back(InsertDisk(5));
  script.push_back(sim::OnDialog("Program Group", {sim::Press(1)}));
  script.push_back(sim::OnDialog("Windows Interface", {sim::Press(1)}));
  script.push_back(sim::Answer(QM_ProductName, ShortCompletionText(), IDNO));
  sim::Script(script);
  SetupRun();
  ExpectProductInstalled();
}

TEST_F(InstallTest, GivingUpOnADamagedDiskTerminatesTheInstallation) {
  distfix::FlipByte(distfix::Volume(Dist(), 2), 10);
  std::vector<sim::Step> script = ThroughCopying(2);
  script.push_back(sim::Answer(QM_ProductName, DamagedDiskText(2, VolumeName(2)), IDNO));
  script.push_back(sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK));
  sim::Script(script);
  SetupRun();
  ExpectNothingInstalled();
}

TEST_F(InstallTest, AFlippedByteInTheProgramImageIsRefusedBeforeAnythingIsWritten) {
  distfix::FlipByte(distfix::Setup(Dist()), 1000);
  sim::Script({sim::Answer(QM_ProductName, DamagedInstallerText(), IDOK),
               sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK)});
  SetupRun();
  for (const auto& e : sim::Events()) EXPECT_EQ(e.rfind("dialog ", 0), std::string::npos) << "no stage runs: " << e;
  EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\WININIT.INI")) << "not even the rename list's header";
  EXPECT_FALSE(sim::Exists(kDest));
}

// The five disks made again from a PE installer, and SETUP.EXE signed as a
// signing tool signs it: a certificate table at its end, named by the
// security directory, and a new header checksum.
void MakeSignedDistribution(const std::filesystem::path& sandbox) {
  distfix::WriteAll(sandbox / "installer.exe", pefix::RecordPe());
  packer::BuildOptions options;
  options.installer = sandbox / "installer.exe";
  options.product = sandbox / "product";
  options.output = sim::HostPath("D:\\DIST");
  options.disks = 5;
  options.force = true;
  packer::Build(options);
  distfix::Bytes setup = distfix::ReadAll(distfix::Setup(sim::HostPath("D:\\DIST")));
  pefix::SignByHand(setup);
  distfix::WriteAll(distfix::Setup(sim::HostPath("D:\\DIST")), setup);
}

TEST_F(InstallTest, ASignedSetupInstallsWithItsBlockChecked) {
  MakeSignedDistribution(sandbox_);
  std::vector<sim::Step> script = ThroughTheEnd(5);
  sim::Script(script);
  SetupRun();
  EXPECT_TRUE(HasDistributionBlock());
  EXPECT_TRUE(DecoderStreams->checks.active);
  ExpectProductInstalled();
}

TEST_F(InstallTest, AChangedCatalogueByteOfASignedSetupIsRefusedBeforeAnythingIsWritten) {
  MakeSignedDistribution(sandbox_);
  const distfix::Bytes setup = distfix::ReadAll(distfix::Setup(Dist()));
  const PayloadPlace place = LocatePayload(setup.size(), pefix::Over(setup));
  ASSERT_TRUE(place.Signed());
  distfix::FlipByte(distfix::Setup(Dist()), place.end - 6 - 58 + 1);  // the last record's name
  sim::Script({sim::Answer(QM_ProductName, DamagedInstallerText(), IDOK),
               sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK)});
  SetupRun();
  for (const auto& e : sim::Events()) EXPECT_EQ(e.rfind("dialog ", 0), std::string::npos) << "no stage runs: " << e;
  EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\WININIT.INI")) << "not even the rename list's header";
  EXPECT_FALSE(sim::Exists(kDest));
}

TEST_F(InstallTest, ATruncatedArchiveStopsTheExtractionAtOnceAndTerminates) {
  sim::Config config;
  config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
  StartWith(config, 1);
  // Every checksum matches the shorter volume: only the decoding can tell.
  distfix::CutArchiveKeepingTheBlockSound(Dist(), static_cast<uint32_t>(std::filesystem::file_size(distfix::Volume(Dist(), 1)) / 2));
  std::vector<sim::Step> script = ThroughCopying(1);
  script.push_back(sim::Answer("Error", ShortArchiveText(), IDOK));
  script.push_back(sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK));
  sim::Script(script);
  SetupRun();
  EXPECT_EQ(DecoderStreams->failure, StreamFailure::ArchiveShort);
  EXPECT_LT(DecoderStreams->sinkWritten, TotalUnpackedSize);
  ExpectNothingInstalled();
}

// Each way a run can end has its own exit code, and only a finished
// installation ends with 0.
TEST_F(InstallTest, EachWayARunEndsHasItsExitCode) {
  const sim::Step confirmExit = sim::Answer("Exit " QM_ProductName, QM_MsgConfirmExit, IDYES);
  const sim::Step terminated = sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK);
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::vector<sim::Step> script;
    int exitCode;
  };
  std::vector<sim::Step> damagedDisk = ThroughCopying(2);
  damagedDisk.push_back(sim::Answer(QM_ProductName, DamagedDiskText(2, VolumeName(2)), IDNO));
  damagedDisk.push_back(terminated);
  std::vector<sim::Step> fileMismatch = ThroughCopying(5);
  fileMismatch.push_back(sim::AnswerAny("Error", IDOK));
  fileMismatch.push_back(terminated);
  const Case cases[] = {
      {"finished", nullptr, ThroughTheEnd(), SetupInstalled},
      {"Exit at the first dialog", nullptr,
       {sim::OnDialog("Destination Directory", {sim::Press(2)}), confirmExit, terminated}, SetupCancelled},
      {"the licence declined", nullptr,
       {sim::OnDialog("Destination Directory", {sim::Press(1)}), sim::OnDialog("License Agreement", {sim::Press(2)}),
        confirmExit, terminated},
       SetupCancelled},
      {"Cancel at a disk prompt", nullptr,
       {sim::OnDialog("Destination Directory", {sim::Press(1)}), sim::OnDialog("License Agreement", {sim::Press(1)}),
        sim::Answer(QM_ProductName, "Please Insert Disk number 2", IDCANCEL), terminated},
       SetupCancelled},
      {"a damaged disk given up", [] { distfix::FlipByte(distfix::Volume(Dist(), 2), 10); }, damagedDisk,
       SetupFailed},
      {"a drive too small", [] { sim::SetFreeSpace('C', 16 * 1024); },
       {sim::OnDialog("Destination Directory", {sim::Press(1)}), sim::OnDialog("License Agreement", {sim::Press(1)}),
        sim::AnswerAny(QM_ProductName, IDNO), terminated},
       SetupFailed},
      {"a file that does not match its CRC",
       [] {
         distfix::InstallerParts parts = distfix::Split(Dist());
         parts.crcs[7] ^= 1;
         distfix::Rejoin(Dist(), parts);
       },
       fileMismatch, SetupFailed},
      {"a damaged SETUP.EXE", [] { distfix::FlipByte(distfix::Setup(Dist()), 1000); },
       {sim::Answer(QM_ProductName, DamagedInstallerText(), IDOK), terminated}, SetupCouldNotStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Config config;
    config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
    StartWith(config);
    if (c.damage) c.damage();
    sim::Script(c.script);
    EXPECT_EQ(SetupRun(), c.exitCode);
    EXPECT_TRUE(sim::ScriptDone()) << sim::StepsLeft() << " step(s) never ran";
  }
}

// Every SETUP.EXE is made with its block: one without is a damaged one, and
// the run is refused before anything is written, not even the maker's key.
TEST_F(InstallTest, ADistributionWithoutABlockIsRefusedBeforeAnythingIsWritten) {
  distfix::StripBlock(Dist());
  sim::Script({sim::Answer(QM_ProductName, DamagedInstallerText(), IDOK),
               sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK)});
  SetupRun();
  for (const auto& e : sim::Events()) EXPECT_EQ(e.rfind("dialog ", 0), std::string::npos) << "no stage runs: " << e;
  EXPECT_FALSE(HasDistributionBlock());
  EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\WININIT.INI")) << "not even the rename list's header";
  EXPECT_FALSE(sim::Exists(kDest));
  EXPECT_FALSE(sim::RegKeyExists(HKEY_CURRENT_USER, QM_MakerRegistryKey));
}

// A file whose bytes are not the CRC that the table states (the table and
// block sealed anew, so that start-up cannot tell): the split never puts it
// in place, and the run takes back every file it had put there before.
TEST_F(InstallTest, AFileThatDoesNotMatchItsCrcStopsTheExtractionAndLeavesNothing) {
  // The catalogue's files besides the main executable, in its order (by
  // upper-cased name); the one spoiled is the last, which comes after the
  // help file and the Windows folder's file.
  std::vector<std::string> files;
  for (const auto& [name, bytes] : Product()) {
    if (name != kExe) files.push_back(name);
  }
  std::sort(files.begin(), files.end(),
            [](const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); });
  const std::string spoiled = files.back();
  ASSERT_GT(UpperCase(spoiled), UpperCase("GUIDE.HLP"));
  ASSERT_GT(UpperCase(spoiled), UpperCase(kHelper));
  distfix::InstallerParts parts = distfix::Split(Dist());
  ASSERT_EQ(parts.crcs.size(), files.size());
  parts.crcs.back() ^= 1;
  distfix::Rejoin(Dist(), parts);
  std::vector<sim::Step> script = ThroughCopying(5);
  script.push_back(sim::Answer("Error", FileMismatchText(TargetOf(spoiled)), IDOK));
  script.push_back(sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK));
  sim::Script(script);
  SetupRun();
  ExpectNothingInstalled();
  EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\Help\\GUIDE.HLP"));
  EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\" + kHelper));
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// Killed at a chosen moment, then (where the kill left something to finish)
// installed again to the end before the restart: no file is ever left cut
// short under its own name, no replacement names a source that is not
// whole, and after the restart every file is the product's.
TEST_F(InstallTest, AKilledInstallationLosesNothingAndTheNextRunAndTheRestartMendIt) {
  const auto tmpStartingWith = [](const std::string& head, uint64_t at) {
    return [head, at](const std::string& key, uint64_t size) {
      if (size < at || key.size() < 4 || key.substr(key.size() - 4) != ".TMP") return false;
      return sim::ReadFile(key).value_or("").rfind(head, 0) == 0;
    };
  };
  struct Case {
    const char* what;
    bool nt;
    bool upgrade;  // an earlier main executable is there
    std::function<bool(const std::string&, uint64_t)> kill;
    bool atLastPrompt;  // killed while the restart prompt is up instead
  };
  const Case cases[] = {
      {"while SHAPES.LIB is written", true, false, tmpStartingWith("LL", 2048), false},
      {"while SHAPES.LIB is written, 95 family", false, false, tmpStartingWith("LL", 2048), false},
      {"while the new main executable is written in an upgrade", true, true, tmpStartingWith("MZ", 4096), false},
      {"while the new main executable is written in an upgrade, 95 family", false, true, tmpStartingWith("MZ", 4096),
       false},
      {"at the restart prompt of an upgrade", true, true, nullptr, true},
      {"at the restart prompt of an upgrade, 95 family", false, true, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Config config;
    config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
    config.ntFamily = c.nt;
    StartWith(config);
    std::map<std::string, std::string> earlier;
    if (c.upgrade) {
      earlier[kExe] = "the old version";
      EarlierInstallationEntry();
    }
    for (const auto& [name, bytes] : earlier) sim::WriteFile(TargetOf(name), bytes);

    std::vector<sim::Step> first = ThroughGroup();
    first.push_back(sim::OnDialog("Windows Interface", {sim::Press(1)}));
    sim::Step prompt = sim::Answer(QM_ProductName, RestartPromptText(), IDNO);
    prompt.actions = {sim::Do([] { throw sim::ProcessKilled(); })};
    if (c.atLastPrompt) first.push_back(prompt);
    sim::Script(first);
    if (c.kill) sim::KillWhen(c.kill);
    EXPECT_THROW(SetupRun(), sim::ProcessKilled);
    sim::EndProcess();
    ExpectNothingCutShort(earlier);

    if (c.atLastPrompt) {
      // Both forms of the replacement were there before the last prompt.
      sim::Restart();
      EXPECT_EQ(Installed(kExe), Product()[kExe]);
      EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" + kStandInExe));
      continue;
    }
    ResetSetupState();
    TakeDisksOut();
    std::vector<sim::Step> second = ThroughGroup();
    second.push_back(sim::OnDialog("Windows Interface", {sim::Press(1)}));
    second.push_back(c.upgrade ? sim::Answer(QM_ProductName, RestartPromptText(), IDNO)
                               : sim::Answer(QM_ProductName, ShortCompletionText(), IDNO));
    if (c.upgrade) second.push_back(sim::Answer(QM_ProductName, RunPromptText(), IDNO));
    sim::Script(second);
    SetupRun();
    ASSERT_TRUE(sim::ScriptDone());
    EXPECT_EQ(Temporaries(), std::vector<std::string>{}) << "the killed run's temporaries are gone";
    sim::Restart();
    ExpectProductInstalled();
    EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" + kStandInExe));
  }
}

// An older help file and the Windows folder's helper, held open during the
// installation: each new version waits beside its old one, and the restart
// puts it in place there; nothing lands in the destination. (The 95 family's
// start-up renamer knows only 8.3 names: the helper, whose name is longer,
// keeps only its short name there.)
TEST_F(InstallTest, FilesInUseOutsideTheDestinationAreReplacedWhereTheyBelongAtTheRestart) {
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt ? "NT family" : "95 family");
    StartFamily(nt);
    EarlierInstallationElsewhereEntry();
    for (const std::string& name : {std::string("GUIDE.HLP"), kHelper}) {
      sim::WriteFile(TargetOf(name), "an older version");
      sim::SetInUse(TargetOf(name));
    }
    std::vector<sim::Step> script = ThroughGroup();
    script.push_back(sim::OnDialog("Windows Interface", {sim::Press(1)}));
    script.push_back(sim::Answer(QM_ProductName, ShortCompletionText(), IDNO));
    sim::Script(script);
    SetupRun();
    ASSERT_TRUE(sim::ScriptDone());
    EXPECT_EQ(sim::ReadFile(TargetOf("GUIDE.HLP")), "an older version");
    for (const std::string& name : {std::string("GUIDE.HLP"), kHelper, std::string("GUIDE.$$$"), kHelperStandIn}) {
      EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" + name)) << name;
    }
    EXPECT_TRUE(sim::Exists("C:\\WINDOWS\\Help\\GUIDE.$$$"));
    sim::Restart();
    if (nt) {
      ExpectProductInstalled();
    } else {
      EXPECT_EQ(sim::ReadFile(TargetOf("GUIDE.HLP")), Product()["GUIDE.HLP"]);
      EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\" + ShortAlias(kHelper)), Product()[kHelper]);
    }
    EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\Help\\GUIDE.$$$"));
    EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\" + kHelperStandIn));
  }
}

// Two runs before one restart. The first, with README.TXT and QMHOOK.DLL in
// use, leaves a stand-in and a line for each; the second, with only
// README.DOC in use, writes the first two directly (which withdraws their
// lines and stand-ins) and gives README.DOC a stand-in whose name no earlier
// line or delayed move names.
TEST_F(InstallTest, StandInsOfTwoRunsBeforeOneRestartNeverMeetAndTheLaterRunWins) {
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt ? "NT family" : "95 family");
    StartFamily(nt);
    EarlierInstallationEntry();
    for (const char* name : {"README.TXT", "README.DOC", "QMHOOK.DLL"}) {
      sim::WriteFile(TargetOf(name), std::string("an older ") + name);
    }
    const std::vector<std::vector<const char*>> inUse = {{"README.TXT", "QMHOOK.DLL"}, {"README.DOC"}};
    for (const auto& files : inUse) {
      const bool second = &files == &inUse.back();  // over the first run's main executable
      ResetSetupState();
      TakeDisksOut();
      for (const char* name : {"README.TXT", "README.DOC", "QMHOOK.DLL"}) sim::SetInUse(TargetOf(name), false);
      for (const char* name : files) sim::SetInUse(TargetOf(name));
      std::vector<sim::Step> script = ThroughGroup();
      script.push_back(sim::OnDialog("Windows Interface", {sim::Press(1)}));
      script.push_back(sim::Answer(QM_ProductName, second ? RestartPromptText() : ShortCompletionText(), IDNO));
      if (second) script.push_back(sim::Answer(QM_ProductName, RunPromptText(), IDNO));
      sim::Script(script);
      SetupRun();
      ASSERT_TRUE(sim::ScriptDone());
    }
    EXPECT_EQ(Installed("README.TXT"), Product()["README.TXT"]) << "written directly by the second run";
    EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\QMHOOK.$$$")) << "the first run's stand-in went";
    sim::Restart();
    ExpectProductInstalled();
    for (const char* left : {"README.$$$", "README.$01", "QMHOOK.$$$"}) {
      EXPECT_FALSE(sim::Exists(std::string(kDest) + "\\" + left)) << left;
    }
  }
}

// The copy of the registry script that waits for the restart is the latest
// run's, also where an earlier copy is left at the destination.
TEST_F(InstallTest, TheRegistryScriptThatTheRestartPutsInPlaceIsTheLatestRuns) {
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt ? "NT family" : "95 family");
    StartFamily(nt);
    EarlierInstallationEntry();
    sim::WriteFile(std::string(kDest) + "\\" QM_RegistryScriptCopyName, "an earlier run's script");
    std::vector<sim::Step> script = ThroughGroup();
    script.push_back(sim::OnDialog("Windows Interface", {sim::Check(103), sim::Press(1)}));
    script.push_back(sim::Answer(QM_ProductName, RestartPromptText(), IDYES));
    sim::Script(script);
    SetupRun();
    EXPECT_EQ(Installed(QM_RegistryScriptCopyName), Product()[QM_RegistryScriptName]);
    sim::Restart();
    EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\" QM_RegistryScriptName), Product()[QM_RegistryScriptName]);
  }
}

// The disk fills up while the files are split: the run is terminated and
// takes back everything it created, wherever it wrote it, with the folders
// it made; a file that was there before is as it was or whole.
TEST_F(InstallTest, ADiskThatFillsWhileSplittingLeavesNothingTheRunCreated) {
  EarlierInstallationElsewhereEntry();
  sim::WriteFile(TargetOf("GUIDE.HLP"), "the help of an earlier version");
  uint64_t archive = 0, stream = 0;
  for (int k = 1; k <= 5; ++k) {
    archive += std::filesystem::file_size(distfix::Volume(Dist(), k));
  }
  for (const auto& [name, bytes] : Product()) stream += bytes.size();
  // The archive, the image, the list's header and 3000 bytes of the split.
  sim::SetDiskSpace(archive + stream + 10 + 3000);
  std::vector<sim::Step> script = ThroughCopying(5);
  script.push_back(sim::AnswerAny("Error", IDOK));
  script.push_back(sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK));
  sim::Script(script);
  SetupRun();
  ASSERT_TRUE(sim::ScriptDone());
  const auto help = sim::ReadFile(TargetOf("GUIDE.HLP"));
  EXPECT_TRUE(help == "the help of an earlier version" || help == Product()["GUIDE.HLP"]) << help.value_or("");
  EXPECT_FALSE(sim::Exists(TargetOf(kHelper)));
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  EXPECT_FALSE(sim::Exists(kDest)) << "the folder the run made is gone";
  EXPECT_FALSE(sim::Exists("C:\\PROGRAM FILES")) << "and its parent, which it made too";
  EXPECT_EQ(sim::ReadFile("C:\\WINDOWS\\WININIT.INI"), "[Rename]\r\n");
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString"), "C:\\QOLD\\UnInstal.Exe")
      << "the earlier installation's entry is as it was";
}

// A drive-relative entry is the full path it stands for in everything the
// installation records: the uninstall entry, the shortcut and the shell.
TEST_F(InstallTest, ADriveRelativeDestinationIsRecordedAsItsFullPath) {
  sim::Config config;
  config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
  config.driveDirs = {{'C', "C:\\APPS"}};  // C:'s own folder, the current directory lying on A:
  config.currentDir = "A:\\";
  StartWith(config);
  // The entry names the product's folder on C: without a backslash.
  const std::string kApps = "C:\\APPS\\" + UpperCase(QM_DefaultDestinationFolder);
  // A path as a command line in a registry value names it: quoted when it holds a blank.
  const auto command = [](const std::string& path) {
    return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
  };
  std::vector<sim::Step> script = ThroughGroup();
  script.front() = sim::OnDialog("Destination Directory", {sim::SetText(IdDestinationEntry, "C:" QM_DefaultDestinationFolder), sim::Press(1)});
  script.push_back(sim::OnDialog("Windows Interface", {sim::Check(104), sim::Press(1)}));
  script.push_back(sim::Answer(QM_ProductName, RestartPromptText(), IDNO));
  script.push_back(sim::Answer(QM_ProductName, RunPromptText(), IDNO));
  sim::Script(script);
  SetupRun();
  ASSERT_TRUE(sim::ScriptDone());
  EXPECT_EQ(DestinationDir, kApps);
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, kUninstallKey, "UnInstallString"), command(kApps + "\\UnInstal.Exe"));
  EXPECT_EQ(sim::RegGetString(HKEY_LOCAL_MACHINE, kWinlogonKey, "Shell"), command(kApps + "\\" QM_ShellProgramName));
  const auto link = sim::ReadShortcut(kShortcut);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->workingDir, kApps);
}

// Another program's files where the user wants the product: three that
// the product's would replace, and its own UnInstal.Ini, where the
// installation keeps its record.
const std::map<std::string, std::string> kForeign = {
    {"README.TXT", "another program's readme"},
    {QM_TaskManagerName, "another program's task manager"},
    {"UnInstal.Exe", "another program's uninstaller"},
    {"UnInstal.Ini", "[Setup]\r\nApp=Another program\r\n"},
};

class ForeignFilesInstallTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    for (const auto& [name, bytes] : kForeign) sim::WriteFile(In(name), bytes);
  }
  static std::string In(const std::string& name) { return std::string(kDest) + "\\" + name; }
  // The question, naming the files in the order the installation meets them.
  static sim::Step Question(int answer) {
    return sim::Answer(QM_ProductName,
                       ForeignFilesText(kDest, {In("README.TXT"), In(QM_TaskManagerName), In("UnInstal.Exe"), In("UnInstal.Ini")}),
                       answer);
  }
  // Each of the other program's files holds its own bytes, and no copy of
  // it is left.
  static void ExpectForeignFilesAsTheyWere() {
    for (const auto& [name, bytes] : kForeign) {
      EXPECT_EQ(sim::ReadFile(In(name)), bytes) << name;
      EXPECT_FALSE(sim::Exists(In(name) + ".KEPT")) << name;
    }
  }
};

TEST_F(ForeignFilesInstallTest, YesKeepsEachFileAsACopyRecordedBeforeTheInstallationReplacesIt) {
  std::vector<sim::Step> script = ThroughTheEnd();
  script.insert(script.begin() + 1, Question(IDYES));
  sim::Script(script);
  SetupRun();
  ASSERT_TRUE(sim::ScriptDone());
  ExpectProductInstalled();
  const std::vector<KeptFile> kept = KeptFiles(kDest);
  ASSERT_EQ(kept.size(), kForeign.size());
  for (const KeptFile& k : kept) {
    const std::string name = k.target.substr(std::string(kDest).size() + 1);
    EXPECT_EQ(k.copy, k.target + ".KEPT");
    EXPECT_EQ(sim::ReadFile(k.copy), kForeign.at(name)) << name;
  }
  EXPECT_TRUE(IsInstallRecord(kDest)) << "the record took the place of the other program's UnInstal.Ini";
}

TEST_F(ForeignFilesInstallTest, NoReturnsToTheDestinationWithNothingWritten) {
  sim::Script({sim::OnDialog("Destination Directory", {sim::Press(1)}), Question(IDNO),
               sim::OnDialog("Destination Directory", {sim::Close()}),
               sim::Answer("Exit " QM_ProductName, QM_MsgConfirmExit, IDYES),
               sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK)});
  SetupRun();
  ASSERT_TRUE(sim::ScriptDone());
  ExpectForeignFilesAsTheyWere();
  for (const char* name : {QM_MainExeName, QM_ArchiveName, "QMHOOK.DLL"}) EXPECT_FALSE(sim::Exists(In(name))) << name;
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// A file that cannot be kept (its copy does not fit on the drive) refuses
// the destination, which has written nothing, and nothing is left.
TEST_F(ForeignFilesInstallTest, AFileThatCannotBeKeptRefusesTheDestinationAndLeavesNothing) {
  // Room for the rename list's header and the copy of README.TXT in its
  // whole cluster, not for that of the task manager after it.
  sim::SetFreeSpace('C', 4096 + 20);
  sim::Script({sim::OnDialog("Destination Directory", {sim::Press(1)}), Question(IDYES),
               sim::Answer(QM_ProductName, CannotKeepText(In(QM_TaskManagerName)), IDOK),
               sim::OnDialog("Destination Directory", {sim::Close()}),
               sim::Answer("Exit " QM_ProductName, QM_MsgConfirmExit, IDYES),
               sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK)});
  SetupRun();
  ASSERT_TRUE(sim::ScriptDone());
  ExpectForeignFilesAsTheyWere();
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// A run stopped after Yes, before its files were written (the licence
// declined) or after (the program group stage missing), puts every kept
// file back and leaves no record.
TEST_F(ForeignFilesInstallTest, ARunStoppedAfterYesPutsEveryKeptFileBack) {
  struct Case { const char* name; bool afterTheFiles; };
  for (const Case& c : {Case{"licence declined", false}, Case{"stopped after the files were written", true}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<sim::Step> script = {sim::OnDialog("Destination Directory", {sim::Press(1)}), Question(IDYES)};
    if (c.afterTheFiles) {
      sim::RemoveTemplate("GROUP");
      const std::vector<sim::Step> copying = ThroughCopying(5);
      script.insert(script.end(), copying.begin() + 1, copying.end());
    } else {
      script.push_back(sim::OnDialog("License Agreement", {sim::Close()}));
      script.push_back(sim::Answer("Exit " QM_ProductName, QM_MsgConfirmExit, IDYES));
    }
    script.push_back(sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK));
    sim::Script(script);
    SetupRun();
    ASSERT_TRUE(sim::ScriptDone());
    if (c.afterTheFiles) {
      const auto& events = sim::Events();
      EXPECT_NE(std::find(events.begin(), events.end(), "end PROGRESS 1"), events.end()) << "the files were written";
    }
    ExpectForeignFilesAsTheyWere();
    EXPECT_FALSE(sim::Exists(In("QMHOOK.DLL"))) << "the run's own files are taken back";
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  }
}

// The copies are made when the copying begins: one that cannot be made then
// (the drive filled up while the licence was shown) stops the run with a
// box naming the file, and every file of the other program is as it was.
TEST_F(ForeignFilesInstallTest, AFileThatCannotBeKeptWhenTheCopyingBeginsStopsTheRunAndLeavesNothing) {
  sim::Script({sim::OnDialog("Destination Directory", {sim::Press(1)}), Question(IDYES),
               sim::OnDialog("License Agreement", {sim::Do([] { sim::SetFreeSpace('C', 0); }), sim::Press(1)}),
               sim::Answer(QM_ProductName, KeptFailedText(In("README.TXT")), IDOK),
               sim::Answer(QM_ProductName, QM_MsgTerminated, IDOK)});
  SetupRun();
  ASSERT_TRUE(sim::ScriptDone());
  ExpectForeignFilesAsTheyWere();
  EXPECT_FALSE(sim::Exists(In(QM_ArchiveName))) << "no volume was copied";
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

// Another program's help file of the product's name in the Help folder,
// which every installation shares: while no installation of the product is
// registered it is named (by its path) and kept on Yes; with an uninstall
// entry of an earlier installation anywhere it may be that one's, and the
// installation replaces it without a question.
TEST_F(InstallTest, AnotherProgramsFileInTheHelpFolderIsNamedAndKeptUnlessAnInstallationIsRegistered) {
  const std::string help = TargetOf("GUIDE.HLP");
  for (const bool registered : {false, true}) {
    SCOPED_TRACE(registered ? "an earlier installation registered" : "no installation registered");
    SetUp();
    if (registered) EarlierInstallationElsewhereEntry();
    sim::WriteFile(help, "another program's help");
    std::vector<sim::Step> script = ThroughTheEnd();
    if (!registered) {
      script.insert(script.begin() + 1, sim::Answer(QM_ProductName, ForeignFilesText(kDest, {help}), IDYES));
    }
    sim::Script(script);
    SetupRun();
    ASSERT_TRUE(sim::ScriptDone());
    ExpectProductInstalled();
    if (registered) {
      EXPECT_FALSE(sim::Exists(help + ".KEPT"));
      continue;
    }
    EXPECT_EQ(sim::ReadFile(help + ".KEPT"), "another program's help");
    const std::vector<KeptFile> kept = KeptFiles(kDest);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].target, help);
  }
}

TEST(ForeignFilesText, NamesFilesOutsideTheDirectoryByTheirPaths) {
  EXPECT_EQ(ForeignFilesText("D:\\APPS", {"D:\\APPS\\README.TXT", "C:\\WINDOWS\\Help\\GUIDE.HLP"}),
            "The installation into D:\\APPS would replace files of another program:\r\n\r\nREADME.TXT\r\n"
            "C:\\WINDOWS\\Help\\GUIDE.HLP\r\n\r\nEach of them will be kept as a copy beside it and put back when "
            QM_ProductName " is removed.\r\n\r\nDo you want to install " QM_ProductName " into this directory anyway?");
}

}  // namespace
