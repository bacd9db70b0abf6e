#include "integration/path_forms.h"

#include <cstring>

#include "platform/win.h"
#include "setup/paths.h"

std::string CommandLineNaming(const std::string& path) {
  if (path.find(' ') == std::string::npos) return path;
  return "\"" + path + "\"";
}

std::string ShortPathOr(const std::string& path, const std::string& fallback) {
  constexpr DWORD BufferSize = 255;
  char buffer[BufferSize + 1] = {};
  const std::string start = fallback.substr(0, BufferSize - 1);
  std::memcpy(buffer, start.c_str(), start.size() + 1);
  const std::string longPath = SystemPath(path);
  const DWORD length = GetShortPathNameA(longPath.c_str(), buffer, BufferSize);
  // A form that did not fit leaves the buffer as it was on the system, but
  // it is not relied on: only a complete short path replaces the fallback.
  if (length == 0 || length >= BufferSize) return start;
  return buffer;
}
