/*
 * Returns kept copies to their targets, or passes them on to another installation's record.
 * RestoreKeptFiles chooses between a scheduled replacement, leaving both files and an immediate
 * move, according to the state of the target. HandOverSharedKeptFiles splits a list by target
 * folder, and its result has the form RestoreKeptFiles takes.
 */
#include "uninstall/kept_undo.h"

#include <algorithm>

#include "integration/path_forms.h"
#include "package/file_check.h"
#include "platform/rtl.h"
#include "setup/paths.h"
#include "setup/place_file.h"
#include "setup/rename_list.h"
#include "uninstall/file_removal.h"
#include "qm_product.h"

namespace {

// True when the file at `path` is the layout's catalogued file there, byte
// for byte.
bool HoldsOurBytes(const ProductLayout& layout, const std::string& path) {
  // Path and contents must both match: a catalogued file's bytes at another path do not count.
  return std::any_of(layout.catalogued.begin(), layout.catalogued.end(), [&](const ProductFile& file) {
    return SamePlace(file.path, path) && FileIsEntry(path, file.entry);
  });
}

bool WaitsForTheRestart(const UninstallReport& report, const std::string& path) {
  return std::any_of(report.atRestart.begin(), report.atRestart.end(),
                     [&](const std::string& pending) { return SamePlace(pending, path); });
}

}  // namespace

void RestoreKeptFiles(const ProductLayout& layout, const std::vector<KeptFile>& kept, UninstallReport& report) {
  for (const KeptFile& file : kept) {
    if (!FileExists(file.copy)) continue;
    // Tested before the contents, because a file waiting for its deletion can still be there with
    // the installation's bytes and would otherwise go on to MoveOver.
    if (WaitsForTheRestart(report, file.target)) {
      UseRenameList();
      if (!AddRename(file.target, ShortForm(file.copy))) report.failed.push_back(file.copy);
      continue;
    }
    if (FileExists(file.target) && !HoldsOurBytes(layout, file.target)) {
      report.leftAlone.push_back(file.copy + " (kept from before the installation; " + file.target +
                                 " is not " QM_ProductName "'s and stays)");
      continue;
    }
    if (!MoveOver(file.copy, file.target)) report.failed.push_back(file.copy);
  }
}

std::vector<KeptFile> HandOverSharedKeptFiles(const std::vector<KeptFile>& kept, const std::string& folder,
                                              const std::string& newerFolder) {
  std::vector<KeptFile> own;
  for (const KeptFile& file : kept) {
    std::string fileFolder = ExtractFilePath(file.target);
    // "C:\DIR\" becomes "C:\DIR", but the three characters of "C:\" stay, since "C:" alone means
    // the drive's current directory.
    if (fileFolder.size() > 3 && fileFolder.back() == '\\') fileFolder.pop_back();
    if (SamePlace(fileFolder, folder)) {
      own.push_back(file);
    } else if (FileExists(file.copy)) {
      // A copy that no longer exists is neither recorded nor returned.
      RecordKeptFile(newerFolder, file);
    }
  }
  return own;
}
