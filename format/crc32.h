// CRC-32 as zip and PNG compute it: the reflected polynomial 0xEDB88320,
// initial value and final complement 0xFFFFFFFF. Table-driven, eight bytes
// per step. Plain computation, no platform.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC of `size` bytes at `data` following bytes whose CRC is `crc` (0
// for none): Crc32Update(Crc32Update(0, a), b) is the CRC of a then b.
// Crc32Update(0, "123456789", 9) is 0xCBF43926.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t size);

// A CRC that grows as bytes are added; Value() is the CRC of all of them.
class Crc32 {
 public:
  void Add(const void* data, size_t size) { crc_ = Crc32Update(crc_, data, size); }
  uint32_t Value() const { return crc_; }
  void Reset() { crc_ = 0; }

 private:
  uint32_t crc_ = 0;
};
