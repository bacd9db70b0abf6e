/*
 * Cuts and joins Windows paths purely as text, without asking the file system, so a path need not
 * exist and a relative one is not resolved. The extension functions share one search for the dot,
 * and drives are compared by their upper-cased prefixes.
 */
#include "setup/paths.h"

#include "format/ascii_case.h"

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

// A dot in a folder's name starts no extension: in "C:\a.b\file" the last dot, at 4, has a
// backslash after it at 6, so the result is npos.
static std::string::size_type ExtensionStart(const std::string& name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return std::string::npos;
  if (name.find_first_of("\\:", dot + 1) != std::string::npos) return std::string::npos;
  return dot;
}

std::string ExtractExtension(const std::string& name) {
  const auto dot = ExtensionStart(name);
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeExtension(const std::string& name, const std::string& ext) {
  const auto dot = ExtensionStart(name);
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

std::string VolumeFileName(const std::string& first, int k) {
  return k == 1 ? first : ChangeExtension(first, ".00" + std::to_string(k));
}

std::string UpperCase(const std::string& text) { return AsciiUpperCase(text); }

std::string DriveOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return UpperCase(path.substr(0, 2));
  if (path.rfind("\\\\", 0) == 0) {
    const auto server = path.find('\\', 2);
    // With no backslash after the share, npos makes substr take the whole path: "\\srv\pub" gives
    // "\\SRV\PUB".
    const auto share = server == std::string::npos ? server : path.find('\\', server + 1);
    return UpperCase(path.substr(0, share));
  }
  return "";
}

bool OnAnotherDrive(const std::string& a, const std::string& b) {
  const std::string driveA = DriveOf(a), driveB = DriveOf(b);
  return !driveA.empty() && !driveB.empty() && driveA != driveB;
}

std::string ExtractFilePath(const std::string& path) {
  const auto sep = path.find_last_of("\\:");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// A root keeps its backslash because "C:" alone means the current folder of that drive.
std::string WithoutTrailingBackslash(std::string path) {
  while (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
  return path;
}

std::string FolderOf(const std::string& path) { return WithoutTrailingBackslash(ExtractFilePath(path)); }
