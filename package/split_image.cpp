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

// The folder of `target`, made when it is missing (a Windows folder without
// its Help folder).
std::string TargetFolder(const std::string& target) {
  const std::string dir = ExtractFilePath(target);
  if (!dir.empty() && !DirectoryExists(dir) && CreateDirectoryA(dir.c_str(), nullptr)) NoteFolderCreated(dir);
  return dir;
}

// Creates the temporary file `temporary` ("" when none could be claimed:
// nothing is created).
void CreateTemporary(RecordFile& file, const std::string& temporary) {
  if (temporary.empty()) return;
  Rewrite(file, temporary);
  if (!file.IsOpen()) IOResult();
}

// One entry of the split: its name, and unless it is kept, its target and
// the temporary it is written to first.
struct SplitStep {
  const CatalogEntry* entry;
  std::string name;
  bool kept;
  std::string target, temporary;
};

// The steps of the split in catalogue order, each temporary claimed in its
// target's folder (made when missing). The claims are listed in the record
// with one change of it, before any file is created: one change per file
// would cost more than the copying of most files.
std::vector<SplitStep> PlanSplit() {
  std::vector<SplitStep> steps;
  std::vector<std::string> dirs;
  for (const CatalogEntry* entry = FileCatalog.head; entry; entry = entry->next) {
    SplitStep step{entry, EntryName(*entry), false, "", ""};
    step.kept = IsKeptEntry(step.name);
    if (!step.kept) {
      step.target = EntryTargetPath(step.name);
      dirs.push_back(TargetFolder(step.target));
    }
    steps.push_back(step);
  }
  const std::vector<std::string> temporaries = ClaimTemporaries(dirs);
  size_t k = 0;
  for (SplitStep& step : steps) {
    if (!step.kept) step.temporary = temporaries[k++];
  }
  return steps;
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
  Reset(image, imagePath, IoCheck::Checked);
  SplitFailure failed;
  for (const SplitStep& step : PlanSplit()) {
    const CatalogEntry* const entry = step.entry;
    Seek(image, static_cast<uint32_t>(entry->offset));
    if (step.kept) continue;
    const std::string& target = step.target;
    RecordFile temporary;
    CreateTemporary(temporary, step.temporary);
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
