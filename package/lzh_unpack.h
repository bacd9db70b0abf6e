// The installer's form of the LZHUF decoder: one-byte callbacks without a
// context, the shared continue flag, and failures raised as the installer's
// own exception class, which the top level reports in its error box.
#pragma once

#include <cstdint>

#include "lzh/lzhuf.h"
#include "platform/exception.h"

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
// <= 0), through LzhDecode: pulls compressed bytes one at a time through
// `read` (a read whose actual is not 1 supplies the byte 0) and hands every
// unpacked byte, one at a time and in order, to `write` (its actual is not
// looked at; a match that crosses `total` is written whole). Stops before the
// next symbol once ContinueFlag is 0. Throws ElzhException when the tables
// cannot be obtained ("LZH : Cannot get memory for dictionary tables") or
// released ("LZH : Error freeing memory for dictionary tables"); exceptions
// from a callback pass through after the tables are released.
void LzhUnpack(int32_t total, ByteStreamProc read, ByteStreamProc write);
