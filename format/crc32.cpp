#include "format/crc32.h"

#include "format/little_endian.h"

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// The CRC of the one byte `n`.
constexpr uint32_t ByteCrc(uint32_t n) {
  uint32_t c = n;
  for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
  return c;
}
static_assert(ByteCrc(1) == 0x77073096u && ByteCrc(255) == 0x2D02EF8Du, "the CRC-32 byte table");

// Table 0 is the CRC of one byte; table k (1 to 7) carries table k-1 one byte
// further, so that eight bytes are folded in with eight look-ups. Filled when
// first used rather than stored: the programs need not carry its 8 KB.
struct Tables {
  uint32_t t[8][256];
  Tables() {
    for (uint32_t n = 0; n < 256; ++n) t[0][n] = ByteCrc(n);
    for (int k = 1; k < 8; ++k) {
      for (uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
  const auto& t = TheTables().t;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t c = ~crc;
  while (size >= 8) {
    const uint32_t low = Le32(p) ^ c;
    const uint32_t high = Le32(p + 4);
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
        t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    p += 8;
    size -= 8;
  }
  while (size-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}
