// The free-space check that the volume stage makes before it writes
// anything: the most the installation will hold at once on each drive it
// writes to, against what that drive has free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One drive the installation writes to.
struct DriveNeed {
  std::string drive;      // "C:" or "\\SERVER\SHARE" (DriveOf)
  uint64_t needed = 0;    // bytes the run will hold there at most at once, beyond what it replaces
  uint64_t free = 0;      // bytes free there now (QueryDiskSpace)
};

// The archive's size: the distribution block's.
uint64_t ExpectedArchiveBytes();

// What the run will hold at most at once, as the volume stage and the
// extraction pass lay it out: on the destination's drive, the archive and the
// unpacked image together while decoding, then the image and the files split
// out of it; on the Windows directory's drive, the files whose target lies
// there (help files, the Windows folder's own file); one drive when both are
// one. Each file is counted in whole clusters of its drive; a split file is
// written whole beside the file it replaces at its target, whose space comes
// free only after that (the image, under a temporary name, replaces
// nothing); entries the split keeps (IsKeptEntry) count nothing. After the
// split come the files of the completion (CompletionWrites: the driver, the
// Task Manager and its backup, the registry script's copy, whatever the
// REPLACE stage will say), each on its own drive, in the same way. Reads
// FileCatalog, TotalUnpackedSize, DestinationDir, WindowsDir and
// MainExeName. A drive whose free space cannot be had, or a path that names
// no drive, is left out.
std::vector<DriveNeed> DriveNeeds(uint64_t archiveBytes);

// The question for a drive short of space: the drive, the space needed and
// the space free in KB (needed rounded up, free down), and whether to try
// again.
std::string FreeSpaceText(const DriveNeed& need);

// While some drive of DriveNeeds(ExpectedArchiveBytes()) has less free than
// needed, asks FreeSpaceText for the first such drive (a Yes/No box without
// owner, captioned ProductName): Yes looks again, No gives false, and so
// does a Cancel of the stage confirmed meanwhile (ContinueFlag 0). True once
// every drive has room.
bool EnsureFreeSpace();
