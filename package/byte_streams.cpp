#include "package/byte_streams.h"

#include <algorithm>
#include <cstring>

#include "package/catalog.h"
#include "package/distribution.h"
#include "package/pump.h"
#include "platform/rtl.h"
#include "setup/state.h"
#include "ui/meter.h"

static_assert(ByteStreamPiece <= ByteStreamBufferSize, "a piece fits in a stream buffer");
static_assert(ByteStreamPiece % ByteStreamBlock == 0, "a piece is a whole number of blocks");

ExplicitLifetime<ScopedHandle> ArchiveHandle;
ExplicitLifetime<ScopedHandle> ImageHandle;
uint32_t SourcePos = 1;
int32_t SourceCount = 0;
uint32_t SinkPos = 1;
int32_t SinkWritten = 0;
bool ImageWriteFailed = false;
StreamChecks ArchiveChecks;

namespace {

uint8_t* SourceBuffer = nullptr;
uint8_t* SinkBuffer = nullptr;
// 0-based index in the write buffer where the block being filled begins;
// 0 whenever the buffer is empty (SinkPos 1).
uint32_t SinkBlockStart = 0;

// Reads into `at` up to `room` bytes of the archive: the number read, 0 when
// the read fails.
int32_t ReadArchive(uint8_t* at, int32_t room) {
  if (ArchiveChecks.active) {
    room = static_cast<int32_t>(std::min<int64_t>(room, ArchiveChecks.archiveSize - ArchiveChecks.delivered));
    if (room <= 0) return 0;
  }
  const int n = FileRead(ArchiveHandle->get(), at, static_cast<uint32_t>(room));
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

// Counts the first `staged` bytes of the write buffer into the unpacked CRC
// and writes them to the image. One that falls short stops the decoding and
// takes what it lost off SinkWritten.
void WriteImage(uint32_t staged) {
  CountUnpacked(SinkBuffer, staged);
  const int written = FileWrite(ImageHandle->get(), SinkBuffer, staged);
  if (written != static_cast<int>(staged)) {
    ImageWriteFailed = true;
    ContinueFlag = 0;
    SinkWritten -= static_cast<int32_t>(staged) - std::max(written, 0);
  }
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

void CloseByteStreams() {
  ImageHandle.End();
  ArchiveHandle.End();
  SetByteStreamBuffers(nullptr, nullptr);
}

void EndByteStreams() {
  CloseByteStreams();
  SourcePos = 1;
  SourceCount = 0;
  SinkPos = 1;
  SinkBlockStart = 0;
  SinkWritten = 0;
  ImageWriteFailed = false;
  ArchiveChecks = StreamChecks{};
}

void ByteSource(uint8_t* buffer, uint16_t count, uint16_t& actual) {
  if (ContinueFlag == 0) {
    actual = 0;
    return;
  }
  count = std::min<uint16_t>(count, ByteStreamBlock);
  const int64_t pos = SourcePos;
  if (pos > SourceCount || pos + count > int64_t{SourceCount} + 1) {
    if (pos > SourceCount) {
      SourceCount = ReadArchive(SourceBuffer, ByteStreamPiece);
    } else {
      const int32_t unread = static_cast<int32_t>(SourceCount - pos + 1);
      std::memmove(SourceBuffer, SourceBuffer + SourcePos - 1, static_cast<size_t>(unread));
      SourceCount = unread + ReadArchive(SourceBuffer + unread, ByteStreamPiece - unread);
    }
    if (SourceCount == 0) {
      actual = 0;
      NoteEnd();
      return;
    }
    SourcePos = 1;
  }
  const uint16_t delivered = static_cast<uint16_t>(std::min<int64_t>(count, int64_t{SourceCount} - SourcePos + 1));
  std::memcpy(buffer, SourceBuffer + SourcePos - 1, delivered);
  SourcePos += delivered;
  actual = delivered;
  PumpMessagesWhenDue();
}

void ByteSink(uint8_t* buffer, uint16_t count, uint16_t& actual) {
  if (ContinueFlag == 0) {
    actual = 0;
    return;
  }
  if (count > ByteStreamBlock) {
    // More than a block (no caller of the decoder's passes that): staged a
    // block at a time, so that no byte is dropped.
    uint16_t taken = 0;
    while (taken < count && ContinueFlag != 0) {
      uint16_t part = 0;
      ByteSink(buffer + taken, std::min<uint16_t>(static_cast<uint16_t>(count - taken), ByteStreamBlock), part);
      taken = static_cast<uint16_t>(taken + part);
    }
    actual = taken;
    return;
  }
  uint32_t staged = SinkPos - 1u;
  if (SinkBlockStart > staged) SinkBlockStart = 0;  // the buffer was emptied from outside
  if (count == 0) {
    WriteImage(staged);
    return;
  }
  if (staged - SinkBlockStart + count > static_cast<uint32_t>(ByteStreamBlock)) {
    SinkWritten += static_cast<int32_t>(staged - SinkBlockStart);
    SinkBlockStart = staged;
    if (staged + ByteStreamBlock > static_cast<uint32_t>(ByteStreamPiece)) {
      WriteImage(staged);
      staged = 0;
      SinkBlockStart = 0;
    }
    MeterUpdate(SinkWritten, TotalUnpackedSize);
  }
  std::memcpy(SinkBuffer + staged, buffer, count);
  SinkPos = staged + count + 1;
  actual = count;
}
