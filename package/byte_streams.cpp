#include "package/byte_streams.h"

#include <algorithm>
#include <cstring>

#include "package/catalog.h"
#include "package/distribution.h"
#include "package/pump.h"
#include "platform/rtl.h"
#include "setup/state.h"
#include "ui/meter.h"

static_assert(ByteStreamBlock <= ByteStreamBufferSize, "a block fits in a stream buffer");

ScopedHandle ArchiveHandle;
ScopedHandle ImageHandle;
uint16_t SourcePos = 1;
int32_t SourceCount = 0;
uint16_t SinkPos = 1;
int32_t SinkWritten = 0;
bool ImageWriteFailed = false;
StreamChecks ArchiveChecks;

namespace {

uint8_t* SourceBuffer = nullptr;
uint8_t* SinkBuffer = nullptr;

// Reads into `at` up to `room` bytes of the archive: the number read, 0 when
// the read fails.
int32_t ReadArchive(uint8_t* at, int32_t room) {
  if (ArchiveChecks.active) {
    room = static_cast<int32_t>(std::min<int64_t>(room, ArchiveChecks.archiveSize - ArchiveChecks.delivered));
    if (room <= 0) return 0;
  }
  const int n = FileRead(ArchiveHandle.get(), at, static_cast<uint32_t>(room));
  if (n <= 0) return 0;
  ArchiveChecks.delivered += n;
  return n;
}

// The archive file has ended. Before the size the block states, the file
// itself is short, and the decoding stops at once.
void NoteEnd() {
  if (ArchiveChecks.active && ArchiveChecks.delivered < ArchiveChecks.archiveSize) {
    ArchiveChecks.archiveShort = true;
    ContinueFlag = 0;
  }
}

// Counts staged bytes about to be written into the unpacked CRC.
void CountUnpacked(const uint8_t* bytes, uint32_t size) {
  if (!ArchiveChecks.active) return;
  ArchiveChecks.unpacked.Add(bytes, size);
  ArchiveChecks.unpackedBytes += size;
}

// Writes the first `staged` bytes of the write buffer to the image: the
// count written, or -1. One that falls short stops the decoding.
int WriteImage(uint32_t staged) {
  const int written = FileWrite(ImageHandle.get(), SinkBuffer, staged);
  if (written != static_cast<int>(staged)) {
    ImageWriteFailed = true;
    ContinueFlag = 0;
  }
  return written;
}

}  // namespace

void StartStreamChecks() {
  ArchiveChecks = StreamChecks{};
  ArchiveChecks.active = true;
  ArchiveChecks.archiveSize = Distribution.block.archiveSize;
}

bool UnpackedStreamMatches() {
  return !ArchiveChecks.active || (ArchiveChecks.unpackedBytes == TotalUnpackedSize &&
                                   ArchiveChecks.unpacked.Value() == Distribution.block.unpackedCrc);
}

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
      NoteEnd();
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
    CountUnpacked(SinkBuffer, staged);
    WriteImage(staged);
    return;
  }
  count = std::min<uint16_t>(count, ByteStreamBlock);
  if (staged + count > static_cast<uint32_t>(ByteStreamBlock)) {
    CountUnpacked(SinkBuffer, staged);
    const int written = WriteImage(staged);
    if (written > 0) SinkWritten += written;
    SinkPos = 1;
    MeterUpdate(SinkWritten, TotalUnpackedSize);
  }
  std::memcpy(SinkBuffer + SinkPos - 1, buffer, count);
  SinkPos = static_cast<uint16_t>(SinkPos + count);
  actual = count;
}
