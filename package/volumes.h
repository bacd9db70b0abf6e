// IPROGRESS: the volume assembly. Reads the installer's catalogue, then joins
// the archive volumes (FirstVolumeName and its ".002" to ".006" siblings in
// SourceDir, one per distribution disk) into the archive ArchiveName in
// DestinationDir, asking for each further disk.
#pragma once

#include <cstdint>

#include "package/byte_streams.h"
#include "platform/win.h"

// The most volumes the stage handles: as many as a distribution block can
// state.
constexpr int MaxVolumes = 6;

// The size of one copy block: the meter's and the message pump's step, the
// same as the extraction's (ByteStreamBlock).
constexpr uint32_t VolumeCopyBlock = ByteStreamBlock;
// The most bytes one read of a volume asks for, and written to the archive
// at once: a whole number of copy blocks.
constexpr uint32_t VolumeCopyPiece = 32 * VolumeCopyBlock;

// Dialog procedure of IPROGRESS: the long-stage dialog (LongStageMessage,
// meter slot Volumes), ended with ContinueFlag (1 = go on) when its work is
// done. The work:
// - ReadCatalog; a damaged catalogue is reported in a box captioned
//   ProductName before any volume is touched, result 0;
// - the destination made ready (PrepareDestination: its folders, its record
//   and the copies of the files the user let the installation replace); a
//   file that cannot be kept is reported (KeptFailedText), result 0;
// - the free-space check (EnsureFreeSpace), before anything is written: No
//   to its question ends the stage with 0;
// - volume 1 is opened without a prompt and the archive created (an old one
//   emptied, also when volume 1 then cannot be opened); when either fails, a
//   box names the file (a folder that stands there: FolderNotFileText),
//   result 0;
// - each volume is read in pieces of up to 64 KB (VolumeCopyPiece) and
//   counted in blocks of 2048 bytes; after each block the meter shows the
//   bytes copied so far out of ArchiveSizeForMeter() (from volume 2 on never
//   above 100 %) and the queue is pumped (PumpMessages); the blocks counted
//   of a piece are then written to the archive in one write, so a stop
//   leaves the archive with exactly the bytes counted; a failed read or
//   write is reported naming the file, result 0, and a failed read writes
//   nothing of its piece;
// - each volume's size and CRC are checked against the distribution block
//   as it is copied; a volume that is not what the block states is reported by
//   disk number (DamagedDiskText, captioned ProductName, Yes and No, no
//   owner): Yes cuts the archive back to the volume's start and reads the
//   disk again (asking for it if its file is gone), anything else sets
//   ContinueFlag to 0;
// - for volume k = 2 .. min(VolumesToJoin(), 6), FirstVolumeName takes the
//   extension ".00k"; while that file is missing, the box "Please Insert Disk
//   number k" (ProductName, OK and Cancel, owned by the dialog) asks for it;
//   OK while it is still missing shows MsgWrongDisk (empty caption) and asks
//   again; Cancel while it is still missing sets ContinueFlag to 0 and
//   UserStoppedRun. A folder of that name is reported (FolderNotFileText)
//   instead of being asked for, result 0.
// A Yes to the exit confirmation stops the copying after the block in hand.
// Sets ArchiveCreatedByRun once the archive is created.
// Puts the stage's count of bytes copied back as at process start (the
// tests' reset).
void ResetVolumesStage();

INT_PTR CALLBACK VolumesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
