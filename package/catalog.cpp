#include "package/catalog.h"

#include <cstring>
#include <vector>

#include "format/dist_block.h"
#include "format/file_crcs.h"
#include "format/file_reader.h"

#include "platform/rtl.h"
#include "platform/scoped.h"

CatalogList FileCatalog = {nullptr, nullptr};
int32_t TotalUnpackedSize = 0;

namespace {

// Clears the earlier catalogue too, because a failure to open the file never reaches ParseCatalog.
CatalogStatus Fault(CatalogFault fault, const std::string& reason) {
  ReleaseCatalog();
  TotalUnpackedSize = 0;
  CatalogStatus status;
  status.fault = fault;
  status.reason = reason;
  return status;
}

void Append(CatalogEntry* entry) {
  if (FileCatalog.head == nullptr) {
    FileCatalog.head = entry;
  } else {
    // The tail is followed only when head is set, and makes each append constant-time while
    // keeping file order.
    FileCatalog.tail->next = entry;
  }
  FileCatalog.tail = entry;
}

// The file CRC table of the catalogue at `place`: the one in front of a
// version-3 block, or, in a file without a block, the one directly in front
// of the records. `crcs` stays empty for a file that states none (a block of
// version 1 or 2, or no table at all). False, with `reason`, when the block
// or the table is damaged.
bool FindCatalogCrcs(uint64_t fileSize, const CatalogReader& read, const CatalogPlace& place,
                     std::vector<uint32_t>& crcs, std::string& reason) {
  const DistBlockFound block = FindDistBlock(fileSize, read);
  if (block.state == DistBlockState::Damaged) {
    reason = block.reason;
    return false;
  }
  if (block.state == DistBlockState::Present) {
    crcs = block.fileCrcs;
    return true;
  }
  const FileCrcsFound table = FindFileCrcs(place.recordsStart, place.count, read);
  if (table.state == FileCrcState::Damaged) {
    reason = table.reason;
    return false;
  }
  crcs = table.crcs;
  return true;
}

}  // namespace

std::string EntryName(const CatalogEntry& entry) {
  // Built from the length, since a 50-character name has no terminator.
  return std::string(entry.name.chars, entry.name.length);
}

void SetEntryName(CatalogEntry& entry, const std::string& name) {
  const size_t length = name.size() < sizeof(entry.name.chars) ? name.size() : sizeof(entry.name.chars);
  entry.name.length = static_cast<uint8_t>(length);
  std::memcpy(entry.name.chars, name.data(), length);
}

void ReleaseCatalog() {
  CatalogEntry* entry = FileCatalog.head;
  while (entry != nullptr) {
    // Read before the delete, as the node is gone afterwards.
    CatalogEntry* const next = entry->next;
    delete entry;
    entry = next;
  }
  FileCatalog.head = nullptr;
  FileCatalog.tail = nullptr;
}

CatalogStatus ParseCatalog(uint64_t fileSize, const CatalogReader& read) {
  ReleaseCatalog();
  TotalUnpackedSize = 0;
  CatalogPlace place;
  const CatalogStatus status = ParseCatalogRecords(
      fileSize, read,
      [](int, const uint8_t* record) {
        CatalogEntry* const entry = new CatalogEntry;
        entry->name.length = record[0];
        std::memcpy(entry->name.chars, record + 1, CatalogNameField - 1);
        entry->name.chars[CatalogNameField - 1] = 0;
        const CatalogRecord values = DecodeCatalogRecord(record);
        entry->offset = static_cast<int32_t>(values.offset);
        entry->size = static_cast<int32_t>(values.size);
        entry->crc = 0;
        entry->crcKnown = false;
        entry->next = nullptr;
        Append(entry);
      },
      place);
  if (!status.Ok()) {
    ReleaseCatalog();
    return status;
  }
  std::vector<uint32_t> crcs;
  std::string reason;
  if (!FindCatalogCrcs(fileSize, read, place, crcs, reason)) return Fault(CatalogFault::FileCrcs, reason);
  if (!crcs.empty()) {
    size_t k = 0;
    for (CatalogEntry* entry = FileCatalog.head; entry; entry = entry->next, ++k) {
      entry->crc = crcs[k];
      entry->crcKnown = true;
    }
  }
  TotalUnpackedSize = static_cast<int32_t>(place.total);
  return status;
}

CatalogStatus ParseCatalogBytes(const uint8_t* file, uint64_t fileSize) {
  return ParseCatalog(fileSize, MemoryReader(file, fileSize));
}

OwnFile OpenOwnFile() {
  OwnFile own;
  own.path = ModuleFileName();
  if (own.path.empty()) {
    own.fault = "the installer cannot find its own file";
    return own;
  }
  own.handle.reset(CreateFileA(own.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!own.handle) {
    own.fault = "the installer cannot open its own file " + own.path;
    return own;
  }
  DWORD high = 0;
  // INVALID_FILE_SIZE can also be the low half of a real size, so the last error decides; clearing
  // it first keeps a stale error from counting as a failure.
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(own.handle.get(), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    own.handle.reset();
    own.fault = "the installer cannot size its own file " + own.path;
    return own;
  }
  own.size = static_cast<uint64_t>(high) << 32 | low;
  return own;
}

FileReader OwnFile::Reader() const {
  // The reader holds the bare handle without owning it, and each call moves the shared file
  // pointer, so calls must not overlap.
  const HANDLE file = handle.get();
  return [file](uint64_t position, uint8_t* buffer, uint32_t count) {
    LONG positionHigh = static_cast<LONG>(position >> 32);
    SetLastError(ERROR_SUCCESS);
    const DWORD moved = SetFilePointer(file, static_cast<LONG>(position & 0xFFFFFFFFu), &positionHigh, FILE_BEGIN);
    if (moved == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
    DWORD got = 0;
    // A short read, as at the end of the file, counts as a failure.
    return ReadFile(file, buffer, count, &got, nullptr) && got == count;
  };
}

CatalogStatus ReadCatalog() {
  const OwnFile own = OpenOwnFile();
  if (!own.handle) return Fault(CatalogFault::CannotOpen, own.fault);
  // The reader is used only during this call, while `own` still holds the file open.
  return ParseCatalog(own.size, own.Reader());
}
