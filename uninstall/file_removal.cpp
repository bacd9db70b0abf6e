#include "uninstall/file_removal.h"

#include <algorithm>

#include "platform/rtl.h"
#include "platform/scoped.h"
#include "platform/win.h"
#include "setup/paths.h"
#include "setup/place_file.h"
#include "setup/rename_list.h"

void UseRenameList() {
  if (!RenameListOpen()) OpenRenameList();
}

bool InUseError(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

bool FileInUse(const std::string& path, DWORD deleteError) {
  if (InUseError(deleteError)) return true;
  // A running program's file refuses its deletion with ERROR_ACCESS_DENIED on
  // the NT family; opening it for writing says whether it is in use.
  ScopedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  return !file.valid() && InUseError(GetLastError());
}

bool RemoveFile(const std::string& path, UninstallReport& report, bool productFile) {
  if (!FileExists(path)) return false;
  const std::string key = UpperCase(path);
  if (std::any_of(report.atRestart.begin(), report.atRestart.end(),
                  [&](const std::string& pending) { return UpperCase(pending) == key; })) {
    return true;  // already waiting for the restart
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  ClearReadOnly(path);
  // A file that stays keeps the attribute it had.
  const auto stays = [&] {
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(path.c_str(), attributes);
    report.failed.push_back(path);
  };
  if (!DeleteFileA(path.c_str())) {
    const DWORD error = GetLastError();
    if (FileExists(path)) {
      if (!FileInUse(path, error)) {
        stays();
        return true;
      }
      UseRenameList();
      if (!AddDeletion(path)) {
        stays();
        return true;
      }
      report.atRestart.push_back(path);
    }
  }
  if (productFile) ++report.filesRemoved;
  return true;
}

bool RemoveFolderIfEmpty(const std::string& path) { return RemoveDirectoryA(path.c_str()) != FALSE; }
