#include "setup/install_record.h"

#include "platform/rtl.h"
#include "platform/win.h"
#include "setup/paths.h"

namespace {

constexpr const char* kKeptSection = "Kept";
constexpr const char* kFoldersSection = "Folders";
constexpr const char* kRemovalSection = "Removal";
constexpr const char* kRemovalBegunKey = "Begun";
constexpr char kSeparator = '|';
constexpr DWORD kLineBuffer = 2 * 1024;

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
  WritePrivateProfileStringA(section, std::to_string(number).c_str(), line.c_str(),
                             InstallRecordPath(dir).c_str());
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

void RecordRemovalBegun(const std::string& dir) {
  WritePrivateProfileStringA(kRemovalSection, kRemovalBegunKey, "1", InstallRecordPath(dir).c_str());
}

bool RemovalBegun(const std::string& dir) {
  const std::string record = InstallRecordPath(dir);
  return FileExists(record) && LineAt(record, kRemovalSection, kRemovalBegunKey) == "1";
}
