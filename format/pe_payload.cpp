#include "format/pe_payload.h"

#include <vector>

#include "format/pe_image.h"

namespace {

// The checksum's position in the optional header, before its directories.
constexpr uint32_t kChecksumAt = 64;
static_assert(kChecksumAt + PeChecksumFieldSize <= PeDirectoriesAtPe32, "the checksum precedes the directories");

// Works on a copy of the place, so what was found before the fault stays in the result. A faulty
// place can therefore still have pe set or a nonzero tableSize; Ok() must be asked before end is
// used.
PayloadPlace Fault(PayloadPlace place, PayloadFault fault, const std::string& reason) {
  place.fault = fault;
  place.reason = reason;
  return place;
}

std::string Table(const PayloadPlace& place) {
  return "the certificate table (" + std::to_string(place.tableSize) + " bytes at position " +
         std::to_string(place.tableAt) + ")";
}

}  // namespace

PayloadPlace LocatePayload(uint64_t fileSize, const FileReader& read) {
  PayloadPlace place;
  place.end = fileSize;
  const PeHeaders headers = ReadPeHeaders(fileSize, read);
  if (headers.state == PeHeaders::State::ReadFailed) return Fault(place, PayloadFault::ReadFailed, headers.reason);
  if (headers.state == PeHeaders::State::NotPe || headers.directoryCount <= PeSecurityDirectory) return place;

  place.pe = true;
  place.checksumAt = headers.optionalAt + kChecksumAt;
  place.securityEntryAt = headers.DirectoryEntryAt(PeSecurityDirectory);
  place.tableSize = headers.DirectorySize(PeSecurityDirectory);
  if (place.tableSize == 0) return place;
  place.tableAt = headers.DirectoryAddress(PeSecurityDirectory);

  if (place.tableSize > fileSize) {
    return Fault(place, PayloadFault::TableTooLarge,
                 Table(place) + " is larger than the file (" + std::to_string(fileSize) + " bytes)");
  }
  if (place.tableAt + place.tableSize != fileSize) {
    return Fault(place, PayloadFault::TableElsewhere,
                 Table(place) + " does not end at the file's end (" + std::to_string(fileSize) + " bytes)");
  }
  // The program image: its headers and the raw data of every section.
  uint64_t imageEnd = headers.sizeOfHeaders;
  std::vector<PeSection> sections;
  const std::string sectionFault = ReadPeSections(headers, fileSize, read, sections);
  if (!sectionFault.empty()) return Fault(place, PayloadFault::ReadFailed, sectionFault);
  for (const PeSection& section : sections) {
    const uint64_t end = uint64_t{section.rawAt} + section.rawSize;
    if (section.rawSize != 0 && end > imageEnd) imageEnd = end;
  }
  if (place.tableAt < imageEnd) {
    return Fault(place, PayloadFault::TableOverlaps,
                 Table(place) + " starts inside the program image, which ends at " + std::to_string(imageEnd));
  }
  place.end = place.tableAt;
  return place;
}
