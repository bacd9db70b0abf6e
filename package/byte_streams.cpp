#include "package/byte_streams.h"

#include <algorithm>
#include <cstring>

#include "package/catalog.h"
#include "package/pump.h"
#include "platform/rtl.h"
#include "setup/state.h"
#include "ui/meter.h"

static_assert(ByteStreamBlock <= ByteStreamBufferSize, "a block fits in a stream buffer");

HANDLE ArchiveHandle = INVALID_HANDLE_VALUE;
HANDLE ImageHandle = INVALID_HANDLE_VALUE;
uint16_t SourcePos = 1;
int32_t SourceCount = 0;
uint16_t SinkPos = 1;
int32_t SinkWritten = 0;

namespace {

uint8_t* SourceBuffer = nullptr;
uint8_t* SinkBuffer = nullptr;

// Reads into `at` up to `room` bytes of the archive: the number read, 0 when
// the read fails.
int32_t ReadArchive(uint8_t* at, int32_t room) {
  const int n = FileRead(ArchiveHandle, at, static_cast<uint32_t>(room));
  return n > 0 ? n : 0;
}

}  // namespace

void SetByteStreamBuffers(uint8_t* sourceBuffer, uint8_t* sinkBuffer) {
  SourceBuffer = sourceBuffer;
  SinkBuffer = sinkBuffer;
}

void ByteSource(uint8_t* buffer, uint16_t count, uint16_t& actual) {
  if (ContinueFlag == 0) {
    actual = 0;
    return;
  }
  count = std::min<uint16_t>(count, ByteStreamBlock);
  if (SourcePos > SourceCount || SourcePos + count > SourceCount + 1) {
    if (SourcePos > SourceCount) {
      SourceCount = ReadArchive(SourceBuffer, ByteStreamBlock);
    } else {
      const int32_t unread = SourceCount - SourcePos + 1;
      std::memmove(SourceBuffer, SourceBuffer + SourcePos - 1, static_cast<size_t>(unread));
      SourceCount = unread + ReadArchive(SourceBuffer + unread, ByteStreamBlock - unread);
    }
    if (SourceCount == 0) {
      actual = 0;
      return;
    }
    SourcePos = 1;
  }
  const uint16_t delivered = static_cast<uint16_t>(std::min<int32_t>(count, SourceCount - SourcePos + 1));
  std::memcpy(buffer, SourceBuffer + SourcePos - 1, delivered);
  SourcePos = static_cast<uint16_t>(SourcePos + delivered);
  actual = delivered;
  PumpMessagesWhenDue();
}

void ByteSink(uint8_t* buffer, uint16_t count, uint16_t& actual) {
  if (ContinueFlag == 0) {
    actual = 0;
    return;
  }
  const uint32_t staged = SinkPos - 1u;
  if (count == 0) {
    FileWrite(ImageHandle, SinkBuffer, staged);
    return;
  }
  count = std::min<uint16_t>(count, ByteStreamBlock);
  if (staged + count > static_cast<uint32_t>(ByteStreamBlock)) {
    const int written = FileWrite(ImageHandle, SinkBuffer, staged);
    if (written > 0) SinkWritten += written;
    SinkPos = 1;
    MeterUpdate(SinkWritten, TotalUnpackedSize);
  }
  std::memcpy(SinkBuffer + SinkPos - 1, buffer, count);
  SinkPos = static_cast<uint16_t>(SinkPos + count);
  actual = count;
}
