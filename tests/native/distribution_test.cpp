// The installer's side of the distribution block: the block of its own file
// read and checked at start-up through the installer's reader, on
// distributions made by the packer, and what the stages take from it; the
// damaged forms and every cut length of the file's tail, which start-up and
// mkdist --verify both refuse.
#include "package/distribution.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "package/catalog.h"
#include "package/volumes.h"
#include "platform/sim/sim.h"
#include "setup/config.h"
#include "tests/native/case_name.h"
#include "tests/native/dist_fixture.h"
#include "tests/native/pe_fixture.h"
#include "tests/native/sim_fixture.h"
#include "tools/mkdist/packer.h"

namespace {

namespace fs = std::filesystem;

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
    distfix::WriteAll(product / QM_MainExeName, distfix::Bytes(exe.begin(), exe.end()));
    distfix::WriteAll(product / "README.TXT", distfix::Bytes(3000, 'r'));
    distfix::WriteAll(sandbox_ / "installer.exe", pefix::StandInInstaller());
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

TEST_F(DistributionTest, TheBlockOfTheRunningInstallerGivesTheDiskCountTheArchiveSizeAndTheCatalogue) {
  sim::SetInUse("D:\\DIST\\DISK1\\SETUP.EXE");  // the running program: others may only read it
  ASSERT_TRUE(CheckOwnDistribution());
  EXPECT_TRUE(HasDistributionBlock());
  ASSERT_NE(FileCatalog.head, nullptr);
  EXPECT_EQ(EntryName(*FileCatalog.head), "README.TXT");
  EXPECT_TRUE(FileCatalog.head->crcKnown);
  const distfix::Bytes readme(3000, 'r');
  EXPECT_EQ(FileCatalog.head->crc, Crc32Update(0, readme.data(), readme.size()));
  EXPECT_EQ(TotalUnpackedSize, static_cast<int32_t>(summary_.total));
  EXPECT_EQ(VolumesToJoin(), 3);
  EXPECT_EQ(ArchiveSizeForMeter(), static_cast<int32_t>(summary_.archiveSize));
  EXPECT_EQ(Distribution.block.volumeSize[2], summary_.volumeSizes[2]);
  EXPECT_EQ(Distribution.block.unpackedSize, summary_.total);
}

struct DamageCase {
  const char* what;
  std::function<void(const fs::path& dist)> damage;
};

// Shown as its description in the test list and in failure messages.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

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

// Where the block starts in SETUP.EXE (one catalogued file).
size_t BlockStart(const fs::path& dist) { return fs::file_size(distfix::Setup(dist)) - 6 - 58 - DistBlockSize; }

std::function<void(const fs::path&)> BlockByte(size_t at) {
  return [at](const fs::path& dist) { distfix::FlipByte(distfix::Setup(dist), BlockStart(dist) + at); };
}

// Changes SETUP.EXE's bytes in place, or its length.
std::function<void(const fs::path&)> Bytes(std::function<void(distfix::Bytes&)> change) {
  return [change](const fs::path& dist) {
    distfix::Bytes setup = distfix::ReadAll(distfix::Setup(dist));
    change(setup);
    distfix::WriteAll(distfix::Setup(dist), setup);
  };
}

// A catalogue other than the one packed, sealed with a sound table and block.
std::function<void(const fs::path&)> SealedCatalogue(std::vector<CatalogRecord> records, uint32_t total) {
  return [records, total](const fs::path& dist) {
    distfix::InstallerParts parts = distfix::Split(dist);
    parts.catalogue = CatalogBytes(records, total);
    parts.crcs.assign(records.size(), 0);
    parts.block.unpackedSize = total;
    distfix::Rejoin(dist, parts);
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
    // The forms a user met, each of which used to install as if no block
    // were there.
    {"one bit of the trailer's count flipped", Bytes([](distfix::Bytes& b) { b[b.size() - 6] ^= 0x02; })},
    {"the trailer's count zeroed", Bytes([](distfix::Bytes& b) { b[b.size() - 6] = b[b.size() - 5] = 0; })},
    {"the file cut by 100 bytes", Bytes([](distfix::Bytes& b) { b.resize(b.size() - 100); })},
    {"three signature bytes overwritten and a volume bit flipped",
     [](const fs::path& d) {
       distfix::Bytes setup = distfix::ReadAll(distfix::Setup(d));
       const size_t at = BlockStart(d) + 76;
       setup[at] = setup[at + 1] = setup[at + 2] = '-';
       distfix::WriteAll(distfix::Setup(d), setup);
       distfix::Bytes volume = distfix::ReadAll(distfix::Volume(d, 2));
       volume[volume.size() / 2] ^= 0x10;
       distfix::WriteAll(distfix::Volume(d, 2), volume);
     }},
    {"13 bytes inserted in the block of 3 disks",
     [](const fs::path& d) {
       distfix::Bytes setup = distfix::ReadAll(distfix::Setup(d));
       const auto at = setup.begin() + static_cast<std::ptrdiff_t>(BlockStart(d) + 30);
       setup.insert(at, 13, 0x41);
       distfix::WriteAll(distfix::Setup(d), setup);
     }},
    {"no block", [](const fs::path& d) { distfix::StripBlock(d); }},
    {"the file CRC table's count changed", Bytes([](distfix::Bytes& b) { b[b.size() - 6 - 58 - DistBlockSize - 12] ^= 1; })},
    {"the file CRC table's signature changed", Bytes([](distfix::Bytes& b) { b[b.size() - 6 - 58 - DistBlockSize - 3] ^= 1; })},
    {"a file's CRC changed without sealing", Bytes([](distfix::Bytes& b) { b[b.size() - 6 - 58 - DistBlockSize - 16] ^= 1; })},
    {"a catalogue of no files", SealedCatalogue({}, 6000)},
    {"a total of 0", SealedCatalogue({{"README.TXT", 0, 0}}, 0)},
    {"no own file", [](const fs::path& d) { fs::remove(distfix::Setup(d)); }},
};

class DamagedDistributionTest : public DistributionTest, public testing::WithParamInterface<DamageCase> {};

// Refused by the installer at start-up, with nothing kept of the catalogue,
// and by mkdist --verify.
TEST_P(DamagedDistributionTest, IsRefusedByStartUpAndByVerify) {
  ASSERT_TRUE(CheckOwnDistribution());
  GetParam().damage(Dist());
  EXPECT_FALSE(CheckOwnDistribution());
  EXPECT_FALSE(HasDistributionBlock());
  EXPECT_EQ(FileCatalog.head, nullptr);
  EXPECT_EQ(TotalUnpackedSize, 0);
  EXPECT_THROW(packer::Verify(Dist()), packer::PackError);
}
INSTANTIATE_TEST_SUITE_P(Blocks, DamagedDistributionTest, testing::ValuesIn(DamageCases), NamedByWhat());

// A download cut short anywhere from the file CRC table's first byte to the
// last byte of the trailer.
TEST_F(DistributionTest, EveryCutLengthOfTheTailIsRefusedByStartUpAndByVerify) {
  const distfix::Bytes whole = distfix::ReadAll(distfix::Setup(Dist()));
  const size_t tail = 6 + 58 + DistBlockSize + 16;
  for (size_t length = whole.size() - tail; length < whole.size(); ++length) {
    distfix::WriteAll(distfix::Setup(Dist()), distfix::Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
    EXPECT_FALSE(CheckOwnDistribution()) << length;
    EXPECT_THROW(packer::Verify(Dist()), packer::PackError) << length;
  }
  distfix::WriteAll(distfix::Setup(Dist()), whole);
  EXPECT_TRUE(CheckOwnDistribution());
}

}  // namespace
