// The distribution packer behind mkdist: builds, checks and lists the disks
// of a product distribution.
//
// A distribution is a folder holding disk1/ .. diskN/ (N at most 6). disk1/
// holds SETUP.EXE, the installer with the file catalogue appended, and the
// first archive volume Quelmr.001; diskK/ holds volume K (Quelmr.00K). The
// volumes are consecutive slices of one bare LZHUF stream, the archive, whose
// unpacked stream is the main executable followed by every other file of the
// product folder in ascending order of their upper-cased names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace packer {

constexpr int MaxVolumes = 6;

// Bad input or a failed step; what() is one line for the user.
struct PackError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct BuildOptions {
  std::filesystem::path installer;  // the installer executable
  std::filesystem::path product;    // the product folder: the main executable and the files to catalogue
  std::filesystem::path output;     // the distribution folder to make
  int disks = 0;                    // the number of volumes, or 0 when volumeSize decides
  uint64_t volumeSize = 0;          // the largest volume in bytes, when disks is 0
  bool force = false;               // replace an output folder that is not empty
  // Called now and then while the archive is coded, with bytes done and in all.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

struct FileInfo {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

struct Summary {
  std::string mainExe;           // the main executable's name as found
  uint32_t mainSize = 0;         // its length: the first catalogued file's offset
  std::vector<FileInfo> files;   // the catalogue, in stream order
  uint32_t total = 0;            // length of the unpacked stream
  uint64_t installerSize = 0;    // SETUP.EXE, catalogue included
  std::vector<std::filesystem::path> volumes;  // relative to the distribution folder
  std::vector<uint64_t> volumeSizes;
  uint64_t archiveSize = 0;
};

// Makes the distribution. The main executable is found by name (the setup's
// MainExeName, letter case ignored); every other entry of the product folder
// must be a file with a plain Windows name of at most 49 ASCII characters,
// and no two names may differ only in letter case. Throws PackError, before
// anything is written, for a missing installer, product folder or main
// executable, a bad name, more than 65,535 files, an unpacked stream or an
// archive of 2 GiB or more, more than 6 volumes, or an output folder that
// exists and is not empty (unless force). The distribution is written into
// a temporary folder beside the output, checked, and renamed into place, so
// a failure leaves no partial distribution behind.
Summary Build(const BuildOptions& options);

// Reads the catalogue from disk1/SETUP.EXE, joins and decodes the volumes,
// and checks that the catalogue is sound (readable by the installer, files
// back to back in ascending name order after the main executable, ending at
// the total) and that the archive decodes to exactly the total with no
// bytes missing or left over. With a product folder it also compares every
// file, the main executable included, byte for byte. Throws PackError naming
// the first fault.
Summary Verify(const std::filesystem::path& dist, const std::filesystem::path& product = {});

// Reads the catalogue and the volume sizes without decoding. Throws PackError
// when the catalogue cannot be read.
Summary List(const std::filesystem::path& dist);

// The catalogue bytes that follow the installer image: one 58-byte record per
// file, then the count and the total.
std::vector<uint8_t> CatalogBytes(const std::vector<FileInfo>& files, uint32_t total);

// The name of volume k (1-based) made from the setup's FirstVolumeName.
std::string VolumeName(int k);

}  // namespace packer
