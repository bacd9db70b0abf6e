#include "package/split_image.h"

#include "package/catalog.h"
#include "platform/rtl.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/stand_ins.h"
#include "setup/state.h"

namespace {

constexpr uint32_t CopyBlock = 2048;

// Copies `size` bytes from the image's position to `target`: blocks of 2048
// while more than that remain, then the rest. A read that comes back short
// (the image ended) ends the copy after its bytes are written. False when a
// write failed or came back short (the disk is full): the copy ends there.
bool CopyEntry(RecordFile& image, RecordFile& target, int32_t size) {
  uint8_t block[CopyBlock];
  uint32_t remaining = size > 0 ? static_cast<uint32_t>(size) : 0;
  while (remaining > 0) {
    const uint32_t wanted = remaining > CopyBlock ? CopyBlock : remaining;
    const uint32_t got = BlockRead(image, block, wanted);
    if (BlockWrite(target, block, got) != got) {
      IOResult();
      return false;
    }
    if (got < wanted) break;
    remaining -= got;
  }
  return true;
}

// Creates the target of the entry `name`, or its ".$$$" stand-in in the
// destination with a rename line. Leaves `file` closed when neither can be
// created.
void CreateTarget(RecordFile& file, const std::string& name) {
  Rewrite(file, EntryTargetPath(name));
  if (file.IsOpen()) return;
  IOResult();
  const std::string old = ShortForm(JoinPath(DestinationDir, name));
  const std::string standInPath = ClaimStandIn(DestinationDir, name);
  Rewrite(file, standInPath);
  if (!file.IsOpen()) {
    IOResult();
    return;
  }
  StandInWritten(standInPath);
  AddRename(old, ShortForm(standInPath));
}

}  // namespace

bool IsUserDataName(const std::string& name) {
  const std::string ext = UpperCase(ExtractExtension(name));
  return ext == ".LIB" || ext == ".DTP";
}

bool IsKeptEntry(const std::string& name) { return IsUserDataName(name) && FileExists(JoinPath(DestinationDir, name)); }

std::string EntryTargetPath(const std::string& name) {
  if (UpperCase(ExtractExtension(name)) == ".HLP") return JoinPath(JoinPath(WindowsDir, "Help"), name);
  if (UpperCase(name) == UpperCase(SetupConfig.ProductName + "$$$.Exe")) return JoinPath(WindowsDir, name);
  return JoinPath(DestinationDir, name);
}

std::string ShortForm(const std::string& path) { return ShortPathName(path).value_or(path); }

std::string SplitImage(const std::string& imagePath) {
  FileMode = FileModeReadOnly;
  RecordFile image;
  Reset(image, imagePath, IoCheck::Checked);
  std::string failed;
  for (const CatalogEntry* entry = FileCatalog.head; entry && failed.empty(); entry = entry->next) {
    Seek(image, static_cast<uint32_t>(entry->offset));
    const std::string name = EntryName(*entry);
    if (IsKeptEntry(name)) continue;
    RecordFile target;
    CreateTarget(target, name);
    if (!target.IsOpen()) continue;
    const bool copied = CopyEntry(image, target, entry->size);
    CloseFile(target);
    if (!copied) {
      failed = target.name;
      // A file cut short is no use to anyone. A stand-in stays for the
      // termination clean-up, which withdraws its lines with it.
      if (UpperCase(failed) == UpperCase(EntryTargetPath(name))) DeleteFileA(failed.c_str());
    }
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
