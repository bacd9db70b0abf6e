// The installer's side of the file catalogue (format/catalog_format.h): the
// catalogue read from the running installer's own file into the process-wide
// list FileCatalog and TotalUnpackedSize.
#pragma once

#include <cstdint>
#include <string>

#include "format/catalog_format.h"
#include "platform/scoped.h"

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
  uint32_t crc;    // CRC-32 of its bytes, when crcKnown
  bool crcKnown;   // the file that carries the catalogue states the file's CRC
  CatalogEntry* next;
};

// The catalogue in file order: head is the first record, tail the last.
struct CatalogList {
  CatalogEntry* head;
  CatalogEntry* tail;
};

extern CatalogList FileCatalog;     // owned here until ReleaseCatalog
extern int32_t TotalUnpackedSize;   // length of the unpacked stream

// Reads the catalogue of a file of `fileSize` bytes through `read` into
// FileCatalog and TotalUnpackedSize, replacing (and releasing) what they
// held. Records stay in file order; records out of offset order and
// duplicate names are kept. Each entry's crc and crcKnown come from the
// file CRC table (format/file_crcs.h): the one in front of a version-3
// distribution block (SETUP.EXE), or, in a file without a block, the one
// directly in front of the records (the UnInstal.Exe mkdist adds); without a
// table (a block of version 1 or 2, or none) every crcKnown is false. Every
// fault listed in CatalogFault is caught before it can do harm: a name
// length above 49 is refused without reading past the 50-byte field; a
// damaged block or table is FileCrcs. On a fault FileCatalog is left empty
// and TotalUnpackedSize 0.
CatalogStatus ParseCatalog(uint64_t fileSize, const CatalogReader& read);

// ParseCatalog over a whole file held in memory.
CatalogStatus ParseCatalogBytes(const uint8_t* file, uint64_t fileSize);

// The running installer's own file (the module's file), opened read-only
// while others may read it. When it cannot be found, opened or sized,
// `handle` is empty and `fault` says why in one line.
struct OwnFile {
  ScopedHandle handle;
  uint64_t size = 0;
  std::string path;
  std::string fault;
  // Reads at any position of the open file; valid while the OwnFile lives.
  FileReader Reader() const;
};
OwnFile OpenOwnFile();

// Reads the catalogue from the end of the installer's own file (the running
// module's file, opened read-only while others may read it) into FileCatalog
// and TotalUnpackedSize, as ParseCatalog does. The caller turns a fault into
// a message for the user and stops.
CatalogStatus ReadCatalog();

// Releases every CatalogEntry, node by node from the head; FileCatalog is
// empty afterwards.
void ReleaseCatalog();

// The name of an entry: the first name.length characters.
std::string EntryName(const CatalogEntry& entry);

// Stores `name` as the entry's name, keeping at most 50 characters.
void SetEntryName(CatalogEntry& entry, const std::string& name);
