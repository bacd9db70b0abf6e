#include "package/catalog.h"

#include <cstring>
#include <vector>

#include "platform/scoped.h"
#include "setup/paths.h"

CatalogList FileCatalog = {nullptr, nullptr};
int32_t TotalUnpackedSize = 0;

namespace {

// Records are read in batches of this many, so a large count does not need
// one large buffer.
constexpr uint32_t kRecordsPerRead = 1024;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The name as it can be shown in a message: bytes outside printable ASCII
// written as \xNN.
std::string Printable(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : name) {
    if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      out += "\\x";
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

CatalogStatus Fault(CatalogFault fault, int record, const std::string& reason) {
  ReleaseCatalog();
  TotalUnpackedSize = 0;
  CatalogStatus status;
  status.fault = fault;
  status.record = record;
  status.reason = record < 0 ? reason : "record " + std::to_string(record + 1) + ": " + reason;
  return status;
}

void Append(CatalogEntry* entry) {
  if (FileCatalog.head == nullptr) {
    FileCatalog.head = entry;
  } else {
    FileCatalog.tail->next = entry;
  }
  FileCatalog.tail = entry;
}

bool IsDeviceName(const std::string& upperBase) {
  static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : fixed) {
    if (upperBase == device) return true;
  }
  return upperBase.size() == 4 && (upperBase.compare(0, 3, "COM") == 0 || upperBase.compare(0, 3, "LPT") == 0) &&
         upperBase[3] >= '1' && upperBase[3] <= '9';
}

}  // namespace

std::string CatalogNameFault(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is \"" + name + "\"";
  for (unsigned char ch : name) {
    if (ch < 0x20) return "contains a control character";
    if (std::strchr("\\/:=<>\"|?*", ch) != nullptr) return std::string("contains the character '") +
                                                           static_cast<char>(ch) + "'";
  }
  if (name.back() == '.' || name.back() == ' ') return "ends in a dot or a space";
  // The system takes a device name before the first dot, trailing spaces
  // dropped, as the device whatever the extension.
  std::string base = UpperCase(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (IsDeviceName(base)) return "is the reserved device name " + base;
  return "";
}

std::string EntryName(const CatalogEntry& entry) {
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
  if (fileSize < static_cast<uint64_t>(CatalogTrailerSize)) {
    return Fault(CatalogFault::TooShort, -1,
                 "the file is " + std::to_string(fileSize) + " bytes long, too short to hold a catalogue");
  }
  uint8_t trailer[CatalogTrailerSize];
  if (!read(fileSize - CatalogTrailerSize, trailer, CatalogTrailerSize)) {
    return Fault(CatalogFault::ReadFailed, -1, "the catalogue's trailer could not be read");
  }
  const uint32_t count = static_cast<uint32_t>(trailer[0]) | static_cast<uint32_t>(trailer[1]) << 8;
  const uint32_t total = Le32(trailer + 2);
  if (total >= CatalogValueLimit) {
    return Fault(CatalogFault::ValueTooLarge, -1,
                 "the total unpacked size " + std::to_string(total) + " is 2 GiB or more");
  }
  const uint64_t area = static_cast<uint64_t>(count) * CatalogRecordSize;
  if (area + CatalogTrailerSize > fileSize) {
    return Fault(CatalogFault::CountTooLarge, -1,
                 std::to_string(count) + " records do not fit in a file of " + std::to_string(fileSize) + " bytes");
  }

  std::vector<uint8_t> batch;
  uint64_t position = fileSize - CatalogTrailerSize - area;
  for (uint32_t first = 0; first < count; first += kRecordsPerRead) {
    const uint32_t records = count - first < kRecordsPerRead ? count - first : kRecordsPerRead;
    batch.resize(static_cast<size_t>(records) * CatalogRecordSize);
    if (!read(position, batch.data(), static_cast<uint32_t>(batch.size()))) {
      return Fault(CatalogFault::ReadFailed, static_cast<int>(first), "the record could not be read");
    }
    position += batch.size();
    for (uint32_t k = 0; k < records; ++k) {
      const int index = static_cast<int>(first + k);
      const uint8_t* const record = batch.data() + static_cast<size_t>(k) * CatalogRecordSize;
      const unsigned length = record[0];
      if (length > MaxCatalogNameLength) {
        return Fault(CatalogFault::NameTooLong, index,
                     "the name length " + std::to_string(length) + " is more than 49");
      }
      const std::string name(reinterpret_cast<const char*>(record + 1), length);
      const std::string nameFault = CatalogNameFault(name);
      if (!nameFault.empty()) {
        return Fault(CatalogFault::BadName, index,
                     "the name \"" + Printable(name) + "\" is not a plain file name: it " + nameFault);
      }
      const uint32_t offset = Le32(record + CatalogNameField);
      const uint32_t size = Le32(record + CatalogNameField + 4);
      if (offset >= CatalogValueLimit || size >= CatalogValueLimit) {
        return Fault(CatalogFault::ValueTooLarge, index,
                     Printable(name) + " has offset " + std::to_string(offset) + " and size " +
                         std::to_string(size) + ", 2 GiB or more");
      }
      if (static_cast<uint64_t>(offset) + size > total) {
        return Fault(CatalogFault::PastTotal, index,
                     Printable(name) + " (offset " + std::to_string(offset) + ", size " + std::to_string(size) +
                         ") reaches past the end of the unpacked stream (" + std::to_string(total) + " bytes)");
      }
      CatalogEntry* const entry = new CatalogEntry;
      entry->name.length = static_cast<uint8_t>(length);
      std::memcpy(entry->name.chars, record + 1, CatalogNameField - 1);
      entry->name.chars[CatalogNameField - 1] = 0;
      entry->offset = static_cast<int32_t>(offset);
      entry->size = static_cast<int32_t>(size);
      entry->next = nullptr;
      Append(entry);
    }
  }
  TotalUnpackedSize = static_cast<int32_t>(total);
  return CatalogStatus{};
}

CatalogStatus ParseCatalogBytes(const uint8_t* file, uint64_t fileSize) {
  return ParseCatalog(fileSize, [file, fileSize](uint64_t position, uint8_t* buffer, uint32_t count) {
    if (position > fileSize || count > fileSize - position) return false;
    std::memcpy(buffer, file + position, count);
    return true;
  });
}

CatalogStatus ReadCatalog() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) {
    return Fault(CatalogFault::CannotOpen, -1, "the installer cannot find its own file");
  }
  const ScopedHandle owner(
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const HANDLE file = owner.get();
  if (!owner) {
    return Fault(CatalogFault::CannotOpen, -1, std::string("the installer cannot open its own file ") + path);
  }
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    return Fault(CatalogFault::CannotOpen, -1, std::string("the installer cannot size its own file ") + path);
  }
  const uint64_t size = static_cast<uint64_t>(high) << 32 | low;
  const CatalogStatus status = ParseCatalog(size, [file](uint64_t position, uint8_t* buffer, uint32_t count) {
    LONG positionHigh = static_cast<LONG>(position >> 32);
    SetLastError(ERROR_SUCCESS);
    const DWORD moved = SetFilePointer(file, static_cast<LONG>(position & 0xFFFFFFFFu), &positionHigh, FILE_BEGIN);
    if (moved == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
    DWORD got = 0;
    return ReadFile(file, buffer, count, &got, nullptr) && got == count;
  });
  return status;
}
