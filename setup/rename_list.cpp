#include "setup/rename_list.h"

#include <utility>
#include <vector>

#include "platform/win.h"
#include "setup/paths.h"
#include "setup/state.h"

namespace {

struct RenameLine {
  std::string target, source;
};

HANDLE ListFile = INVALID_HANDLE_VALUE;
DWORD SectionStart = 0;  // where this run's header begins in the file
std::vector<RenameLine> Lines;

bool WriteText(const std::string& text) {
  DWORD written = 0;
  return WriteFile(ListFile, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

bool IsNtFamily() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

bool RenameListOpen() { return ListFile != INVALID_HANDLE_VALUE; }

void OpenRenameList() {
  Lines.clear();
  const std::string path = SystemPath(JoinPath(WindowsDir, "WinInit.Ini"));
  ListFile = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!RenameListOpen()) return;
  // Another program's pending lines stay: our section is added after them,
  // on a line of its own.
  const DWORD size = GetFileSize(ListFile, nullptr);
  std::string separator;
  if (size != INVALID_FILE_SIZE && size > 0) {
    char last = 0;
    DWORD read = 0;
    SetFilePointer(ListFile, -1, nullptr, FILE_END);
    if (ReadFile(ListFile, &last, 1, &read, nullptr) && read == 1 && last != '\n') separator = "\r\n";
  }
  SetFilePointer(ListFile, 0, nullptr, FILE_END);
  SectionStart = (size == INVALID_FILE_SIZE ? 0 : size) + static_cast<DWORD>(separator.size());
  WriteText(separator + "[Rename]\r\n");
}

bool AddRename(const std::string& target, const std::string& source) {
  if (!RenameListOpen()) return false;
  Lines.push_back({target, source});
  return WriteText(target + "=" + source + "\r\n");
}

void WithdrawRename(const std::string& source) {
  const std::string key = UpperCase(source);
  std::vector<RenameLine> kept;
  for (const RenameLine& line : Lines) {
    if (UpperCase(line.source) != key) kept.push_back(line);
  }
  if (kept.size() == Lines.size()) return;
  Lines = std::move(kept);
  if (!RenameListOpen()) return;
  std::string section = "[Rename]\r\n";
  for (const RenameLine& line : Lines) section += line.target + "=" + line.source + "\r\n";
  SetFilePointer(ListFile, static_cast<LONG>(SectionStart), nullptr, FILE_BEGIN);
  SetEndOfFile(ListFile);
  WriteText(section);
}

void CloseRenameList() {
  if (!RenameListOpen()) return;
  CloseHandle(ListFile);
  ListFile = INVALID_HANDLE_VALUE;
  if (IsNtFamily()) {
    for (const RenameLine& line : Lines) {
      MoveFileExA(line.source.c_str(), line.target.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
    }
  }
  Lines.clear();
}
