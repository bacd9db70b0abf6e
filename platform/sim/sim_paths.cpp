// Windows paths on the simulated disks: drive letters mapped to sandbox
// folders, absolute, drive-relative and relative forms, case-insensitive
// lookups, the 8.3 short names, and the calls that hand out paths.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/sim/sim_kernel.h"

namespace fs = std::filesystem;
using namespace sim::detail;

namespace {

// Error codes used only here.
constexpr DWORD kErrorBadNetPath = 53;
// Two cases give this code: a forbidden character in a component (AppendComponents) and a null or
// empty name passed to GetFullPathNameA.
constexpr DWORD kErrorInvalidName = 123;

void Fail(DWORD error) { SetLastError(error); }

// Both slashes separate, and empty parts are kept: "\A\\B\" gives "", "A", "", "B", "". Callers
// that want names skip the empty parts, while GetShortPathNameA needs them to put doubled and
// trailing separators back. Even an empty text gives one (empty) part.
std::vector<std::string> SplitPath(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '\\' || c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// Folds "." and ".." and empty components of `text` onto `out.parts`, with
// Windows' trimming of trailing dots and blanks. Returns an error code.
DWORD AppendComponents(const std::string& text, ParsedPath& out) {
  for (std::string part : SplitPath(text)) {
    if (part.empty() || part == ".") continue;
    // This has to come before the trimming below, which would eat both dots and turn "go up" into
    // "nothing".
    if (part == "..") {
      // At the root ".." has no effect, so "C:\..\..\A" is "C:\A".
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    // A component made of dots and blanks alone, such as "...", has been trimmed away and counts
    // as absent.
    if (part.empty()) continue;
    for (char c : part) {
      // The test for control characters comes first because strchr also finds the terminating zero
      // of its list. The cast keeps bytes from 0x80 up from looking negative and so below 32.
      if (static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"|?*", c) != nullptr) return kErrorInvalidName;
    }
    out.parts.push_back(part);
  }
  return ERROR_SUCCESS;
}

// With C:\WORK as the current directory, "\X" becomes C:\X, "X" becomes C:\WORK\X, "D:\X" is taken
// as it is and "D:X" starts in the directory remembered for D. On an error `out` may be half
// filled and must not be used.
DWORD Parse(const std::string& input, ParsedPath& out) {
  if (input.empty()) return ERROR_PATH_NOT_FOUND;
  // The ANSI file calls take paths of fewer than MAX_PATH characters.
  if (input.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  const bool sep0 = input[0] == '\\' || input[0] == '/';
  // Two leading separators mean a network share, and the simulation has disks only.
  if (input.size() >= 2 && sep0 && (input[1] == '\\' || input[1] == '/')) return kErrorBadNetPath;
  const ParsedPath cur = CurrentDirectory();
  std::string rest = input;
  if (input.size() >= 2 && IsDriveLetter(input[0]) && input[1] == ':') {
    out.drive = UpperChar(input[0]);
    rest = input.substr(2);
    const bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
    if (!absolute) out.parts = CurrentDirectoryOf(out.drive).parts;
  } else if (sep0) {
    // The leading separator stays in `rest`; it yields an empty component there, which
    // AppendComponents skips.
    out.drive = cur.drive;
  } else {
    out = cur;
  }
  if (const DWORD error = AppendComponents(rest, out)) return error;
  // The drive is checked last, so a forbidden character on a missing drive is reported as an
  // invalid name and not as a missing path.
  if (!DriveAvailable(out.drive)) return ERROR_PATH_NOT_FOUND;
  return ERROR_SUCCESS;
}

// The entry of `folder` whose name matches `name` case-insensitively, or
// whose short (8.3) name does, as the system accepts either.
std::optional<std::string> FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  const std::string want = sim::detail::FoldCase(name);
  std::optional<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string stored = entry.path().filename().string();
    // The host may be case-sensitive and hold both "Readme" and "README". The exact spelling
    // therefore wins over a folded match, wherever it comes in the listing.
    if (stored == name) return stored;
    if (!found && sim::detail::FoldCase(stored) == want) found = stored;
  }
  // A generated short name contains "~", so other names are spared the second scan, in which
  // ShortNameOf lists the folder again for entries with long names.
  if (found || name.find('~') == std::string::npos) return found;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string stored = entry.path().filename().string();
    if (sim::detail::FoldCase(ShortNameOf(folder, stored)) == want) return stored;
  }
  return std::nullopt;
}

// ---- short (8.3) names ---------------------------------------------------------

bool IsShortNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes above ASCII are accepted before isalnum is asked, so the locale has no say in them.
  if (u >= 0x80) return true;
  if (std::isalnum(u)) return true;
  // The test against '\0' is needed because strchr finds the list's own terminator.
  return std::strchr("$%'-_@~`!(){}^#&", c) != nullptr && c != '\0';
}

// A name that is already a valid 8.3 name needs no other short form.
bool IsValidShortName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  const auto dot = name.find('.');
  if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) return false;
  // Without a dot, `dot` is npos and substr returns the whole name.
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), IsShortNameChar) &&
         std::all_of(ext.begin(), ext.end(), IsShortNameChar);
}

// The part of a generated short name before "~N", and its extension.
std::pair<std::string, std::string> ShortNameStem(const std::string& name) {
  auto clean = [](const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == ' ' || c == '.') continue;
      // Blanks and dots vanish, but a character not allowed in short names leaves a "_": "a+b
      // long" becomes "A_BLONG" before the cut to six.
      out += IsShortNameChar(c) ? UpperChar(c) : '_';
    }
    return out;
  };
  std::string trimmed = name;
  // Leading dots do not start an extension, so ".config" has the base "CONFIG" and no extension.
  trimmed.erase(0, trimmed.find_first_not_of('.'));
  const auto dot = trimmed.rfind('.');
  const std::string base = clean(dot == std::string::npos ? trimmed : trimmed.substr(0, dot));
  const std::string ext = dot == std::string::npos ? "" : clean(trimmed.substr(dot + 1));
  return {base.substr(0, 6), ext.substr(0, 3)};
}

// Follows the Win32 convention for returned lengths: on success the length without the terminator,
// otherwise the size needed with it. "C:\A" has 4 characters: with size 5 it is copied and 4 is
// returned, with size 4 nothing is written and 5 is returned. A null buffer just asks for the
// size.
DWORD CopyString(const std::string& text, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

namespace sim::detail {

// Upper-cases one byte without asking the locale, so comparisons come out the same on any host. In
// both ranges the small letter lies 32 above its capital, as 0xE0 goes to 0xC0. Path lookups,
// registry names and module names all fold through this function.
char UpperChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  // Latin-1 letters of the ANSI code page: à..þ except ÷.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  return c;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// `drive` has to be upper case already, as Parse makes it; the configured letters may be in either
// case.
bool DriveAvailable(char drive) {
  const auto& drives = sim::detail::TheWorld().config.drives;
  return std::any_of(drives.begin(), drives.end(), [&](char d) { return UpperChar(d) == drive; });
}

// The configured current directory, which is an absolute path.
ParsedPath CurrentDirectory() {
  ParsedPath cur;
  const std::string& dir = sim::detail::TheWorld().config.currentDir;
  if (dir.size() >= 2 && IsDriveLetter(dir[0]) && dir[1] == ':') {
    cur.drive = UpperChar(dir[0]);
    // Calling Parse here would recurse without end, since Parse itself asks for the current
    // directory.
    AppendComponents(dir.substr(2), cur);
  }
  return cur;
}

// Expects an upper-case letter. The current directory of the current drive takes precedence over
// anything in `driveDirs`, and a drive with no usable entry there starts at its root.
ParsedPath CurrentDirectoryOf(char drive) {
  const ParsedPath cur = CurrentDirectory();
  if (cur.drive == drive) return cur;
  ParsedPath other;
  other.drive = drive;
  for (const auto& [letter, dir] : sim::detail::TheWorld().config.driveDirs) {
    // An entry counts only if its directory is written with a drive and that drive is the one the
    // entry is for.
    if (UpperChar(letter) != drive || dir.size() < 2 || UpperChar(dir[0]) != drive || dir[1] != ':') continue;
    AppendComponents(dir.substr(2), other);
  }
  return other;
}

// Drive 'C' lives in the sandbox subfolder "c". The arithmetic holds for upper-case letters only.
fs::path DriveFolder(char drive) {
  return sim::detail::TheWorld().sandbox / std::string(1, static_cast<char>(drive - 'A' + 'a'));
}

// This and the two checks below use the error_code overloads, so a host path that cannot be
// examined counts as "no" and does not throw.
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}
bool IsDir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}
bool ExistsHost(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The short form of the entry `name` stored in `folder`: the name itself when
// it is a valid 8.3 name, else the first six characters and "~N", numbered
// among the entries that share those characters and extension.
std::string ShortNameOf(const fs::path& folder, const std::string& name) {
  if (IsValidShortName(name)) return name;
  const auto stem = ShortNameStem(name);
  std::vector<std::string> rivals;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string other = entry.path().filename().string();
    // Names that are valid 8.3 names take no number and so are no rivals. `name` itself is among
    // the rivals when the folder holds it.
    if (!IsValidShortName(other) && ShortNameStem(other) == stem) rivals.push_back(other);
  }
  // Sorting makes the numbers independent of the order in which the host lists the folder:
  // "Program Data" becomes PROGRA~1 and "Program Files" PROGRA~2. Numbers are worked out afresh on
  // each call, so a new file that sorts earlier shifts those after it.
  std::sort(rivals.begin(), rivals.end(), [](const std::string& a, const std::string& b) {
    const auto fa = sim::detail::FoldCase(a), fb = sim::detail::FoldCase(b);
    return fa != fb ? fa < fb : a < b;
  });
  // A name not stored in the folder is not found, which makes the index the count of rivals and
  // gives it the next free number.
  const auto index = std::find(rivals.begin(), rivals.end(), name) - rivals.begin();
  const std::string number = "~" + std::to_string(index + 1);
  // The base gives way to longer numbers to stay within eight characters: "PROGRA" with "~1", but
  // "PROGR" with "~10".
  std::string base = stem.first.substr(0, 8 - number.size());
  std::string out = base + number;
  if (!stem.second.empty()) out += "." + stem.second;
  return out;
}

std::string FoldCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = UpperChar(c);
  return out;
}

// `error` reports only what Parse refuses; a path that names nothing is still a success, as
// callers may be about to create it. Whether the entry exists is to be asked of `host`, and
// whether it could be created of `parentExists`.
ResolvedPath Resolve(const std::string& winPath) {
  ResolvedPath out;
  ParsedPath parsed;
  out.error = Parse(winPath, parsed);
  if (out.error != ERROR_SUCCESS) return out;
  // The key is the same for different spellings of a path: "c:/My Dir/./a.txt" and "C:\MY
  // DIR\A.TXT" both give "C:\MY DIR\A.TXT".
  out.key = std::string(1, parsed.drive) + ":\\";
  for (size_t i = 0; i < parsed.parts.size(); ++i) {
    if (i > 0) out.key += '\\';
    out.key += FoldCase(parsed.parts[i]);
  }
  fs::path host = DriveFolder(parsed.drive);
  // True as long as the components walked so far exist on the host. Once one is missing, nothing
  // below it is looked up.
  bool matched = IsDir(host);
  out.isRoot = parsed.parts.empty();
  if (!out.isRoot) out.name = parsed.parts.back();
  // These two values stand for a root, where the loop does not run; for other paths the last turn
  // replaces them.
  out.hostParent = host;
  out.parentExists = matched;
  for (size_t i = 0; i < parsed.parts.size(); ++i) {
    // On the last turn `host` still names the folder that holds the final component, so the parent
    // has to be taken before it is extended.
    if (i + 1 == parsed.parts.size()) {
      out.hostParent = host;
      out.parentExists = matched && IsDir(host);
    }
    std::optional<std::string> stored = matched ? FindEntry(host, parsed.parts[i]) : std::nullopt;
    if (!stored) matched = false;
    // Existing components get the spelling stored on disk, missing ones the spelling of the
    // caller. A new file thus lands inside the existing folder and not in a second one that
    // differs in case.
    host /= stored ? *stored : parsed.parts[i];
  }
  out.host = host;
  return out;
}

}  // namespace sim::detail

// "C:\Program Files\A.TXT" becomes "C:\PROGRA~1\A.TXT" when no rival sorts before that folder. The
// path must exist, because the number of a short name depends on the other entries of its folder.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
  if (longPath == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string input = longPath;
  const ResolvedPath p = Resolve(input);
  if (p.error != ERROR_SUCCESS) {
    Fail(p.error);
    return 0;
  }
  if (!ExistsHost(p.host)) {
    // The system looks the components up one after the other: the first one
    // missing is "not found", be it the last or a folder before it.
    Fail(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // The prefix stays as given; every named component is replaced by the
  // short form of the entry it names.
  std::string prefix;
  size_t at = 0;
  if (input.size() >= 2 && IsDriveLetter(input[0]) && input[1] == ':') {
    prefix = input.substr(0, 2);
    at = 2;
  }
  if (at < input.size() && (input[at] == '\\' || input[at] == '/')) {
    prefix += input[at];
    ++at;
  }
  // Walk the host folders alongside the components as written.
  ParsedPath walked;
  std::string base = prefix;
  // Parse refuses an empty path, so "." stands in for it. "C:." likewise names the directory
  // remembered for that drive.
  if (base.empty() || (base.size() == 2 && base[1] == ':')) base += ".";
  Parse(base, walked);
  std::string out = prefix;
  const std::vector<std::string> parts = SplitPath(input.substr(at));
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string piece = part;
    // "." and ".." are copied to the result as written, yet still move `walked` through
    // AppendComponents below.
    if (!part.empty() && part != "." && part != "..") {
      fs::path folder = DriveFolder(walked.drive);
      // The host folder is rebuilt for each component because a ".." may have shortened `walked`.
      for (const auto& name : walked.parts) folder /= FindEntry(folder, name).value_or(name);
      const auto stored = FindEntry(folder, part);
      // Resolve folds ".." away before it looks anything up, so "C:\GONE\..\A" passes the check
      // above if A exists; the missing folder shows up here.
      if (!stored) {
        Fail(ERROR_PATH_NOT_FOUND);
        return 0;
      }
      piece = ShortNameOf(folder, *stored);
    }
    AppendComponents(part, walked);
    // Separators after the prefix come out as backslashes, and empty parts keep the doubled and
    // trailing ones: "C:/My Folder/" can become "C:/MYFOLD~1\".
    if (i > 0) out += '\\';
    out += piece;
  }
  return CopyString(out, shortPath, size);
}

// An empty `windowsDir` in the Config makes this call and GetSystemDirectoryA fail with 0.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  const std::string& dir = sim::detail::TheWorld().config.windowsDir;
  if (dir.empty()) {
    Fail(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return CopyString(dir, buffer, size);
}

// With "C:\WINDOWS" the NT family gets "C:\WINDOWS\SYSTEM32" and returns 19, or 20 if the buffer
// holds fewer than 20 characters. LoadLibraryA accepts libraries directly inside this folder only.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  const sim::Config& config = sim::detail::TheWorld().config;
  if (config.windowsDir.empty()) {
    Fail(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return CopyString(config.windowsDir + (config.ntFamily ? "\\SYSTEM32" : "\\SYSTEM"), buffer, size);
}

// The text is returned just as configured. Note that the size comes before the buffer here, unlike
// in the two calls above.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  return CopyString(sim::detail::TheWorld().config.currentDir, buffer, size);
}

// Works on the text alone: unlike Parse it accepts shares, missing drives and characters such as
// "*", and it does not look at the host.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
  // Cleared first, so that failures, short buffers and paths ending in a separator leave it null.
  if (filePart != nullptr) *filePart = nullptr;
  if (name == nullptr || name[0] == '\0') {
    Fail(kErrorInvalidName);
    return 0;
  }
  std::string input = name;
  for (char& c : input) {
    if (c == '/') c = '\\';
  }
  // The part that stays as it is (a drive or a share) and the components
  // below it.
  std::string prefix;
  std::vector<std::string> parts;
  std::string rest;
  if (input.size() >= 2 && input[0] == '\\' && input[1] == '\\') {
    const size_t server = input.find('\\', 2);
    // With no separator after the share, `share` is npos: the whole input becomes the prefix and
    // nothing remains below it. "\\SRV\PUB\A\..\B" splits into "\\SRV\PUB" and "\A\..\B", which
    // makes "\\SRV\PUB\B".
    const size_t share = server == std::string::npos ? server : input.find('\\', server + 1);
    prefix = input.substr(0, share);
    rest = share == std::string::npos ? "" : input.substr(share);
  } else if (input.size() >= 2 && IsDriveLetter(input[0]) && input[1] == ':') {
    prefix = input.substr(0, 2);
    rest = input.substr(2);
    // "D:X" continues from the directory of drive D, while "D:\X" starts at its root. The prefix
    // keeps the letter's case as given; the lookup needs it in upper case.
    if (rest.empty() || rest[0] != '\\') parts = CurrentDirectoryOf(UpperChar(input[0])).parts;
  } else {
    const ParsedPath cur = CurrentDirectory();
    prefix = std::string(1, cur.drive) + ":";
    rest = input;
    if (input[0] != '\\') parts = cur.parts;
  }
  const bool trailing = !rest.empty() && rest.back() == '\\';
  for (std::string part : SplitPath(rest)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // The prefix is not among the parts, so ".." cannot climb above the drive or the share.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // Only the last component loses its dots and blanks, where AppendComponents trims each one:
  // "C:\A.\B. " becomes "C:\A.\B".
  if (!trailing && !parts.empty()) {
    std::string& last = parts.back();
    while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
    if (last.empty()) parts.pop_back();
  }
  std::string out = prefix + "\\";
  for (size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? "\\" : "") + parts[i];
  // A bare root already ends in the backslash added with the prefix.
  if (trailing && !parts.empty()) out += '\\';
  const DWORD length = CopyString(out, buffer, size);
  // For a buffer that is too small CopyString returns more than `size`, so no pointer is handed
  // out. For "C:\A\B.TXT" it points at "B.TXT" inside the caller's buffer.
  if (filePart != nullptr && length < size && !parts.empty() && out.back() != '\\') {
    *filePart = buffer + out.size() - parts.back().size();
  }
  return length;
}

// The handle is ignored: any module gets the configured path of the program.
DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  const std::string& path = sim::detail::TheWorld().config.modulePath;
  if (buffer == nullptr || size == 0) {
    Fail(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // For "C:\A.EXE" and size 5 the buffer receives "C:\A" with its terminator and 5 is returned. A
  // result equal to `size` thus tells the caller that the path was cut, as a complete one is
  // shorter.
  if (path.size() >= size) {
    // Cut to fit, as the system does.
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    Fail(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

// ---- the test side -----------------------------------------------------------

namespace sim {

// A path to something that does not exist is still returned, so a test can create it there; only a
// path that Parse refuses throws.
std::filesystem::path HostPath(const std::string& winPath) {
  const ResolvedPath p = Resolve(winPath);
  if (p.error != ERROR_SUCCESS) throw ScriptError("not a path of the simulated disks: " + winPath);
  return p.host;
}

// Unlike HostPath, this answers false for a malformed path or a missing drive.
bool Exists(const std::string& winPath) {
  const ResolvedPath p = Resolve(winPath);
  return p.error == ERROR_SUCCESS && ExistsHost(p.host);
}

}  // namespace sim
