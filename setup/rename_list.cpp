#include "setup/rename_list.h"

#include <functional>
#include <optional>
#include <vector>

#include "integration/path_forms.h"
#include "platform/explicit_lifetime.h"
#include "platform/os_version.h"
#include "platform/rtl.h"
#include "platform/scoped.h"
#include "platform/win.h"
#include "setup/delayed_moves.h"
#include "setup/paths.h"
#include "setup/run_files.h"
#include "setup/stand_ins.h"
#include "setup/state.h"

namespace {

// One line of the file as it stands, with its own line end ("" for a last
// line without one), so that lines of other programs are written back as
// they were read.
struct Line {
  std::string text;
  std::string end;
};

const char Header[] = "[Rename]";
// The target of a line that deletes its source.
const char DeletionTarget[] = "NUL";
const char LineEnd[] = "\r\n";

ExplicitLifetime<ScopedHandle> ListFile;  // open from OpenRenameList to CloseRenameList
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

// Two names of one place, where the file itself may be gone: SamePlace, or
// the same name (without regard to case) in folders that SamePlace finds
// the same.
bool SamePlaceEvenIfGone(const std::string& a, const std::string& b) {
  if (SamePlace(a, b)) return true;
  const std::string folderA = ExtractFilePath(a), folderB = ExtractFilePath(b);
  if (UpperCase(a.substr(folderA.size())) != UpperCase(b.substr(folderB.size()))) return false;
  return !folderA.empty() && !folderB.empty() && SamePlace(folderA, folderB);
}

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    const auto newline = text.find('\n', start);
    if (newline == std::string::npos) {
      lines.push_back({text.substr(start), ""});
      break;
    }
    const bool cr = newline > start && text[newline - 1] == '\r';
    const size_t textEnd = cr ? newline - 1 : newline;
    lines.push_back({text.substr(start, textEnd - start), cr ? "\r\n" : "\n"});
    start = newline + 1;
  }
  return lines;
}

// The whole file as it stands; nothing when it cannot be read.
std::optional<std::string> ReadWhole() {
  SetFilePointer(ListFile->get(), 0, nullptr, FILE_BEGIN);
  return ReadToEnd(ListFile->get());
}

// Writes the whole list over the file.
bool WriteWhole() {
  std::string text;
  for (const Line& line : Lines) text += line.text + line.end;
  DWORD written = 0;
  if (SetFilePointer(ListFile->get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  const bool ok = WriteFile(ListFile->get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  return SetEndOfFile(ListFile->get()) && ok;
}

// Adds `text` as this run's next line and writes the list out. A list that
// cannot be written whole (a full Windows drive) would end in a line cut
// short, naming a file that is not the source: the line is taken out again
// and the list written back as it was, which fits where it stood. False
// then.
bool InsertLine(const std::string& text) {
  if (InsertAt > 0 && Lines[InsertAt - 1].end.empty()) Lines[InsertAt - 1].end = LineEnd;
  const auto at = Lines.begin() + static_cast<std::ptrdiff_t>(InsertAt);
  Lines.insert(at, Line{text, LineEnd});
  if (WriteWhole()) {
    ++InsertAt;
    return true;
  }
  Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(InsertAt));
  WriteWhole();
  return false;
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
  Lines.push_back({Header, LineEnd});
  InsertAt = Lines.size();
}

}  // namespace

bool RenameListOpen() { return ListFile.active() && ListFile->valid(); }

std::string RenameListPath() { return JoinPath(WindowsDir, "WinInit.Ini"); }

bool AddDeletion(const std::string& path) {
  if (!RenameListOpen() || !FileExists(path)) return false;
  if (!InsertLine(std::string(DeletionTarget) + "=" + ShortForm(path))) return false;
  return !IsNtFamily() || MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

std::vector<RenameLine> PendingRenameLines() {
  std::vector<RenameLine> found;
  const std::string path = JoinPath(WindowsDir, "WinInit.Ini");
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return found;
  bool inRename = false;
  for (const Line& line : SplitLines(*text)) {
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
  ListFile->reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!RenameListOpen()) return;
  const std::optional<std::string> text = ReadWhole();
  if (!text) {  // lines it cannot read are not written over
    CloseRenameList();
    return;
  }
  Lines = SplitLines(*text);
  const size_t before = Lines.size();
  FindOrAddSection();
  if (Lines.size() != before) WriteWhole();
}

namespace {

// Copies `source` to a new stand-in beside `target`, through a temporary
// file, so that the stand-in is complete whenever it exists: its path, or ""
// when the copy failed.
std::string CopyBesideTarget(const std::string& target, const std::string& source) {
  const std::string dir = ExtractFilePath(target);
  const std::string temporary = ClaimTemporary(dir);
  if (temporary.empty() || !CopyFileA(source.c_str(), temporary.c_str(), FALSE)) {
    if (!temporary.empty()) DeleteFileA(temporary.c_str());
    return "";
  }
  const std::string copy = ClaimStandIn(dir, target.substr(dir.size()));
  if (!MoveFileA(temporary.c_str(), copy.c_str())) {
    DeleteFileA(temporary.c_str());
    return "";
  }
  StandInWritten(copy);
  return copy;
}

// `path` with the long name of the file it names in place of its last part,
// when the file exists: the name a delayed move gives its source, which the
// system takes as written (a short name would become the file's only name).
std::string WithLongName(const std::string& path) {
  WIN32_FIND_DATAA found{};
  const ScopedFindHandle search(FindFirstFileA(path.c_str(), &found));
  if (!search) return path;
  return ExtractFilePath(path) + found.cFileName;
}

// Withdraws every line for `target` and deletes the source of each unless it
// is `keep`; withdraws as well every deletion of `target` that waits for the
// restart (a "NUL" line, an NT delayed deletion), whichever program left it:
// a removal whose restart has not come yet must not take a file that is
// written again now. True when a line was withdrawn.
bool WithdrawTarget(const std::string& target, const std::string& keep) {
  std::vector<std::string> sources;
  const bool removed = Withdraw([&](const Line& line) {
    if (UpperCase(TargetOf(line)) == DeletionTarget) return SamePlace(SourceOf(line), target);
    if (!SamePlace(TargetOf(line), target)) return false;
    sources.push_back(SourceOf(line));
    return true;
  });
  for (const std::string& source : sources) {
    if (keep.empty() || !SamePlace(source, keep)) DeleteFileA(source.c_str());
  }
  WithdrawDelayedMoves(
      [&](const DelayedMove& move) { return move.target.empty() && SamePlace(move.source, target); });
  return removed;
}

}  // namespace

bool AddRename(const std::string& target, const std::string& source) {
  if (!RenameListOpen() || !FileExists(source)) return false;
  std::string from = source;
  if (OnAnotherDrive(target, source)) {
    const std::string copy = CopyBesideTarget(target, source);
    if (copy.empty()) return false;
    from = ShortForm(copy);
  }
  WithdrawTarget(target, from);
  if (!InsertLine(target + "=" + from)) return false;
  return !IsNtFamily() ||
         MoveFileExA(from.c_str(), WithLongName(target).c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
}

void WithdrawRename(const std::string& source) {
  const std::string key = UpperCase(source);
  if (Withdraw([&](const Line& line) { return UpperCase(SourceOf(line)) == key; }) && RenameListOpen()) WriteWhole();
}

void WithdrawRenamesFor(const std::string& target) {
  if (WithdrawTarget(target, "") && RenameListOpen()) WriteWhole();
}

std::optional<std::string> PendingSourceFor(const std::string& target) {
  std::optional<std::string> source;
  bool inRename = false;
  for (const Line& line : Lines) {
    if (IsSectionHeader(line)) {
      inRename = IsRenameHeader(line);
    } else if (inRename && line.text.find('=') != std::string::npos && SamePlace(TargetOf(line), target)) {
      source = SourceOf(line);
    }
  }
  return source;
}

bool NamedByPendingRename(const std::string& path) {
  for (const Line& line : Lines) {
    if (line.text.find('=') == std::string::npos) continue;
    if (SamePlaceEvenIfGone(TargetOf(line), path) || SamePlaceEvenIfGone(SourceOf(line), path)) return true;
  }
  for (const DelayedMove& move : PendingDelayedMoves()) {
    if (SamePlaceEvenIfGone(move.source, path)) return true;
    if (!move.target.empty() && SamePlaceEvenIfGone(move.target, path)) return true;
  }
  return false;
}

void CloseRenameList() {
  ListFile.End();
  Lines.clear();
  InsertAt = 0;
}
