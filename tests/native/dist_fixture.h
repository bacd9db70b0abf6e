// Distribution fixtures for the tests of mkdist and of the installer: an
// installer file taken apart into image, file CRC table, block and
// catalogue and put together again, with the block or the table changed,
// sealed anew or left out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "format/dist_block.h"
#include "qm_product.h"

namespace distfix {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline FileReader Over(const Bytes& file) {
  return [&file](uint64_t at, uint8_t* buffer, uint32_t count) {
    if (at > file.size() || count > file.size() - at) return false;
    std::copy(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + count),
              buffer);
    return true;
  };
}

// disk<k>/<volume k> of a distribution folder: the first volume's name,
// with the extension .00<k> from the second on.
inline fs::path Volume(const fs::path& dist, int k) {
  fs::path name(QM_FirstVolumeName);
  if (k > 1) name.replace_extension(".00" + std::to_string(k));
  return dist / ("disk" + std::to_string(k)) / name;
}

inline fs::path Setup(const fs::path& dist) { return dist / "disk1" / "SETUP.EXE"; }

// The installer file of a distribution split into the image (with the
// padding in front of the table), the file CRC table, the block and the
// catalogue, so that a test can change one and put them together again.
struct InstallerParts {
  Bytes image;
  std::vector<uint32_t> crcs;
  DistBlock block;
  Bytes catalogue;
};

inline InstallerParts Split(const fs::path& dist) {
  const Bytes setup = ReadAll(Setup(dist));
  const DistBlockFound found = FindDistBlock(setup.size(), Over(setup));
  EXPECT_EQ(found.state, DistBlockState::Present) << found.reason;
  const auto table = static_cast<std::ptrdiff_t>(found.tablePosition);
  const auto at = static_cast<std::ptrdiff_t>(found.position);
  return {Bytes(setup.begin(), setup.begin() + table), found.fileCrcs, found.block,
          Bytes(setup.begin() + at + DistBlockSize, setup.end())};
}

// Writes SETUP.EXE again from its parts: with the table and the block
// sealed anew (its installer CRC matching whatever they say), or without
// either, as distributions were made before blocks.
inline void Rejoin(const fs::path& dist, const InstallerParts& parts, bool withBlock = true) {
  Bytes setup = parts.image;
  if (withBlock) {
    AppendDistribution(setup, parts.block, parts.crcs, parts.catalogue);
  } else {
    setup.insert(setup.end(), parts.catalogue.begin(), parts.catalogue.end());
  }
  WriteAll(Setup(dist), setup);
}

inline void StripBlock(const fs::path& dist) { Rejoin(dist, Split(dist), false); }

// Cuts the last `cut` bytes off the archive (the last volume) and states the
// shorter volume in a block sealed anew: every checksum matches, but the code
// stream ends before the catalogue's total.
inline void CutArchiveKeepingTheBlockSound(const fs::path& dist, uint32_t cut) {
  InstallerParts parts = Split(dist);
  const int last = static_cast<int>(parts.block.volumeCount);
  Bytes bytes = ReadAll(Volume(dist, last));
  bytes.resize(bytes.size() - cut);
  WriteAll(Volume(dist, last), bytes);
  parts.block.volumeSize[last - 1] = static_cast<uint32_t>(bytes.size());
  parts.block.volumeCrc[last - 1] = Crc32Update(0, bytes.data(), bytes.size());
  parts.block.archiveSize -= cut;
  Rejoin(dist, parts);
}

// A small SETUP.EXE that start-up accepts (CheckOwnDistribution): the
// image "installer", then a table, a block and a catalogue of one file, for
// the tests whose stages stand in for the real ones.
inline std::string SmallSetup() {
  DistBlock block;
  block.volumeCount = 1;
  block.archiveSize = 1;
  block.volumeSize[0] = 1;
  block.unpackedSize = 20;
  const std::string image = "installer";
  Bytes setup(image.begin(), image.end());
  AppendDistribution(setup, block, {0}, CatalogBytes({{"README.TXT", 10, 10}}, 20));
  return std::string(setup.begin(), setup.end());
}

// Flips one bit of a file's byte.
inline void FlipByte(const fs::path& file, size_t at) {
  Bytes bytes = ReadAll(file);
  bytes.at(at) ^= 0x20;
  WriteAll(file, bytes);
}

}  // namespace distfix
