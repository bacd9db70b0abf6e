// Little-endian fields of the distribution's file formats (the catalogue, the
// distribution block, the PE headers): read from and written to byte arrays
// whatever the host's byte order.
#pragma once

#include <cstdint>
#include <vector>

// The 16-bit and 32-bit values whose lowest byte is at p[0].
inline uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Writes `value` to p[0..3], lowest byte first.
inline void SetLe32(uint8_t* p, uint32_t value) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(value >> (8 * k));
}

// Appends `value` to `out`, lowest byte first.
inline void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
}
