#include "integration/path_forms.h"

#include "platform/rtl.h"

std::string CommandLineNaming(const std::string& path) {
  if (path.find(' ') == std::string::npos) return path;
  return "\"" + path + "\"";
}

std::string ShortPathOr(const std::string& path, const std::string& fallback) {
  return ShortPathName(path).value_or(fallback);
}
