// The file catalogue appended to the installer's own file: the names,
// offsets and sizes of the product files in the unpacked stream, and the
// stream's total length. Shared by the installer and the tools; plain
// computation, no platform.
//
// Layout of the installer file, from its start:
//
//   | part                | bytes          | content                                   |
//   |---------------------|----------------|-------------------------------------------|
//   | executable image    | as built       | the installer program                     |
//   | padding             | 0 to 7         | zeros (format/dist_block.h)               |
//   | file CRC table      | count x 4 + 12 | each file's CRC-32 (format/file_crcs.h)   |
//   | distribution block  | 84             | sizes and checksums (format/dist_block.h) |
//   | catalogue records   | count x 58     | one record per product file               |
//   | trailer             | 6              | 16-bit count, 32-bit total                |
//
// Distributions made before the table existed have no table (block version
// 2 or 1), and those made before blocks neither table nor block. The
// UnInstal.Exe that mkdist adds to a product carries the same catalogue
// with the file CRC table directly in front of the records and no block.
//
// A record: name length L (0 to 49), 49 name bytes of which the first L
// count (the rest is spare and ignored), then offset and size, 32-bit
// little-endian. Nothing marks the catalogue: it is found by counting back
// from the payload's end, and every byte before the records is left alone.
// The payload's end is the file's end, or, in a signed file, the start of
// the certificate table that follows the trailer (format/pe_payload.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "format/file_reader.h"
#include "format/pe_payload.h"

constexpr int CatalogRecordSize = 58;
constexpr int CatalogTrailerSize = 6;
constexpr int CatalogNameField = 50;      // length byte and 49 name bytes
constexpr int MaxCatalogNameLength = 49;
constexpr int MaxCatalogEntries = 65535;  // the trailer's count is 16 bits
constexpr int64_t CatalogValueLimit = int64_t{1} << 31;  // offsets, sizes and total stay below
static_assert(CatalogNameField + 4 + 4 == CatalogRecordSize, "name field, offset, size");
static_assert(MaxCatalogNameLength == CatalogNameField - 1, "the length byte takes one byte of the field");

// Why a catalogue was refused.
enum class CatalogFault {
  None,
  CannotOpen,     // the installer's own file could not be found, opened or sized
  CertificateTable,  // the file's certificate table is damaged (LocatePayload)
  TooShort,       // the payload cannot even hold the trailer
  CountTooLarge,  // count x 58 + 6 is more than the payload holds
  ReadFailed,     // a read of the PE headers, the trailer or the records failed
  NameTooLong,    // a name length above 49
  BadName,        // a name that is not a plain Windows file name
  ValueTooLarge,  // an offset, a size or the total of 2^31 or more
  PastTotal,      // a record reaching beyond the end of the unpacked stream
  FileCrcs,       // the file CRC table, or the block in front of which it lies, is damaged
};

// The outcome of reading a catalogue. On a fault, `record` is the record
// at fault (counted from 0 in file order) or -1, and `reason` says in one
// line what is wrong, for a message to the user.
struct CatalogStatus {
  CatalogFault fault = CatalogFault::None;
  int record = -1;
  std::string reason;
  bool Ok() const { return fault == CatalogFault::None; }
};

using CatalogReader = FileReader;

// The trailer's two values, where the records begin, and the payload they
// end.
struct CatalogPlace {
  uint32_t count = 0;         // number of records
  uint32_t total = 0;         // length of the unpacked stream
  uint64_t recordsStart = 0;  // file position of the first record
  PayloadPlace payload;       // the trailer ends at payload.end
};

// Finds the payload of a file of `fileSize` bytes (LocatePayload), reads the
// trailer at the payload's end and works out where the records begin.
// Faults: CertificateTable, ReadFailed, TooShort, ValueTooLarge (the total),
// CountTooLarge; `place` is set only when the status is Ok.
CatalogStatus LocateCatalog(uint64_t fileSize, const FileReader& read, CatalogPlace& place);

// Reads and checks every record and hands each, in file order, to `each`
// with its index and its 58 bytes. Every fault of CatalogFault but
// CannotOpen is caught before the record at fault reaches `each` (a name
// length above 49 without reading past the 50-byte field); records out of
// offset order and duplicate names are accepted. `place` receives the
// trailer's values.
CatalogStatus ParseCatalogRecords(uint64_t fileSize, const FileReader& read,
                                  const std::function<void(int index, const uint8_t* record)>& each,
                                  CatalogPlace& place);

// A catalogue record as the tools see it.
struct CatalogRecord {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// The name, offset and size of a 58-byte record.
CatalogRecord DecodeCatalogRecord(const uint8_t* record);

// The bytes that follow the installer image and the distribution block: one
// record per file (spare name bytes 0), then the count and the total. Names
// longer than 49 characters are cut; callers check them first.
std::vector<uint8_t> CatalogBytes(const std::vector<CatalogRecord>& files, uint32_t total);

// "" when `name` is a plain file name that Windows would create as given in
// a directory; otherwise why not ("is empty", "contains the character ':'",
// "is the reserved device name CON", ...). Refused: "", "." and "..";
// \ / : = < > " | ? * and control characters; a trailing dot or space
// (Windows drops them); the device names CON, PRN, AUX, NUL, COM0-COM9,
// LPT0-LPT9, COM and LPT followed by the superscript digits one, two or
// three of the Windows Latin code page (bytes B9, B2, B3), CONIN$ and
// CONOUT$, with or without an extension. Its length is not looked at.
std::string CatalogNameFault(const std::string& name);

// `text` as it can be printed on one line: printable ASCII as it is, every
// other byte (control characters, line ends, bytes of 0x80 and above) as
// \xNN with two upper-case hex digits.
std::string EscapedText(const std::string& text);
