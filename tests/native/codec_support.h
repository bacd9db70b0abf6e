// What the tests of the decoder and of the installer's form of it share:
// byte strings written as hex.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace codec_support {

using Bytes = std::vector<uint8_t>;

// The bytes of "E6 C6 00 00" and the like.
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  unsigned value;
  while (in >> std::hex >> value) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

}  // namespace codec_support
