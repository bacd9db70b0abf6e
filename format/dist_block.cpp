#include "format/dist_block.h"

#include <cstring>

#include "format/crc32.h"

namespace {

constexpr uint32_t kCrcReadBlock = 64 * 1024;
// A signature that differs from the real one in at most this many bytes is
// a damaged block rather than none.
constexpr int kSignatureNearMiss = 2;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void SetLe32(uint8_t* p, uint32_t value) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(value >> (8 * k));
}

DistBlockFound Damaged(const std::string& reason) {
  DistBlockFound found;
  found.state = DistBlockState::Damaged;
  found.reason = "the distribution block is damaged: " + reason;
  return found;
}

int SignatureDifferences(const uint8_t* bytes) {
  int differences = 0;
  for (size_t k = 0; k < sizeof(DistBlockSignature); ++k) {
    if (bytes[k] != static_cast<uint8_t>(DistBlockSignature[k])) ++differences;
  }
  return differences;
}

}  // namespace

std::array<uint8_t, DistBlockSize> EncodeDistBlock(const DistBlock& block) {
  std::array<uint8_t, DistBlockSize> out{};
  uint8_t* const p = out.data();
  SetLe32(p + 0, DistBlockVersion);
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

DistBlockFound DecodeDistBlock(const uint8_t* p, uint32_t catalogueTotal) {
  const uint32_t length = Le32(p + DistInstallerCrcAt + 4);
  if (length != DistBlockSize) return Damaged("its length is " + std::to_string(length) + ", not 84");
  const uint32_t version = Le32(p);
  if (version != DistBlockVersion) return Damaged("its version is " + std::to_string(version) + ", not 1");
  DistBlock block;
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
  uint64_t sum = 0;
  for (uint32_t k = 0; k < static_cast<uint32_t>(MaxDistVolumes); ++k) {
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

DistBlockFound FindDistBlock(uint64_t fileSize, const FileReader& read) {
  CatalogPlace place;
  if (!LocateCatalog(fileSize, read, place).Ok()) return DistBlockFound{};
  if (place.recordsStart < DistBlockTailSize) return DistBlockFound{};
  uint8_t tail[DistBlockTailSize];
  if (!read(place.recordsStart - DistBlockTailSize, tail, DistBlockTailSize)) {
    return Damaged("it cannot be read");
  }
  const int differences = SignatureDifferences(tail + 4);
  if (differences > kSignatureNearMiss) return DistBlockFound{};
  if (differences > 0) return Damaged("its signature is changed");
  if (place.recordsStart < DistBlockSize) return Damaged("the file is too short to hold it");
  const uint64_t position = place.recordsStart - DistBlockSize;
  uint8_t bytes[DistBlockSize];
  if (!read(position, bytes, DistBlockSize)) return Damaged("it cannot be read");
  DistBlockFound found = DecodeDistBlock(bytes, place.total);
  if (found.state == DistBlockState::Present) found.position = position;
  return found;
}

std::optional<uint32_t> InstallerCrc(uint64_t fileSize, const FileReader& read, uint64_t crcPosition) {
  std::vector<uint8_t> buffer(kCrcReadBlock);
  Crc32 crc;
  for (uint64_t at = 0; at < fileSize;) {
    const uint32_t count = fileSize - at < kCrcReadBlock ? static_cast<uint32_t>(fileSize - at) : kCrcReadBlock;
    if (!read(at, buffer.data(), count)) return std::nullopt;
    // The CRC field's bytes count as zeros, wherever the block boundary falls.
    for (uint64_t k = crcPosition; k < crcPosition + 4; ++k) {
      if (k >= at && k < at + count) buffer[static_cast<size_t>(k - at)] = 0;
    }
    crc.Add(buffer.data(), count);
    at += count;
  }
  return crc.Value();
}

DistBlockFound CheckDistBlock(uint64_t fileSize, const FileReader& read) {
  DistBlockFound found = FindDistBlock(fileSize, read);
  if (found.state != DistBlockState::Present) return found;
  const std::optional<uint32_t> crc = InstallerCrc(fileSize, read, found.position + DistInstallerCrcAt);
  if (!crc) return Damaged("the installer file cannot be read whole");
  if (*crc != found.block.installerCrc) {
    DistBlockFound damaged;
    damaged.state = DistBlockState::Damaged;
    damaged.reason = "the installer file does not match its checksum";
    return damaged;
  }
  return found;
}

void AppendDistribution(std::vector<uint8_t>& file, const DistBlock& block, const std::vector<uint8_t>& catalogue) {
  DistBlock sealed = block;
  sealed.installerCrc = 0;
  const size_t position = file.size();
  const auto bytes = EncodeDistBlock(sealed);
  file.insert(file.end(), bytes.begin(), bytes.end());
  file.insert(file.end(), catalogue.begin(), catalogue.end());
  const uint32_t crc = Crc32Update(0, file.data(), file.size());
  SetLe32(file.data() + position + DistInstallerCrcAt, crc);
}
