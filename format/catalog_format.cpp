/*
 * Reads and writes the catalogue at the end of an installer's payload. Reading runs backwards: the
 * trailer is located first, its count gives the start of the records, and these are then read
 * forwards in batches, checked one at a time and passed to the caller's function. Writing produces
 * the same layout in memory, without the checks that reading applies. Reading reports a fault
 * through a status, and the caller's place is filled in only on success.
 */
#include "format/catalog_format.h"

#include <cstring>

#include "format/ascii_case.h"
#include "format/hex.h"
#include "format/little_endian.h"

namespace {

// Records are read in batches of this many, so a large count does not need
// one large buffer.
constexpr uint32_t kRecordsPerRead = 1024;

// A negative `record` means the fault belongs to no single record. Otherwise the message counts
// from 1 while the status keeps the index from 0: index 0 reads "record 1: ...".
CatalogStatus Fault(CatalogFault fault, int record, const std::string& reason) {
  CatalogStatus status;
  status.fault = fault;
  status.record = record;
  status.reason = record < 0 ? reason : "record " + std::to_string(record + 1) + ": " + reason;
  return status;
}

// COM and LPT take a digit 0-9 or one of the superscript digits one, two and
// three of the Windows Latin code page.
bool IsPortSuffix(unsigned char ch) { return (ch >= '0' && ch <= '9') || ch == 0xB9 || ch == 0xB2 || ch == 0xB3; }

// Expects a base name already upper-cased and without extension. The port test needs exactly four
// characters, so "COM1" is a device and "COM10" is not.
bool IsDeviceName(const std::string& upperBase) {
  static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : fixed) {
    if (upperBase == device) return true;
  }
  return upperBase.size() == 4 && (upperBase.compare(0, 3, "COM") == 0 || upperBase.compare(0, 3, "LPT") == 0) &&
         IsPortSuffix(static_cast<unsigned char>(upperBase[3]));
}

}  // namespace

std::string EscapedText(const std::string& text) {
  std::string out;
  for (unsigned char ch : text) {
    // A backslash is printable and passes unchanged, so the result is for display and cannot be
    // turned back into the original bytes without ambiguity.
    if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      out += "\\x" + HexDigits(ch, 2);
    }
  }
  return out;
}

std::string CatalogNameFault(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is \"" + name + "\"";
  for (unsigned char ch : name) {
    if (ch < 0x20) return "contains a control character";
    // strchr also finds the terminating zero of its list, so the control character test above has
    // to come first: it already returns for a zero byte.
    if (std::strchr("\\/:=<>\"|?*", ch) != nullptr) return std::string("contains the character '") +
                                                           static_cast<char>(ch) + "'";
  }
  if (name.back() == '.' || name.back() == ' ') return "ends in a dot or a space";
  // The system takes a device name before the first dot, trailing spaces
  // dropped, as the device whatever the extension.
  std::string base = AsciiUpperCase(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  // "nul .txt" is cut to "NUL " and then "NUL", which is refused. The name is escaped because a
  // port name may end in a superscript digit: byte B9 after COM is shown as COM\xB9.
  if (IsDeviceName(base)) return "is the reserved device name " + EscapedText(base);
  return "";
}

CatalogStatus LocateCatalog(uint64_t fileSize, const FileReader& read, CatalogPlace& place) {
  const PayloadPlace payload = LocatePayload(fileSize, read);
  // Kept apart from the other payload faults so that a failed read is not reported as a damaged
  // certificate table.
  if (payload.fault == PayloadFault::ReadFailed) return Fault(CatalogFault::ReadFailed, -1, payload.reason);
  if (!payload.Ok()) return Fault(CatalogFault::CertificateTable, -1, payload.reason);
  const uint64_t end = payload.end;
  const std::string holder = payload.Signed() ? "the " + std::to_string(end) + " bytes before the certificate table"
                                              : "a file of " + std::to_string(end) + " bytes";
  // Must precede the trailer read: with a smaller `end` the unsigned subtraction there would wrap
  // to a huge position.
  if (end < static_cast<uint64_t>(CatalogTrailerSize)) {
    return Fault(CatalogFault::TooShort, -1, holder + " cannot hold a catalogue");
  }
  uint8_t trailer[CatalogTrailerSize];
  if (!read(end - CatalogTrailerSize, trailer, CatalogTrailerSize)) {
    return Fault(CatalogFault::ReadFailed, -1, "the catalogue's trailer could not be read");
  }
  const uint32_t count = static_cast<uint32_t>(trailer[0]) | static_cast<uint32_t>(trailer[1]) << 8;
  const uint32_t total = Le32(trailer + 2);
  if (total >= CatalogValueLimit) {
    return Fault(CatalogFault::ValueTooLarge, -1,
                 "the total unpacked size " + std::to_string(total) + " is 2 GiB or more");
  }
  const uint64_t area = static_cast<uint64_t>(count) * CatalogRecordSize;
  // This also keeps `recordsStart` from wrapping below zero. Two records need 2 x 58 + 6 = 122
  // bytes: an `end` of 122 puts them at position 0, and 121 is refused. A count of zero is
  // accepted.
  if (area + CatalogTrailerSize > end) {
    return Fault(CatalogFault::CountTooLarge, -1, std::to_string(count) + " records do not fit in " + holder);
  }
  place.count = count;
  place.total = total;
  place.recordsStart = end - CatalogTrailerSize - area;
  place.payload = payload;
  return CatalogStatus{};
}

CatalogRecord DecodeCatalogRecord(const uint8_t* record) {
  CatalogRecord out;
  const size_t length = record[0] <= MaxCatalogNameLength ? record[0] : MaxCatalogNameLength;
  out.name.assign(reinterpret_cast<const char*>(record + 1), length);
  out.offset = Le32(record + CatalogNameField);
  out.size = Le32(record + CatalogNameField + 4);
  return out;
}

CatalogStatus ParseCatalogRecords(uint64_t fileSize, const FileReader& read,
                                  const std::function<void(int index, const uint8_t* record)>& each,
                                  CatalogPlace& place) {
  CatalogPlace found;
  const CatalogStatus located = LocateCatalog(fileSize, read, found);
  if (!located.Ok()) return located;
  std::vector<uint8_t> batch;
  uint64_t position = found.recordsStart;
  // 2500 records are read as 1024, 1024 and 452. With a count of zero nothing is read and the
  // result is Ok.
  for (uint32_t first = 0; first < found.count; first += kRecordsPerRead) {
    const uint32_t records = found.count - first < kRecordsPerRead ? found.count - first : kRecordsPerRead;
    batch.resize(static_cast<size_t>(records) * CatalogRecordSize);
    if (!read(position, batch.data(), static_cast<uint32_t>(batch.size()))) {
      // The whole batch failed, so the record named is the first of the batch, not necessarily the
      // one that could not be read.
      return Fault(CatalogFault::ReadFailed, static_cast<int>(first), "the record could not be read");
    }
    position += batch.size();
    for (uint32_t k = 0; k < records; ++k) {
      const int index = static_cast<int>(first + k);
      const uint8_t* const record = batch.data() + static_cast<size_t>(k) * CatalogRecordSize;
      const unsigned length = record[0];
      // Tested on the raw byte, because DecodeCatalogRecord cuts a longer length to 49 and would
      // hide the fault.
      if (length > MaxCatalogNameLength) {
        return Fault(CatalogFault::NameTooLong, index,
                     "the name length " + std::to_string(length) + " is more than 49");
      }
      const CatalogRecord decoded = DecodeCatalogRecord(record);
      const std::string nameFault = CatalogNameFault(decoded.name);
      if (!nameFault.empty()) {
        return Fault(CatalogFault::BadName, index,
                     "the name \"" + EscapedText(decoded.name) + "\" is not a plain file name: it " + nameFault);
      }
      const std::string shown = EscapedText(decoded.name);
      if (decoded.offset >= CatalogValueLimit || decoded.size >= CatalogValueLimit) {
        return Fault(CatalogFault::ValueTooLarge, index,
                     shown + " has offset " + std::to_string(decoded.offset) + " and size " +
                         std::to_string(decoded.size) + ", 2 GiB or more");
      }
      // Ending exactly at the total is allowed: with a total of 1000, offset 900 and size 100
      // pass, size 101 does not.
      if (static_cast<uint64_t>(decoded.offset) + decoded.size > found.total) {
        return Fault(CatalogFault::PastTotal, index,
                     shown + " (offset " + std::to_string(decoded.offset) + ", size " +
                         std::to_string(decoded.size) + ") reaches past the end of the unpacked stream (" +
                         std::to_string(found.total) + " bytes)");
      }
      // Records before a faulty one have already been handed over by the time the fault is
      // returned, so a caller must be ready to discard what it collected.
      each(index, record);
    }
  }
  place = found;
  return CatalogStatus{};
}

std::vector<uint8_t> CatalogBytes(const std::vector<CatalogRecord>& files, uint32_t total) {
  std::vector<uint8_t> out;
  out.reserve(files.size() * CatalogRecordSize + CatalogTrailerSize);
  for (const CatalogRecord& file : files) {
    const size_t length = file.name.size() < static_cast<size_t>(MaxCatalogNameLength) ? file.name.size()
                                                                                       : MaxCatalogNameLength;
    out.push_back(static_cast<uint8_t>(length));
    // The field starts as 49 zeros, so whatever the name does not cover stays zero; the cut length
    // keeps the copy inside it.
    std::vector<uint8_t> field(CatalogNameField - 1, 0);
    std::memcpy(field.data(), file.name.data(), length);
    out.insert(out.end(), field.begin(), field.end());
    AppendLe32(out, file.offset);
    AppendLe32(out, file.size);
  }
  // Low byte first, as LocateCatalog reads it: 258 files give 02 01. Only 16 bits are kept, so
  // callers must stay within MaxCatalogEntries.
  out.push_back(static_cast<uint8_t>(files.size()));
  out.push_back(static_cast<uint8_t>(files.size() >> 8));
  AppendLe32(out, total);
  return out;
}
