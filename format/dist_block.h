// The distribution block: what a distribution says about itself, so that the
// installer can take any number of disks and refuse damaged ones. Written by
// mkdist between the installer's program image and the catalogue records,
// with the file CRC table (format/file_crcs.h) directly in front of it (see
// format/catalog_format.h for the whole file); catalogue readers find the
// records from the trailer, so a file with a block is still a valid
// catalogue for every reader. The installer requires a block: every
// SETUP.EXE is packed by mkdist with one, and a file without one is taken
// for a damaged one.
//
// The block is found from the records' start: its last 12 bytes are its
// length and its signature. All values are 32-bit little-endian.
//
//   | at | bytes | field          | meaning                                          |
//   |----|-------|----------------|--------------------------------------------------|
//   |  0 |   4   | version        | 3: the file CRC table lies directly in front of  |
//   |    |       |                | the block. Distributions made earlier carry 2    |
//   |    |       |                | (no table) or 1 (no table, and the installer CRC |
//   |    |       |                | over the whole file); both stay readable         |
//   |  4 |   4   | volume count   | 1 to 6 (FirstVolumeName, its .002 .. .006)       |
//   |  8 |   4   | archive size   | the sum of the volume sizes, 1 to 2^31 - 1       |
//   | 12 |   4   | unpacked size  | equals the catalogue trailer's total             |
//   | 16 |   4   | unpacked CRC   | CRC-32 of the unpacked stream (its first total   |
//   |    |       |                | bytes)                                           |
//   | 20 | 6 x 4 | volume sizes   | volume k at 20 + 4(k-1); below 2^31; 0 past the  |
//   |    |       |                | volume count                                     |
//   | 44 | 6 x 4 | volume CRCs    | CRC-32 of each volume; 0 past the volume count   |
//   | 68 |   4   | installer CRC  | CRC-32 of the installer file (see below)         |
//   | 72 |   4   | block length   | 84                                               |
//   | 76 |   8   | signature      | "QMDISTBK"                                       |
//
// What the installer CRC covers, so that signing the file does not change it
// (format/pe_payload.h):
//   - versions 2 and 3: the file's payload (image, padding, the file CRC
//     table, this block, records, trailer: everything before the certificate
//     table of a signed file)
//     with three fields left out, which a signing tool rewrites or which hold
//     the CRC itself: the PE checksum field, the security directory entry and
//     these 4 bytes. The bytes that are left are read in file order. A file
//     that is no PE has no fields of the first two kinds.
//   - version 1: the whole file with these 4 bytes taken as zeros.
// Any other byte changed, anywhere in the image, table, block, records or
// trailer, changes the CRC.
//
// Between the image and the table mkdist puts up to 7 zero bytes, so that the
// payload's length is a multiple of 8 and a signing tool adds no padding of
// its own between the trailer and the certificate table.
//
// Limits: at most 6 volumes; every size below 2^31, as the installer counts
// bytes in signed 32-bit values. A block that breaks a rule is damaged, and
// so is a signature with one or two of its bytes changed: that is taken for
// a damaged block, not for a distribution without one. A version-3 block
// without a sound table in front of it (one whose count is the catalogue's)
// is damaged too. Plain computation, no platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/catalog_format.h"

constexpr int MaxDistVolumes = 6;
constexpr uint32_t DistBlockVersion = 3;           // the version mkdist writes: with the file CRC table
constexpr uint32_t DistBlockPayloadVersion = 2;    // the installer CRC over the payload, no table
constexpr uint32_t DistBlockWholeFileVersion = 1;  // the installer CRC over the whole file, no table
constexpr uint32_t DistBlockSize = 84;
constexpr uint32_t DistInstallerCrcAt = 68;  // position of the installer CRC in the block
constexpr uint32_t DistBlockTailSize = 12;   // block length and signature
constexpr char DistBlockSignature[8] = {'Q', 'M', 'D', 'I', 'S', 'T', 'B', 'K'};
constexpr int64_t DistValueLimit = int64_t{1} << 31;
static_assert(20 + 2 * 4 * MaxDistVolumes + 4 + DistBlockTailSize == DistBlockSize, "the fields fill the block");
static_assert(DistInstallerCrcAt + 4 + DistBlockTailSize == DistBlockSize, "the installer CRC precedes the tail");
static_assert(sizeof(DistBlockSignature) + 4 == DistBlockTailSize, "length and signature");

struct DistBlock {
  uint32_t version = DistBlockVersion;
  uint32_t volumeCount = 0;
  uint32_t archiveSize = 0;
  uint32_t unpackedSize = 0;
  uint32_t unpackedCrc = 0;
  uint32_t volumeSize[MaxDistVolumes] = {};
  uint32_t volumeCrc[MaxDistVolumes] = {};
  uint32_t installerCrc = 0;
};

// The block's 84 bytes, as the table above lays them out.
std::array<uint8_t, DistBlockSize> EncodeDistBlock(const DistBlock& block);

enum class DistBlockState {
  Absent,   // no block: a distribution made before blocks, a file without a catalogue, or one
            // whose end is damaged; the installer refuses it
  Present,  // a sound block
  Damaged,  // a block that breaks the rules above, a file that fails its checksum,
            // or one whose certificate table is damaged (LocatePayload)
};

struct DistBlockFound {
  DistBlockState state = DistBlockState::Absent;
  DistBlock block;        // when Present
  uint64_t position = 0;  // file position of the block's first byte, when Present
  std::string reason;     // when Damaged: one line saying what is wrong
  // When Present with version 3: the file CRC table in front of the block,
  // one CRC per catalogue record, and the table's first byte. Empty, and
  // the position the block's, for versions 1 and 2.
  std::vector<uint32_t> fileCrcs;
  uint64_t tablePosition = 0;
};

// Decodes and checks the 84 bytes of a block against the catalogue's total:
// Present or Damaged (never Absent; the signature is taken as found).
DistBlockFound DecodeDistBlock(const uint8_t* bytes, uint32_t catalogueTotal);

// Looks for the block in front of the catalogue records of a file of
// `fileSize` bytes. Absent when the catalogue cannot be located (its own
// reader reports that), when the records start too early to leave room for a
// block, or when the 8 bytes before the records are not the signature nor
// within two bytes of it. Damaged when the file's certificate table is
// damaged, a read fails, the block breaks a rule, or a version-3 block has
// no sound file CRC table in front of it (FindFileCrcs with the catalogue's
// count). The installer CRC is not compared here (see CheckDistBlock).
DistBlockFound FindDistBlock(uint64_t fileSize, const FileReader& read);

// The installer CRC of a file of `fileSize` bytes whose payload is `payload`
// (LocatePayload), under the rule of block version `version` (the table
// above), with the block's CRC field at `crcPosition`. Reads in blocks of
// 64 KB; nullopt when a read fails.
std::optional<uint32_t> InstallerCrc(uint32_t version, uint64_t fileSize, const FileReader& read,
                                     const PayloadPlace& payload, uint64_t crcPosition);

// FindDistBlock, then, for a block that is Present, the installer CRC
// compared with the block's: a mismatch makes it Damaged.
DistBlockFound CheckDistBlock(uint64_t fileSize, const FileReader& read);

// Appends zero padding, the file CRC table of `fileCrcs` (one per record of
// `catalogue`, in record order), a block of the current version and
// `catalogue` (CatalogBytes) to the installer image in `file` and fills in
// the block's installer CRC over the result. The padding (0 to 7 bytes)
// makes the result's length a multiple of 8. `file` must not be signed: a
// certificate table would no longer end the file.
void AppendDistribution(std::vector<uint8_t>& file, const DistBlock& block, const std::vector<uint32_t>& fileCrcs,
                        const std::vector<uint8_t>& catalogue);

// The length of the file that AppendDistribution makes of an image of
// `imageSize` bytes and a catalogue of `records` records: what SETUP.EXE
// occupies on disk 1 before it is signed, known before the block is filled in.
uint64_t DistributionLength(uint64_t imageSize, uint64_t records);
