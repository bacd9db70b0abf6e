// What the tests of the decoder and of the installer's form of it share:
// byte strings written as hex, and table memory that counts what is obtained
// and given back, or fails.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "lzh/lzhuf.h"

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

// Blocks obtained and released through CountingObtain and CountingRelease.
inline int Obtained = 0;
inline int Released = 0;
inline void* CountingObtain(size_t size) {
  ++Obtained;
  return LzhDefaultTableMemory.obtain(size);
}
inline bool CountingRelease(void* block) {
  ++Released;
  return LzhDefaultTableMemory.release(block);
}
// Obtains nothing.
inline void* FailingObtain(size_t) { return nullptr; }
// Gives the block back, then reports that it could not.
inline bool FailingRelease(void* block) {
  LzhDefaultTableMemory.release(block);
  return false;
}

}  // namespace codec_support
