// The short (8.3) form a test expects the file system to give a folder or
// file name the product description chose.
#pragma once

#include <cctype>
#include <string>

// `name` itself when it is already a short name (at most eight characters,
// an optional extension of at most three, no spaces or further dots);
// otherwise the first six letters and digits of its stem, upper-cased, with
// "~1" and its upper-cased extension cut to three characters. Only the
// first name of its stem in its folder is meant: the tests make no two.
inline std::string ShortAlias(const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  const bool plain = stem.find_first_of(" .+,;=[]") == std::string::npos && ext.find(' ') == std::string::npos;
  if (plain && !stem.empty() && stem.size() <= 8 && ext.size() <= 3) return name;
  std::string alias;
  for (const char c : stem) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '.') continue;
    if (alias.size() == 6) break;
    alias += static_cast<char>(std::toupper(u));
  }
  alias += "~1";
  if (!ext.empty()) {
    alias += '.';
    for (size_t i = 0; i < ext.size() && i < 3; ++i) alias += static_cast<char>(std::toupper(static_cast<unsigned char>(ext[i])));
  }
  return alias;
}

// `path` (names parted by backslashes) with each name given its ShortAlias.
inline std::string ShortPathAlias(const std::string& path) {
  std::string result;
  for (size_t start = 0;;) {
    const size_t end = path.find('\\', start);
    result += ShortAlias(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return result;
    result += '\\';
    start = end + 1;
  }
}
