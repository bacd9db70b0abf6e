#include "setup/system_folders.h"

#include "integration/path_forms.h"
#include "platform/win.h"
#include "platform/wow64.h"
#include "setup/paths.h"
#include "setup/state.h"

namespace {

std::string WithoutClosingBackslash(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

std::vector<std::string> SystemFolders() {
  std::vector<std::string> folders;
  if (WindowsDir.empty()) return folders;
  const std::string windows = WithoutClosingBackslash(WindowsDir);
  folders.push_back(windows);
  char system[MAX_PATH + 1] = {};
  const UINT length = GetSystemDirectoryA(system, MAX_PATH);
  if (length > 0 && length < MAX_PATH) folders.push_back(WithoutClosingBackslash(system));
  if (RunsUnderWow64()) {
    folders.push_back(JoinPath(windows, "System32"));
    folders.push_back(JoinPath(windows, "SysWOW64"));
  }
  return folders;
}

std::string SystemFolderHolding(const std::string& path) {
  const std::vector<std::string> folders = SystemFolders();
  std::string at = WithoutClosingBackslash(path);
  while (!at.empty()) {
    for (const std::string& folder : folders) {
      if (SamePlace(at, folder)) return folder;
    }
    const std::string parent = WithoutClosingBackslash(ExtractFilePath(at));
    if (parent.size() >= at.size()) break;  // a root: nothing above it
    at = parent;
  }
  return "";
}
