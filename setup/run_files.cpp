#include "setup/run_files.h"

#include <algorithm>
#include <optional>
#include <set>

#include "platform/rtl.h"
#include "platform/scoped.h"
#include "platform/win.h"
#include "setup/install_record.h"
#include "setup/paths.h"
#include "setup/rename_list.h"
#include "setup/stand_ins.h"
#include "setup/state.h"

namespace {

const char TemporaryPrefix[] = "~QM";
const char TemporaryExtension[] = ".TMP";
constexpr int TemporaryDigits = 5;
constexpr int TemporaryNumbers = 100000;
static_assert(TemporaryNumbers == 100000 && TemporaryDigits == 5, "every number fits the digits");
static_assert(sizeof TemporaryPrefix - 1 + TemporaryDigits <= 8, "a temporary name is an 8.3 name");

std::set<std::string> Claimed;           // upper-cased paths of this run's temporaries
std::vector<std::string> ClaimedInOrder;  // the same, as claimed
std::vector<std::string> CreatedFiles;
std::vector<std::string> FoldersMade;
// The record that lists this run's temporaries (setup/install_record.h):
// its folder, and how many lines it holds; -1 before the first claim, and
// 0 lines for ever when the folder's record is another program's file.
std::string RecordDir;
int RecordLines = -1;
bool RecordUsable = false;

bool Contains(const std::vector<std::string>& paths, const std::string& path) {
  const std::string key = UpperCase(path);
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return UpperCase(p) == key; });
}

// A repeated path, in whatever case, keeps its first position, so the folder list stays in order
// of first creation.
void AddOnce(std::vector<std::string>& paths, const std::string& path) {
  if (!Contains(paths, path)) paths.push_back(path);
}

// Deletes a file of this run and withdraws the rename lines that name it as
// their source, by either of its names.
void DeleteWithItsLines(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  // The short name has to be read while the file still exists; after the deletion there is nothing
  // left to look it up from.
  const std::optional<std::string> shortPath = ShortPathName(path);
  DeleteFileA(path.c_str());
  WithdrawRename(path);
  if (shortPath) WithdrawRename(*shortPath);
}

// Lists `path` in the installation record of DestinationDir before the file
// is created, so that what a killed run leaves is known for its own.
void RecordClaim(const std::string& path) {
  if (RecordLines < 0) {
    RecordDir = DestinationDir;
    RecordUsable = !RecordDir.empty() && DirectoryExists(RecordDir) &&
                   (!FileExists(InstallRecordPath(RecordDir)) || IsInstallRecord(RecordDir));
    RecordLines = RecordUsable ? static_cast<int>(RecordedTemporaries(RecordDir).size()) : 0;
  }
  if (RecordUsable) RecordTemporary(RecordDir, ++RecordLines, path);
}

void ForgetRecordedClaims() {
  if (RecordUsable && RecordLines > 0) ForgetTemporaries(RecordDir);
  RecordLines = -1;
  RecordUsable = false;
}

}  // namespace

bool IsTemporaryName(const std::string& name) {
  const std::string upper = UpperCase(name);
  const size_t prefix = sizeof TemporaryPrefix - 1;
  // The exact length, 3 + 5 + 4 = 12, is checked first, so the digit loop below cannot index past
  // the end.
  if (upper.size() != prefix + TemporaryDigits + sizeof TemporaryExtension - 1) return false;
  if (upper.compare(0, prefix, TemporaryPrefix) != 0) return false;
  for (size_t i = prefix; i < prefix + TemporaryDigits; ++i) {
    if (upper[i] < '0' || upper[i] > '9') return false;
  }
  return upper.compare(prefix + TemporaryDigits, std::string::npos, TemporaryExtension) == 0;
}

std::string ClaimTemporary(const std::string& dir) {
  for (int number = 0; number < TemporaryNumbers; ++number) {
    const std::string digits = std::to_string(number);
    std::string name = TemporaryPrefix;
    name.append(TemporaryDigits - digits.size(), '0').append(digits).append(TemporaryExtension);
    const std::string path = JoinPath(dir, name);
    if (Claimed.count(UpperCase(path)) || GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    Claimed.insert(UpperCase(path));
    ClaimedInOrder.push_back(path);
    RecordClaim(path);
    return path;
  }
  return "";
}

std::vector<std::string> LeftTemporaries(const std::string& dir) {
  std::vector<std::string> left;
  if (DestinationDir.empty()) return left;
  const std::string folder = UpperCase(JoinPath(dir, ""));
  for (const std::string& path : RecordedTemporaries(DestinationDir)) {
    const std::string name = path.substr(ExtractFilePath(path).size());
    if (UpperCase(ExtractFilePath(path)) != folder || !IsTemporaryName(name)) continue;
    if (Claimed.count(UpperCase(path)) || Contains(left, path)) continue;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    left.push_back(path);
  }
  return left;
}

void RemoveLeftTemporaries(const std::string& dir) {
  for (const std::string& path : LeftTemporaries(dir)) DeleteFileA(path.c_str());
}

void NoteFileCreated(const std::string& path) { AddOnce(CreatedFiles, path); }

void NoteFolderCreated(const std::string& path) { AddOnce(FoldersMade, path); }

const std::vector<std::string>& RunCreatedFolders() { return FoldersMade; }

void TakeBackRunFiles() {
  for (const std::string& temporary : ClaimedInOrder) DeleteFileA(temporary.c_str());
  for (const std::string& file : CreatedFiles) DeleteWithItsLines(file);
  for (const std::string& standIn : StandInsWritten()) DeleteWithItsLines(standIn);
  ForgetRecordedClaims();
  // The record in a destination this run made is all this run's; in one
  // that was there before, only the lines of the folders it made are.
  if (!DestinationDir.empty() && Contains(FoldersMade, DestinationDir)) {
    DeleteFileA(InstallRecordPath(DestinationDir).c_str());
  } else if (!DestinationDir.empty()) {
    ForgetCreatedFolders(DestinationDir, FoldersMade);
  }
  for (auto folder = FoldersMade.rbegin(); folder != FoldersMade.rend(); ++folder) {
    RemoveDirectoryA(folder->c_str());
  }
}

void ForgetRunTemporaries() { ForgetRecordedClaims(); }

void ResetRunFiles() {
  RecordDir.clear();
  RecordLines = -1;
  RecordUsable = false;
  Claimed.clear();
  ClaimedInOrder.clear();
  CreatedFiles.clear();
  FoldersMade.clear();
}
