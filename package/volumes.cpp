#include "package/volumes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "package/catalog.h"
#include "package/distribution.h"
#include "package/free_space.h"
#include "package/long_stage.h"
#include "package/lzh_unpack.h"
#include "package/pump.h"
#include "platform/rtl.h"
#include "platform/scoped.h"
#include "setup/config.h"
#include "setup/file_failure.h"
#include "setup/paths.h"
#include "setup/state.h"
#include "ui/destination.h"
#include "ui/meter.h"

namespace {

// Bytes copied over all volumes so far.
int32_t BytesCopied = 0;

void Report(HWND dialog, const std::string& text) {
  MessageBoxA(dialog, text.c_str(), SetupConfig.ProductName.c_str(), MB_OK);
  ContinueFlag = 0;
}

static_assert(MaxVolumes <= 9, "VolumeName makes the names of volumes 1 to 9");
static_assert(MaxVolumes == MaxDistVolumes, "the stage joins every volume a distribution block can state");

// What one volume turned out to hold, for the distribution block's check.
struct VolumeTally {
  int64_t limit = 0;  // the size the block states
  int64_t bytes = 0;
  Crc32 crc;
  bool TooLong() const { return bytes > limit; }
};

// Copies the volume to the archive while ContinueFlag is 1: read a piece at
// a time, counted (meter, pump) a block at a time, and the blocks counted
// written in one go. From volume 2 on the meter is not drawn above 100 %.
// The bytes are counted into `tally` as well, and copying stops once the
// volume holds more than the block states.
void CopyVolume(HWND dialog, HANDLE volume, const std::string& volumePath, HANDLE archive,
                const std::string& archivePath, bool boundTo100, VolumeTally& tally) {
  std::vector<uint8_t> piece(VolumeCopyPiece);
  while (ContinueFlag == 1 && !tally.TooLong()) {
    const int got = FileRead(volume, piece.data(), VolumeCopyPiece);
    if (got < 0) {
      Report(dialog, "The file " + volumePath + " cannot be read.");
      return;
    }
    if (got == 0) return;
    uint32_t counted = 0;
    while (counted < static_cast<uint32_t>(got) && ContinueFlag == 1 && !tally.TooLong()) {
      const uint32_t n = std::min(VolumeCopyBlock, static_cast<uint32_t>(got) - counted);
      tally.bytes += n;
      tally.crc.Add(piece.data() + counted, n);
      counted += n;
      BytesCopied += static_cast<int32_t>(n);
      MeterUpdate(BytesCopied, ArchiveSizeForMeter(), boundTo100);
      // One look into the queue per block costs little next to the block's
      // copy, and hears Cancel right after the block in hand.
      PumpMessages();
    }
    if (FileWrite(archive, piece.data(), counted) != static_cast<int>(counted)) {
      Report(dialog, "The file " + archivePath + " cannot be written.");
      return;
    }
  }
}

// "The file <path> cannot be opened.", or, when a folder stands there, says so.
std::string CannotOpen(const std::string& path) {
  return DirectoryExists(path) ? FolderNotFileText(path) : "The file " + path + " cannot be opened.";
}

// Asks for disk k until a file exists at `path` or the user gives up. A
// folder of the volume's name is reported as such, and ends the stage: no
// other disk brings the file.
void WaitForDisk(HWND dialog, int k, const std::string& path) {
  const std::string prompt = "Please Insert Disk number " + std::to_string(k);
  while (!FileExists(path) && ContinueFlag == 1) {
    if (DirectoryExists(path)) {
      Report(dialog, FolderNotFileText(path));
      return;
    }
    const int answer = MessageBoxA(dialog, prompt.c_str(), SetupConfig.ProductName.c_str(), MB_OKCANCEL);
    if (FileExists(path)) break;
    if (answer == IDOK) {
      MessageBoxA(dialog, SetupConfig.MsgWrongDisk.c_str(), "", MB_OK);
    } else {
      UserStoppedRun = true;
      ContinueFlag = 0;
    }
  }
}

// True when the volume just copied is what the block states.
bool VolumeIsSound(int k, const VolumeTally& tally) {
  const DistBlock& block = Distribution.block;
  return tally.bytes == block.volumeSize[k - 1] && tally.crc.Value() == block.volumeCrc[k - 1];
}

// Copies volume k (its disk asked for from volume 2 on) to the archive. A
// volume that is not what the block states is reported by its disk number: Yes cuts the archive back to where the volume began and reads the
// disk again, anything else stops the stage. `volume` is volume 1, opened by
// Work; further volumes, and volume 1 read again, are opened here.
void JoinVolume(HWND dialog, int k, ScopedHandle volume, HANDLE archive, const std::string& archivePath) {
  const int32_t start = BytesCopied;
  const std::string path = JoinPath(SourceDir, SetupConfig.FirstVolumeName);
  for (;;) {
    if (!volume) {
      if (k >= 2) WaitForDisk(dialog, k, path);
      if (ContinueFlag != 1) return;
      volume.reset(FileOpen(path, GENERIC_READ, FILE_SHARE_READ));
      if (!volume) {
        Report(dialog, CannotOpen(path));
        return;
      }
    }
    VolumeTally tally;
    tally.limit = Distribution.block.volumeSize[k - 1];
    CopyVolume(dialog, volume.get(), path, archive, archivePath, k >= 2, tally);
    volume.reset();
    if (ContinueFlag != 1 || VolumeIsSound(k, tally)) return;
    const int answer = MessageBoxA(nullptr, DamagedDiskText(k, SetupConfig.FirstVolumeName).c_str(),
                                   SetupConfig.ProductName.c_str(), MB_YESNO);
    if (answer != IDYES) {
      ContinueFlag = 0;
      return;
    }
    // What was copied of the damaged volume goes; the disk is read again.
    if (FileSeek(archive, start, FILE_BEGIN) != start || !SetEndOfFile(archive)) {
      Report(dialog, "The file " + archivePath + " cannot be written.");
      return;
    }
    BytesCopied = start;
    MeterUpdate(BytesCopied, ArchiveSizeForMeter(), k >= 2);
  }
}

void Work(HWND dialog) {
  const CatalogStatus catalog = ReadCatalog();
  if (!catalog.Ok()) {
    Report(dialog, "The installation files are damaged and cannot be installed.\r\n" + catalog.reason);
    return;
  }
  // The destination's folders, its record and the copies of the files the
  // user let the installation replace are made only now, so that a run
  // that ended before this stage has left nothing.
  const std::string notReady = PrepareDestination();
  if (!notReady.empty()) {
    Report(dialog, notReady);
    return;
  }
  // Before anything of the product is written: a disk that fills up half
  // way would leave the product's files cut short.
  if (!EnsureFreeSpace()) {
    ContinueFlag = 0;
    return;
  }
  const std::string firstPath = JoinPath(SourceDir, SetupConfig.FirstVolumeName);
  ScopedHandle volume(FileOpen(firstPath, GENERIC_READ, FILE_SHARE_READ));
  // The archive is created, and an old one emptied, before volume 1 is
  // looked at: a leftover archive never survives into this run.
  const std::string archivePath = JoinPath(DestinationDir, SetupConfig.ArchiveName);
  ScopedHandle archive(FileCreate(archivePath));
  if (archive) ArchiveCreatedByRun = true;
  if (!volume) {
    Report(dialog, CannotOpen(firstPath));
    return;
  }
  if (!archive) {
    Report(dialog, DirectoryExists(archivePath) ? FolderNotFileText(archivePath)
                                                : "The file " + archivePath + " cannot be created.");
    return;
  }
  BytesCopied = 0;
  LastPercent = -1;
  JoinVolume(dialog, 1, std::move(volume), archive.get(), archivePath);
  for (int k = 2; k <= MaxVolumes && k <= VolumesToJoin() && ContinueFlag == 1; ++k) {
    SetupConfig.FirstVolumeName = VolumeName(k);
    JoinVolume(dialog, k, ScopedHandle(), archive.get(), archivePath);
  }
}

}  // namespace

INT_PTR CALLBACK VolumesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return LongStageMessage(dialog, message, wParam, MeterSlot::Volumes, Work);
}

void ResetVolumesStage() { BytesCopied = 0; }
