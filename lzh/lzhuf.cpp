#include "lzh/lzhuf.h"

#include <cstdlib>
#include <cstring>

#include "lzh/lzh_tree.h"

using namespace lzhuf;

int32_t ContinueFlag = 1;

namespace {

void* HeapObtain(size_t size) { return std::malloc(size); }

bool HeapRelease(void* block) {
  std::free(block);
  return true;
}

// Everything the decoder obtains per call.
struct DecoderTables {
  uint8_t ring[N + F - 1];  // only positions 0 .. N-1 are addressed
  Tree tree;
};

constexpr const char* kNoMemory = "LZH : Cannot get memory for dictionary tables";
constexpr const char* kFreeFailed = "LZH : Error freeing memory for dictionary tables";

// The process-wide decoder state: the tables, the bit buffer (the bits not
// yet consumed, at the top of a 16-bit word) and its bit count.
DecoderTables* Tables = nullptr;
uint16_t BitBuffer = 0;
uint8_t BitCount = 0;
ByteStreamProc Source = nullptr;

// Tops the bit buffer up to at least nine bits, one byte per read; a failed
// read supplies the byte 0.
inline void Refill() {
  while (BitCount <= 8) {
    uint8_t byte = 0;
    uint16_t actual = 0;
    Source(&byte, 1, actual);
    if (actual != 1) byte = 0;
    BitBuffer = static_cast<uint16_t>(BitBuffer | (byte << (8 - BitCount)));
    BitCount = static_cast<uint8_t>(BitCount + 8);
  }
}

inline unsigned GetBit() {
  Refill();
  const unsigned bit = BitBuffer >> 15;
  BitBuffer = static_cast<uint16_t>(BitBuffer << 1);
  --BitCount;
  return bit;
}

inline unsigned GetByte() {
  Refill();
  const unsigned byte = BitBuffer >> 8;
  BitBuffer = static_cast<uint16_t>(BitBuffer << 8);
  BitCount = static_cast<uint8_t>(BitCount - 8);
  return byte;
}

inline int DecodeChar(Tree& tree) {
  unsigned c = tree.son[R];
  while (c < static_cast<unsigned>(T)) c = tree.son[c + GetBit()];
  const int symbol = static_cast<int>(c) - T;
  UpdateTree(tree, symbol);
  return symbol;
}

inline unsigned DecodePosition() {
  unsigned b = GetByte();
  const unsigned upper = Positions.d_code[b];
  int extra = Positions.d_len[b] - 2;
  while (extra-- > 0) b = ((b << 1) + GetBit()) & 0xFFFF;
  return (upper << 6) | (b & 0x3F);
}

void Decode(int32_t total, ByteStreamProc write) {
  Tree& tree = Tables->tree;
  uint8_t* const ring = Tables->ring;
  StartTree(tree);
  std::memset(ring, FillByte, StartPosition);
  std::memset(ring + StartPosition, 0, sizeof(Tables->ring) - StartPosition);
  unsigned r = StartPosition;
  int64_t produced = 0;  // wide: a last match may run past INT32_MAX
  uint16_t actual = 0;
  while (produced < total && ContinueFlag != 0) {
    const int c = DecodeChar(tree);
    if (c < 256) {
      uint8_t byte = static_cast<uint8_t>(c);
      write(&byte, 1, actual);
      ring[r] = byte;
      r = (r + 1) & (N - 1);
      ++produced;
    } else {
      const unsigned start = (r - DecodePosition() - 1) & (N - 1);
      const int length = c - 255 + THRESHOLD;
      for (int k = 0; k < length; ++k) {
        uint8_t byte = ring[(start + k) & (N - 1)];
        write(&byte, 1, actual);
        ring[r] = byte;
        r = (r + 1) & (N - 1);
      }
      produced += length;
    }
  }
}

// Gives the tables back; false when that failed.
bool ReleaseTables() {
  DecoderTables* const tables = Tables;
  Tables = nullptr;
  Source = nullptr;
  return LzhMemory.release(tables);
}

}  // namespace

const LzhTableMemory LzhDefaultTableMemory = {HeapObtain, HeapRelease};
LzhTableMemory LzhMemory = LzhDefaultTableMemory;

void LzhUnpack(int32_t total, ByteStreamProc read, ByteStreamProc write) {
  Tables = static_cast<DecoderTables*>(LzhMemory.obtain(sizeof(DecoderTables)));
  if (Tables == nullptr) throw ElzhException(kNoMemory);
  Source = read;
  BitBuffer = 0;
  BitCount = 0;
  try {
    Decode(total, write);
  } catch (...) {
    if (!ReleaseTables()) throw ElzhException(kFreeFailed);
    throw;
  }
  if (!ReleaseTables()) throw ElzhException(kFreeFailed);
}
