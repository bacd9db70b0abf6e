// The product record: the names of the product a Windows program was built
// for, carried in the program as a resource (RT_RCDATA, ProductRecordId) so
// that the tools learn them from the program itself, without running it.
// The build writes it from the product description; mkdist reads it from
// the SETUP.EXE and the UnInstal.Exe it packs. Plain computation, no
// platform.
//
// The record is plain text, one line each, every line ending in LF:
//   QMNAMES <version>           the magic and the version (ProductRecordVersion)
//   <Key>=<Value>               each key of ProductRecordKeys once, in any order
// No other line, no blank line, nothing after the last line end. The file
// names (every key but ProductName) are names the catalogue takes
// (CatalogNameFault) of at most 49 characters; ProductName is 1 to 255
// bytes.
#pragma once

#include <cstdint>
#include <string>

#include "format/file_reader.h"
#include "format/product_record_id.h"

constexpr uint32_t ProductRecordId = PRODUCT_RECORD_ID;
constexpr const char* ProductRecordMagic = "QMNAMES";
constexpr int ProductRecordVersion = 1;
// A record is never larger than this (its keys with values of 255 bytes).
constexpr uint32_t MaxProductRecordSize = 4096;

struct ProductNames {
  std::string productName;
  std::string mainExeName;
  std::string firstVolumeName;
  std::string archiveName;
  std::string shellProgramName;
  std::string registryScriptName;
  std::string driverName;
  std::string taskManagerName;
  std::string windowsHelperName;
};

// The record's keys, the product description's names for the fields.
// cmake/product.cmake writes the same list, in this order; the test
// ProductRecordTest.TheBuildsRecordIsTheDescriptionsNames holds the two alike.
constexpr const char* ProductRecordKeys[] = {"ProductName",       "MainExeName",        "FirstVolumeName",
                                             "ArchiveName",       "ShellProgramName",   "RegistryScriptName",
                                             "DriverName",        "TaskManagerName",    "WindowsHelperName"};

// The record of `names`, as the build writes it (the keys in the order of
// ProductRecordKeys).
std::string ProductRecordText(const ProductNames& names);

struct ProductRecordRead {
  bool ok = false;
  bool absent = false;  // ReadProductRecord: no record at all (no PE image, no resources, no such resource)
  std::string reason;   // when not ok: one line saying what is wrong
  ProductNames names;
};

// Parses a record (see above). Refuses another magic, another version, a
// line that is not Key=Value, an unknown, repeated or missing key, a name
// the catalogue would refuse and a record without its last line end.
ProductRecordRead ParseProductRecord(const uint8_t* bytes, uint64_t size);

// Finds and parses the record of a program file of `fileSize` bytes
// (FindPeResource). Not ok, saying why, when the file is no PE image, has no
// record, its resources are damaged or the record is unreadable.
ProductRecordRead ReadProductRecord(uint64_t fileSize, const FileReader& read);
