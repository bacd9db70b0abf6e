// The file catalogue appended to the installer's own file: the names, offsets
// and sizes of the product files in the unpacked stream, and the stream's
// total length.
//
// Layout at the end of the file: count records of 58 bytes (name length L,
// 49 name bytes of which the first L count, offset and size as 32-bit
// little-endian values), then the 6-byte trailer (16-bit count, 32-bit total).
// Nothing marks a catalogue: it is found by counting back from the file's end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr int CatalogRecordSize = 58;
constexpr int CatalogTrailerSize = 6;
constexpr int CatalogNameField = 50;      // length byte and 49 name bytes
constexpr int MaxCatalogNameLength = 49;
constexpr int MaxCatalogEntries = 65535;  // the trailer's count is 16 bits
constexpr int64_t CatalogValueLimit = int64_t{1} << 31;  // offsets, sizes and total stay below
static_assert(CatalogNameField + 4 + 4 == CatalogRecordSize, "name field, offset, size");
static_assert(MaxCatalogNameLength == CatalogNameField - 1, "the length byte takes one byte of the field");

// A length-prefixed string of capacity 50. Its first 50 bytes hold a record's
// name field as read (spare bytes included); only the first `length`
// characters are the name. The 51st byte lets the extraction pass keep a
// 50-character name after changing its extension.
struct CatalogName {
  uint8_t length;
  char chars[50];
};
static_assert(sizeof(CatalogName) == 51, "one length byte and 50 characters");

// One catalogued file, separately allocated.
struct CatalogEntry {
  CatalogName name;
  int32_t offset;  // position of the file's first byte in the unpacked stream
  int32_t size;    // its length in bytes
  CatalogEntry* next;
};

// The catalogue in file order: head is the first record, tail the last.
struct CatalogList {
  CatalogEntry* head;
  CatalogEntry* tail;
};

extern CatalogList FileCatalog;     // owned here until ReleaseCatalog
extern int32_t TotalUnpackedSize;   // length of the unpacked stream

// Why a catalogue was refused.
enum class CatalogFault {
  None,
  CannotOpen,     // the installer's own file could not be found, opened or sized
  TooShort,       // the file cannot even hold the trailer
  CountTooLarge,  // count x 58 + 6 is more than the file holds
  ReadFailed,     // a read of the trailer or of the records failed
  NameTooLong,    // a name length above 49
  BadName,        // a name that is not a plain Windows file name
  ValueTooLarge,  // an offset, a size or the total of 2^31 or more
  PastTotal,      // a record reaching beyond the end of the unpacked stream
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

// Reads `count` bytes of the file at `position` into `buffer`; false when
// they cannot all be read.
using CatalogReader = std::function<bool(uint64_t position, uint8_t* buffer, uint32_t count)>;

// Reads the catalogue of a file of `fileSize` bytes through `read` into
// FileCatalog and TotalUnpackedSize, replacing (and releasing) what they
// held. Records stay in file order; records out of offset order and
// duplicate names are kept. Every fault listed in CatalogFault is caught
// before it can do harm: a name length above 49 is refused without reading
// past the 50-byte field. On a fault FileCatalog is left empty and
// TotalUnpackedSize 0.
CatalogStatus ParseCatalog(uint64_t fileSize, const CatalogReader& read);

// ParseCatalog over a whole file held in memory.
CatalogStatus ParseCatalogBytes(const uint8_t* file, uint64_t fileSize);

// Reads the catalogue from the end of the installer's own file (the running
// module's file, opened read-only while others may read it) into FileCatalog
// and TotalUnpackedSize, as ParseCatalog does. The caller turns a fault into
// a message for the user and stops.
CatalogStatus ReadCatalog();

// Releases every CatalogEntry, node by node from the head; FileCatalog is
// empty afterwards.
void ReleaseCatalog();

// "" when `name` is a plain file name that Windows would create as given in
// a directory; otherwise why not ("is empty", "contains the character ':'",
// "is the reserved device name CON", ...). Refused: "", "." and "..";
// \ / : = < > " | ? * and control characters; a trailing dot or space
// (Windows drops them); the device names CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9, CONIN$, CONOUT$, with or without an extension. Its length is
// not looked at.
std::string CatalogNameFault(const std::string& name);

// The name of an entry: the first name.length characters.
std::string EntryName(const CatalogEntry& entry);

// Stores `name` as the entry's name, keeping at most 50 characters.
void SetEntryName(CatalogEntry& entry, const std::string& name);
