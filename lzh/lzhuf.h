// LZHUF decoder: LZSS over a 4096-byte ring with an adaptive Huffman code for
// literals and match lengths and a fixed prefix code for the upper six bits
// of match positions. Plain computation: all input and output go through the
// two callbacks the caller passes, each with a context pointer of the
// caller's own, so a caller needs no globals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// A byte-stream callback with the caller's context: delivers (read side) or
// accepts (write side) up to `count` bytes at `buffer` and stores in `actual`
// how many it did. `context` is the pointer passed beside the callback.
using LzhStreamProc = void (*)(void* context, uint8_t* buffer, uint16_t count, uint16_t& actual);

// The same callback without a context: the installer's form (LzhUnpack in
// package/lzh_unpack.h).
using ByteStreamProc = void (*)(uint8_t* buffer, uint16_t count, uint16_t& actual);

// What a decoding did.
struct LzhDecoded {
  // Bytes handed to the write callback: the total, or up to 59 more when the
  // last match crosses it, or fewer when the continue flag stopped it.
  int64_t produced = 0;
  // Compressed bytes whose bits the decoding used. A stream shorter than
  // this ran out: its missing bytes were decoded as zero bits.
  int64_t used = 0;
};

// The decoder's own failures. what() is the text the installer reports.
enum class LzhFailure {
  NoMemory,       // "LZH : Cannot get memory for dictionary tables"
  ReleaseFailed,  // "LZH : Error freeing memory for dictionary tables"
};

class LzhError : public std::runtime_error {
 public:
  explicit LzhError(LzhFailure failure);
  LzhFailure Failure() const { return failure_; }

 private:
  LzhFailure failure_;
};

// Decodes one bare LZHUF stream, producing `total` bytes (nothing when total
// <= 0). Pulls compressed bytes one at a time through read(readContext, ...):
// a read whose actual is not 1 supplies the byte 0, so a stream that ends
// early is decoded on with zero bits. Hands every unpacked byte, one at a
// time and in order, to write(writeContext, ...); its actual is not looked
// at, and a match that crosses `total` is written whole. When continueFlag is
// not null, decoding stops before the next symbol once *continueFlag is 0
// (a callback may clear it). Never asks for more than LzhMaxReadAhead bytes
// beyond the last byte whose bits it uses.
// Throws LzhError(NoMemory) before calling anything when its tables cannot
// be obtained, LzhError(ReleaseFailed) when they cannot be given back (also
// in place of an exception from a callback, which otherwise passes through
// after the tables are given back). Each call has its own state, so a
// callback may run a decoding of its own.
LzhDecoded LzhDecode(int32_t total, LzhStreamProc read, void* readContext, LzhStreamProc write, void* writeContext,
                     const int32_t* continueFlag = nullptr);

// The most compressed bytes the decoder asks for beyond the last byte whose
// bits it has used: a reader that knows the stream's length may treat more
// requests than this past the end as a stream that was cut short.
constexpr int LzhMaxReadAhead = 8;

// Where LzhDecode obtains its tables (one block of about 16 KB per call) and
// gives them back. obtain returns nullptr when it cannot; release returns
// false when it fails. The defaults use the C heap; tests swap in failing
// ones and must put LzhDefaultTableMemory back.
struct LzhTableMemory {
  void* (*obtain)(size_t size);
  bool (*release)(void* block);
};
extern LzhTableMemory LzhMemory;
extern const LzhTableMemory LzhDefaultTableMemory;
