#include "package/free_space.h"

#include <algorithm>
#include <map>
#include <optional>

#include "integration/completion_steps.h"
#include "package/catalog.h"
#include "package/distribution.h"
#include "package/lzh_unpack.h"
#include "package/split_image.h"
#include "package/volumes.h"
#include "platform/disk_space.h"
#include "platform/rtl.h"
#include "platform/scoped.h"
#include "setup/config.h"
#include "setup/paths.h"
#include "setup/state.h"

namespace {

// The catalogue's entry called `name` (compared without regard to case).
const CatalogEntry* EntryNamed(const std::string& name) {
  for (const CatalogEntry* entry = FileCatalog.head; entry; entry = entry->next) {
    if (UpperCase(EntryName(*entry)) == UpperCase(name)) return entry;
  }
  return nullptr;
}

// The size of the file at `path`, 0 when there is none.
uint64_t SizeOf(const std::string& path) {
  const ScopedHandle file(FileOpen(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!file) return 0;
  DWORD high = 0;
  const DWORD low = GetFileSize(file.get(), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return 0;
  return static_cast<uint64_t>(high) << 32 | low;
}

// One drive's account: what it holds while decoding and while splitting,
// each the new bytes less what they replace (signed: a reinstallation may
// need less than it replaces).
struct Account {
  std::string directory;  // an existing directory on it
  DiskSpace space;
  int64_t decoding = 0;
  int64_t splitting = 0;  // after the files split so far
  int64_t splitPeak = 0;  // the most while splitting
};

class Ledger {
 public:
  // The account of the drive of `path`, opened with `directory` for the
  // free-space call; nullptr when the path names no drive or the drive's
  // free space cannot be had.
  Account* Of(const std::string& path, const std::string& directory) {
    const std::string drive = DriveOf(path);
    if (drive.empty()) return nullptr;
    auto it = accounts_.find(drive);
    if (it == accounts_.end()) {
      const auto space = QueryDiskSpace(directory, drive + "\\");
      it = accounts_.emplace(drive, space ? std::optional<Account>(Account{directory, *space}) : std::nullopt).first;
    }
    return it->second ? &*it->second : nullptr;
  }

  // `bytes` written at `path`, which takes `old` bytes now, in whole clusters.
  static int64_t Net(const Account& account, uint64_t bytes, uint64_t old) {
    return static_cast<int64_t>(InWholeClusters(bytes, account.space)) -
           static_cast<int64_t>(InWholeClusters(old, account.space));
  }

  std::vector<DriveNeed> Needs() const {
    std::vector<DriveNeed> needs;
    for (const auto& [drive, account] : accounts_) {
      if (!account) continue;
      const int64_t most = std::max<int64_t>({account->decoding, account->splitPeak, account->splitting, 0});
      needs.push_back({drive, static_cast<uint64_t>(most), account->space.freeBytes});
    }
    return needs;
  }

 private:
  std::map<std::string, std::optional<Account>> accounts_;
};

}  // namespace

uint64_t ExpectedArchiveBytes() { return Distribution.block.archiveSize; }

std::vector<DriveNeed> DriveNeeds(uint64_t archiveBytes) {
  Ledger ledger;
  // The destination's drive: the archive and the image while decoding, then
  // the image and the files split out of it (the archive is gone by then).
  if (Account* dest = ledger.Of(DestinationDir, DestinationDir)) {
    const std::string archive = JoinPath(DestinationDir, SetupConfig.ArchiveName);
    // The image is a new file under a temporary name.
    const int64_t imageNet = Ledger::Net(*dest, static_cast<uint64_t>(TotalUnpackedSize), 0);
    dest->decoding = Ledger::Net(*dest, archiveBytes, SizeOf(archive)) + imageNet;
    dest->splitting = dest->splitPeak = imageNet;
  }
  for (const CatalogEntry* entry = FileCatalog.head; entry; entry = entry->next) {
    const std::string name = EntryName(*entry);
    if (IsKeptEntry(name)) continue;
    const std::string target = EntryTargetPath(name);
    const bool inDestination = DriveOf(target) == DriveOf(DestinationDir);
    if (Account* account = ledger.Of(target, inDestination ? DestinationDir : WindowsDir)) {
      // Each file is written whole beside the one it replaces, which goes
      // only then.
      const uint64_t size = static_cast<uint64_t>(entry->size);
      account->splitPeak = std::max(account->splitPeak, account->splitting + Ledger::Net(*account, size, 0));
      account->splitting += Ledger::Net(*account, size, SizeOf(target));
    }
  }
  // Then the completion's files, each written whole beside the file it
  // replaces, as the split files are; their sources are catalogued files
  // (or the system's Task Manager for its backup).
  for (const CompletionWrite& write : CompletionWrites()) {
    uint64_t size = 0;
    if (write.entryName.empty()) {
      size = SizeOf(write.source);
    } else if (const CatalogEntry* entry = EntryNamed(write.entryName)) {
      size = static_cast<uint64_t>(entry->size);
    } else {
      continue;  // the product has no such file: nothing is written
    }
    const bool inDestination = DriveOf(write.target) == DriveOf(DestinationDir);
    if (Account* account = ledger.Of(write.target, inDestination ? DestinationDir : WindowsDir)) {
      account->splitPeak = std::max(account->splitPeak, account->splitting + Ledger::Net(*account, size, 0));
      account->splitting += Ledger::Net(*account, size, write.replaces ? SizeOf(write.target) : 0);
    }
  }
  return ledger.Needs();
}

std::string FreeSpaceText(const DriveNeed& need) {
  const uint64_t neededKb = (need.needed + 1023) / 1024;
  const uint64_t freeKb = need.free / 1024;
  return "There is not enough free space on drive " + need.drive + " to install " + SetupConfig.ProductName +
         ".\r\n\r\nSpace needed: " + std::to_string(neededKb) + " KB\r\nSpace free: " + std::to_string(freeKb) +
         " KB\r\n\r\nMake room on the drive and try again?";
}

bool EnsureFreeSpace() {
  const uint64_t archiveBytes = ExpectedArchiveBytes();
  for (;;) {
    // The question has no owner: Cancel on the stage may be confirmed meanwhile.
    if (ContinueFlag != 1) return false;
    const std::vector<DriveNeed> needs = DriveNeeds(archiveBytes);
    const auto shortOne =
        std::find_if(needs.begin(), needs.end(), [](const DriveNeed& n) { return n.needed > n.free; });
    if (shortOne == needs.end()) return true;
    const std::string text = FreeSpaceText(*shortOne);
    if (MessageBoxA(nullptr, text.c_str(), SetupConfig.ProductName.c_str(), MB_YESNO) != IDYES) return false;
  }
}
