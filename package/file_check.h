// Whether a file on disk is, byte for byte, a catalogued product file: the
// proof the installer and the uninstaller ask for before they replace or
// delete a file that might belong to someone else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "package/catalog.h"

// CRC-32 (format/crc32.h) and length of the whole file at `path`, read while
// others may read and write it; nothing when it cannot be opened or read.
struct FileDigest {
  uint32_t crc = 0;
  uint64_t size = 0;
};
std::optional<FileDigest> DigestOfFile(const std::string& path);

// True when the file at `path` holds exactly the bytes of `entry`: the
// catalogue states the entry's CRC (crcKnown), and the file's length and
// CRC are the entry's. False when the file is missing or unreadable, or
// when the catalogue states no CRC for the entry (nothing is proven then).
bool FileIsEntry(const std::string& path, const CatalogEntry& entry);

// True when the files at `a` and `b` both exist and hold the same bytes, by
// length and CRC-32 (DigestOfFile): the proof, where the catalogue is gone,
// that a file is a copy of the product's file beside it. False when either
// is missing or unreadable.
bool SameContent(const std::string& a, const std::string& b);

// True when the file at `path` holds the bytes of a main executable that an
// installation recorded in the record of `dir` (RecordedMainExecutables):
// the main executable, which no CRC of the catalogue states, is the
// product's by that proof.
bool FileIsRecordedMainExecutable(const std::string& dir, const std::string& path);
