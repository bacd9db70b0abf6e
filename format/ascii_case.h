// Upper-casing as names are compared here: the letters a-z made A-Z, every
// other byte (the code page's own letters included) unchanged.
#pragma once

#include <string>

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string AsciiUpperCase(std::string text) {
  for (char& c : text) c = AsciiUpper(c);
  return text;
}
