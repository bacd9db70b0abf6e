#include "package/lzh_unpack.h"

#include <algorithm>
#include <new>

#include "platform/scoped.h"
#include "platform/win.h"

namespace {

constexpr const char* NoMemoryText = "LZH : Cannot get memory for dictionary tables";
constexpr const char* ReleaseFailedText = "LZH : Error freeing memory for dictionary tables";

struct Callbacks {
  const ByteStreamIo& io;
  uint32_t written = 0;  // bytes passed to `write` so far
  int32_t goOn = 1;      // what the decoder reads before each symbol
};

// The decoder goes on while the user has not stopped it and the streams
// have not failed; it reads this after every refill and flush.
void NoteGoOn(Callbacks& callbacks, bool streamOk) {
  if (!streamOk || ContinueFlag == 0) callbacks.goOn = 0;
}

size_t Refill(void* context, uint8_t* buffer, size_t room) {
  auto& callbacks = *static_cast<Callbacks*>(context);
  uint16_t actual = 0;
  const bool ok = callbacks.io.read(callbacks.io.context, buffer,
                                    static_cast<uint16_t>(std::min<size_t>(room, UnpackBlock)), actual);
  NoteGoOn(callbacks, ok);
  return actual;
}

void Flush(void* context, const uint8_t* bytes, size_t size) {
  auto& callbacks = *static_cast<Callbacks*>(context);
  while (size > 0 && callbacks.goOn != 0) {
    const size_t piece = std::min<size_t>(size, UnpackBlock - callbacks.written % UnpackBlock);
    uint16_t actual = 0;
    NoteGoOn(callbacks, callbacks.io.write(callbacks.io.context, const_cast<uint8_t*>(bytes),
                                           static_cast<uint16_t>(piece), actual));
    callbacks.written += static_cast<uint32_t>(piece);
    bytes += piece;
    size -= piece;
  }
}

// Gives the decoder's tables back to the system; false (raised) when the
// system does not take them.
bool GiveBack(HLOCAL block) {
  if (LocalFree(block) == nullptr) return true;
  Raise(ElzhException(ReleaseFailedText));
  return false;
}

void GiveBackTables(HLOCAL block) { GiveBack(block); }

// The decoder's tables, given back when the owner ends.
using DecoderTables = Scoped<HLOCAL, GiveBackTables>;

}  // namespace

std::optional<LzhStatus> LzhUnpack(int32_t total, const ByteStreamIo& io, LzhInputEnd end) {
  Callbacks callbacks{io};
  NoteGoOn(callbacks, true);
  DecoderTables tables(LocalAlloc(LMEM_FIXED, sizeof(LzhDecoder)));
  if (!tables) {
    Raise(ElzhException(NoMemoryText));
    return std::nullopt;
  }
  LzhDecoder& decoder = *new (tables.get()) LzhDecoder;
  const LzhStatus status =
      LzhDecodeStream(decoder, total, {Refill, Flush, &callbacks, end}, &callbacks.goOn).status;
  if (!GiveBack(tables.release())) return std::nullopt;
  return status;
}
