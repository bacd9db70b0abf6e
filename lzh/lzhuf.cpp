#include "lzh/lzhuf.h"

#include <cstdlib>
#include <cstring>

#include "lzh/lzh_tree.h"

using namespace lzhuf;

namespace {

void* HeapObtain(size_t size) { return std::malloc(size); }

bool HeapRelease(void* block) {
  std::free(block);
  return true;
}

const char* FailureText(LzhFailure failure) {
  return failure == LzhFailure::NoMemory ? "LZH : Cannot get memory for dictionary tables"
                                         : "LZH : Error freeing memory for dictionary tables";
}

// Everything the decoder obtains per call.
struct DecoderTables {
  uint8_t ring[N + F - 1];  // only positions 0 .. N-1 are addressed
  Tree tree;
};

// The bit reader: the bits not yet consumed at the top of a 16-bit word, and
// how many there are. Before taking bits it tops the word up to at least
// nine bits, one byte per read, so it reads at most two bytes beyond the
// last bit it uses; a failed read supplies the byte 0.
class BitReader {
 public:
  BitReader(LzhStreamProc read, void* context) : read_(read), context_(context) {}

  unsigned Bit() {
    Refill();
    const unsigned bit = buffer_ >> 15;
    buffer_ = (buffer_ << 1) & 0xFFFF;
    --count_;
    return bit;
  }

  unsigned Byte() {
    Refill();
    const unsigned byte = buffer_ >> 8;
    buffer_ = (buffer_ << 8) & 0xFFFF;
    count_ -= 8;
    return byte;
  }

  // Bytes whose bits have been taken, the last one perhaps in part.
  int64_t Used() const { return read_count_ - count_ / 8; }

 private:
  void Refill() {
    while (count_ <= 8) {
      uint8_t byte = 0;
      uint16_t actual = 0;
      read_(context_, &byte, 1, actual);
      if (actual != 1) byte = 0;
      buffer_ |= static_cast<unsigned>(byte) << (8 - count_);
      count_ += 8;
      ++read_count_;
    }
  }

  LzhStreamProc read_;
  void* context_;
  unsigned buffer_ = 0;
  int count_ = 0;
  int64_t read_count_ = 0;
};

// A literal or match-length symbol: walk from the root, one bit per level,
// then count it.
inline int DecodeChar(Tree& tree, BitReader& bits) {
  unsigned c = tree.son[R];
  while (c < static_cast<unsigned>(T)) c = tree.son[c + bits.Bit()];
  const int symbol = static_cast<int>(c) - T;
  UpdateTree(tree, symbol);
  return symbol;
}

// A match position: the upper six bits by the fixed code, the lower six
// verbatim.
inline unsigned DecodePosition(BitReader& bits) {
  unsigned b = bits.Byte();
  const unsigned upper = Positions.d_code[b];
  int extra = Positions.d_len[b] - 2;
  while (extra-- > 0) b = ((b << 1) + bits.Bit()) & 0xFFFF;
  return (upper << 6) | (b & 0x3F);
}

LzhDecoded Decode(DecoderTables& tables, int32_t total, LzhStreamProc read, void* readContext, LzhStreamProc write,
                  void* writeContext, const int32_t* continueFlag) {
  Tree& tree = tables.tree;
  uint8_t* const ring = tables.ring;
  BitReader bits(read, readContext);
  StartTree(tree);
  std::memset(ring, FillByte, StartPosition);
  std::memset(ring + StartPosition, 0, sizeof(tables.ring) - StartPosition);
  unsigned r = StartPosition;
  int64_t produced = 0;  // wide: a last match may run past INT32_MAX
  uint16_t actual = 0;
  while (produced < total && (continueFlag == nullptr || *continueFlag != 0)) {
    const int c = DecodeChar(tree, bits);
    if (c < 256) {
      uint8_t byte = static_cast<uint8_t>(c);
      write(writeContext, &byte, 1, actual);
      ring[r] = byte;
      r = (r + 1) & (N - 1);
      ++produced;
    } else {
      // Each byte is fetched after the one before it is stored, so a match
      // may overlap the bytes it produces.
      const unsigned start = (r - DecodePosition(bits) - 1) & (N - 1);
      const int length = c - 255 + THRESHOLD;
      for (int k = 0; k < length; ++k) {
        uint8_t byte = ring[(start + k) & (N - 1)];
        write(writeContext, &byte, 1, actual);
        ring[r] = byte;
        r = (r + 1) & (N - 1);
      }
      produced += length;
    }
  }
  return {produced, bits.Used()};
}

}  // namespace

const LzhTableMemory LzhDefaultTableMemory = {HeapObtain, HeapRelease};
LzhTableMemory LzhMemory = LzhDefaultTableMemory;

LzhError::LzhError(LzhFailure failure) : std::runtime_error(FailureText(failure)), failure_(failure) {}

LzhDecoded LzhDecode(int32_t total, LzhStreamProc read, void* readContext, LzhStreamProc write, void* writeContext,
                     const int32_t* continueFlag) {
  auto* const tables = static_cast<DecoderTables*>(LzhMemory.obtain(sizeof(DecoderTables)));
  if (tables == nullptr) throw LzhError(LzhFailure::NoMemory);
  LzhDecoded decoded;
  try {
    decoded = Decode(*tables, total, read, readContext, write, writeContext, continueFlag);
  } catch (...) {
    if (!LzhMemory.release(tables)) throw LzhError(LzhFailure::ReleaseFailed);
    throw;
  }
  if (!LzhMemory.release(tables)) throw LzhError(LzhFailure::ReleaseFailed);
  return decoded;
}
