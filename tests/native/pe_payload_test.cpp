// Signed distributions over hand-made PE files: where the payload ends, with
// and without a certificate table; the catalogue and the block found before
// the table; the installer CRC that signing leaves alone while any other
// changed byte still fails it; and blocks of the first version, whose CRC
// covers the whole file.
#include "format/pe_payload.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "format/dist_block.h"
#include "format/file_crcs.h"
#include "tests/native/pe_fixture.h"

namespace {

using pefix::Bytes;
using pefix::Over;

// One volume of 100 bytes; an unpacked stream of 400 bytes.
DistBlock OneVolume() {
  // The sizes must agree with the catalogue: volumeSize[0] and archiveSize are both 100 because
  // there is a single volume, and unpackedSize is 400, the total that Catalogue() is built with.
  DistBlock block;
  block.volumeCount = 1;
  block.archiveSize = 100;
  block.unpackedSize = 400;
  block.unpackedCrc = 0x12345678u;
  block.volumeSize[0] = 100;
  block.volumeCrc[0] = 0x9ABCDEF0u;
  return block;
}

// The record's two numbers, 300 and 100, add up to the total of 400. The encoded result is 64
// bytes long, 58 for the record and 6 for the trailer; the tests below count back from the
// payload's end with these two lengths, so another file name here would shift their offsets.
Bytes Catalogue() { return CatalogBytes({{"HELP.HLP", 300, 100}}, 400); }

// A PE program with the block and the catalogue appended, as mkdist makes it.
Bytes Distribution(bool plus = false) {
  Bytes file = pefix::MinimalPe(plus);
  AppendDistribution(file, OneVolume(), {0x1234u}, Catalogue());
  return file;
}

// Each case builds its file afresh and states what LocatePayload must report. The same bytes then
// go through LocateCatalog and CheckDistBlock, so that the three agree on where the payload ends,
// or on the table being damaged.
TEST(PePayload, EndsBeforeAWellFormedTableAndAnyOtherTableIsDamage) {
  // Also the expected end of the PE32+ case, so the fixture's two kinds of image must have the
  // same length.
  const size_t unsignedSize = Distribution().size();
  struct Case {
    const char* what;
    std::function<Bytes()> make;
    PayloadFault fault;
    bool pe;
    // For files that are no PE this is the whole length; in the fault cases it stays 0 and is not
    // compared.
    uint64_t end;  // when sound
    uint32_t tableSize;
  };
  const std::vector<Case> cases = {
      {"no PE: bytes without a header", [] { return Bytes(3000, 0x41); }, PayloadFault::None, false, 3000, 0},
      {"no PE: MZ whose header pointer leads past the end",
       [] {
         Bytes b = pefix::MinimalPe();
         pefix::Put32(b, 0x3C, 0x7FFFFFF0u);
         return b;
       },
       PayloadFault::None, false, pefix::ImageEnd, 0},
      {"no PE: a file shorter than a DOS header", [] { return Bytes{'M', 'Z', 1, 2}; }, PayloadFault::None, false, 4,
       0},
      {"absent: the directory is empty", [] { return Distribution(); }, PayloadFault::None, true, unsignedSize, 0},
      {"absent: a position without a size",
       [] {
         Bytes b = Distribution();
         // A size of 0 means there is no table, whatever the position says, so the payload still
         // runs to the file's end.
         pefix::SetSecurityEntry(b, 0x1234, 0);
         return b;
       },
       PayloadFault::None, true, unsignedSize, 0},
      {"well-formed", [] {
         Bytes b = Distribution();
         pefix::SignByHand(b, 1496);
         return b;
       },
       PayloadFault::None, true, unsignedSize, 1496},
      {"well-formed, PE32+", [] {
         Bytes b = Distribution(true);
         pefix::SignByHand(b, 24, true);
         return b;
       },
       PayloadFault::None, true, unsignedSize, 24},
      {"pointing elsewhere: bytes follow the table",
       [] {
         Bytes b = Distribution();
         pefix::SignByHand(b);
         // One byte after the table is enough: position plus size now falls one short of the
         // file's length.
         b.push_back(0);
         return b;
       },
       PayloadFault::TableElsewhere, true, 0, 0},
      {"pointing elsewhere: past the file's end",
       [] {
         Bytes b = Distribution();
         // The table would start exactly at the file's end and reach 16 bytes past it.
         pefix::SetSecurityEntry(b, static_cast<uint32_t>(b.size()), 16);
         return b;
       },
       PayloadFault::TableElsewhere, true, 0, 0},
      {"pointing elsewhere: a position that wraps around",
       [] {
         Bytes b = Distribution();
         // The sum is 0x100000010, which 32-bit arithmetic would cut to 0x10, a place inside the
         // file. The end of the table has to be computed in a wider type for this to be refused.
         pefix::SetSecurityEntry(b, 0xFFFFFFF0u, 0x20);
         return b;
       },
       PayloadFault::TableElsewhere, true, 0, 0},
      {"overlapping the section's raw data",
       [] {
         Bytes b = Distribution();
         // The table ends exactly at the file's end, so its position and size pass that test; only
         // its first 8 bytes, the last 8 of the image, are at fault.
         pefix::SetSecurityEntry(b, pefix::ImageEnd - 8, static_cast<uint32_t>(b.size() - (pefix::ImageEnd - 8)));
         return b;
       },
       PayloadFault::TableOverlaps, true, 0, 0},
      {"overlapping the headers: the whole file",
       [] {
         Bytes b = Distribution();
         pefix::SetSecurityEntry(b, 0, static_cast<uint32_t>(b.size()));
         return b;
       },
       PayloadFault::TableOverlaps, true, 0, 0},
      {"too large",
       [] {
         Bytes b = Distribution();
         // The size alone exceeds the file's length by 8. The table's end is past the file's end
         // as well, yet the expected fault is the size, so that has to be judged first.
         pefix::SetSecurityEntry(b, 8, static_cast<uint32_t>(b.size() + 8));
         return b;
       },
       PayloadFault::TableTooLarge, true, 0, 0},
  };
  for (const Case& c : cases) {
    const Bytes file = c.make();
    const PayloadPlace place = LocatePayload(file.size(), Over(file));
    EXPECT_EQ(place.fault, c.fault) << c.what << ": " << place.reason;
    EXPECT_EQ(place.pe, c.pe) << c.what;
    CatalogPlace catalogue;
    const CatalogStatus located = LocateCatalog(file.size(), Over(file), catalogue);
    // A bad table must stop every reader: the catalogue is not looked for, and the block counts as
    // damaged rather than absent, with the reason passed on unchanged from LocatePayload.
    if (c.fault != PayloadFault::None) {
      EXPECT_NE(place.reason.find("the certificate table"), std::string::npos) << c.what << ": " << place.reason;
      EXPECT_EQ(located.fault, CatalogFault::CertificateTable) << c.what;
      const DistBlockFound found = CheckDistBlock(file.size(), Over(file));
      EXPECT_EQ(found.state, DistBlockState::Damaged) << c.what;
      EXPECT_EQ(found.reason, place.reason) << c.what;
      continue;
    }
    EXPECT_EQ(place.end, c.end) << c.what;
    EXPECT_EQ(place.tableSize, c.tableSize) << c.what;
    EXPECT_EQ(place.Signed(), c.tableSize != 0) << c.what;
    // No gap is allowed between the payload and the table: the table starts at the byte where the
    // payload ends.
    if (c.tableSize != 0) {
      EXPECT_EQ(place.tableAt, c.end) << c.what;
    }
    if (c.pe) {
      EXPECT_EQ(place.checksumAt, pefix::ChecksumAt) << c.what;
      // The distribution is found before the table, and its CRC holds.
      ASSERT_TRUE(located.Ok()) << c.what << ": " << located.reason;
      // Counted back from the payload's end, not the file's: 58 bytes of records and the 6-byte
      // trailer. In a signed file the table comes after them.
      EXPECT_EQ(catalogue.recordsStart, c.end - 58 - 6) << c.what;
      const DistBlockFound found = CheckDistBlock(file.size(), Over(file));
      EXPECT_EQ(found.state, DistBlockState::Present) << c.what << ": " << found.reason;
    }
  }
}

TEST(PePayload, AFailedReadOfTheHeadersIsAReadFault) {
  const Bytes file = Distribution();
  // Refuses any read that starts before the optional header, which lies 24 bytes after the PE
  // signature's start (4 of signature, 20 of file header). The headers are thus unreadable, which
  // must not be taken for a file that is no PE and has its payload up to the end.
  const FileReader failing = [&file](uint64_t at, uint8_t* buffer, uint32_t count) {
    return at >= pefix::PeAt + 24 && Over(file)(at, buffer, count);
  };
  const PayloadPlace place = LocatePayload(file.size(), failing);
  EXPECT_EQ(place.fault, PayloadFault::ReadFailed);
  CatalogPlace catalogue;
  EXPECT_EQ(LocateCatalog(file.size(), failing, catalogue).fault, CatalogFault::ReadFailed);
}

TEST(PePayload, MkdistPadsThePayloadToAMultipleOfEightSoSigningAddsNoPadding) {
  // Eight successive lengths give every remainder modulo 8, so the padding takes each value from 0
  // to 7.
  for (size_t extra = 0; extra < 8; ++extra) {
    Bytes image = pefix::MinimalPe();
    // The filler is not zero, so the zero padding checked below cannot be confused with the end of
    // the image.
    image.resize(image.size() + extra, 0x55);
    Bytes file = image;
    AppendDistribution(file, OneVolume(), {0x1234u}, Catalogue());
    EXPECT_EQ(file.size() % 8, 0u) << extra;
    // What remains after taking away the image, the table of one file CRC, the block and the
    // catalogue. The padding lies directly after the image, and the CRC table starts behind it.
    const size_t padding = file.size() - image.size() - FileCrcTableSize(1) - DistBlockSize - Catalogue().size();
    EXPECT_LT(padding, 8u) << extra;
    EXPECT_EQ(Bytes(file.begin() + static_cast<long>(image.size()),
                    file.begin() + static_cast<long>(image.size() + padding)),
              Bytes(padding, 0))
        << extra;
    const DistBlockFound found = CheckDistBlock(file.size(), Over(file));
    ASSERT_EQ(found.state, DistBlockState::Present) << found.reason;
    EXPECT_EQ(found.tablePosition, image.size() + padding);
    EXPECT_EQ(found.block.version, DistBlockVersion);
    const size_t before = file.size();
    pefix::SignByHand(file);
    EXPECT_EQ(LocatePayload(file.size(), Over(file)).end, before) << "no padding before the table";
  }
}

// The CRC rule: a signed file passes; a change to the fields that signing
// rewrites or to the table is not seen; any other byte is.
TEST(PePayload, TheInstallerCrcLeavesOutWhatSigningChangesAndNothingElse) {
  const Bytes unsignedFile = Distribution();
  const size_t payloadEnd = unsignedFile.size();
  // The block's offset, counted back over the 6-byte trailer, the 58 bytes of records and the
  // block itself. Signing appends behind the payload, so the offset holds in the signed file too.
  const size_t block = payloadEnd - 6 - 58 - DistBlockSize;
  Bytes signedFile = unsignedFile;
  pefix::SignByHand(signedFile);
  const uint32_t entry = pefix::SecurityEntryAt(false);
  struct Case {
    const char* what;
    size_t at;
    bool seen;
  };
  // The offsets sit on the edges of the fields left out: the security entry takes 8 bytes, so
  // entry - 1 and entry + 8 are its nearest covered neighbours. The stored installer CRC is not
  // part of its own sum, but changing it still fails, since it then differs from the computed
  // value.
  const std::vector<Case> cases = {
      {"the DOS header", 2, true},
      {"the PE header", pefix::PeAt + 8, true},
      {"the optional header before the checksum", pefix::ChecksumAt - 1, true},
      {"the checksum's first byte", pefix::ChecksumAt, false},
      {"the checksum's last byte", pefix::ChecksumAt + 3, false},
      {"the directory before the security entry", entry - 1, true},
      {"the directory after the security entry", entry + 8, true},
      {"the section", pefix::SectionRawAt, true},
      {"the padding", block - 1, true},
      {"the block's version", block, true},
      {"the block's volume CRC", block + 44, true},
      {"the installer CRC", block + DistInstallerCrcAt, true},
      {"a record's name", block + DistBlockSize + 1, true},
      {"the trailer's total", payloadEnd - 1, true},
      {"the certificate table's first byte", payloadEnd, false},
      {"the certificate table's last byte", signedFile.size() - 1, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one flipped bit is the only difference from the signed
    // file.
    Bytes changed = signedFile;
    changed[c.at] ^= 0x04;
    const DistBlockFound found = CheckDistBlock(changed.size(), Over(changed));
    EXPECT_EQ(found.state, c.seen ? DistBlockState::Damaged : DistBlockState::Present)
        << c.what << ": " << found.reason;
  }
  // Signed again by another tool: another table of another size, so another
  // security entry, and another checksum.
  Bytes resigned = unsignedFile;
  pefix::SignByHand(resigned, 3000);
  pefix::Put32(resigned, pefix::ChecksumAt, 0x12345u);
  EXPECT_EQ(CheckDistBlock(resigned.size(), Over(resigned)).state, DistBlockState::Present);
  // The unsigned and the signed file have the same CRC.
  const PayloadPlace plain = LocatePayload(unsignedFile.size(), Over(unsignedFile));
  const PayloadPlace withTable = LocatePayload(signedFile.size(), Over(signedFile));
  // The field's offset is the same in both calls; only the length and the place differ, and the
  // place tells where the payload ends.
  EXPECT_EQ(InstallerCrc(DistBlockVersion, unsignedFile.size(), Over(unsignedFile), plain, block + DistInstallerCrcAt),
            InstallerCrc(DistBlockVersion, signedFile.size(), Over(signedFile), withTable, block + DistInstallerCrcAt));
}

// Rebuilds the sum independently of InstallerCrc. The fields are cut out and the rest joined, 16
// bytes fewer in all (4 of checksum, 8 of security entry, 4 of CRC); putting zeros in their place
// would give another value.
TEST(PePayload, TheCrcOfTheSecondVersionIsOverThePayloadWithoutTheThreeFields) {
  const Bytes file = Distribution();
  const size_t crcAt = file.size() - 6 - 58 - DistBlockSize + DistInstallerCrcAt;
  const uint32_t entry = pefix::SecurityEntryAt(false);
  Bytes kept;
  for (size_t at = 0; at < file.size(); ++at) {
    const bool left = (at >= pefix::ChecksumAt && at < pefix::ChecksumAt + 4) || (at >= entry && at < entry + 8) ||
                      (at >= crcAt && at < crcAt + 4);
    if (!left) kept.push_back(file[at]);
  }
  // The field is little-endian. Each byte is widened to unsigned before the shift, because a byte
  // of 0x80 or more shifted by 24 would not fit a signed int.
  const uint32_t stored = static_cast<uint32_t>(file[crcAt]) | static_cast<uint32_t>(file[crcAt + 1]) << 8 |
                          static_cast<uint32_t>(file[crcAt + 2]) << 16 | static_cast<uint32_t>(file[crcAt + 3]) << 24;
  EXPECT_EQ(stored, Crc32Update(0, kept.data(), kept.size()));
}

// A block of the first version, as mkdist wrote it before: its CRC is over
// the whole file with its own field as zeros. Unsigned it still checks;
// signed, its CRC cannot hold.
TEST(PePayload, ABlockOfTheFirstVersionStillChecksUnsignedAndFailsSigned) {
  Bytes file = pefix::MinimalPe();
  file.resize(file.size() + 4, 0x77);  // a length of a multiple of 8 with the block and catalogue: no padding
  // Taken before anything is appended, since it is the block's offset and the CRC is patched in
  // relative to it. This layout has no table of file CRCs before the block.
  const size_t position = file.size();
  DistBlock block = OneVolume();
  block.version = DistBlockWholeFileVersion;
  const auto bytes = EncodeDistBlock(block);
  file.insert(file.end(), bytes.begin(), bytes.end());
  const Bytes catalogue = Catalogue();
  file.insert(file.end(), catalogue.begin(), catalogue.end());
  // The sum has to be taken before the next line stores it: the field must count as zeros, and a
  // filled one would change the result.
  const uint32_t crc = Crc32Update(0, file.data(), file.size());  // the CRC field is still 0
  pefix::Put32(file, position + DistInstallerCrcAt, crc);

  const DistBlockFound found = CheckDistBlock(file.size(), Over(file));
  ASSERT_EQ(found.state, DistBlockState::Present) << found.reason;
  EXPECT_EQ(found.block.version, 1u);
  // The change is made to a copy, because the intact file is signed further down.
  Bytes checksum = file;
  checksum[pefix::ChecksumAt] ^= 1;
  EXPECT_EQ(CheckDistBlock(checksum.size(), Over(checksum)).state, DistBlockState::Damaged)
      << "the first version covers the checksum field too";
  // With a length that is a multiple of 8, signing needs no padding, so the table follows the
  // payload directly.
  ASSERT_EQ(file.size() % 8, 0u);
  pefix::SignByHand(file);
  const DistBlockFound signedFound = CheckDistBlock(file.size(), Over(file));
  EXPECT_EQ(signedFound.state, DistBlockState::Damaged);
  // The table itself is well-formed, so the failure must be reported as a CRC mismatch and not as
  // a fault of the certificate table.
  EXPECT_EQ(signedFound.reason, "the installer file does not match its checksum");
}

}  // namespace
