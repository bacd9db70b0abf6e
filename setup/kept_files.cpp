#include "setup/kept_files.h"

#include <map>
#include <optional>

#include "integration/path_forms.h"
#include "package/file_check.h"
#include "platform/disk_space.h"
#include "platform/rtl.h"
#include "platform/scoped.h"
#include "platform/win.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/place_file.h"
#include "setup/state.h"

namespace {

std::vector<std::string> Planned;
std::vector<KeptFile> KeptByRun;
std::string KeptDir;
bool RecordCreatedByRun = false;

// The copy that an earlier run's record names for `target`, when it is there.
std::optional<std::string> EarlierCopy(const std::vector<KeptFile>& earlier, const std::string& target) {
  for (const KeptFile& kept : earlier) {
    if (SamePlace(kept.target, target) && FileExists(kept.copy)) return kept.copy;
  }
  return std::nullopt;
}

bool PutBack(const KeptFile& kept) {
  if (MoveOver(kept.copy, kept.target)) return true;
  if (!SameContent(kept.copy, kept.target)) return false;
  DeleteFileA(kept.copy.c_str());  // the file was never written over
  return true;
}

}  // namespace

std::string KeepFiles(const std::vector<std::string>& files) {
  const std::string record = InstallRecordPath(DestinationDir);
  const bool recordThere = FileExists(record);
  const std::vector<KeptFile> earlier = recordThere && IsInstallRecord(DestinationDir) ? KeptFiles(DestinationDir)
                                                                                      : std::vector<KeptFile>{};
  std::vector<KeptFile> made;
  std::vector<bool> fresh;
  bool recordKept = false;
  for (const std::string& file : files) {
    const std::optional<std::string> reused = EarlierCopy(earlier, file);
    const std::string copy = reused ? *reused : KeptCopyPath(file);
    if (!CopyInPlace(file, copy)) {
      for (size_t k = 0; k < made.size(); ++k) {
        if (fresh[k]) DeleteFileA(made[k].copy.c_str());
      }
      return file;
    }
    made.push_back({file, copy});
    fresh.push_back(!reused);
    if (SamePlace(file, record)) recordKept = true;
  }
  // Another program's record is safe in its copy: ours takes its place.
  if (recordKept) DeleteFileA(record.c_str());
  if (!recordThere || recordKept) RecordCreatedByRun = true;
  KeptDir = DestinationDir;
  for (const KeptFile& kept : made) {
    RecordKeptFile(DestinationDir, kept);
    KeptByRun.push_back(kept);
  }
  return "";
}

std::string FileThatCannotBeKept(const std::vector<std::string>& files) {
  std::map<std::string, uint64_t> taken;  // by drive: what the copies so far take
  for (const std::string& file : files) {
    const ScopedHandle source(FileOpen(file, GENERIC_READ, FILE_SHARE_READ));
    if (!source) return file;
    DWORD high = 0;
    const DWORD low = GetFileSize(source.get(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return file;
    const uint64_t size = static_cast<uint64_t>(high) << 32 | low;
    const std::string drive = DriveOf(file);
    const std::optional<DiskSpace> space = drive.empty() ? std::nullopt : QueryDiskSpace(ExtractFilePath(file), drive + "\\");
    if (!space) continue;
    taken[drive] += InWholeClusters(size, *space);
    if (taken[drive] > space->freeBytes) return file;
  }
  return "";
}

void PlanKeptFiles(const std::vector<std::string>& files) { Planned = files; }

std::string KeepPlannedFiles() {
  const std::vector<std::string> files = std::move(Planned);
  Planned.clear();
  return files.empty() ? "" : KeepFiles(files);
}

void PutBackKeptFiles() {
  if (KeptByRun.empty()) return;
  const std::string record = InstallRecordPath(KeptDir);
  bool allBack = true;
  std::optional<KeptFile> keptRecord;
  for (const KeptFile& kept : KeptByRun) {
    if (SamePlace(kept.target, record)) {
      keptRecord = kept;
    } else if (!PutBack(kept)) {
      allBack = false;
    }
  }
  if (allBack) {
    if (RecordCreatedByRun) DeleteFileA(record.c_str());
    if (keptRecord) PutBack(*keptRecord);
  }
  KeptByRun.clear();
}

void ResetKeptFiles() {
  Planned.clear();
  KeptByRun.clear();
  KeptDir.clear();
  RecordCreatedByRun = false;
}
