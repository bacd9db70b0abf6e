#include "setup/kept_files.h"

#include <optional>

#include "integration/path_forms.h"
#include "package/file_check.h"
#include "platform/rtl.h"
#include "platform/win.h"
#include "setup/install_record.h"
#include "setup/place_file.h"
#include "setup/state.h"

namespace {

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
  KeptByRun.clear();
  KeptDir.clear();
  RecordCreatedByRun = false;
}
