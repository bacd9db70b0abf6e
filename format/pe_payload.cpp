/*
 * Works out where a program file's own bytes end and an appended certificate table begins.
 * LocatePayload reads the headers through the callback in file order, each read giving the
 * position of the next: DOS header, PE header, optional header, then the section table. A file
 * that proves not to be a suitable PE leaves early with the whole file as payload. Only a file
 * that names a certificate table goes through the range checks, and the payload is shortened after
 * the last of them.
 */
#include "format/pe_payload.h"

#include <vector>

#include "format/little_endian.h"

namespace {

constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kNewHeaderPointerAt = 0x3C;  // the DOS header's pointer to the PE signature
constexpr uint32_t kPeHeaderSize = 24;          // "PE\0\0" and the 20-byte file header
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
// Positions in the optional header.
constexpr uint32_t kSizeOfHeadersAt = 60;
constexpr uint32_t kChecksumAt = 64;
constexpr uint32_t kDirectoriesPe32 = 96;
constexpr uint32_t kDirectoriesPe32Plus = 112;
constexpr uint32_t kSectionHeaderSize = 40;
static_assert(kChecksumAt + PeChecksumFieldSize <= kDirectoriesPe32, "the checksum precedes the directories");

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
  if (fileSize < kDosHeaderSize) return place;
  uint8_t dos[kDosHeaderSize];
  if (!read(0, dos, kDosHeaderSize)) return Fault(place, PayloadFault::ReadFailed, "the file's header cannot be read");
  if (dos[0] != 'M' || dos[1] != 'Z') return place;
  // Held in 64 bits so that the sums below cannot wrap, even for a pointer near 2^32.
  const uint64_t peAt = Le32(dos + kNewHeaderPointerAt);
  // The 2 extra bytes are the optional header's magic, read together with the PE header because it
  // decides where the directories start.
  if (peAt + kPeHeaderSize + 2 > fileSize) return place;
  uint8_t pe[kPeHeaderSize + 2];
  if (!read(peAt, pe, sizeof pe)) return Fault(place, PayloadFault::ReadFailed, "the PE header cannot be read");
  if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return place;
  const uint32_t sections = Le16(pe + 6);
  const uint32_t optionalSize = Le16(pe + 20);
  const uint32_t magic = Le16(pe + kPeHeaderSize);
  const uint32_t directories = magic == kMagicPe32 ? kDirectoriesPe32
                               : magic == kMagicPe32Plus ? kDirectoriesPe32Plus
                                                         : 0;
  // The optional header must reach through entry 4: 96 + 5 * 8 = 136 bytes for PE32, 112 + 40 =
  // 152 for PE32+.
  const uint32_t needed = directories + (PeSecurityDirectory + 1) * PeDirectoryEntrySize;
  const uint64_t optionalAt = peAt + kPeHeaderSize;
  if (directories == 0 || optionalSize < needed || optionalAt + needed > fileSize) return place;
  std::vector<uint8_t> optional(needed);
  if (!read(optionalAt, optional.data(), needed)) {
    return Fault(place, PayloadFault::ReadFailed, "the PE optional header cannot be read");
  }
  // The 4 bytes just before the directories hold their count; entry 4 exists only from a count of
  // 5 on.
  if (Le32(optional.data() + directories - 4) <= PeSecurityDirectory) return place;  // too few directories

  // Set before the table is examined, so an unsigned PE also reports its checksum and security
  // entry positions.
  place.pe = true;
  place.checksumAt = optionalAt + kChecksumAt;
  const uint32_t entry = directories + PeSecurityDirectory * PeDirectoryEntrySize;
  place.securityEntryAt = optionalAt + entry;
  place.tableSize = Le32(optional.data() + entry + 4);
  if (place.tableSize == 0) return place;
  place.tableAt = Le32(optional.data() + entry);

  if (place.tableSize > fileSize) {
    return Fault(place, PayloadFault::TableTooLarge,
                 Table(place) + " is larger than the file (" + std::to_string(fileSize) + " bytes)");
  }
  // For example, a table of 848 bytes at 5152 fits a file of exactly 6000 bytes.
  if (place.tableAt + place.tableSize != fileSize) {
    return Fault(place, PayloadFault::TableElsewhere,
                 Table(place) + " does not end at the file's end (" + std::to_string(fileSize) + " bytes)");
  }
  // The program image: its headers and the raw data of every section.
  uint64_t imageEnd = Le32(optional.data() + kSizeOfHeadersAt);
  std::vector<uint8_t> table(static_cast<size_t>(sections) * kSectionHeaderSize);
  // Sections start after the optional header's declared size, which may be larger than the part
  // read above.
  const uint64_t tableAt = optionalAt + optionalSize;
  if (!table.empty() && (tableAt + table.size() > fileSize ||
                         !read(tableAt, table.data(), static_cast<uint32_t>(table.size())))) {
    return Fault(place, PayloadFault::ReadFailed, "the PE section table cannot be read");
  }
  for (uint32_t k = 0; k < sections; ++k) {
    const uint8_t* const section = table.data() + static_cast<size_t>(k) * kSectionHeaderSize;
    const uint64_t rawSize = Le32(section + 16);
    const uint64_t rawAt = Le32(section + 20);
    // A section without raw data takes no room in the file, so its position is ignored.
    if (rawSize != 0 && rawAt + rawSize > imageEnd) imageEnd = rawAt + rawSize;
  }
  if (place.tableAt < imageEnd) {
    return Fault(place, PayloadFault::TableOverlaps,
                 Table(place) + " starts inside the program image, which ends at " + std::to_string(imageEnd));
  }
  place.end = place.tableAt;
  return place;
}
