#include "format/pe_image.h"

#include <algorithm>
#include <functional>

#include "format/little_endian.h"

namespace {

constexpr uint32_t kDosHeaderSize = 64;
constexpr uint32_t kNewHeaderPointerAt = 0x3C;  // the DOS header's pointer to the PE signature
constexpr uint32_t kPeHeaderSize = 24;          // "PE\0\0" and the 20-byte file header
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr uint32_t kSizeOfHeadersAt = 60;       // in the optional header
constexpr uint32_t kDirectoryEntrySize = 8;
constexpr uint32_t kSectionHeaderSize = 40;
// The resource tree: a directory (16 bytes, its named and numbered entry
// counts at 12 and 14) followed by its entries (8 bytes: name or id, then
// the offset of a subdirectory, high bit set, or of a data entry); a data
// entry (16 bytes) gives the data's address and size.
constexpr uint32_t kResourceDirectorySize = 16;
constexpr uint32_t kResourceEntrySize = 8;
constexpr uint32_t kResourceDataEntrySize = 16;
constexpr uint32_t kHighBit = 0x80000000u;

PeHeaders Failed(const std::string& reason) {
  PeHeaders headers;
  headers.state = PeHeaders::State::ReadFailed;
  headers.reason = reason;
  return headers;
}

PeResourceFound Resource(PeResourceFound::State state, const std::string& reason) {
  PeResourceFound found;
  found.state = state;
  found.reason = reason;
  return found;
}

// The bytes of a section's raw data that the section holds: those of its
// virtual size, when it states one, as far as its raw data goes.
uint64_t HeldSize(const PeSection& section) {
  return section.virtualSize == 0 ? section.rawSize : std::min(section.rawSize, section.virtualSize);
}

// The file position of the `size` bytes at address `rva`: inside what one
// section holds (HeldSize) and inside the file; false when they are not.
bool FilePosition(const std::vector<PeSection>& sections, uint64_t fileSize, uint64_t rva, uint64_t size,
                  uint64_t& at) {
  for (const PeSection& section : sections) {
    if (rva < section.virtualAddress) continue;
    const uint64_t into = rva - section.virtualAddress;
    if (into + size > HeldSize(section)) continue;
    at = uint64_t{section.rawAt} + into;
    return at + size <= fileSize;
  }
  return false;
}

// Reads `size` bytes at an offset into the resource tree; false when they
// do not lie inside it or cannot be read.
using TreeReader = std::function<bool(uint64_t offset, uint8_t* buffer, uint32_t size)>;

enum class Lookup { Found, Missing, Damaged };

// In the tree's directory at `offset`, the entry for the numeric `key` (with
// `first`, its first entry, whatever it names): the offset it gives, its high
// bit kept.
Lookup FindEntry(const TreeReader& readTree, uint64_t offset, bool first, uint32_t key, uint32_t& target) {
  uint8_t directory[kResourceDirectorySize];
  if (!readTree(offset, directory, sizeof directory)) return Lookup::Damaged;
  const uint32_t entries = Le16(directory + 12) + Le16(directory + 14);  // named, then numbered
  for (uint32_t k = 0; k < entries; ++k) {
    uint8_t entry[kResourceEntrySize];
    if (!readTree(offset + kResourceDirectorySize + uint64_t{k} * kResourceEntrySize, entry, sizeof entry)) {
      return Lookup::Damaged;
    }
    const uint32_t name = Le32(entry);
    if (first || ((name & kHighBit) == 0 && name == key)) {
      target = Le32(entry + 4);
      return Lookup::Found;
    }
  }
  return Lookup::Missing;
}

}  // namespace

uint32_t PeHeaders::DirectoryAddress(uint32_t k) const {
  return Le32(optional.data() + directoriesAt + kDirectoryEntrySize * k);
}

uint32_t PeHeaders::DirectorySize(uint32_t k) const {
  return Le32(optional.data() + directoriesAt + kDirectoryEntrySize * k + 4);
}

PeHeaders ReadPeHeaders(uint64_t fileSize, const FileReader& read) {
  PeHeaders headers;
  if (fileSize < kDosHeaderSize) return headers;
  uint8_t dos[kDosHeaderSize];
  if (!read(0, dos, kDosHeaderSize)) return Failed("the file's header cannot be read");
  if (dos[0] != 'M' || dos[1] != 'Z') return headers;
  const uint64_t peAt = Le32(dos + kNewHeaderPointerAt);
  if (peAt + kPeHeaderSize + 2 > fileSize) return headers;
  uint8_t pe[kPeHeaderSize + 2];
  if (!read(peAt, pe, sizeof pe)) return Failed("the PE header cannot be read");
  if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return headers;
  const uint32_t magic = Le16(pe + kPeHeaderSize);
  const uint32_t directoriesAt = magic == kMagicPe32 ? PeDirectoriesAtPe32
                                 : magic == kMagicPe32Plus ? PeDirectoriesAtPe32Plus
                                                           : 0;
  const uint32_t optionalSize = Le16(pe + 20);
  const uint64_t optionalAt = peAt + kPeHeaderSize;
  if (directoriesAt == 0 || optionalSize < directoriesAt || optionalAt + directoriesAt > fileSize) return headers;
  std::vector<uint8_t> fixed(directoriesAt);
  if (!read(optionalAt, fixed.data(), directoriesAt)) return Failed("the PE optional header cannot be read");
  // The directories the header states, as far as the header and the file hold them.
  uint64_t count = Le32(fixed.data() + directoriesAt - 4);
  count = std::min<uint64_t>(count, (optionalSize - directoriesAt) / kDirectoryEntrySize);
  count = std::min<uint64_t>(count, (fileSize - optionalAt - directoriesAt) / kDirectoryEntrySize);
  fixed.resize(directoriesAt + count * kDirectoryEntrySize);
  if (count > 0 && !read(optionalAt + directoriesAt, fixed.data() + directoriesAt,
                         static_cast<uint32_t>(count * kDirectoryEntrySize))) {
    return Failed("the PE optional header cannot be read");
  }
  headers.state = PeHeaders::State::Pe;
  headers.optionalAt = optionalAt;
  headers.optionalSize = optionalSize;
  headers.sectionCount = Le16(pe + 6);
  headers.sizeOfHeaders = Le32(fixed.data() + kSizeOfHeadersAt);
  headers.directoriesAt = directoriesAt;
  headers.directoryCount = static_cast<uint32_t>(count);
  headers.optional = std::move(fixed);
  return headers;
}

std::string ReadPeSections(const PeHeaders& headers, uint64_t fileSize, const FileReader& read,
                           std::vector<PeSection>& sections) {
  sections.clear();
  if (headers.sectionCount > PeMaxSections) {
    return "its PE header states " + std::to_string(headers.sectionCount) + " sections, more than the " +
           std::to_string(PeMaxSections) + " Windows loads";
  }
  std::vector<uint8_t> table(static_cast<size_t>(headers.sectionCount) * kSectionHeaderSize);
  const uint64_t tableAt = headers.optionalAt + headers.optionalSize;
  if (table.empty()) return "";
  if (tableAt + table.size() > fileSize || !read(tableAt, table.data(), static_cast<uint32_t>(table.size()))) {
    return "its PE section table cannot be read";
  }
  for (uint32_t k = 0; k < headers.sectionCount; ++k) {
    const uint8_t* const entry = table.data() + static_cast<size_t>(k) * kSectionHeaderSize;
    sections.push_back({Le32(entry + 12), Le32(entry + 8), Le32(entry + 16), Le32(entry + 20)});
  }
  return "";
}

PeResourceFound FindPeResource(uint64_t fileSize, const FileReader& read, uint32_t type, uint32_t id) {
  using State = PeResourceFound::State;
  const PeHeaders headers = ReadPeHeaders(fileSize, read);
  if (headers.state == PeHeaders::State::ReadFailed) return Resource(State::Damaged, headers.reason);
  if (headers.state == PeHeaders::State::NotPe) return Resource(State::Absent, "it is no PE program file");
  if (headers.directoryCount <= PeResourceDirectory || headers.DirectorySize(PeResourceDirectory) == 0) {
    return Resource(State::Absent, "it has no resources");
  }
  std::vector<PeSection> sections;
  const std::string sectionFault = ReadPeSections(headers, fileSize, read, sections);
  if (!sectionFault.empty()) return Resource(State::Damaged, sectionFault);
  const uint64_t tree = headers.DirectoryAddress(PeResourceDirectory);
  const uint64_t treeSize = headers.DirectorySize(PeResourceDirectory);
  const TreeReader readTree = [&](uint64_t offset, uint8_t* buffer, uint32_t size) {
    uint64_t at = 0;
    return offset + size <= treeSize && FilePosition(sections, fileSize, tree + offset, size, at) &&
           read(at, buffer, size);
  };
  const std::string what = "resource " + std::to_string(type) + "/" + std::to_string(id);
  const PeResourceFound broken = Resource(State::Damaged, "its resource tree is damaged at the " + what);
  // The type's directory, the id's directory, then its first language's data entry.
  uint32_t typeEntry = 0, idEntry = 0, languageEntry = 0;
  Lookup found = FindEntry(readTree, 0, false, type, typeEntry);
  if (found == Lookup::Found && (typeEntry & kHighBit) == 0) return broken;
  if (found == Lookup::Found) found = FindEntry(readTree, typeEntry & ~kHighBit, false, id, idEntry);
  if (found == Lookup::Missing) return Resource(State::Absent, "it has no " + what);
  if (found == Lookup::Damaged || (idEntry & kHighBit) == 0) return broken;
  if (FindEntry(readTree, idEntry & ~kHighBit, true, 0, languageEntry) != Lookup::Found ||
      (languageEntry & kHighBit) != 0) {
    return broken;
  }
  uint8_t data[kResourceDataEntrySize];
  if (!readTree(languageEntry, data, sizeof data)) return broken;
  PeResourceFound resource;
  resource.size = Le32(data + 4);
  if (!FilePosition(sections, fileSize, Le32(data), resource.size, resource.at)) {
    return Resource(State::Damaged, "the data of its " + what + " lies outside the file's sections");
  }
  resource.state = State::Found;
  return resource;
}
