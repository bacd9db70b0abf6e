// Simulated file searches: FindFirstFileA, FindNextFileA and FindClose over
// the sandbox folders, with Windows' wildcards and the short names beside
// the long ones.
#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/sim/sim_kernel.h"

namespace fs = std::filesystem;
using namespace sim::detail;

namespace {

// An open search of FindFirstFileA.
struct SimFind : SimObject {
  // FindFirstFileA fills this list completely, so files created or deleted later don't change a
  // search that is already open.
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the entry to hand out next; once it equals entries.size(), the search is exhausted.
  size_t next = 0;
};

void Fail(DWORD error) { SetLastError(error); }

// ---- wildcards -------------------------------------------------------------------

bool WildMatch(const char* pattern, const char* text) {
  while (*pattern) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (!*pattern) return true;
      // Tries the rest of the pattern at each position of the text. For "*b" against "abb", the
      // try at the first b fails because a b is left over, and the try at the last b succeeds.
      for (const char* t = text; *t; ++t) {
        if (WildMatch(pattern, t)) return true;
      }
      return WildMatch(pattern, "");
    }
    // The text has run out but the pattern has not: "?" needs a character too, so "a?" does not
    // match "a".
    if (!*text) return false;
    if (*pattern != '?' && UpperChar(*pattern) != UpperChar(*text)) return false;
    ++pattern;
    ++text;
  }
  return *text == '\0';
}

// Windows lets "*.*" and "name.*" match names without a dot as well.
bool NameMatches(const std::string& pattern, const std::string& name) {
  if (WildMatch(pattern.c_str(), name.c_str())) return true;
  // "*.*" against "README" fails above for want of a dot, then matches "README.", the last star
  // taking nothing.
  return name.find('.') == std::string::npos && WildMatch(pattern.c_str(), (name + ".").c_str());
}

void FillFindData(const fs::path& folder, const std::string& name, WIN32_FIND_DATAA& data) {
  data = WIN32_FIND_DATAA{};
  const fs::path p = folder / name;
  std::error_code ec;
  if (name == "." || name == ".." || IsDir(p)) {
    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    data.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    const fs::perms perms = fs::status(p, ec).permissions();
    // If the status can't be read, the permissions are perms::unknown, which has the owner-write
    // bit set, so the file isn't marked read-only.
    if ((perms & fs::perms::owner_write) == fs::perms::none) data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    const uint64_t size = fs::file_size(p, ec);
    // A size of 5368709120 bytes is split into low 1073741824 and high 1.
    data.nFileSizeLow = static_cast<DWORD>(size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  }
  std::snprintf(data.cFileName, sizeof data.cFileName, "%s", name.c_str());
  if (name != "." && name != "..") {
    const std::string shortName = ShortNameOf(folder, name);
    // The alternate name stays empty when the name is its own short form.
    if (shortName != name) {
      std::snprintf(data.cAlternateFileName, sizeof data.cAlternateFileName, "%s", shortName.c_str());
    }
  }
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (pattern == nullptr || data == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string text = pattern;
  const auto cut = text.find_last_of("\\/:");
  // The separator stays with the folder: "C:\*.txt" searches "C:\", while "C:*.txt" searches "C:",
  // the drive's current folder.
  const std::string folderPart = cut == std::string::npos ? "." : text.substr(0, cut + 1);
  const std::string namePart = cut == std::string::npos ? text : text.substr(cut + 1);
  const ResolvedPath folder = Resolve(folderPart);
  if (folder.error != ERROR_SUCCESS) {
    Fail(folder.error);
    return INVALID_HANDLE_VALUE;
  }
  if (!IsDir(folder.host)) {
    Fail(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder.host, ec)) names.push_back(entry.path().filename().string());
  // The directory iterator promises no order, so sorting makes the results repeatable.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return sim::detail::FoldCase(a) < sim::detail::FoldCase(b);
  });
  if (!folder.isRoot) names.insert(names.begin(), {".", ".."});
  auto* find = new SimFind;
  for (const auto& name : names) {
    // As on Windows, an entry's short name matches as well as its name.
    const bool dots = name == "." || name == "..";
    if (!NameMatches(namePart, name) && (dots || !NameMatches(namePart, ShortNameOf(folder.host, name)))) continue;
    find->entries.emplace_back();
    FillFindData(folder.host, name, find->entries.back());
  }
  // The search is not in the handle table yet, so it is deleted directly.
  if (find->entries.empty()) {
    delete find;
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = find->entries[find->next++];
  // From here the handle table holds the object, until FindClose or CloseHandle deletes it.
  return sim::detail::AddHandle(find);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
  auto* find = sim::detail::HandleAs<SimFind>(handle);
  if (find == nullptr || data == nullptr) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Running out doesn't close the search; the handle stays live until it is closed.
  if (find->next >= find->entries.size()) {
    Fail(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // The type check keeps this call from deleting a live handle of another kind.
  if (sim::detail::HandleAs<SimFind>(handle) == nullptr) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  sim::detail::DeleteHandle(handle);
  return TRUE;
}

