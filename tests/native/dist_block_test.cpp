// The distribution block: its bytes as laid out with the file CRC table in
// front, a round trip through the reader, the table of damaged blocks and
// tables, the signature's near misses, a file without a block, an older
// block without a table, and the installer CRC over the whole file.
#include "format/dist_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "format/file_crcs.h"
#include "format/little_endian.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The lambda holds a reference, so the bytes must outlive the reader, and a later change to them
// shows in the next read. Testing at against the size first keeps file.size() - at from wrapping
// below zero; comparing count with that difference, rather than adding at and count, cannot
// overflow. A read past the end fails whole and copies nothing.
FileReader Over(const Bytes& file) {
  return [&file](uint64_t at, uint8_t* buffer, uint32_t count) {
    if (at > file.size() || count > file.size() - at) return false;
    std::memcpy(buffer, file.data() + at, count);
    return true;
  };
}

// Three volumes of 100, 50 and 7 bytes; an unpacked stream of 400 bytes.
DistBlock ThreeVolumes() {
  // The values satisfy the reader's rules together: 100 + 50 + 7 = 157 is the archive size, and
  // 400 is the total Catalogue() states. The version and the last three volume slots keep their
  // defaults, which the tests below expect to be 3 and zeros. The damage tests break one rule at a
  // time from this start.
  DistBlock block;
  block.volumeCount = 3;
  block.archiveSize = 157;
  block.unpackedSize = 400;
  block.unpackedCrc = 0xA1B2C3D4u;
  block.volumeSize[0] = 100;
  block.volumeSize[1] = 50;
  block.volumeSize[2] = 7;
  block.volumeCrc[0] = 0x11111111u;
  block.volumeCrc[1] = 0x22222222u;
  block.volumeCrc[2] = 0x33333333u;
  return block;
}

// The one record covers bytes 300 to 400 of the unpacked stream, so it ends exactly at the stated
// total. That total must stay equal to unpackedSize in ThreeVolumes(), or every block built here
// is refused.
Bytes Catalogue() { return CatalogBytes({{"HELP.HLP", 300, 100}}, 400); }
// One CRC for each catalogue record, in this case one; the reader refuses a table whose count
// differs from the number of records.
const std::vector<uint32_t> kCrcs = {0xDEADBEEFu};

// 5004 bytes: with the table, the block and the catalogue a multiple of 8,
// so that no padding stands between the image and the table.
constexpr size_t kImage = 5004;
constexpr size_t kTable = 4 + 12;  // one CRC, the count and the signature
// 5004 + 16 = 5020. Offsets inside the block are added to this, and those inside the table to
// kImage.
constexpr size_t kBlock = kImage + kTable;

Bytes Image() {
  Bytes image(kImage, 0xCC);
  image[0] = 'M';
  image[1] = 'Z';
  return image;
}

// AppendDistribution adds the table, the block and the catalogue behind the image and seals them
// with the installer CRC. It does not refuse a block that breaks the rules, which is what lets the
// damage tests build one with a matching CRC.
Bytes Installer(const DistBlock& block) {
  Bytes file = Image();
  AppendDistribution(file, block, kCrcs, Catalogue());
  return file;
}

// Each byte is widened before its shift, since a plain uint8_t would become a signed int and a
// high byte shifted by 24 could reach the sign bit. The index is not checked, so the callers
// confirm the file's size first.
uint32_t Le32(const Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

TEST(DistBlock, SitsBetweenTheImageAndTheRecordsAsLaidOut) {
  const Bytes file = Installer(ThreeVolumes());
  // 5004 + 16 + 84 + 64 = 5168 = 646 * 8, the multiple of 8 that leaves no padding. ASSERT stops
  // the test here, because the reads below index the file without a check.
  ASSERT_EQ(file.size(), kImage + kTable + DistBlockSize + 58 + 6);
  const Bytes image = Image();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin())) << "the image is unchanged";
  // The file CRC table directly in front of the block.
  EXPECT_EQ(Le32(file, kImage), 0xDEADBEEFu);
  EXPECT_EQ(Le32(file, kImage + 4), 1u);
  EXPECT_EQ(std::string(file.begin() + kImage + 8, file.begin() + kBlock), "QMFILECR");
  // Six sizes start at 20 and six CRCs at 44, four bytes each. So 28 is the third volume's size,
  // 32 the unused fourth slot, and 48 = 44 + 4 the second volume's CRC. The installer CRC follows
  // at 68.
  const size_t at = kBlock;
  EXPECT_EQ(Le32(file, at + 0), 3u);
  EXPECT_EQ(Le32(file, at + 4), 3u);
  EXPECT_EQ(Le32(file, at + 8), 157u);
  EXPECT_EQ(Le32(file, at + 12), 400u);
  EXPECT_EQ(Le32(file, at + 16), 0xA1B2C3D4u);
  EXPECT_EQ(Le32(file, at + 20), 100u);
  EXPECT_EQ(Le32(file, at + 28), 7u);
  EXPECT_EQ(Le32(file, at + 32), 0u);
  EXPECT_EQ(Le32(file, at + 48), 0x22222222u);
  EXPECT_EQ(Le32(file, at + 72), DistBlockSize);
  EXPECT_EQ(std::string(file.begin() + at + 76, file.begin() + at + 84), "QMDISTBK");
  // The installer CRC is over the whole file (no PE, so not signed) but its
  // own four bytes.
  Bytes rest = file;
  // The four bytes are cut out, not zeroed, so the bytes behind them move up and the sum runs over
  // a file four bytes shorter. The stored value is then read from the untouched file.
  rest.erase(rest.begin() + at + 68, rest.begin() + at + 72);
  EXPECT_EQ(Le32(file, at + 68), Crc32Update(0, rest.data(), rest.size()));
  // The catalogue still reads as it always did.
  CatalogPlace place;
  ASSERT_TRUE(LocateCatalog(file.size(), Over(file), place).Ok());
  EXPECT_EQ(place.recordsStart, at + DistBlockSize);
}

// The length is known before the block is filled in: for every padding (an
// image of each length modulo 8) and for catalogues of 0, 1 and 3 records,
// it is the length AppendDistribution gives.
TEST(DistBlock, DistributionLengthIsTheLengthAppendDistributionGives) {
  // Each record is empty and starts at 400, the end of the stream, so it stays within the total
  // however many there are. The CRC list grows with the records to keep the two counts equal.
  for (uint64_t records : {0, 1, 3}) {
    std::vector<CatalogRecord> files;
    for (uint64_t k = 0; k < records; ++k) files.push_back({"F" + std::to_string(k), 400, 0});
    const std::vector<uint32_t> crcs(records, 0x12345678u);
    for (size_t image = kImage; image < kImage + 8; ++image) {
      Bytes file(image, 0xCC);
      AppendDistribution(file, ThreeVolumes(), crcs, CatalogBytes(files, 400));
      EXPECT_EQ(DistributionLength(image, records), file.size()) << records << " records, image of " << image;
    }
  }
}

TEST(DistBlock, RoundTripsThroughTheReader) {
  const Bytes file = Installer(ThreeVolumes());
  const DistBlockFound found = CheckDistBlock(file.size(), Over(file));
  ASSERT_EQ(found.state, DistBlockState::Present) << found.reason;
  EXPECT_EQ(found.position, kBlock);
  EXPECT_EQ(found.tablePosition, kImage);
  EXPECT_EQ(found.fileCrcs, kCrcs);
  const DistBlock& b = found.block;
  EXPECT_EQ(b.volumeCount, 3u);
  EXPECT_EQ(b.archiveSize, 157u);
  EXPECT_EQ(b.unpackedCrc, 0xA1B2C3D4u);
  // All six slots are compared, so a stray value behind the third volume would show as well.
  EXPECT_EQ(std::vector<uint32_t>(b.volumeSize, b.volumeSize + 6), (std::vector<uint32_t>{100, 50, 7, 0, 0, 0}));
  EXPECT_EQ(b.volumeCrc[2], 0x33333333u);
}

TEST(DistBlock, DamagedBlocksAreRefused) {
  struct Case {
    const char* what;
    std::function<void(DistBlock&)> change;
    const char* reason;
  };
  // Volumes are counted from 1 in the reasons, so slot 4 is reported as volume 5. In the two sum
  // cases the reason gives the computed sum: 100 + 51 + 7 = 158 against a stated 157, then 157
  // against a stated 150.
  const std::vector<Case> cases = {
      {"no volumes", [](DistBlock& b) { b.volumeCount = 0; }, "0 volumes"},
      {"7 volumes", [](DistBlock& b) { b.volumeCount = 7; }, "7 volumes"},
      {"a count of 2^32 - 1", [](DistBlock& b) { b.volumeCount = 0xFFFFFFFFu; }, "1 to 6"},
      {"volume sizes that do not add up", [](DistBlock& b) { b.volumeSize[1] = 51; }, "add up to 158"},
      {"an archive size that is not their sum", [](DistBlock& b) { b.archiveSize = 150; }, "add up to 157"},
      {"a volume past the count", [](DistBlock& b) { b.volumeSize[4] = 1; }, "volume 5 is described"},
      {"a CRC past the count", [](DistBlock& b) { b.volumeCrc[5] = 1; }, "volume 6 is described"},
      {"an archive of 2^31", [](DistBlock& b) { b.archiveSize = 0x80000000u; }, "2 GiB"},
      {"a volume of 2^31",
       [](DistBlock& b) {
         // The archive size is raised along with the volume, 2^31 + 50 + 7, so the sum is right
         // and only the size limit can refuse the block.
         b.volumeSize[0] = 0x80000000u;
         b.archiveSize = 0x80000000u + 57;
       },
       "2 GiB"},
      {"a volume of 2^32 - 1 wrapping the sum",
       [](DistBlock& b) {
         // (2^32 - 1) + 1 + 157 is 157 again in 32 bits, just the stated archive size. A check
         // that relied on a 32-bit sum would accept this block.
         b.volumeSize[0] = 0xFFFFFFFFu;
         b.volumeSize[1] = 1;
         b.volumeSize[2] = 157;
       },
       "2 GiB"},
      {"an unpacked size of 2^31", [](DistBlock& b) { b.unpackedSize = 0x80000000u; }, "2 GiB"},
      {"an unpacked size other than the catalogue's", [](DistBlock& b) { b.unpackedSize = 401; },
       "not the catalogue's total 400"},
      {"an empty archive",
       [](DistBlock& b) {
         // With the count down to 1, the sizes and CRCs of volumes 2 and 3 must be cleared too, or
         // the rule on volumes past the count would give the reason instead.
         b.volumeCount = 1;
         b.archiveSize = 0;
         b.volumeSize[0] = b.volumeSize[1] = b.volumeSize[2] = 0;
         b.volumeCrc[1] = b.volumeCrc[2] = 0;
       },
       "an empty archive"},
  };
  for (const Case& c : cases) {
    DistBlock block = ThreeVolumes();
    c.change(block);
    // Sealed with a matching installer CRC: the rules alone must refuse it.
    const Bytes file = Installer(block);
    const DistBlockFound found = CheckDistBlock(file.size(), Over(file));
    EXPECT_EQ(found.state, DistBlockState::Damaged) << c.what;
    EXPECT_NE(found.reason.find(c.reason), std::string::npos) << c.what << ": " << found.reason;
  }
}

TEST(DistBlock, DamagedVersionLengthAndSignatureAreRefused) {
  struct Case {
    const char* what;
    size_t at;  // byte of the block changed
    uint8_t value;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"version 4", 0, 4, "version is 4, not 1, 2 or 3"},
      {"version 0", 0, 0, "version is 0"},
      {"a length of 85", 72, 85, "length is 85"},
      {"one signature byte changed", 76, 'q', "signature"},
      {"the signature's last byte changed", 83, 0, "signature"},
  };
  for (const Case& c : cases) {
    Bytes file = Installer(ThreeVolumes());
    // The byte is changed after sealing, so the installer CRC no longer fits; the reason must
    // still name the field. The numbers are little-endian, so changing the lowest byte is enough
    // to turn version 3 into 4 or the length 84 into 85.
    file[kBlock + c.at] = c.value;
    const DistBlockFound found = FindDistBlock(file.size(), Over(file));
    EXPECT_EQ(found.state, DistBlockState::Damaged) << c.what;
    EXPECT_NE(found.reason.find(c.reason), std::string::npos) << c.what << ": " << found.reason;
  }
}

TEST(DistBlock, AFileWithoutABlockHasNone) {
  // Image and catalogue only, as distributions were made before blocks.
  Bytes file = Image();
  const Bytes catalogue = Catalogue();
  file.insert(file.end(), catalogue.begin(), catalogue.end());
  EXPECT_EQ(CheckDistBlock(file.size(), Over(file)).state, DistBlockState::Absent);
  // Three signature bytes changed is no longer taken for a block.
  Bytes far = Installer(ThreeVolumes());
  far[kBlock + 76] = far[kBlock + 77] = far[kBlock + 78] = '-';
  EXPECT_EQ(FindDistBlock(far.size(), Over(far)).state, DistBlockState::Absent);
  // No catalogue, or records that start too early for a block.
  EXPECT_EQ(CheckDistBlock(3, Over(file)).state, DistBlockState::Absent);
  // A catalogue without records fills this whole file, so there are no 84 bytes in front of it
  // where a block could stand.
  const Bytes tiny = CatalogBytes({}, 0);
  EXPECT_EQ(CheckDistBlock(tiny.size(), Over(tiny)).state, DistBlockState::Absent);
}

TEST(DistBlock, AnyChangedByteFailsTheInstallerCrc) {
  const Bytes file = Installer(ThreeVolumes());
  // The image, the block's CRC field, its volume table and the records.
  for (size_t at : {size_t{0}, kImage - 1, kImage + 1, kBlock + 68, kBlock + 44, file.size() - 40, file.size() - 1}) {
    Bytes changed = file;
    // Flipping a bit changes the byte whatever it held, where a fixed value might equal the old
    // one.
    changed[at] ^= 0x01;
    const DistBlockFound found = CheckDistBlock(changed.size(), Over(changed));
    EXPECT_EQ(found.state, DistBlockState::Damaged) << at;
  }
  const DistBlockFound damaged = [&] {
    Bytes changed = file;
    changed[10] ^= 0x01;
    return CheckDistBlock(changed.size(), Over(changed));
  }();
  EXPECT_EQ(damaged.reason, "the installer file does not match its checksum");
}

TEST(DistBlock, AVersionThreeBlockWithoutASoundTableIsDamaged) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* reason;
  };
  // The table is one CRC at kImage, the count at + 4 and the signature from + 8 to + 15. Even two
  // changed signature bytes count as a damaged table, and a missing one is damage as well, because
  // a version 3 block requires it.
  const std::vector<Case> cases = {
      {"no table", [](Bytes& f) { std::fill(f.begin() + kImage, f.begin() + kBlock, 0xCC); },
       "no file CRC table in front of it"},
      {"one signature byte changed", [](Bytes& f) { f[kImage + 8] = 'q'; }, "its signature is changed"},
      {"two signature bytes changed", [](Bytes& f) { f[kImage + 8] = f[kImage + 15] = '-'; },
       "its signature is changed"},
      {"a count other than the catalogue's", [](Bytes& f) { SetLe32(f.data() + kImage + 4, 2); },
       "2 CRCs for a catalogue of 1 files"},
      {"the count zeroed", [](Bytes& f) { SetLe32(f.data() + kImage + 4, 0); }, "0 CRCs for a catalogue of 1"},
      {"a count larger than the file", [](Bytes& f) { SetLe32(f.data() + kImage + 4, 0x10000000u); },
       "CRCs for a catalogue of 1"},
  };
  for (const Case& c : cases) {
    Bytes file = Installer(ThreeVolumes());
    c.change(file);
    const DistBlockFound found = FindDistBlock(file.size(), Over(file));
    EXPECT_EQ(found.state, DistBlockState::Damaged) << c.what;
    EXPECT_NE(found.reason.find(c.reason), std::string::npos) << c.what << ": " << found.reason;
  }
}

TEST(DistBlock, OlderBlocksWithoutATableStayReadable) {
  // Installer() would put a table in front of the block, so these files are put together by hand,
  // with the block directly behind the image at kImage.
  for (uint32_t version : {DistBlockPayloadVersion, DistBlockWholeFileVersion}) {
    DistBlock block = ThreeVolumes();
    block.version = version;
    Bytes file = Image();
    const auto bytes = EncodeDistBlock(block);
    file.insert(file.end(), bytes.begin(), bytes.end());
    const Bytes catalogue = Catalogue();
    file.insert(file.end(), catalogue.begin(), catalogue.end());
    const PayloadPlace payload = LocatePayload(file.size(), Over(file));
    // The CRC comes last, when all other bytes are in place, and it is computed before SetLe32
    // writes it. The version passed must be the block's own, since it decides which bytes are
    // summed and how the field itself is treated.
    SetLe32(file.data() + kImage + DistInstallerCrcAt,
            InstallerCrc(version, file.size(), Over(file), payload, kImage + DistInstallerCrcAt).value());
    const DistBlockFound found = CheckDistBlock(file.size(), Over(file));
    ASSERT_EQ(found.state, DistBlockState::Present) << version << ": " << found.reason;
    EXPECT_EQ(found.block.version, version);
    EXPECT_TRUE(found.fileCrcs.empty()) << version;
  }
}

TEST(FileCrcs, EncodesAndFindsTheTableThatEndsWhereItMust) {
  const std::vector<uint32_t> crcs = {1, 0xFFFFFFFFu, 0x12345678u};
  // Ten bytes in front make the position differ from zero. The table takes 3 * 4 + 12 = 24 bytes
  // and so ends at 34, the file's size; the first argument of FindFileCrcs is this required end.
  Bytes file(10, 0xAA);
  const Bytes table = EncodeFileCrcs(crcs);
  ASSERT_EQ(table.size(), FileCrcTableSize(3));
  file.insert(file.end(), table.begin(), table.end());
  const FileCrcsFound found = FindFileCrcs(file.size(), 3, Over(file));
  ASSERT_EQ(found.state, FileCrcState::Present) << found.reason;
  EXPECT_EQ(found.crcs, crcs);
  EXPECT_EQ(found.position, 10u);
  EXPECT_EQ(FindFileCrcs(file.size(), 4, Over(file)).state, FileCrcState::Damaged) << "another count";
  EXPECT_EQ(FindFileCrcs(file.size() - 1, 3, Over(file)).state, FileCrcState::Absent) << "not where it must end";
  EXPECT_EQ(FindFileCrcs(5, 0, Over(file)).state, FileCrcState::Absent) << "no room for one";
  const FileReader failing = [](uint64_t, uint8_t*, uint32_t) { return false; };
  // A failed read gives Damaged, not Absent, so an unreadable file does not pass for one without a
  // table.
  EXPECT_EQ(FindFileCrcs(file.size(), 3, failing).state, FileCrcState::Damaged);
}

TEST(DistBlock, InstallerCrcReadsLargeFilesInPiecesAndReportsAFailedRead) {
  Bytes file(200000);
  // k * 7 alone repeats every 256 bytes, which would make all full pieces of 65536 bytes alike.
  // Adding k / 300 makes them differ, so a piece read twice or out of order changes the CRC.
  for (size_t k = 0; k < file.size(); ++k) file[k] = static_cast<uint8_t>(k * 7 + k / 300);
  // The field covers 65534 to 65537, two bytes on each side of 65536, so zeroing it or leaving it
  // out must work across two pieces.
  const uint64_t crcAt = 65534;  // straddles the first piece's end
  const PayloadPlace payload = LocatePayload(file.size(), Over(file));
  ASSERT_FALSE(payload.pe);
  // The first version: the field as zeros; the second: the field left out.
  Bytes zeroed = file;
  std::fill(zeroed.begin() + crcAt, zeroed.begin() + crcAt + 4, 0);
  EXPECT_EQ(InstallerCrc(DistBlockWholeFileVersion, file.size(), Over(file), payload, crcAt),
            Crc32Update(0, zeroed.data(), zeroed.size()));
  Bytes rest = file;
  rest.erase(rest.begin() + crcAt, rest.begin() + crcAt + 4);
  EXPECT_EQ(InstallerCrc(DistBlockVersion, file.size(), Over(file), payload, crcAt),
            Crc32Update(0, rest.data(), rest.size()));
  // Reads that start below 65536 succeed and later ones fail, so the failure comes after part of
  // the file is summed. The result must then be empty, not the CRC of that part. The buffer is
  // left unfilled, which does not matter as no value is expected.
  const FileReader failing = [](uint64_t at, uint8_t*, uint32_t) { return at < 65536; };
  for (uint32_t version : {DistBlockWholeFileVersion, DistBlockVersion}) {
    EXPECT_EQ(InstallerCrc(version, file.size(), failing, payload, crcAt), std::nullopt) << version;
  }
}

}  // namespace
