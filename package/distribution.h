// The installer's side of the distribution block (format/dist_block.h): the
// block of its own file, found and checked at start-up, and what the two long
// stages take from it. Without a block everything stays as built: the disk
// count of SetupConfig, ExpectedArchiveSize for the meter, and no checks.
#pragma once

#include <cstdint>
#include <string>

#include "format/dist_block.h"

// The block of the running installer's file as start-up found it: Present
// (and its installer CRC matched) or Absent. Written by CheckOwnDistribution
// only; ResetSetupState makes it Absent.
extern DistBlockFound Distribution;

// Reads the block of the running installer's own file and, when there is
// one, compares the CRC over the whole file. True, with Distribution set,
// when the file has a sound block or none; a file that cannot be opened
// counts as one without a block (the catalogue reader reports it when the
// volume stage starts). False, with Distribution Absent, when the block is
// damaged or the file does not match its checksum: the installation
// program is damaged and must not run.
bool CheckOwnDistribution();

// True when a block describes the distribution.
bool HasDistributionBlock();

// The number of volumes to join: the block's, else SetupConfig.DiskCount.
int32_t VolumesToJoin();

// What the copying meter measures against: the block's archive size, else
// ExpectedArchiveSize.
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
