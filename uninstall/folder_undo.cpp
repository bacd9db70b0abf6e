/*
 * Removes an installation's folders, now or at the next start, and leaves those that hold anything
 * else. Both public removal functions pass their list through DeepestFirst, so a subfolder is
 * settled before its parent. This lets ScheduleFolderDeletions count a subfolder it has just
 * registered as a pending entry of the parent, and lets RemoveEmptyFolders empty a parent by
 * removing its children. They share report.atRestart, which the first extends and the second
 * shortens.
 */
#include "uninstall/folder_undo.h"

#include <algorithm>
#include <set>

#include "integration/completion_steps.h"
#include "platform/os_version.h"
#include "platform/rtl.h"
#include "platform/scoped.h"
#include "platform/win.h"
#include "setup/paths.h"
#include "setup/state.h"

namespace {

// Counts backslashes: "C:\A" gives 1 and "C:\A\B" gives 2. A trailing backslash would add one, so
// DeepestFirst strips it beforehand.
size_t Depth(const std::string& path) { return static_cast<size_t>(std::count(path.begin(), path.end(), '\\')); }

bool Listed(const std::vector<std::string>& paths, const std::string& path) {
  const std::string key = UpperCase(path);
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return UpperCase(p) == key; });
}

// True when every entry of `folder` is listed in `atRestart` or `goingNow`
// and one at least in `atRestart`.
bool GoesAtTheRestart(const std::string& folder, const std::vector<std::string>& atRestart,
                      const std::vector<std::string>& goingNow) {
  WIN32_FIND_DATAA data{};
  const ScopedFindHandle search(FindFirstFileA(JoinPath(folder, "*").c_str(), &data));
  if (!search) return false;
  bool pending = false;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    const std::string entry = JoinPath(folder, name);
    if (Listed(atRestart, entry)) {
      pending = true;
    } else if (!Listed(goingNow, entry)) {
      return false;
    }
  } while (FindNextFileA(search.get(), &data));
  // Still false for an empty folder or one whose entries all go now: such a folder needs no
  // restart.
  return pending;
}

}  // namespace

std::vector<std::string> DeepestFirst(const std::vector<std::string>& folders) {
  std::vector<std::string> sorted;
  std::set<std::string> seen;
  for (const std::string& folder : folders) {
    const std::string path = WithoutTrailingBackslash(folder);
    // The set's insert reports false for a repeat, so the first spelling of a folder is the one
    // kept.
    if (!path.empty() && seen.insert(UpperCase(path)).second) sorted.push_back(path);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
  return sorted;
}

void ScheduleFolderDeletions(const std::vector<std::string>& folders, const std::vector<std::string>& goingNow,
                             UninstallReport& report) {
  if (!IsNtFamily(OsVersion)) return;
  for (const std::string& folder : DeepestFirst(folders)) {
    if (Listed(report.atRestart, folder) || !DirectoryExists(folder)) continue;
    if (!GoesAtTheRestart(folder, report.atRestart, goingNow)) continue;
    // A null target asks for deletion. Windows carries out delayed moves in the order they were
    // registered, so the contents must be registered first. If the call fails, the folder stays
    // unlisted, and its parents then fail GoesAtTheRestart too.
    if (MoveFileExA(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) report.atRestart.push_back(folder);
  }
}

void RemoveEmptyFolders(const std::vector<std::string>& folders, UninstallReport& report) {
  for (const std::string& folder : DeepestFirst(folders)) {
    // RemoveDirectoryA refuses a folder that is not empty, so the call is itself the test.
    if (!RemoveDirectoryA(folder.c_str())) continue;
    const std::string key = UpperCase(folder);
    report.atRestart.erase(std::remove_if(report.atRestart.begin(), report.atRestart.end(),
                                          [&](const std::string& p) { return UpperCase(p) == key; }),
                           report.atRestart.end());
  }
}
