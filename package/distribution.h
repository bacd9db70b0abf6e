// The installer's side of the distribution block (format/dist_block.h): the
// block of its own file, found and checked at start-up together with the
// catalogue, and what the two long stages take from it. Every SETUP.EXE is
// packed by mkdist with a block, so a file without one is a damaged one.
#pragma once

#include <cstdint>
#include <string>

#include "format/dist_block.h"

// The block of the running installer's file as start-up found it: Present
// (and its installer CRC matched) or Absent. Written by CheckOwnDistribution
// only; ResetSetupState makes it Absent.
extern DistBlockFound Distribution;

// Reads the block of the running installer's own file, compares the CRC
// over the whole file and reads the catalogue from the same file
// (ParseCatalog: FileCatalog with each entry's CRC, TotalUnpackedSize).
// True, with Distribution Present and FileCatalog filled, when the file has
// a sound block and a catalogue of at least one file and a total above 0.
// False, with Distribution Absent and FileCatalog empty, when the file
// cannot be opened, has no block, a damaged block or file CRC table, does
// not match its checksum, or its catalogue is damaged, holds no file or a
// total of 0: the installation program is damaged and must not run.
bool CheckOwnDistribution();

// True when a block describes the distribution: always after start-up let
// the run go on.
bool HasDistributionBlock();

// The number of volumes to join: the block's.
int32_t VolumesToJoin();

// What the copying meter measures against: the block's archive size.
int32_t ArchiveSizeForMeter();

// The box text for a damaged installation program (captioned ProductName).
std::string DamagedInstallerText();

// The question for a volume whose size or CRC is not the block's: disk
// number `disk`, file `volumeName`; Yes reads it again, No stops.
std::string DamagedDiskText(int disk, const std::string& volumeName);

// The extraction pass's error texts (captioned "Error"): the archive ran out
// before the unpacked stream was complete; the unpacked stream does not
// match its CRC.
std::string ShortArchiveText();
std::string UnpackedMismatchText();
// The extraction pass's error text (captioned "Error") for a file split out
// of the unpacked stream, to go to `path`, whose bytes do not match its CRC.
std::string FileMismatchText(const std::string& path);
