// The headers of a PE program file (PE32 or PE32+) and the resources in it,
// read through a FileReader with every position checked against the file's
// size. Plain computation, no platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/file_reader.h"

constexpr uint32_t PeResourceDirectory = 2;  // index of the resource tree's data directory
// Where the data directories begin in the optional header: PE32, PE32+.
constexpr uint32_t PeDirectoriesAtPe32 = 96;
constexpr uint32_t PeDirectoriesAtPe32Plus = 112;
// The most sections the Windows loader takes; a file stating more is refused.
constexpr uint32_t PeMaxSections = 96;
constexpr uint32_t PeResourceTypeRcdata = 10;  // RT_RCDATA

// What the headers of a file say.
struct PeHeaders {
  enum class State {
    NotPe,       // too short, no "MZ", no "PE\0\0", or no PE32/PE32+ optional header with its directories
    ReadFailed,  // a header inside the file could not be read
    Pe,
  };
  State state = State::NotPe;
  std::string reason;             // ReadFailed: one line saying what could not be read
  uint64_t optionalAt = 0;        // file position of the optional header
  uint32_t optionalSize = 0;      // its size as the file header states it
  uint32_t sectionCount = 0;
  uint32_t sizeOfHeaders = 0;
  uint32_t directoriesAt = 0;     // position of the data directories in the optional header
  uint32_t directoryCount = 0;    // those the header states that lie inside it and inside the file
  std::vector<uint8_t> optional;  // the optional header up to the end of those directories

  // Data directory `k` (k < directoryCount): its address and size.
  uint32_t DirectoryAddress(uint32_t k) const;
  uint32_t DirectorySize(uint32_t k) const;
  // File position of data directory `k`'s entry.
  uint64_t DirectoryEntryAt(uint32_t k) const { return optionalAt + directoriesAt + 8 * uint64_t{k}; }
};

// Reads the DOS header, the PE header and the optional header with its data
// directories of a file of `fileSize` bytes.
PeHeaders ReadPeHeaders(uint64_t fileSize, const FileReader& read);

struct PeSection {
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawSize = 0;
  uint32_t rawAt = 0;  // file position of its raw data
};

// The section table that follows the optional header of `headers` (state
// Pe), into `sections`. Returns "" when read, otherwise one line saying why
// not: more than PeMaxSections sections, or a table that does not lie
// inside the file or cannot be read.
std::string ReadPeSections(const PeHeaders& headers, uint64_t fileSize, const FileReader& read,
                           std::vector<PeSection>& sections);

// A resource's raw data as found in a program file.
struct PeResourceFound {
  enum class State {
    Found,
    Absent,   // the file is no PE image, has no resource tree, or the tree has no such resource
    Damaged,  // the headers, the section table or the resource tree break their bounds
  };
  State state = State::Absent;
  std::string reason;  // Absent, Damaged: one line saying why
  uint64_t at = 0;     // Found: file position of the data
  uint32_t size = 0;   // Found: its length
};

// Finds the resource of numeric `type` and numeric `id` (its first language)
// in the resource tree of a file of `fileSize` bytes. Every entry must lie
// inside the tree's size as its data directory states it; every entry and
// the data must each lie, whole, inside one section (any section of the
// file, not necessarily the tree's own) and inside the file. A section
// holds the first min(raw size, virtual size) bytes of its raw data, or
// its raw size when its virtual size is 0.
PeResourceFound FindPeResource(uint64_t fileSize, const FileReader& read, uint32_t type, uint32_t id);
