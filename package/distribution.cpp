/*
 * Checks the running installer's own file and keeps the accepted block in Distribution, from which
 * the later stages take their volume count and archive size. Those two accessors read the block
 * without testing its state, so CheckOwnDistribution has to succeed before their values mean
 * anything. The text functions only compose messages from SetupConfig and their arguments; showing
 * them is left to the caller.
 */
#include "package/distribution.h"

#include "package/catalog.h"
#include "package/volumes.h"
#include "setup/config.h"

DistBlockFound Distribution;

bool CheckOwnDistribution() {
  // Earlier results are cleared before the first check, so an early return cannot leave a previous
  // block or catalogue behind.
  Distribution = DistBlockFound{};
  ReleaseCatalog();
  TotalUnpackedSize = 0;
  const OwnFile own = OpenOwnFile();
  if (!own.handle) return false;
  const DistBlockFound found = CheckDistBlock(own.size, own.Reader());
  if (found.state != DistBlockState::Present) return false;
  // A parse can succeed and still yield no records or a total of 0. The list may be filled by
  // then, hence the release below.
  if (!ParseCatalog(own.size, own.Reader()).Ok() || FileCatalog.head == nullptr || TotalUnpackedSize <= 0) {
    ReleaseCatalog();
    TotalUnpackedSize = 0;
    return false;
  }
  // Assigned last, so HasDistributionBlock stays false for a block whose catalogue was refused.
  Distribution = found;
  return true;
}

bool HasDistributionBlock() { return Distribution.state == DistBlockState::Present; }

int32_t VolumesToJoin() { return static_cast<int32_t>(Distribution.block.volumeCount); }

int32_t ArchiveSizeForMeter() { return static_cast<int32_t>(Distribution.block.archiveSize); }

std::string DamagedInstallerText() {
  return "The " + SetupConfig.ProductName +
         " Setup program is damaged and cannot be used.\r\nPlease obtain a new copy of the installation disks.";
}

std::string DamagedDiskText(int disk, const std::string& volumeName) {
  const std::string number = std::to_string(disk);
  return "Disk number " + number + " is damaged: the file " + volumeName +
         " on it is not the one this Setup program was made with.\r\n\r\nInsert disk number " + number +
         " again and press Yes to read it again, or press No to stop the installation.";
}

std::string ShortArchiveText() {
  return SetupConfig.ProductName + " was unable to install its files.\r\nThe archive " + SetupConfig.ArchiveName +
         " ends before all files are unpacked: it is damaged.";
}

std::string FileMismatchText(const std::string& path) {
  return SetupConfig.ProductName + " was unable to install its files.\r\nThe file " + path +
         " unpacked from the archive " + SetupConfig.ArchiveName +
         " does not match its checksum: the archive is damaged.";
}

std::string UnpackedMismatchText() {
  return SetupConfig.ProductName + " was unable to install its files.\r\nThe files unpacked from the archive " +
         SetupConfig.ArchiveName + " do not match their checksum: the archive is damaged.";
}
