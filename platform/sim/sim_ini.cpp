// Simulated INI files: WritePrivateProfileStringA and GetPrivateProfileStringA
// on real files of the sandbox, with the Windows rules: section and key names
// compared without regard to case, an existing key replaced in its line (the
// key keeps the spelling it has in the file), a new key added after the last
// line of its section, a new section added at the end, every line ended with
// CR LF, a NULL value deleting the key and a NULL key the whole section.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/sim/sim_kernel.h"

namespace {


std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The file of `name`: a bare file name lies in the Windows directory.
std::string IniPath(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  const std::string& windows = sim::detail::TheWorld().config.windowsDir;
  if (windows.empty()) return name;
  return windows.back() == '\\' ? windows + name : windows + "\\" + name;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    auto end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

// The name of the section that `line` opens, if it is a section header.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return std::nullopt;
  const auto close = t.find(']');
  return Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The key of a "key=value" line (comments and other lines have none).
std::optional<std::string> KeyName(const std::string& line) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
  const auto eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(t.substr(0, eq));
}

std::string ValueOf(const std::string& line) {
  std::string v = Trim(line.substr(line.find('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

bool SameName(const std::string& a, const std::string& b) {
  return sim::detail::FoldCase(a) == sim::detail::FoldCase(b);
}

// The lines [begin, end) of the first section named `section`: begin is its
// header line.
struct SectionRange {
  size_t begin, end;
};
std::optional<SectionRange> FindSection(const std::vector<std::string>& lines, const std::string& section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionName(lines[i]);
    if (!name || !SameName(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end])) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<std::string>& lines, const SectionRange& range, const std::string& key) {
  for (size_t i = range.begin + 1; i < range.end; ++i) {
    const auto name = KeyName(lines[i]);
    if (name && SameName(*name, key)) return i;
  }
  return std::nullopt;
}

// Copies a list of zero-terminated names, ended by one more zero, as far as
// it fits.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::string all;
  for (const auto& n : names) all += n + '\0';
  if (all.size() + 1 > size) {
    std::memcpy(buffer, all.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
  }
  std::memcpy(buffer, all.data(), all.size());
  buffer[all.size()] = '\0';
  if (all.empty() && size > 1) buffer[1] = '\0';
  return static_cast<DWORD>(all.size());
}

DWORD CopyText(const std::string& text, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

}  // namespace

// `wrote` tells whether the file was written anew (a change that changes
// nothing leaves it alone).
static BOOL WritePrivateProfileStringAUncounted(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file, bool& wrote) {
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (section == nullptr) return TRUE;  // a request to flush: nothing is cached here
  const std::string path = IniPath(file);
  std::string bytes;
  const DWORD readError = sim::detail::ReadWholeFile(path, bytes);
  if (readError != ERROR_SUCCESS && readError != ERROR_FILE_NOT_FOUND) {
    SetLastError(readError);
    return FALSE;
  }
  std::vector<std::string> lines = SplitLines(bytes);
  const auto range = FindSection(lines, section);
  if (key == nullptr) {
    if (!range) return TRUE;
    lines.erase(lines.begin() + static_cast<long>(range->begin), lines.begin() + static_cast<long>(range->end));
  } else if (value == nullptr) {
    if (!range) return TRUE;
    const auto at = FindKey(lines, *range, key);
    if (!at) return TRUE;
    lines.erase(lines.begin() + static_cast<long>(*at));
  } else if (!range) {
    lines.push_back(std::string("[") + section + "]");
    lines.push_back(std::string(key) + "=" + value);
  } else if (const auto at = FindKey(lines, *range, key)) {
    lines[*at] = *KeyName(lines[*at]) + "=" + value;
  } else {
    size_t insertAt = range->end;
    while (insertAt > range->begin + 1 && Trim(lines[insertAt - 1]).empty()) --insertAt;
    lines.insert(lines.begin() + static_cast<long>(insertAt), std::string(key) + "=" + value);
  }
  const DWORD writeError = sim::detail::WriteWholeFile(path, JoinLines(lines));
  if (writeError != ERROR_SUCCESS) {
    SetLastError(writeError);
    return FALSE;
  }
  wrote = true;
  return TRUE;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  sim::detail::ChangeCount change;
  bool wrote = false;
  const BOOL result = WritePrivateProfileStringAUncounted(section, key, value, file, wrote);
  if (wrote && change.TornHere()) {
    // The system empties the file before it writes the changed whole.
    sim::detail::WriteWholeFile(IniPath(file), "");
    throw sim::ProcessKilled();
  }
  if (result && section != nullptr) change.Done();
  return result;
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size, LPCSTR file) {
  std::string bytes;
  if (file != nullptr) sim::detail::ReadWholeFile(IniPath(file), bytes);
  const std::vector<std::string> lines = SplitLines(bytes);
  if (section == nullptr) {
    std::vector<std::string> names;
    for (const auto& line : lines) {
      if (const auto name = SectionName(line)) names.push_back(*name);
    }
    return CopyList(names, buffer, size);
  }
  const auto range = FindSection(lines, section);
  if (key == nullptr) {
    std::vector<std::string> names;
    if (range) {
      for (size_t i = range->begin + 1; i < range->end; ++i) {
        if (const auto name = KeyName(lines[i])) names.push_back(*name);
      }
    }
    return CopyList(names, buffer, size);
  }
  if (range) {
    if (const auto at = FindKey(lines, *range, key)) return CopyText(ValueOf(lines[*at]), buffer, size);
  }
  std::string fallback = def ? def : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
  SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyText(fallback, buffer, size);
}
