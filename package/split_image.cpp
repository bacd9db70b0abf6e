#include "package/split_image.h"

#include <vector>

#include "format/crc32.h"

#include "package/catalog.h"
#include "platform/rtl.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/place_file.h"
#include "setup/run_files.h"
#include "setup/state.h"

namespace {

// The most bytes one read of the image asks for: 64 KB, so that the file
// traffic is one read and one write per 64 KB.
constexpr uint32_t CopyBlock = 64 * 1024;

// Copies `size` bytes from the image's position to `target`: pieces of
// CopyBlock while more than that remain, then the rest. A read that comes back short
// (the image ended) ends the copy after its bytes are written. False when a
// write failed or came back short (the disk is full): the copy ends there.
// `crc` and `copied` receive the CRC and the number of the bytes copied.
bool CopyEntry(RecordFile& image, RecordFile& target, int32_t size, Crc32& crc, uint32_t& copied) {
  std::vector<uint8_t> piece(CopyBlock);
  uint8_t* const block = piece.data();
  uint32_t remaining = size > 0 ? static_cast<uint32_t>(size) : 0;
  while (remaining > 0) {
    const uint32_t wanted = remaining > CopyBlock ? CopyBlock : remaining;
    const uint32_t got = BlockRead(image, block, wanted);
    if (BlockWrite(target, block, got) != got) {
      IOResult();
      return false;
    }
    crc.Add(block, got);
    copied += got;
    if (got < wanted) break;
    remaining -= got;
  }
  return true;
}

// True when the bytes copied are the entry's, or the catalogue states no
// CRC for it.
bool CopyIsEntry(const CatalogEntry& entry, const Crc32& crc, uint32_t copied) {
  return !entry.crcKnown || (copied == static_cast<uint32_t>(entry.size) && crc.Value() == entry.crc);
}

// Creates a temporary file in the folder of `target`, making that folder
// when it is missing (a Windows folder without its Help folder).
void CreateTemporary(RecordFile& file, const std::string& target) {
  const std::string dir = ExtractFilePath(target);
  if (!dir.empty() && !DirectoryExists(dir) && CreateDirectoryA(dir.c_str(), nullptr)) NoteFolderCreated(dir);
  const std::string temporary = ClaimTemporary(dir);
  if (temporary.empty()) return;
  Rewrite(file, temporary);
  if (!file.IsOpen()) IOResult();
}

}  // namespace

bool IsUserDataName(const std::string& name) {
  const std::string ext = UpperCase(ExtractExtension(name));
  return ext == ".LIB" || ext == ".DTP";
}

bool IsKeptEntry(const std::string& name) { return IsUserDataName(name) && FileExists(JoinPath(DestinationDir, name)); }

std::string EntryTargetPath(const std::string& name) {
  if (UpperCase(ExtractExtension(name)) == ".HLP") return JoinPath(JoinPath(WindowsDir, "Help"), name);
  if (UpperCase(name) == UpperCase(WindowsHelperName)) return JoinPath(WindowsDir, name);
  return JoinPath(DestinationDir, name);
}

SplitFailure SplitImage(const std::string& imagePath) {
  FileMode = FileModeReadOnly;
  RecordFile image;
  SplitFailure failed;
  if (!Reset(image, imagePath, IoCheck::Checked)) {
    failed.kind = SplitFailure::NotOpened;
    return failed;
  }
  for (const CatalogEntry* entry = FileCatalog.head; entry && failed.kind == SplitFailure::None; entry = entry->next) {
    Seek(image, static_cast<uint32_t>(entry->offset));
    const std::string name = EntryName(*entry);
    if (IsKeptEntry(name)) continue;
    const std::string target = EntryTargetPath(name);
    RecordFile temporary;
    CreateTemporary(temporary, target);
    if (!temporary.IsOpen()) continue;
    Crc32 crc;
    uint32_t copied = 0;
    const bool written = CopyEntry(image, temporary, entry->size, crc, copied);
    CloseFile(temporary);
    IOResult();
    const bool whole = written && CopyIsEntry(*entry, crc, copied);
    if (!whole) {
      // A file cut short or with other bytes than its own is no use to
      // anyone: it never takes its name.
      DeleteFileA(temporary.name.c_str());
      failed.kind = written ? SplitFailure::CrcMismatch : SplitFailure::WriteFailed;
      failed.target = target;
      break;
    }
    PlaceFile(temporary.name, target);
  }
  CloseFile(image);
  IOResult();
  return failed;
}

void CutImage(const std::string& imagePath) {
  FileMode = FileModeReadWrite;
  if (!FileCatalog.head) return;
  RecordFile image;
  Reset(image, imagePath);
  Seek(image, static_cast<uint32_t>(FileCatalog.head->offset));
  if (IOResult() == 0) Truncate(image);  // never cut where the positioning failed
  CloseFile(image);
  IOResult();
}
