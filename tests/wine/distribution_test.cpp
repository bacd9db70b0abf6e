// Distributions that describe themselves, under Wine: the demo product packed
// by mkdist with --volume-size into three volumes installs with a prompt for
// disks 2 and 3 and none for a fourth; a damaged volume is named by its disk
// number, and a good copy read again lets the installation finish. A
// SETUP.EXE damaged as downloads and disks damage it is refused at once with
// the damaged-program box, and every file under C: and every value our
// programs touch is as before the run.
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/native/case_name.h"
#include "tests/wine/installer_facts.h"
#include "tests/wine/wine_harness.h"

namespace {

using installer::ProductName;
using installer::VolumeName;
using installer::InsertDisk;

const std::string Dest = installer::RootDestination;

const std::string& LastStages = installer::DeclineGroupAndOptionsToTheEnd;

// The question for a damaged disk, as the driver prints and compares it.
std::string DamagedDisk(int n) {
  const std::string k = std::to_string(n);
  return "Disk number " + k + " is damaged: the file " + VolumeName(n) +
         " on it is not the one this Setup program was made with.\\r\\n\\r\\nInsert disk number " + k +
         " again and press Yes to read it again, or press No to stop the installation.";
}

class DistributionWine : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(fs::is_directory(DemoProductDir())) << "no demo product in " << DemoProductDir();
    dist_ = fs::temp_directory_path() / ("qm-wine-dist-" + std::to_string(getpid())) / "dist";
    fs::remove_all(dist_.parent_path());
    fs::create_directories(dist_.parent_path());
  }

  void TearDown() override {
    fs::remove_all(dist_.parent_path());
    WineTest::TearDown();
  }

  // The demo product packed by mkdist onto disks of a third of what its
  // SETUP.EXE and archive take together (measured on a one-disk distribution
  // made first), none holding more than that.
  void PackIntoThreeVolumes() {
    const fs::path one = dist_.parent_path() / "one";
    const fs::path setup = WindowsBuildDir() / "SETUP.EXE";
    const CommandResult first =
        RunCommand({QM_MKDIST, "--disks", "1", setup.string(), DemoProductDir().string(), one.string()}, {}, 600);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const uint64_t all = fs::file_size(one / "disk1" / VolumeName(1)) + fs::file_size(one / "disk1" / "SETUP.EXE");
    const uint64_t third = all / 3 + 1;
    const CommandResult made = RunCommand({QM_MKDIST, "--volume-size", std::to_string(third), setup.string(),
                                           DemoProductDir().string(), dist_.string()},
                                          {}, 600);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_TRUE(fs::exists(dist_ / "disk3" / VolumeName(3)));
    ASSERT_FALSE(fs::exists(dist_ / "disk4"));
    for (int k = 1; k <= 3; ++k) {
      uint64_t held = 0;
      for (const auto& file : fs::directory_iterator(dist_ / ("disk" + std::to_string(k)))) held += file.file_size();
      ASSERT_LE(held, third) << "disk " << k;
    }
  }

  // Disk 1 beside the installer's folder C:\QMSETUP, disks 2 and 3 waiting
  // in C:\QMDISKS to be "inserted".
  void StageDistribution() {
    const fs::path source = HostPath("C:\\QMSETUP");
    fs::create_directories(source);
    for (const auto& entry : fs::directory_iterator(dist_ / "disk1")) {
      fs::copy_file(entry.path(), source / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
    for (int k = 2; k <= 3; ++k) {
      const fs::path disk = HostPath("C:\\QMDISKS\\DISK" + std::to_string(k));
      fs::create_directories(disk);
      const std::string name = VolumeName(k);
      fs::copy_file(dist_ / ("disk" + std::to_string(k)) / name, disk / name, fs::copy_options::overwrite_existing);
    }
  }

  // Every file under C: (names relative to C:\) with its bytes, folders
  // marked, and the registry keys and values the installer touches.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> snapshot;
    const fs::path drive = HostPath("C:\\");
    for (auto it = fs::recursive_directory_iterator(drive, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = fs::relative(it->path(), drive).generic_string();
      if (it->is_symlink() || name.rfind("QMTEST", 0) == 0) continue;  // the driver's own scripts
      snapshot[name] = it->is_directory() ? "<folder>" : ReadAll(it->path());
    }
    snapshot["reg:maker key"] = Wine({"reg", "query", installer::MakerKey}).exitCode == 0 ? "present" : "absent";
    snapshot["reg:uninstall key"] = Wine({"reg", "query", installer::UninstallKey}).exitCode == 0 ? "present" : "absent";
    snapshot["reg:Winlogon Shell"] = RegQuery(installer::WinlogonKey, "Shell").value_or("<none>");
    return snapshot;
  }

  fs::path dist_;
};

const std::string& DamagedInstaller = installer::DamagedInstallerText;

// A way a SETUP.EXE of the demo product (10 catalogued files) is damaged.
struct DamagedSetup {
  const char* what;
  std::function<void(std::string& setup)> damage;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const DamagedSetup& c, std::ostream* os) { *os << c.what; }

// Where the block starts in the demo product's SETUP.EXE.
size_t BlockStart(const std::string& setup) { return setup.size() - 6 - 10 * 58 - 84; }

const DamagedSetup DamagedSetups[] = {
    {"one bit of the trailer's count flipped", [](std::string& b) { b[b.size() - 6] ^= 0x01; }},
    {"the trailer's count zeroed", [](std::string& b) { b[b.size() - 6] = b[b.size() - 5] = 0; }},
    {"the file cut by 100 bytes", [](std::string& b) { b.resize(b.size() - 100); }},
    {"three bytes of the block's signature overwritten",
     [](std::string& b) { b.replace(BlockStart(b) + 76, 3, "---"); }},
    {"13 bytes inserted in the block", [](std::string& b) { b.insert(BlockStart(b) + 30, 13, 'A'); }},
    {"a file's CRC in the table changed", [](std::string& b) { b[BlockStart(b) - 12 - 4] ^= 0x01; }},
};

class DamagedSetupWine : public DistributionWine, public ::testing::WithParamInterface<DamagedSetup> {};

TEST_P(DamagedSetupWine, IsRefusedWithTheDamagedBoxAndLeavesEverythingAsItWas) {
  PackIntoThreeVolumes();
  StageDistribution();
  const fs::path staged = HostPath("C:\\QMSETUP\\SETUP.EXE");
  std::string bytes = ReadAll(staged);
  GetParam().damage(bytes);
  std::ofstream(staged, std::ios::binary | std::ios::trunc) << bytes;
  const std::map<std::string, std::string> before = Snapshot();
  const DriverRun run = Drive(std::string("timeout 60000\nstart ${SETUP}\n") + "box \"" + ProductName + "\" IDOK \"" +
                              DamagedInstaller + "\"\n" + "box \"" + ProductName + "\" IDOK \"" + QM_MsgTerminated +
                              "\"\n"
                              "waitexit 30000 1\n");
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  for (const std::string& line : run.lines) {
    EXPECT_EQ(line.find("Destination Directory"), std::string::npos) << "no stage runs: " << line;
  }
  const std::map<std::string, std::string> after = Snapshot();
  for (const auto& [name, content] : after) {
    const auto was = before.find(name);
    if (was == before.end()) {
      ADD_FAILURE() << name << " was made";
    } else if (was->second != content) {
      ADD_FAILURE() << name << " was changed";
    }
  }
  for (const auto& [name, content] : before) {
    if (after.find(name) == after.end()) ADD_FAILURE() << name << " was removed";
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DamagedSetupWine, ::testing::ValuesIn(DamagedSetups), NamedByWhat());

TEST_F(DistributionWine, ThreeVolumesMadeWithVolumeSizeInstallWithAPromptForEachFurtherDisk) {
  PackIntoThreeVolumes();
  StageDistribution();
  const DriverRun run = Drive(EnterDestinationAndAgree(Dest) + InsertDisk(2) + InsertDisk(3) + LastStages);
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, {"box '" + ProductName + "' 'Please Insert Disk number 2' -> IDOK",
                               "box '" + ProductName + "' 'Please Insert Disk number 3' -> IDOK",
                               "wait 'Program Group' -> shown [#32770]", "exit 0"}));
  for (const std::string& line : run.lines) {
    EXPECT_EQ(line.find("Please Insert Disk number 4"), std::string::npos) << line;
  }
  ExpectDemoProductInstalled(Dest);
  EXPECT_FALSE(ReadFile(Dest + "\\" QM_ArchiveName)) << "the archive is deleted after the extraction";
}

TEST_F(DistributionWine, ADamagedVolumeIsNamedByItsDiskAndAGoodCopyLetsTheInstallationFinish) {
  PackIntoThreeVolumes();
  StageDistribution();
  // Disk 2 goes in with one byte changed; the good copy waits beside it.
  const fs::path waiting = HostPath("C:\\QMDISKS\\DISK2\\" + VolumeName(2));
  fs::copy_file(waiting, HostPath("C:\\QMDISKS\\GOOD.002"));
  std::string bytes = ReadAll(waiting);
  bytes[bytes.size() / 2] ^= 0x10;
  std::ofstream(waiting, std::ios::binary | std::ios::trunc) << bytes;

  const DriverRun run = Drive(EnterDestinationAndAgree(Dest) + InsertDisk(2) +
                              "wait \"" + ProductName + "\"\n"
                              "copy ${DISKS}\\GOOD.002 ${SRC}\\" + VolumeName(2) + "\n"
                              "box \"" + ProductName + "\" IDYES \"" + DamagedDisk(2) + "\"\n" +
                              InsertDisk(3) + LastStages);
  ASSERT_EQ(run.exitCode, 0) << run.Transcript();
  EXPECT_TRUE(SawInOrder(run, {"box '" + ProductName + "' 'Please Insert Disk number 2' -> IDOK",
                               "owner of '" + ProductName + "': none",
                               "box '" + ProductName + "' '" + DamagedDisk(2) + "' -> IDYES",
                               "box '" + ProductName + "' 'Please Insert Disk number 3' -> IDOK", "exit 0"}));
  ExpectDemoProductInstalled(Dest);
}

}  // namespace
