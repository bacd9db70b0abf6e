// The free-space check before the volume stage writes anything: what the
// installation holds at most at once on each drive, the question when a
// drive is short, and the large-disk form of the free-space call.
#include "package/free_space.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "format/catalog_format.h"
#include "integration/completion_steps.h"
#include "package/catalog.h"
#include "package/distribution.h"
#include "package/lzh_unpack.h"
#include "setup/config.h"
#include "sim_fixture.h"

namespace {

constexpr uint64_t KB = 1024;
constexpr uint64_t Cluster = 4096;  // the simulated drives' cluster

// A catalogue of the given files after a main executable of `exeSize` bytes.
void Catalogue(uint32_t exeSize, const std::vector<std::pair<std::string, uint32_t>>& files) {
  std::vector<CatalogRecord> records;
  uint32_t offset = exeSize;
  for (const auto& [name, size] : files) {
    records.push_back({name, offset, size});
    offset += size;
  }
  std::vector<uint8_t> installer(16, 'I');
  const auto catalogue = CatalogBytes(records, offset);
  installer.insert(installer.end(), catalogue.begin(), catalogue.end());
  ASSERT_TRUE(ParseCatalogBytes(installer.data(), installer.size()).Ok());
}

// The destination folder on drive D:, named after the product's own.
constexpr const char* Dest = "D:\\" QM_DefaultDestinationFolder;

uint64_t Clusters(uint64_t bytes) { return (bytes + Cluster - 1) / Cluster * Cluster; }

class FreeSpaceTest : public SimTest {
 protected:
  void SetUp() override { Start({}); }
  void TearDown() override {
    ReleaseCatalog();
    Distribution = DistBlockFound{};
    SimTest::TearDown();
  }
  void Start(const sim::Config& config) {
    StartWorld(config);
    SourceDir = "A:\\";
    WindowsDir = "C:\\WINDOWS";
    DestinationDir = Dest;
    std::filesystem::create_directories(sim::HostPath(Dest));  // with any folder above it
    CreateDirectoryA("C:\\WINDOWS\\Help", nullptr);
  }
  static const DriveNeed* Find(const std::vector<DriveNeed>& needs, const std::string& drive) {
    for (const DriveNeed& n : needs) {
      if (n.drive == drive) return &n;
    }
    return nullptr;
  }
};

TEST_F(FreeSpaceTest, TheMostHeldAtOnceOnEachDriveInWholeClusters) {
  // Main executable 10000, a DLL 5000 and a help file 3000: 18000 unpacked.
  Catalogue(10000, {{"VIEWER.DLL", 5000}, {"GUIDE.HLP", 3000}});
  struct Case {
    const char* what;
    const char* destination;
    uint64_t destNeed, windowsNeed;  // 0: the drive is not listed apart
  };
  const uint64_t archive = 9000, image = Clusters(18000);
  const Case cases[] = {
      // Decoding holds archive and image; splitting holds the image and the
      // DLL; the help file goes to the Windows drive.
      {"destination on another drive", Dest,
       std::max(Clusters(archive) + image, image + Clusters(5000)), Clusters(3000)},
      {"one drive for both", "C:\\" QM_DefaultDestinationFolder,
       std::max(Clusters(archive) + image, image + Clusters(5000) + Clusters(3000)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DestinationDir = c.destination;
    std::filesystem::create_directories(sim::HostPath(c.destination));
    const auto needs = DriveNeeds(archive);
    ASSERT_EQ(needs.size(), c.windowsNeed ? 2u : 1u);
    const std::string destDrive = std::string(c.destination).substr(0, 2);
    ASSERT_NE(Find(needs, destDrive), nullptr);
    EXPECT_EQ(Find(needs, destDrive)->needed, c.destNeed);
    EXPECT_EQ(Find(needs, destDrive)->free, sim::PlentyOfSpace);
    if (c.windowsNeed) {
      EXPECT_EQ(Find(needs, "C:")->needed, c.windowsNeed);
    }
  }
}

// A file the split replaces makes room only once the new one is written
// whole beside it.
TEST_F(FreeSpaceTest, WhatTheRunEmptiesCountsForItWhatItReplacesOnlyAfterwardsAndKeptFilesNothing) {
  Catalogue(10000, {{"VIEWER.DLL", 5000}, {"DESKTOP.DTP", 9000}, {"README.TXT", 4000}});
  sim::WriteFile(std::string(Dest) + "\\" QM_ArchiveName, std::string(8000, 'a'));  // a leftover archive, emptied
  sim::WriteFile(std::string(Dest) + "\\VIEWER.DLL", std::string(5000, 'v'));         // replaced by the new one
  sim::WriteFile(std::string(Dest) + "\\DESKTOP.DTP", "the user's own");               // kept
  const uint64_t image = Clusters(28000);
  const auto needs = DriveNeeds(9000);
  ASSERT_EQ(needs.size(), 1u);
  const uint64_t decoding = Clusters(9000) - Clusters(8000) + image;
  const uint64_t splitting = image + Clusters(5000) - Clusters(5000) + Clusters(4000);
  const uint64_t whileViewerIsWritten = image + Clusters(5000);
  EXPECT_EQ(needs[0].needed, std::max({decoding, splitting, whileViewerIsWritten}));
  EXPECT_EQ(needs[0].needed, whileViewerIsWritten);
}

// The image is a new file under a temporary name, whatever name it takes.
// After the split, the completion writes its files, each whole beside the
// one it replaces, on the Windows drive: the driver (NT family), on the 95
// family the Task Manager's backup and the Task Manager, and, from a
// destination on another drive, the registry script's copy beside its
// target.
TEST_F(FreeSpaceTest, TheCompletionsFilesCountOnTheirOwnDrives) {
  for (const bool nt : {true, false}) {
    SCOPED_TRACE(nt ? "NT family" : "95 family");
    sim::Config config;
    config.ntFamily = nt;
    Start(config);
    Catalogue(10000, {{QM_DriverName, 24576}, {QM_TaskManagerName, 7000}, {QM_RegistryScriptName, 100}});
    sim::WriteFile(std::string("C:\\WINDOWS\\") + SystemTaskManagerName, std::string(3000, 't'));  // the system's, kept as the backup
    const auto needs = DriveNeeds(9000);
    ASSERT_EQ(needs.size(), 2u);
    if (nt) {
      // The driver, then the script's copy; the Task Manager is a registry
      // value there.
      EXPECT_EQ(Find(needs, "C:")->needed, Clusters(24576) + Clusters(100));
    } else {
      const uint64_t backup = Clusters(3000);
      // The Task Manager is written whole before the system's goes; the
      // script's copy then takes what the old Task Manager left.
      const uint64_t whileTaskManagerIsWritten = backup + Clusters(7000);
      const uint64_t afterScript = backup + Clusters(7000) - Clusters(3000) + Clusters(100);
      EXPECT_EQ(Find(needs, "C:")->needed, std::max(whileTaskManagerIsWritten, afterScript));
    }
    // The destination holds the split files, the completion's sources.
    const uint64_t image = Clusters(10000 + 24576 + 7000 + 100);
    EXPECT_EQ(Find(needs, "D:")->needed, image + Clusters(24576) + Clusters(7000) + Clusters(100));
    ReleaseCatalog();
  }
}

TEST_F(FreeSpaceTest, TheImageIsANewFileBesideAnEarlierMainExecutable) {
  Catalogue(10000, {});
  sim::WriteFile(std::string(Dest) + "\\" QM_MainExeName, std::string(10000, 'o'));  // stays: the image goes beside it
  EXPECT_EQ(DriveNeeds(0)[0].needed, Clusters(10000));
}

TEST_F(FreeSpaceTest, TheArchiveIsTheBlocks) {
  sim::WriteFile("A:\\" QM_FirstVolumeName, std::string(1000, '1'));  // not what is counted
  Distribution.state = DistBlockState::Present;
  Distribution.block.volumeCount = 2;
  Distribution.block.archiveSize = 1234;
  EXPECT_EQ(ExpectedArchiveBytes(), 1234u);
}

TEST_F(FreeSpaceTest, AShortDriveIsAskedAboutUntilThereIsRoomOrTheUserSaysNo) {
  Catalogue(10000, {{"VIEWER.DLL", 5000}});
  const uint64_t needed = Clusters(9000) + Clusters(15000);
  sim::SetFreeSpace('D', 10 * KB + 100);
  const std::string question = "There is not enough free space on drive D: to install " QM_ProductName ".\r\n\r\nSpace needed: " +
                               std::to_string(needed / KB) + " KB\r\nSpace free: 10 KB\r\n\r\n"
                               "Make room on the drive and try again?";
  sim::Step makeRoom = sim::Answer(QM_ProductName, question, IDYES);
  makeRoom.actions = {sim::Do([] { sim::SetFreeSpace('D', 1024 * KB); })};
  sim::Script({sim::Answer(QM_ProductName, question, IDYES), makeRoom});
  Distribution.state = DistBlockState::Present;
  Distribution.block.volumeCount = 1;
  Distribution.block.archiveSize = 9000;
  EXPECT_TRUE(EnsureFreeSpace()) << "Yes looked again, and again once there was room";

  sim::SetFreeSpace('D', 10 * KB);
  sim::Script({sim::Answer(QM_ProductName, question, IDNO)});
  EXPECT_FALSE(EnsureFreeSpace());

  ContinueFlag = 0;  // Cancel on the stage, confirmed while the question was up
  EXPECT_FALSE(EnsureFreeSpace()) << "no further question";
  ContinueFlag = 1;
}

TEST_F(FreeSpaceTest, DrivesOfMoreThan2GbAreReadRightWhereTheSystemHasTheLargeDiskCall) {
  // 1.2 GB unpacked and a 1 GB archive on a drive with 3 GB free: enough,
  // though the old call can report no more than 2 GB.
  for (const bool hasLargeDiskCall : {true, false}) {
    SCOPED_TRACE(hasLargeDiskCall ? "large-disk call" : "first systems of the 95 family");
    sim::Config config;
    config.hasGetDiskFreeSpaceEx = hasLargeDiskCall;
    Start(config);
    Catalogue(1200000000, {});
    sim::SetFreeSpace('D', uint64_t{3} << 30);
    const auto needs = DriveNeeds(1000000000);
    ASSERT_EQ(needs.size(), 1u);
    EXPECT_EQ(needs[0].free, hasLargeDiskCall ? uint64_t{3} << 30 : (uint64_t{1} << 31) - Cluster);
    EXPECT_EQ(needs[0].needed <= needs[0].free, hasLargeDiskCall);
  }
}

TEST_F(FreeSpaceTest, ADriveWhoseSpaceCannotBeHadIsNotHeldAgainstTheRun) {
  Catalogue(10000, {});
  DestinationDir = "Q:\\" QM_DefaultDestinationFolder;  // no such drive: neither call can tell
  EXPECT_TRUE(DriveNeeds(5000).empty());
  EXPECT_TRUE(EnsureFreeSpace());
}

}  // namespace
