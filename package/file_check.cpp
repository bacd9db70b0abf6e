/*
 * Identifies files by content: DigestOfFile reduces a file to its length and CRC-32, and the other
 * functions compare that pair with a catalogue entry, a second file or the recorded executables. A
 * file that cannot be read has no digest, and the comparisons then answer false.
 */
#include "package/file_check.h"

#include "format/crc32.h"
#include "platform/scoped.h"
#include "platform/win.h"
#include "setup/install_record.h"

std::optional<FileDigest> DigestOfFile(const std::string& path) {
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  FileDigest digest;
  Crc32 crc;
  // Static storage keeps 64 KiB off the stack, but all calls share it, so two threads must not
  // digest at once.
  static char block[64 * 1024];
  DWORD got = 0;
  while (true) {
    // A failed read discards the partial digest; a successful read of 0 bytes marks the end of the
    // file.
    if (!ReadFile(file.get(), block, sizeof block, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    crc.Add(block, got);
    digest.size += got;
  }
  digest.crc = crc.Value();
  return digest;
}

bool FileIsEntry(const std::string& path, const CatalogEntry& entry) {
  if (!entry.crcKnown) return false;
  const std::optional<FileDigest> digest = DigestOfFile(path);
  return digest && digest->size == static_cast<uint64_t>(entry.size) && digest->crc == entry.crc;
}

bool SameContent(const std::string& a, const std::string& b) {
  const std::optional<FileDigest> digestA = DigestOfFile(a);
  if (!digestA) return false;
  const std::optional<FileDigest> digestB = DigestOfFile(b);
  return digestB && digestA->size == digestB->size && digestA->crc == digestB->crc;
}

bool FileIsRecordedMainExecutable(const std::string& dir, const std::string& path) {
  // The record is consulted first, which spares reading the whole file when nothing is recorded.
  const std::vector<RecordedDigest> recorded = RecordedMainExecutables(dir);
  if (recorded.empty()) return false;
  const std::optional<FileDigest> digest = DigestOfFile(path);
  if (!digest) return false;
  for (const RecordedDigest& known : recorded) {
    // Both values must match within the same record.
    if (known.crc == digest->crc && known.size == digest->size) return true;
  }
  return false;
}
