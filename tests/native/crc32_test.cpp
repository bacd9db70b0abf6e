// CRC-32: the standard check value, and the eight-bytes-at-a-time table path
// agreeing with a plain bitwise computation however the bytes are split.
#include "format/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

uint32_t Bitwise(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t k = 0; k < size; ++k) {
    c ^= data[k];
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

TEST(Crc32, GivesTheStandardCheckValue) {
  EXPECT_EQ(Crc32Update(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Update(0, "", 0), 0u);
  EXPECT_EQ(Crc32Update(0x1234, "", 0), 0x1234u) << "no bytes leave the CRC as it is";
}

TEST(Crc32, AgreesWithTheBitwiseFormForEveryLengthAndSplit) {
  std::mt19937 engine(7);
  std::vector<uint8_t> bytes(300);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(engine());
  for (size_t size = 0; size <= bytes.size(); size += (size < 40 ? 1 : 37)) {
    const uint32_t expected = Bitwise(bytes.data() + 1, size);  // from an odd address too
    EXPECT_EQ(Crc32Update(0, bytes.data() + 1, size), expected) << size;
    for (size_t split : {size_t{0}, size / 3, size}) {
      Crc32 crc;
      crc.Add(bytes.data() + 1, split);
      crc.Add(bytes.data() + 1 + split, size - split);
      EXPECT_EQ(crc.Value(), expected) << size << " split at " << split;
    }
  }
}

}  // namespace
