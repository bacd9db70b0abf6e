/*
 * Builds, finds and verifies the distribution block that sits directly in front of the catalogue
 * records. Finding works backwards from the catalogue: the block's tail is matched first, then the
 * whole block is decoded, and for the current version the file CRC table in front of it is read
 * too. Checking adds a checksum over the installer file, whose coverage depends on the block's
 * version. Appending writes the parts in file order and computes that checksum last, over the
 * finished bytes, so that a later check repeats the same calculation.
 */
#include "format/dist_block.h"

#include <algorithm>
#include <cstring>

#include "format/crc32.h"
#include "format/file_crcs.h"
#include "format/file_reader.h"
#include "format/little_endian.h"
#include "format/signature.h"

namespace {

// The size of the buffer through which the installer file is read for its checksum, so memory use
// does not grow with the file.
constexpr uint32_t kCrcReadBlock = 64 * 1024;

// Adds the block's own prefix to the reason. Results whose reason comes from the certificate
// table, the CRC table or the checksum comparison are filled in by hand instead, to leave that
// prefix out.
DistBlockFound Damaged(const std::string& reason) {
  DistBlockFound found;
  found.state = DistBlockState::Damaged;
  found.reason = "the distribution block is damaged: " + reason;
  return found;
}

}  // namespace

// The offsets must agree with DecodeDistBlock. Six 4-byte sizes fill bytes 20 to 43 and six CRCs
// bytes 44 to 67, so the sixth volume (k = 5) has its size at 40 and its CRC at 64.
std::array<uint8_t, DistBlockSize> EncodeDistBlock(const DistBlock& block) {
  std::array<uint8_t, DistBlockSize> out{};
  uint8_t* const p = out.data();
  SetLe32(p + 0, block.version);
  SetLe32(p + 4, block.volumeCount);
  SetLe32(p + 8, block.archiveSize);
  SetLe32(p + 12, block.unpackedSize);
  SetLe32(p + 16, block.unpackedCrc);
  for (int k = 0; k < MaxDistVolumes; ++k) {
    SetLe32(p + 20 + 4 * k, block.volumeSize[k]);
    SetLe32(p + 44 + 4 * k, block.volumeCrc[k]);
  }
  SetLe32(p + DistInstallerCrcAt, block.installerCrc);
  SetLe32(p + DistInstallerCrcAt + 4, DistBlockSize);
  std::memcpy(p + DistInstallerCrcAt + 8, DistBlockSignature, sizeof(DistBlockSignature));
  return out;
}

// Does not look at the signature, which FindBlock has matched before, and does not verify the
// installer CRC. The positions in the result are left for the caller to fill in.
DistBlockFound DecodeDistBlock(const uint8_t* p, uint32_t catalogueTotal) {
  const uint32_t length = Le32(p + DistInstallerCrcAt + 4);
  if (length != DistBlockSize) return Damaged("its length is " + std::to_string(length) + ", not 84");
  const uint32_t version = Le32(p);
  if (version != DistBlockVersion && version != DistBlockPayloadVersion && version != DistBlockWholeFileVersion) {
    return Damaged("its version is " + std::to_string(version) + ", not 1, 2 or 3");
  }
  DistBlock block;
  block.version = version;
  block.volumeCount = Le32(p + 4);
  block.archiveSize = Le32(p + 8);
  block.unpackedSize = Le32(p + 12);
  block.unpackedCrc = Le32(p + 16);
  for (int k = 0; k < MaxDistVolumes; ++k) {
    block.volumeSize[k] = Le32(p + 20 + 4 * k);
    block.volumeCrc[k] = Le32(p + 44 + 4 * k);
  }
  block.installerCrc = Le32(p + DistInstallerCrcAt);

  if (block.volumeCount < 1 || block.volumeCount > static_cast<uint32_t>(MaxDistVolumes)) {
    return Damaged(std::to_string(block.volumeCount) + " volumes stated; 1 to 6 are possible");
  }
  if (block.archiveSize >= DistValueLimit || block.unpackedSize >= DistValueLimit) {
    return Damaged("a size of 2 GiB or more");
  }
  if (block.archiveSize == 0) return Damaged("an empty archive");
  if (block.unpackedSize != catalogueTotal) {
    return Damaged("the unpacked size " + std::to_string(block.unpackedSize) + " is not the catalogue's total " +
                   std::to_string(catalogueTotal));
  }
  // Six sizes below 2 GiB can exceed 32 bits. In 32 bits, 2147483647 + 2147483647 + 102 would wrap
  // to 100 and wrongly match an archive size of 100.
  uint64_t sum = 0;
  for (uint32_t k = 0; k < static_cast<uint32_t>(MaxDistVolumes); ++k) {
    // Slots beyond the stated count must be all zero, which catches a count that is too low. A
    // stated volume may itself have size zero as long as the sum agrees.
    if (k >= block.volumeCount) {
      if (block.volumeSize[k] != 0 || block.volumeCrc[k] != 0) {
        return Damaged("volume " + std::to_string(k + 1) + " is described but only " +
                       std::to_string(block.volumeCount) + " volumes are stated");
      }
      continue;
    }
    if (block.volumeSize[k] >= DistValueLimit) {
      return Damaged("volume " + std::to_string(k + 1) + " has a size of 2 GiB or more");
    }
    sum += block.volumeSize[k];
  }
  if (sum != block.archiveSize) {
    return Damaged("the volume sizes add up to " + std::to_string(sum) + ", not to the archive size " +
                   std::to_string(block.archiveSize));
  }
  DistBlockFound found;
  found.state = DistBlockState::Present;
  found.block = block;
  return found;
}

namespace {

// FindDistBlock, with the catalogue's place (and so the payload) for the CRC.
DistBlockFound FindBlock(uint64_t fileSize, const FileReader& read, CatalogPlace& place) {
  const CatalogStatus located = LocateCatalog(fileSize, read, place);
  // Only a damaged certificate table counts as damage here; any other catalogue fault gives the
  // default result, as for a file in which no block is found.
  if (located.fault == CatalogFault::CertificateTable) {
    DistBlockFound damaged;
    damaged.state = DistBlockState::Damaged;
    damaged.reason = located.reason;
    return damaged;
  }
  if (!located.Ok()) return DistBlockFound{};
  // Keeps the subtraction below from wrapping when little or nothing lies in front of the records.
  if (place.recordsStart < DistBlockTailSize) return DistBlockFound{};
  uint8_t tail[DistBlockTailSize];
  if (!read(place.recordsStart - DistBlockTailSize, tail, DistBlockTailSize)) {
    return Damaged("it cannot be read");
  }
  // The tail begins with the block's 4-byte length field, and the signature follows it.
  const SignatureMatch signature = MatchSignature(tail + 4, DistBlockSignature, sizeof DistBlockSignature);
  if (signature == SignatureMatch::None) return DistBlockFound{};
  if (signature == SignatureMatch::Damaged) return Damaged("its signature is changed");
  // Once the signature has matched, a block that does not fit is damaged rather than absent.
  if (place.recordsStart < DistBlockSize) return Damaged("the file is too short to hold it");
  const uint64_t position = place.recordsStart - DistBlockSize;
  uint8_t bytes[DistBlockSize];
  if (!read(position, bytes, DistBlockSize)) return Damaged("it cannot be read");
  DistBlockFound found = DecodeDistBlock(bytes, place.total);
  if (found.state != DistBlockState::Present) return found;
  found.position = position;
  // Stands for blocks of the older versions, which have no table; for the current version it is
  // replaced by the table's start below.
  found.tablePosition = position;
  if (found.block.version != DistBlockVersion) return found;
  // The table ends where the block begins and must hold one CRC per catalogue record, hence the
  // count.
  const FileCrcsFound table = FindFileCrcs(position, place.count, read);
  if (table.state == FileCrcState::Absent) return Damaged("it has no file CRC table in front of it");
  if (table.state == FileCrcState::Damaged) {
    DistBlockFound damaged;
    damaged.state = DistBlockState::Damaged;
    damaged.reason = table.reason;
    return damaged;
  }
  found.fileCrcs = table.crcs;
  found.tablePosition = table.position;
  return found;
}

// A stretch of the file that the installer CRC leaves out.
struct Gap {
  uint64_t at;
  uint64_t size;
};

// Feeds bytes [from, to) of the file to `crc`, read in pieces.
bool AddRange(Crc32& crc, const FileReader& read, uint64_t from, uint64_t to, std::vector<uint8_t>& buffer) {
  // The buffer must not be empty, or the loop would never advance. With a buffer of 65536 bytes, a
  // range of 150000 is read as 65536, 65536 and 18928; an empty range reads nothing and succeeds.
  while (from < to) {
    const uint32_t count = to - from < buffer.size() ? static_cast<uint32_t>(to - from)
                                                      : static_cast<uint32_t>(buffer.size());
    if (!read(from, buffer.data(), count)) return false;
    crc.Add(buffer.data(), count);
    from += count;
  }
  return true;
}

}  // namespace

// Checks the structure only; CheckDistBlock also compares the installer's checksum.
DistBlockFound FindDistBlock(uint64_t fileSize, const FileReader& read) {
  CatalogPlace place;
  return FindBlock(fileSize, read, place);
}

// Gives no value when a read fails. `payload` is used only for versions other than the whole-file
// one, and `crcPosition` is a position in the file, not in the block.
std::optional<uint32_t> InstallerCrc(uint32_t version, uint64_t fileSize, const FileReader& read,
                                     const PayloadPlace& payload, uint64_t crcPosition) {
  std::vector<uint8_t> buffer(kCrcReadBlock);
  Crc32 crc;
  if (version == DistBlockWholeFileVersion) {
    // The CRC field's bytes count as zeros.
    static const uint8_t zeros[4] = {};
    // Both ends are held within the file. For a file of 1000 bytes and a field at 998, bytes 0 to
    // 997 are read and two zeros added.
    const uint64_t fieldEnd = crcPosition + 4 < fileSize ? crcPosition + 4 : fileSize;
    const uint64_t fieldAt = crcPosition < fieldEnd ? crcPosition : fieldEnd;
    if (!AddRange(crc, read, 0, fieldAt, buffer)) return std::nullopt;
    crc.Add(zeros, static_cast<size_t>(fieldEnd - fieldAt));
    if (!AddRange(crc, read, fieldEnd, fileSize, buffer)) return std::nullopt;
    return crc.Value();
  }
  // These bytes are skipped, not counted as zeros. Signing rewrites the PE checksum and the
  // security directory entry and adds a certificate table after the payload, so leaving all three
  // out lets the checksum still match in a signed file.
  std::vector<Gap> gaps = {{crcPosition, 4}};
  if (payload.pe) {
    gaps.push_back({payload.checksumAt, PeChecksumFieldSize});
    gaps.push_back({payload.securityEntryAt, PeDirectoryEntrySize});
  }
  // The loop below walks forwards only, and the CRC field was put in first although the PE header
  // fields normally lie before it.
  std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.at < b.at; });
  uint64_t at = 0;
  for (const Gap& gap : gaps) {
    const uint64_t gapAt = gap.at < payload.end ? gap.at : payload.end;
    if (gapAt > at && !AddRange(crc, read, at, gapAt, buffer)) return std::nullopt;
    // `at` never moves back, even if gaps overlap. With gaps of 4 bytes at 216, 8 at 280 and 4 at
    // 5000 and a payload end of 6000, the ranges are 0-216, 220-280, 288-5000 and 5004-6000, ends
    // excluded.
    if (gap.at + gap.size > at) at = gap.at + gap.size;
  }
  if (at < payload.end && !AddRange(crc, read, at, payload.end, buffer)) return std::nullopt;
  return crc.Value();
}

DistBlockFound CheckDistBlock(uint64_t fileSize, const FileReader& read) {
  CatalogPlace place;
  DistBlockFound found = FindBlock(fileSize, read, place);
  if (found.state != DistBlockState::Present) return found;
  // The block's own version selects the calculation, so older distributions are checked by the
  // rule they were made with.
  const std::optional<uint32_t> crc =
      InstallerCrc(found.block.version, fileSize, read, place.payload, found.position + DistInstallerCrcAt);
  if (!crc) return Damaged("the installer file cannot be read whole");
  if (*crc != found.block.installerCrc) {
    DistBlockFound damaged;
    damaged.state = DistBlockState::Damaged;
    damaged.reason = "the installer file does not match its checksum";
    return damaged;
  }
  return found;
}

// `file` holds the installer image on entry. The catalogue's total must equal the block's unpacked
// size, and there must be one CRC per record, or the result will be refused when read back.
void AppendDistribution(std::vector<uint8_t>& file, const DistBlock& block, const std::vector<uint32_t>& fileCrcs,
                        const std::vector<uint8_t>& catalogue) {
  DistBlock sealed = block;
  sealed.version = DistBlockVersion;
  sealed.installerCrc = 0;
  const std::vector<uint8_t> table = EncodeFileCrcs(fileCrcs);
  // The padding goes in front of the table because the trailer has to stay at the very end; its
  // size is worked out from the final length of everything.
  file.resize(file.size() + SignaturePaddingFor(file.size() + table.size() + DistBlockSize + catalogue.size()), 0);
  file.insert(file.end(), table.begin(), table.end());
  const size_t position = file.size();
  const auto bytes = EncodeDistBlock(sealed);
  file.insert(file.end(), bytes.begin(), bytes.end());
  file.insert(file.end(), catalogue.begin(), catalogue.end());
  // Taken only after the last insertion, since growing the vector may move its bytes.
  const FileReader read = MemoryReader(file.data(), file.size());
  const PayloadPlace payload = LocatePayload(file.size(), read);
  const std::optional<uint32_t> crc =
      InstallerCrc(DistBlockVersion, file.size(), read, payload, position + DistInstallerCrcAt);
  // Storing the value does not change the checksum, as these four bytes are left out of it.
  SetLe32(file.data() + position + DistInstallerCrcAt, crc.value_or(0));
}

// Must follow the same parts and padding rule as AppendDistribution. For 10 records the appended
// part is 52 + 84 + 580 + 6 = 722 bytes, before padding.
uint64_t DistributionLength(uint64_t imageSize, uint64_t records) {
  const uint64_t appended = FileCrcTableSize(records) + DistBlockSize + records * CatalogRecordSize + CatalogTrailerSize;
  return imageSize + SignaturePaddingFor(imageSize + appended) + appended;
}
