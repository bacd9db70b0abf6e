// The file CRC table: the CRC-32 (format/crc32.h) of every catalogued file,
// so that the installer can check each file as it splits it out of the
// unpacked stream and the uninstaller can tell the product's files by their
// bytes. mkdist writes it in two places: in SETUP.EXE directly in front of a
// version-3 distribution block (format/dist_block.h), and in the UnInstal.Exe
// it adds to a product directly in front of the catalogue records (that copy
// has no block; the uninstaller's own entry holds the CRC 0 there and is
// never used). All values are 32-bit little-endian.
//
//   | at        | bytes     | field     | meaning                                    |
//   |-----------|-----------|-----------|--------------------------------------------|
//   | 0         | count x 4 | CRCs      | the CRC-32 of each catalogued file's bytes,|
//   |           |           |           | in record order                            |
//   | count x 4 |     4     | count     | the catalogue's record count               |
//   | +4        |     8     | signature | "QMFILECR"                                 |
//
// The table is found from the position where it must end: its last 12 bytes
// are its count and its signature. Plain computation, no platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/file_reader.h"

constexpr uint32_t FileCrcTailSize = 12;  // count and signature
constexpr char FileCrcSignature[8] = {'Q', 'M', 'F', 'I', 'L', 'E', 'C', 'R'};
static_assert(sizeof(FileCrcSignature) + 4 == FileCrcTailSize, "count and signature");

// The length of a table for `count` files.
constexpr uint64_t FileCrcTableSize(uint64_t count) { return count * 4 + FileCrcTailSize; }

// The table's bytes for `crcs` (one per record, in record order).
std::vector<uint8_t> EncodeFileCrcs(const std::vector<uint32_t>& crcs);

enum class FileCrcState {
  Absent,   // the bytes in front of `end` are no table
  Present,  // a sound table
  Damaged,  // a table whose signature is changed in one or two bytes, whose
            // count is not the catalogue's, that does not fit in front of
            // `end`, or that cannot be read
};

struct FileCrcsFound {
  FileCrcState state = FileCrcState::Absent;
  std::vector<uint32_t> crcs;  // when Present: one per record
  uint64_t position = 0;       // when Present: the file position of its first byte
  std::string reason;          // when Damaged: one line saying what is wrong
};

// Looks for the table that ends at file position `end`, in a file whose
// catalogue holds `recordCount` records.
FileCrcsFound FindFileCrcs(uint64_t end, uint32_t recordCount, const FileReader& read);
