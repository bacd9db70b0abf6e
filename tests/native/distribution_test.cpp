// The installer's side of the distribution block: the block of its own file
// read and checked at start-up through the installer's reader, on
// distributions made by the packer, and what the stages take from it.
#include "package/distribution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "package/volumes.h"
#include "platform/sim/sim.h"
#include "setup/config.h"
#include "tests/native/case_name.h"
#include "tests/native/dist_fixture.h"
#include "tests/native/sim_fixture.h"
#include "tools/mkdist/packer.h"

namespace {

namespace fs = std::filesystem;

// Builds a small three-disk distribution with the real packer for each test, then asks the
// installer's own check about the SETUP.EXE in it. The damage tests change that file between the
// build and CheckOwnDistribution, whose verdict lands in the global Distribution. The later
// questions (HasDistributionBlock, VolumesToJoin, ArchiveSizeForMeter) are answered from that
// verdict, so the check must run before them.
class DistributionTest : public SimTest {
 protected:
  void SetUp() override {
    sim::Config config;
    config.modulePath = "D:\\DIST\\DISK1\\SETUP.EXE";
    StartWorld(config);
    const fs::path product = sandbox_ / "product";
    fs::create_directories(product);
    std::string exe = "MZ";
    for (int i = 0; i < 2000; ++i) exe += "code " + std::to_string(i * 7919 % 1000) + "; ";
    distfix::WriteAll(product / "Quelmr.Exe", distfix::Bytes(exe.begin(), exe.end()));
    distfix::WriteAll(product / "README.TXT", distfix::Bytes(3000, 'r'));
    distfix::WriteAll(sandbox_ / "installer.exe", distfix::Bytes(4096, 'I'));
    packer::BuildOptions options;
    options.installer = sandbox_ / "installer.exe";
    options.product = product;
    options.output = Dist();
    options.disks = 3;
    summary_ = packer::Build(options);
  }

  fs::path Dist() const { return sim::HostPath("D:\\DIST"); }

  packer::Summary summary_;
};

// The file is held in use because a running program's image cannot be opened for writing: the
// check has to ask for read access only. Index 2 is the third and last volume.
TEST_F(DistributionTest, TheBlockOfTheRunningInstallerGivesTheDiskCountAndTheArchiveSize) {
  sim::SetInUse("D:\\DIST\\DISK1\\SETUP.EXE");  // the running program: others may only read it
  ASSERT_TRUE(CheckOwnDistribution());
  EXPECT_TRUE(HasDistributionBlock());
  EXPECT_EQ(VolumesToJoin(), 3);
  EXPECT_EQ(ArchiveSizeForMeter(), static_cast<int32_t>(summary_.archiveSize));
  EXPECT_EQ(Distribution.block.volumeSize[2], summary_.volumeSizes[2]);
  EXPECT_EQ(Distribution.block.unpackedSize, summary_.total);
}

struct DamageCase {
  const char* what;
  std::function<void(const fs::path& dist)> damage;
};

// Changes the block and seals it anew, so that only its rules refuse it.
std::function<void(const fs::path&)> Sealed(std::function<void(DistBlock&)> change) {
  // Captures `change` by copy, since the returned function outlives this call: it sits in
  // DamageCases until the test runs.
  return [change](const fs::path& dist) {
    distfix::InstallerParts parts = distfix::Split(dist);
    change(parts.block);
    distfix::Rejoin(dist, parts);
  };
}

std::function<void(const fs::path&)> BlockByte(size_t at) {
  return [at](const fs::path& dist) {
    // Counts back from the end of the file: 6 bytes of catalogue trailer, then one 58-byte record,
    // then the block. One record is right because README.TXT is the only product file besides the
    // main executable; another file in SetUp would move the block by 58 more bytes.
    const size_t start = fs::file_size(distfix::Setup(dist)) - 6 - 58 - DistBlockSize;
    distfix::FlipByte(distfix::Setup(dist), start + at);
  };
}

const DamageCase DamageCases[] = {
    {"a changed signature", BlockByte(80)},
    {"a changed block length", BlockByte(72)},
    {"7 volumes", Sealed([](DistBlock& b) { b.volumeCount = 7; })},
    {"sizes that do not add up", Sealed([](DistBlock& b) { b.volumeSize[1] += 1; })},
    {"an archive of 2^31 bytes", Sealed([](DistBlock& b) { b.archiveSize = 0x80000000u; })},
    {"a volume of 2^31 bytes", Sealed([](DistBlock& b) { b.volumeSize[0] |= 0x80000000u; })},
    {"a volume CRC changed without sealing", BlockByte(44)},
    {"a byte of the program image", [](const fs::path& d) { distfix::FlipByte(distfix::Setup(d), 100); }},
    {"a byte of a catalogue record",
     [](const fs::path& d) { distfix::FlipByte(distfix::Setup(d), fs::file_size(distfix::Setup(d)) - 6 - 30); }},
};

class DamagedDistributionTest : public DistributionTest, public testing::WithParamInterface<DamageCase> {};

// A refused block must not be used in part: the disk count falls back to the configured one.
TEST_P(DamagedDistributionTest, IsRefused) {
  GetParam().damage(Dist());
  EXPECT_FALSE(CheckOwnDistribution());
  EXPECT_FALSE(HasDistributionBlock());
  EXPECT_EQ(VolumesToJoin(), SetupConfig.DiskCount);
}
INSTANTIATE_TEST_SUITE_P(Blocks, DamagedDistributionTest, testing::ValuesIn(DamageCases), NamedByWhat());

TEST_F(DistributionTest, WithoutABlockTheBuiltInValuesApply) {
  distfix::StripBlock(Dist());
  ASSERT_TRUE(CheckOwnDistribution());
  EXPECT_FALSE(HasDistributionBlock());
  EXPECT_EQ(VolumesToJoin(), 5);
  EXPECT_EQ(ArchiveSizeForMeter(), ExpectedArchiveSize);
}

// A missing own file is no refusal here, unlike a damaged one.
TEST_F(DistributionTest, AnOwnFileThatCannotBeOpenedCountsAsOneWithoutABlock) {
  fs::remove(distfix::Setup(Dist()));
  EXPECT_TRUE(CheckOwnDistribution()) << "the catalogue reader reports it when the volume stage starts";
  EXPECT_FALSE(HasDistributionBlock());
}

}  // namespace
