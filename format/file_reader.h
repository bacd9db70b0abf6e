// How the format readers read a file: by position, through a callback, so
// that the same code reads the installer's own file, a tool's file on the
// host and a file held in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>

// Reads `count` bytes of a file at `position` into `buffer`; false when they
// cannot all be read.
using FileReader = std::function<bool(uint64_t position, uint8_t* buffer, uint32_t count)>;

// The reader of the `size` bytes at `bytes`, which must outlive it: false
// for any byte past the end.
inline FileReader MemoryReader(const uint8_t* bytes, uint64_t size) {
  return [bytes, size](uint64_t position, uint8_t* buffer, uint32_t count) {
    if (position > size || count > size - position) return false;
    if (count > 0) std::memcpy(buffer, bytes + position, count);
    return true;
  };
}
