/*
 * Adapts a decoder that passes a context pointer to callbacks that take none. LzhUnpack puts both
 * callbacks in one record, and Refill and Flush get its address back as their context and forward
 * to them.
 */
#include "package/lzh_unpack.h"

#include <algorithm>
#include <new>

#include "platform/win.h"

int32_t ContinueFlag = 1;

namespace {

constexpr const char* NoMemoryText = "LZH : Cannot get memory for dictionary tables";
constexpr const char* ReleaseFailedText = "LZH : Error freeing memory for dictionary tables";

struct Callbacks {
  ByteStreamProc read;
  ByteStreamProc write;
  uint32_t written = 0;  // bytes passed to `write` so far
};

size_t Refill(void* context, uint8_t* buffer, size_t room) {
  uint16_t actual = 0;
  // Clamped before the cast: a room of 65536 would otherwise become 0, and an empty read means the
  // end of the stream.
  static_cast<Callbacks*>(context)->read(buffer, static_cast<uint16_t>(std::min<size_t>(room, UnpackBlock)), actual);
  return actual;
}

void Flush(void* context, const uint8_t* bytes, size_t size) {
  auto& callbacks = *static_cast<Callbacks*>(context);
  while (size > 0) {
    // With 2000 bytes written, the next piece is at most 48, which completes the block at 2048.
    const size_t piece = std::min<size_t>(size, UnpackBlock - callbacks.written % UnpackBlock);
    uint16_t actual = 0;
    callbacks.write(const_cast<uint8_t*>(bytes), static_cast<uint16_t>(piece), actual);
    // Advances by the piece offered, not by actual, so a short write neither shifts the block
    // boundaries nor repeats bytes.
    callbacks.written += static_cast<uint32_t>(piece);
    bytes += piece;
    size -= piece;
  }
}

}  // namespace

LzhStatus LzhUnpack(int32_t total, ByteStreamProc read, ByteStreamProc write, LzhInputEnd end) {
  Callbacks callbacks{read, write};
  HLOCAL block = LocalAlloc(LMEM_FIXED, sizeof(LzhDecoder));
  if (block == nullptr) throw ElzhException(NoMemoryText);
  LzhStatus status;
  try {
    LzhDecoder& decoder = *new (block) LzhDecoder;
    status = LzhDecodeStream(decoder, total, {Refill, Flush, &callbacks, end}, &ContinueFlag).status;
  } catch (...) {
    // LocalFree returns null on success.
    if (LocalFree(block) != nullptr) throw ElzhException(ReleaseFailedText);
    throw;
  }
  if (LocalFree(block) != nullptr) throw ElzhException(ReleaseFailedText);
  return status;
}
