// LZHUF decoder: LZSS over a 4096-byte ring with an adaptive Huffman code for
// literals and match lengths and a fixed prefix code for the upper six bits
// of match positions. Plain computation: all input and output go through the
// two callbacks the caller passes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/exception.h"

// A byte-stream callback: delivers (read side) or accepts (write side) up to
// `count` bytes at `buffer` and stores in `actual` how many it did.
using ByteStreamProc = void (*)(uint8_t* buffer, uint16_t count, uint16_t& actual);

// 1 = go on, 0 = stop. Shared by the two long stages, the decoder and its
// byte streams; the decoder reads it before every symbol.
extern int32_t ContinueFlag;

// Raised when the decoder's tables cannot be obtained or released.
class ElzhException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ElzhException"; }
};

// Decodes one bare LZHUF stream, producing `total` bytes (nothing when total
// <= 0). Pulls compressed bytes one at a time through `read` (a read whose
// actual is not 1 supplies the byte 0) and hands every unpacked byte, one at a
// time and in order, to `write` (its actual is not looked at; a match that
// crosses `total` is written whole). Stops before the next symbol once
// ContinueFlag is 0. Throws ElzhException when its tables cannot be obtained
// ("LZH : Cannot get memory for dictionary tables") or released ("LZH : Error
// freeing memory for dictionary tables"); exceptions from a callback pass
// through after the tables are released. One decoding at a time: the
// decoder's state is process-wide.
void LzhUnpack(int32_t total, ByteStreamProc read, ByteStreamProc write);

// The most compressed bytes the decoder asks for beyond the last byte whose
// bits it has used: a reader that knows the stream's length may treat more
// requests than this past the end as a stream that was cut short.
constexpr int LzhMaxReadAhead = 8;

// Where LzhUnpack obtains its tables (one block of about 8.5 KB per call) and
// gives them back. obtain returns nullptr when it cannot; release returns
// false when it fails. The defaults use the C heap; tests swap in failing
// ones and must put LzhDefaultTableMemory back.
struct LzhTableMemory {
  void* (*obtain)(size_t size);
  bool (*release)(void* block);
};
extern LzhTableMemory LzhMemory;
extern const LzhTableMemory LzhDefaultTableMemory;
