// The installer's form of the LZHUF decoder: its two byte-stream callbacks
// with their context, the shared continue flag (platform/raise.h), the
// decoder's memory from the system, and failures raised (platform/raise.h)
// as the installer's own exception class, which the top level reports in its
// error box.
#pragma once

#include <cstdint>
#include <optional>

#include "lzh/lzhuf.h"
#include "platform/exception.h"
#include "platform/raise.h"

// A byte-stream callback: delivers (read side) or accepts (write side) up to
// `count` bytes at `buffer` for the stream `context` and stores in `actual`
// how many it did. Returns false once the stream has failed or was stopped:
// the decoder then stops before its next symbol.
using ByteStreamProc = bool (*)(void* context, uint8_t* buffer, uint16_t count, uint16_t& actual);

// The decoder's two sides and the context both are called with.
struct ByteStreamIo {
  ByteStreamProc read;
  ByteStreamProc write;
  void* context;
};

// The most bytes LzhUnpack passes to one call of either callback.
constexpr uint16_t UnpackBlock = 2048;

// Raised when the decoder's memory cannot be obtained or given back.
class ElzhException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ElzhException"; }
};

// Decodes one bare LZHUF stream into `total` bytes (nothing when total <= 0)
// with LzhDecodeStream. `io.read` is asked for up to UnpackBlock bytes at a
// time; a read that delivers nothing is the end of the stream, after which
// the stream counts as run out (`end` Ends) or is decoded on with zero bits
// (`end` Zeros). `io.write` receives the first `total` unpacked bytes in order,
// in pieces that never cross a multiple of UnpackBlock bytes of the stream,
// so a sink that writes whole blocks sees the same blocks however the
// decoder cuts its output; its actual is not looked at.
// Stops before the next symbol once ContinueFlag is 0 or a callback has
// returned false; after a false from `write` nothing more is written.
// Returns: Done, RanOut, Damaged (the last match ran past the total) or
// Stopped; nothing when it raised ElzhException: before calling anything
// when the decoder's memory cannot be obtained ("LZH : Cannot get memory for
// dictionary tables"), and after decoding when it cannot be given back ("LZH
// : Error freeing memory for dictionary tables"). The memory is given back
// on every way out, also when an exception (the native build's) passes
// through from a callback; that its giving back failed is then raised too.
std::optional<LzhStatus> LzhUnpack(int32_t total, const ByteStreamIo& io, LzhInputEnd end = LzhInputEnd::Zeros);
