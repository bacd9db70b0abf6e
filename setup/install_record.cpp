#include "setup/install_record.h"

#include <algorithm>
#include <optional>

#include "format/hex.h"
#include "platform/rtl.h"
#include "platform/scoped.h"
#include "platform/win.h"
#include "setup/ini_change.h"
#include "setup/paths.h"
#include "setup/place_file.h"
#include "setup/rename_list.h"

namespace {

constexpr const char* kKeptSection = "Kept";
constexpr const char* kFoldersSection = "Folders";
constexpr const char* kRemovalSection = "Removal";
constexpr const char* kRemovalBegunKey = "Begun";
constexpr const char* kTemporariesSection = "Temporaries";
constexpr const char* kPreviousSection = "Previous";
constexpr const char* kMainExecutableSection = "MainExecutable";
constexpr char kSeparator = '|';
constexpr DWORD kLineBuffer = 2 * 1024;
// A record lists a few files and folders; a file far longer is no record.
constexpr DWORD kLongestRecord = 1024 * 1024;

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ReadsAsRecord(const std::string& path);

// Makes one change of WritePrivateProfileStringA (`key` or `value` null:
// a deletion) to the record of `dir`. The system rewrites the whole file for
// each change, so the change is made through a copy (ChangeIniWhole): the
// record is never cut short by a full disk, nor, on the NT family, by a run
// stopped while it is written; only where there is no room for the copy is
// the change made in place. A deletion of the record that an earlier
// removal left for the next start of Windows is withdrawn first, as for
// every file an installation writes.
void ChangeRecord(const std::string& dir, const char* section, const char* key, const char* value) {
  const std::string record = InstallRecordPath(dir);
  const std::string changed = JoinPath(dir, InstallRecordChangeName);
  WithdrawRenamesFor(record);
  if (FileExists(changed) && LeftRecordChange(dir).empty()) {
    // The name is another file's: the change is made in place, as the
    // system makes it.
    WritePrivateProfileStringA(section, key, value, record.c_str());
    return;
  }
  ClearReadOnly(changed);
  DeleteFileA(changed.c_str());  // what a stopped change left
  if (ChangeIniWhole(record, changed, section, key, value)) return;
  // No room for the copy (a full disk): the change is made in place, which
  // a deletion, taking room rather than needing it, still can.
  WritePrivateProfileStringA(section, key, value, record.c_str());
}

std::string LineAt(const std::string& record, const char* section, const std::string& key) {
  char value[kLineBuffer] = {};
  GetPrivateProfileStringA(section, key.c_str(), "", value, kLineBuffer, record.c_str());
  return value;
}

// The record's lines of `section`, numbered 1, 2, ... without a gap.
std::vector<std::string> Lines(const std::string& dir, const char* section) {
  const std::string record = InstallRecordPath(dir);
  std::vector<std::string> lines;
  if (!FileExists(record)) return lines;
  for (int number = 1;; ++number) {
    std::string line = LineAt(record, section, std::to_string(number));
    if (line.empty()) break;
    lines.push_back(std::move(line));
  }
  return lines;
}

void WriteLine(const std::string& dir, const char* section, int number, const std::string& line) {
  ChangeRecord(dir, section, std::to_string(number).c_str(), line.c_str());
}

}  // namespace

std::string InstallRecordPath(const std::string& dir) { return JoinPath(dir, InstallRecordName); }

std::string KeptCopyPath(const std::string& target) {
  std::string copy = target + ".KEPT";
  for (int k = 2; FileExists(copy) || DirectoryExists(copy); ++k) copy = target + ".KEPT" + std::to_string(k);
  return copy;
}

void RecordKeptFile(const std::string& dir, const KeptFile& kept) {
  const std::vector<std::string> lines = Lines(dir, kKeptSection);
  int number = static_cast<int>(lines.size()) + 1;
  for (size_t k = 0; k < lines.size(); ++k) {
    const size_t bar = lines[k].find(kSeparator);
    if (bar != std::string::npos && UpperCase(lines[k].substr(0, bar)) == UpperCase(kept.target)) {
      number = static_cast<int>(k) + 1;
    }
  }
  WriteLine(dir, kKeptSection, number, kept.target + kSeparator + kept.copy);
}

std::vector<KeptFile> KeptFiles(const std::string& dir) {
  std::vector<KeptFile> kept;
  for (const std::string& line : Lines(dir, kKeptSection)) {
    const size_t bar = line.find(kSeparator);
    if (bar == std::string::npos || bar == 0 || bar + 1 == line.size()) continue;
    kept.push_back({line.substr(0, bar), line.substr(bar + 1)});
  }
  return kept;
}

void RecordCreatedFolder(const std::string& dir, const std::string& folder) {
  const std::vector<std::string> lines = Lines(dir, kFoldersSection);
  for (const std::string& line : lines) {
    if (UpperCase(line) == UpperCase(folder)) return;
  }
  WriteLine(dir, kFoldersSection, static_cast<int>(lines.size()) + 1, folder);
}

std::vector<std::string> CreatedFolders(const std::string& dir) { return Lines(dir, kFoldersSection); }

namespace {

// True when the file at `path` reads as a record of this installer.
bool ReadsAsRecord(const std::string& path) {
  const std::optional<std::string> text = ReadWholeFile(path, kLongestRecord);
  if (!text) return false;
  bool inSection = false;
  size_t start = 0;
  while (start <= text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string line = Trimmed(text->substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      const std::string section = UpperCase(line);
      bool known = false;
      for (const char* ours : {kKeptSection, kFoldersSection, kRemovalSection, kTemporariesSection, kPreviousSection,
                                kMainExecutableSection}) {
        if (section == "[" + UpperCase(ours) + "]") known = true;
      }
      if (!known) return false;
      inSection = true;
    } else if (!inSection || line.find('=') == std::string::npos || line.front() == '=') {
      return false;
    }
  }
  return inSection;
}

}  // namespace

bool IsInstallRecord(const std::string& dir) { return ReadsAsRecord(InstallRecordPath(dir)); }

std::string LeftRecordChange(const std::string& dir) {
  const std::string changed = JoinPath(dir, InstallRecordChangeName);
  if (!FileExists(changed)) return "";
  if (ReadsAsRecord(changed)) return changed;
  // A change stopped while the system copied the record, or while it wrote
  // the copy anew (it empties the file first), leaves the copy empty or
  // holding the start of the record.
  const std::optional<std::string> text = ReadWholeFile(changed, kLongestRecord);
  if (!text) return "";
  if (text->empty()) return changed;
  const std::optional<std::string> whole = ReadWholeFile(InstallRecordPath(dir), kLongestRecord);
  return whole && whole->compare(0, text->size(), *text) == 0 ? changed : "";
}

void RecordRemovalBegun(const std::string& dir) { ChangeRecord(dir, kRemovalSection, kRemovalBegunKey, "1"); }

bool RemovalBegun(const std::string& dir) {
  const std::string record = InstallRecordPath(dir);
  return FileExists(record) && LineAt(record, kRemovalSection, kRemovalBegunKey) == "1";
}

void RecordPreviousValue(const std::string& dir, const std::string& name, const std::string& value) {
  // Enclosed in double quotes, which the read takes off again: a value that
  // is itself quoted (a command line) keeps its own.
  ChangeRecord(dir, kPreviousSection, name.c_str(), ("\"" + value + "\"").c_str());
}

std::optional<std::string> PreviousValue(const std::string& dir, const std::string& name) {
  const std::string record = InstallRecordPath(dir);
  if (!FileExists(record)) return std::nullopt;
  std::string value = LineAt(record, kPreviousSection, name);
  if (value.empty()) return std::nullopt;
  return value;
}

void RecordTemporary(const std::string& dir, int number, const std::string& path) {
  WriteLine(dir, kTemporariesSection, number, path);
}

std::vector<std::string> RecordedTemporaries(const std::string& dir) { return Lines(dir, kTemporariesSection); }

namespace {

// Deletes the record of `dir` when it holds nothing but blanks.
void DeleteRecordIfEmpty(const std::string& dir) {
  const std::string record = InstallRecordPath(dir);
  const std::optional<std::string> text = ReadWholeFile(record, kLongestRecord);
  if (text && text->find_first_not_of(" \t\r\n") == std::string::npos) DeleteFileA(record.c_str());
}

}  // namespace

void ForgetTemporaries(const std::string& dir) {
  if (!FileExists(InstallRecordPath(dir))) return;
  ChangeRecord(dir, kTemporariesSection, nullptr, nullptr);
  DeleteRecordIfEmpty(dir);
}

namespace {

std::string DigestLine(uint32_t crc, uint64_t size) { return HexDigits(crc, 8) + " " + std::to_string(size); }

}  // namespace

void RecordMainExecutable(const std::string& dir, uint32_t crc, uint64_t size) {
  const std::vector<std::string> lines = Lines(dir, kMainExecutableSection);
  const std::string line = DigestLine(crc, size);
  for (const std::string& known : lines) {
    if (UpperCase(known) == line) return;
  }
  WriteLine(dir, kMainExecutableSection, static_cast<int>(lines.size()) + 1, line);
}

std::vector<RecordedDigest> RecordedMainExecutables(const std::string& dir) {
  std::vector<RecordedDigest> digests;
  for (const std::string& line : Lines(dir, kMainExecutableSection)) {
    const size_t blank = line.find(' ');
    if (blank != 8 || blank + 1 >= line.size()) continue;
    RecordedDigest digest;
    bool sound = ParseHex(line.substr(0, blank), digest.crc);
    for (size_t k = blank + 1; k < line.size(); ++k) {
      if (line[k] < '0' || line[k] > '9') sound = false;
      digest.size = digest.size * 10 + static_cast<uint64_t>(line[k] - '0');
    }
    if (sound) digests.push_back(digest);
  }
  return digests;
}

void ForgetCreatedFolders(const std::string& dir, const std::vector<std::string>& folders) {
  const std::vector<std::string> lines = Lines(dir, kFoldersSection);
  std::vector<std::string> remaining;
  for (const std::string& line : lines) {
    const bool forgotten = std::any_of(folders.begin(), folders.end(),
                                       [&](const std::string& folder) { return UpperCase(folder) == UpperCase(line); });
    if (!forgotten) remaining.push_back(line);
  }
  if (remaining.size() == lines.size()) return;
  ChangeRecord(dir, kFoldersSection, nullptr, nullptr);
  for (size_t k = 0; k < remaining.size(); ++k) WriteLine(dir, kFoldersSection, static_cast<int>(k) + 1, remaining[k]);
  DeleteRecordIfEmpty(dir);
}
