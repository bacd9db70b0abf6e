// The installer of this build's product description under Wine, end to end:
// the Windows build's sample product (tools/sample: a small product named
// by the description) packed by mkdist onto the description's number of
// disks, installed through the real dialogs (each further disk inserted
// when asked for) into the destination offered, with the program group
// offered and both desktop options, and removed by the command of its
// uninstall entry, on the NT family and on the 95 family. Installed, the
// product's files are at their places, and the group and its shortcut, the
// maker's key, the uninstall entry and the shell and Task Manager values
// name the description's own names; nothing the installation wrote names
// the demo product (its description is read for its names). After the
// removal and the next start of Windows the machine is as before: every
// file under C: and every registry value the programs touch (on the 95
// family, whose start deletes files only, but for the emptied destination
// folder).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "qm_product.h"
#include "setup/paths.h"
#include "tests/wine/installer_facts.h"
#include "tests/wine/machine_snapshot.h"

namespace {

using namespace installer;

fs::path SampleProductDir() { return WindowsBuildDir() / "sample-product"; }


// A value of a description file ("" when it has no such key).
std::string DescriptionValue(const fs::path& file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

std::string Stem(const std::string& name) { return name.substr(0, name.find('.')); }

// The words that name the demo product and its maker (in capitals), read
// from its description, but for those this description uses too.
std::vector<std::string> DemoWords() {
  const fs::path demo = QM_DEMO_DESCRIPTION;
  const std::vector<std::string> words = {
      DescriptionValue(demo, "ProductName"),       DescriptionValue(demo, "MakerFolder"),
      DescriptionValue(demo, "DestinationSubkey"), Stem(DescriptionValue(demo, "MainExeName")),
      Stem(DescriptionValue(demo, "DriverName")),  Stem(DescriptionValue(demo, "ArchiveName"))};
  const std::string own = Upper(std::string(QM_ProductName) + "|" + QM_MakerFolder + "|" + QM_DestinationSubkey + "|" +
                                QM_MainExeName + "|" + QM_DriverName + "|" + QM_ArchiveName + "|" + QM_Publisher);
  std::vector<std::string> named;
  for (const std::string& word : words) {
    if (!word.empty() && own.find(Upper(word)) == std::string::npos) named.push_back(Upper(word));
  }
  return named;
}

// The demo's word that `text` holds, or "".
std::string DemoWordIn(const std::string& text, const std::vector<std::string>& words) {
  const std::string upper = Upper(text);
  for (const std::string& word : words) {
    if (upper.find(word) != std::string::npos) return word;
  }
  return "";
}

// The system's own Task Manager, which a Wine prefix lacks.
const std::string SystemTaskManager = "the system's own Task Manager";

class SampleProductWine : public MachineSnapshotWine, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MachineSnapshotWine::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(SampleProductDir() / QM_MainExeName))
        << "no sample product in " << SampleProductDir() << ": build the target sample-product";
    dist_ = fs::temp_directory_path() / ("qm-wine-sample-" + std::to_string(getpid()));
    fs::remove_all(dist_);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dist_, ignored);
    MachineSnapshotWine::TearDown();
  }

  // The sample product packed onto the description's disks: disk 1 in the
  // installer's folder C:\QMSETUP, disk N (N >= 2) waiting in
  // C:\QMDISKS\DISKN to be inserted (InsertDisks).
  void PackAndStage() {
    const CommandResult made = RunCommand({QM_MKDIST, "--disks", std::to_string(QM_DiskCount),
                                           (WindowsBuildDir() / "SETUP.EXE").string(), SampleProductDir().string(),
                                           dist_.string()},
                                          {}, 600);
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    for (int disk = 1; disk <= QM_DiskCount; ++disk) {
      const fs::path folder = dist_ / ("disk" + std::to_string(disk));
      ASSERT_TRUE(fs::is_directory(folder)) << folder;
      const fs::path to = HostPath(disk == 1 ? "C:\\QMSETUP" : "C:\\QMDISKS\\DISK" + std::to_string(disk));
      fs::create_directories(to);
      for (const auto& entry : fs::directory_iterator(folder)) {
        fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
      }
    }
  }

  // The volumes InsertDisks copies into the installer's folder, as the
  // snapshot names them: the test's own files, not the installation's.
  static std::vector<std::string> InsertedVolumes() {
    std::vector<std::string> inserted;
    for (int disk = 2; disk <= QM_DiskCount; ++disk) {
      std::string name = "qmsetup/" + VolumeName(disk);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      inserted.push_back(name);
    }
    return inserted;
  }

  fs::path dist_;
};

// On the NT family (false) and on the 95 family (true).
TEST_P(SampleProductWine, InstalledThroughTheDialogsNamesItselfAndItsRemovalGivesTheMachineBack) {
  const bool windows98 = GetParam();
  PackAndStage();
  if (HasFatalFailure()) return;
  WriteInPrefix("C:\\windows\\TaskMan.Exe", SystemTaskManager);
  if (windows98) {
    PretendWindows98();
    GiveSystemIniItsShell();
  }
  KeepSystemUp();
  const Snapshot before = Take();
  const std::string programs = RegQuery(ShellFoldersKey, "Programs").value_or("");
  ASSERT_FALSE(programs.empty());
  const std::string programFiles =
      RegQuery("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir").value_or("C:\\Program Files");
  // The destination entry shows what it holds in capitals.
  const std::string dest = DestinationUnder(programFiles);
  const std::string group = GroupFolder(programs);

  const DriverRun install = Drive("timeout 60000\n"
                                  "start ${SETUP}\n"
                                  "wait \"Destination Directory\"\n"
                                  "text \"Destination Directory\" 104 '" + dest + "'\n"
                                  "click \"Destination Directory\" 1\n"
                                  "click \"License Agreement\" 1\n" +
                                  InsertDisks(180000) + BothOptions(group, false));
  ASSERT_EQ(install.exitCode, 0) << install.Transcript();
  RestartSystem();
  const Snapshot installed = Take();

  // The product's files at their places, the uninstaller beside them, the
  // registry script where the restart put it.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(SampleProductDir())) {
    const std::string target = ProductTargetOf(entry.path().filename().string(), dest);
    ++files;
    EXPECT_EQ(ReadFile(target), std::optional<std::string>(ReadAll(entry.path()))) << target;
  }
  EXPECT_GE(files, 7);
  EXPECT_TRUE(ReadFile(dest + "\\UnInstal.Exe").has_value());
  EXPECT_EQ(ReadFile(std::string("C:\\windows\\") + QM_RegistryScriptName),
            std::optional<std::string>(ReadAll(SampleProductDir() / QM_RegistryScriptName)));

  // The group and its shortcut to the main executable.
  const std::string shortcut = ShortcutFile(programs);
  ASSERT_TRUE(ReadFile(shortcut).has_value()) << shortcut << " is missing";
  const std::string lnkcheck = StageTool("lnkcheck.exe");
  const CommandResult link = Wine({lnkcheck, "link", shortcut});
  EXPECT_EQ(link.exitCode, 0) << link.out << link.err;
  EXPECT_NE(Upper(link.out).find(Upper("path=" + dest + "\\" + QM_MainExeName)), std::string::npos) << link.out;

  // The maker's key, the uninstall entry, the shell and the Task Manager:
  // on the NT family Winlogon's values name the destination's programs and
  // the driver is in place; on the 95 family SYSTEM.INI names the shell
  // program by its short path and the product's Task Manager has taken the
  // place of the system's, which is kept as the backup.
  const auto quoted = [](const std::string& path) {
    return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
  };
  std::map<std::string, std::string> values = {
      {"reg:RegDir", dest},
      {"reg:LNKDir", group},
      {"reg:DisplayName", QM_ProductName},
      {"reg:UnInstallString", quoted(dest + "\\UnInstal.Exe")},
      {"reg:entry Publisher", std::string("REG_SZ    ") + QM_Publisher},
      {"reg:entry DisplayVersion", std::string("REG_SZ    ") + QM_Version},
      {"reg:entry InstallLocation", "REG_SZ    " + dest},
      {"reg:entry DisplayIcon", "REG_SZ    " + dest + "\\UnInstal.Exe"},
  };
  if (windows98) {
    values["reg:Winlogon Shell"] = before.at("reg:Winlogon Shell");
    values["reg:Winlogon Taskman"] = before.at("reg:Winlogon Taskman");
    const CommandResult shortShell = Wine({lnkcheck, "short", dest + "\\" + QM_ShellProgramIniName});
    EXPECT_EQ(shortShell.exitCode, 0) << shortShell.out << shortShell.err;
    EXPECT_NE(Upper(ReadFile("C:\\windows\\system.ini").value_or("")).find("SHELL=" + Upper(Trim(shortShell.out))),
              std::string::npos)
        << ReadFile("C:\\windows\\system.ini").value_or("");
    EXPECT_EQ(ReadFile("C:\\windows\\TaskMan.Exe"),
              std::optional<std::string>(ReadAll(SampleProductDir() / QM_TaskManagerName)));
    EXPECT_EQ(ReadFile(std::string("C:\\windows\\") + QM_TaskManagerBackupName),
              std::optional<std::string>(SystemTaskManager));
  } else {
    values["reg:Winlogon Shell"] = Upper(quoted(dest + "\\" + QM_ShellProgramName));
    values["reg:Winlogon Taskman"] = Upper(quoted(dest + "\\" + QM_TaskManagerName));
    EXPECT_EQ(ReadFile(std::string("C:\\windows\\system32\\drivers\\") + QM_DriverName),
              std::optional<std::string>(ReadAll(SampleProductDir() / QM_DriverName)));
    EXPECT_EQ(ReadFile("C:\\windows\\TaskMan.Exe"), std::optional<std::string>(SystemTaskManager));
  }
  for (const auto& [name, value] : values) {
    const auto it = installed.find(name);
    EXPECT_TRUE(it != installed.end() && Upper(it->second) == Upper(value))
        << name << " = " << (it == installed.end() ? "<missing>" : it->second) << ", not " << value;
  }

  // Nothing the installation wrote names the demo: no file it made or
  // changed (by its path or its bytes), no registry value.
  const std::vector<std::string> words = DemoWords();
  ASSERT_FALSE(words.empty());
  const std::vector<std::string> inserted = InsertedVolumes();
  for (const auto& [path, bytes] : installed) {
    const auto was = before.find(path);
    if (was != before.end() && was->second == bytes) continue;
    if (std::find(inserted.begin(), inserted.end(), path) != inserted.end()) continue;
    const std::string word = DemoWordIn(path + "\n" + bytes, words);
    EXPECT_EQ(word, "") << path << " names " << word;
  }
  for (const std::string root : {"HKCU\\Software", "HKLM\\Software"}) {
    const CommandResult listing = Wine({"reg", "query", root, "/s"}, 300);
    EXPECT_EQ(listing.exitCode, 0) << listing.err;
    const std::string word = DemoWordIn(listing.out, words);
    EXPECT_EQ(word, "") << "the registry under " << root << " names " << word;
  }

  // The removal by the entry's command: Yes, OK to the final box, No to the
  // restart; after the next start the machine is as before.
  const std::optional<std::string> command = RegQuery(UninstallKey, "UnInstallString");
  ASSERT_TRUE(command.has_value()) << "no uninstall entry";
  std::string exe = *command;
  if (exe.size() >= 2 && exe.front() == '"' && exe.back() == '"') exe = exe.substr(1, exe.size() - 2);
  const DriverRun removal = Drive("timeout 60000\n"
                                  "start '" + exe + "'\n"
                                  "box \"" + ProductName + "\" IDYES \"" + RemovalConfirmText + "\"\n"
                                  "box \"" + ProductName + "\" IDOK\n"
                                  "box \"" + ProductName + "\" IDNO \"" + RemovalRestartText + "\"\n"
                                  "waitexit 60000 0\n");
  ASSERT_EQ(removal.exitCode, 0) << removal.Transcript();
  EXPECT_TRUE(SawInOrder(removal, {"box '" + ProductName + "' '" + ProductName + " has been removed*"}));
  RestartSystem();
  // The 95 family's start deletes files only: the uninstaller's own folder
  // stays there, empty, and so does each folder the installation made above it.
  std::string destFolder = Trim(dest).substr(3);
  for (char& c : destFolder) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> stay = inserted;
  for (size_t end = destFolder.find('/'); windows98; end = destFolder.find('/', end + 1)) {
    const std::string folder = destFolder.substr(0, end);
    if (!before.count(folder)) stay.push_back(folder);
    if (end == std::string::npos) break;
  }
  ExpectSame(before, Take(), stay);
}

INSTANTIATE_TEST_SUITE_P(Families, SampleProductWine, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Windows98" : "NtFamily";
                         });

}  // namespace
