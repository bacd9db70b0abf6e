// Hexadecimal digits as the record files and the diagnostics write them:
// upper case and a fixed number of digits, read back in either case. Plain
// code rather than the printf family, which the Windows programs do not link.
#pragma once

#include <cstdint>
#include <string>

// The `digits` lowest hex digits of `value` (1 to 8), most significant first,
// in upper case: "0000BEEF" for (0xBEEF, 8), "0A" for (10, 2).
inline std::string HexDigits(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  for (int k = digits - 1; k >= 0; --k, value >>= 4) text[static_cast<size_t>(k)] = kDigits[value & 0xF];
  return text;
}

// The value of the hex digit `c` (0-9, A-F, a-f); -1 when it is none.
constexpr int HexDigitValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// `text`, one to eight hex digits and nothing else, as a number in `value`.
// False, `value` unchanged, for an empty or longer text or any other
// character.
inline bool ParseHex(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  uint32_t parsed = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return false;
    parsed = parsed << 4 | static_cast<uint32_t>(digit);
  }
  value = parsed;
  return true;
}
