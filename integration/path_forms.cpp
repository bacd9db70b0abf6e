/*
 * Quotes a path for a command line only when it contains a blank.
 */
#include "integration/path_forms.h"

std::string CommandLineNaming(const std::string& path) {
  if (path.find(' ') == std::string::npos) return path;
  return "\"" + path + "\"";
}
