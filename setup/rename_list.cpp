#include "setup/rename_list.h"

#include <functional>
#include <vector>

#include "platform/rtl.h"
#include "platform/scoped.h"
#include "platform/win.h"
#include "setup/paths.h"
#include "setup/stand_ins.h"
#include "setup/state.h"

namespace {

// One line of the file as it stands, with its own line end ("" for a last
// line without one), so that lines of other programs are written back as
// they were read.
struct Line {
  std::string text;
  std::string end;
  bool ours = false;  // written by this run
};

const char Header[] = "[Rename]";
const char LineEnd[] = "\r\n";

ScopedHandle ListFile;
std::vector<Line> Lines;  // the whole file
size_t InsertAt = 0;      // where this run's next line goes

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsSectionHeader(const Line& line) { return Trim(line.text).rfind('[', 0) == 0; }
bool IsRenameHeader(const Line& line) { return UpperCase(Trim(line.text)) == UpperCase(Header); }

// The target (left of the first "=") and the source of a line.
std::string TargetOf(const Line& line) {
  const auto eq = line.text.find('=');
  return eq == std::string::npos ? std::string() : Trim(line.text.substr(0, eq));
}
std::string SourceOf(const Line& line) {
  const auto eq = line.text.find('=');
  return eq == std::string::npos ? std::string() : Trim(line.text.substr(eq + 1));
}

// Two names of one file: the same text without regard to case, or, where
// both files exist, the same short form.
bool SamePath(const std::string& a, const std::string& b) {
  if (UpperCase(a) == UpperCase(b)) return true;
  const auto shortA = ShortPathName(a);
  const auto shortB = ShortPathName(b);
  return shortA && shortB && UpperCase(*shortA) == UpperCase(*shortB);
}

// A path that names no drive is taken to be on every drive.
bool OnAnotherDrive(const std::string& a, const std::string& b) {
  const std::string driveA = DriveOf(a), driveB = DriveOf(b);
  return !driveA.empty() && !driveB.empty() && driveA != driveB;
}

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    const auto newline = text.find('\n', start);
    if (newline == std::string::npos) {
      lines.push_back({text.substr(start), "", false});
      break;
    }
    const bool cr = newline > start && text[newline - 1] == '\r';
    const size_t textEnd = cr ? newline - 1 : newline;
    lines.push_back({text.substr(start, textEnd - start), cr ? "\r\n" : "\n", false});
    start = newline + 1;
  }
  return lines;
}

std::string ReadWhole() {
  std::string text;
  SetFilePointer(ListFile.get(), 0, nullptr, FILE_BEGIN);
  char block[4096];
  DWORD got = 0;
  while (ReadFile(ListFile.get(), block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  return text;
}

// Writes the whole list over the file.
bool WriteWhole() {
  std::string text;
  for (const Line& line : Lines) text += line.text + line.end;
  DWORD written = 0;
  if (SetFilePointer(ListFile.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  const bool ok = WriteFile(ListFile.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  return SetEndOfFile(ListFile.get()) && ok;
}

// Removes every line of a [Rename] section for which `matches` holds; true
// when one was removed.
bool Withdraw(const std::function<bool(const Line&)>& matches) {
  bool inRename = false, removed = false;
  for (size_t i = 0; i < Lines.size();) {
    if (IsSectionHeader(Lines[i])) {
      inRename = IsRenameHeader(Lines[i]);
    } else if (inRename && Lines[i].text.find('=') != std::string::npos && matches(Lines[i])) {
      Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < InsertAt) --InsertAt;
      removed = true;
      continue;
    }
    ++i;
  }
  return removed;
}

// Where this run's lines go: after the last line that is not blank in the
// first [Rename] section; with no such section, after a new header at the end.
void FindOrAddSection() {
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (!IsRenameHeader(Lines[i])) continue;
    InsertAt = i + 1;
    for (size_t j = i + 1; j < Lines.size() && !IsSectionHeader(Lines[j]); ++j) {
      if (!Trim(Lines[j].text).empty()) InsertAt = j + 1;
    }
    return;
  }
  if (!Lines.empty() && Lines.back().end.empty()) Lines.back().end = LineEnd;
  Lines.push_back({Header, LineEnd, false});
  InsertAt = Lines.size();
}

bool IsNtFamily() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

bool RenameListOpen() { return ListFile.valid(); }

std::string RenameListPath() { return JoinPath(WindowsDir, "WinInit.Ini"); }

// The target of a line that deletes its source.
const char DeletionTarget[] = "NUL";

bool AddDeletion(const std::string& path) {
  if (!RenameListOpen() || !FileExists(path)) return false;
  if (InsertAt > 0 && Lines[InsertAt - 1].end.empty()) Lines[InsertAt - 1].end = LineEnd;
  const std::string line = std::string(DeletionTarget) + "=" + ShortPathName(path).value_or(path);
  Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(InsertAt), Line{line, LineEnd, true});
  ++InsertAt;
  return WriteWhole();
}

std::vector<RenameLine> PendingRenameLines() {
  std::vector<RenameLine> found;
  const std::string path = JoinPath(WindowsDir, "WinInit.Ini");
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return found;
  std::string text;
  char block[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  bool inRename = false;
  for (const Line& line : SplitLines(text)) {
    if (IsSectionHeader(line)) {
      inRename = IsRenameHeader(line);
    } else if (inRename && line.text.find('=') != std::string::npos) {
      found.push_back({TargetOf(line), SourceOf(line)});
    }
  }
  return found;
}

void WithdrawRenamesWhere(const std::function<bool(const RenameLine&)>& matches) {
  if (!RenameListOpen()) return;
  if (Withdraw([&](const Line& line) { return matches({TargetOf(line), SourceOf(line)}); })) WriteWhole();
}

void OpenRenameList() {
  Lines.clear();
  InsertAt = 0;
  const std::string path = RenameListPath();
  ListFile.reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!RenameListOpen()) return;
  Lines = SplitLines(ReadWhole());
  const size_t before = Lines.size();
  FindOrAddSection();
  if (Lines.size() != before) WriteWhole();
}

bool AddRename(const std::string& target, const std::string& source) {
  if (!RenameListOpen() || !FileExists(source)) return false;
  std::string from = source;
  if (OnAnotherDrive(target, source)) {
    const std::string copy = ClaimStandIn(ExtractFilePath(target), target.substr(ExtractFilePath(target).size()));
    if (!CopyFileA(source.c_str(), copy.c_str(), FALSE)) return false;
    StandInWritten(copy);
    from = ShortPathName(copy).value_or(copy);
  }
  Withdraw([&](const Line& line) { return SamePath(TargetOf(line), target); });
  if (InsertAt > 0 && Lines[InsertAt - 1].end.empty()) Lines[InsertAt - 1].end = LineEnd;
  Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(InsertAt), Line{target + "=" + from, LineEnd, true});
  ++InsertAt;
  return WriteWhole();
}

void WithdrawRename(const std::string& source) {
  const std::string key = UpperCase(source);
  if (Withdraw([&](const Line& line) { return UpperCase(SourceOf(line)) == key; }) && RenameListOpen()) WriteWhole();
}

void CloseRenameList() {
  if (!RenameListOpen()) return;
  ListFile.reset();
  if (IsNtFamily()) {
    for (const Line& line : Lines) {
      if (!line.ours) continue;
      if (UpperCase(TargetOf(line)) == DeletionTarget) {
        MoveFileExA(SourceOf(line).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
      } else {
        MoveFileExA(SourceOf(line).c_str(), TargetOf(line).c_str(),
                    MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
      }
    }
  }
  Lines.clear();
  InsertAt = 0;
}
