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

ExplicitLifetime<ByteStreams> DecoderStreams;

namespace {

// Records why the streams stop serving; the first failure stays.
void Fail(ByteStreams& streams, StreamFailure failure) {
  if (streams.failure == StreamFailure::None) streams.failure = failure;
}

// True while the streams serve: no failure yet, and no Cancel (which is
// recorded here as the failure Cancelled).
bool Serving(ByteStreams& streams) {
  if (ContinueFlag == 0) Fail(streams, StreamFailure::Cancelled);
  return streams.failure == StreamFailure::None;
}

// Reads into `at` up to `room` bytes of the archive: the number read, 0 at
// the end of the archive or when the read fails. With the checks active, an
// end or a failure before the archive's size stops the decoding at once.
int32_t ReadArchive(ByteStreams& streams, uint8_t* at, int32_t room) {
  StreamChecks& checks = streams.checks;
  if (checks.active) {
    room = static_cast<int32_t>(std::min<int64_t>(room, checks.archiveSize - checks.delivered));
    if (room <= 0) return 0;
  }
  const int n = FileRead(streams.archive.get(), at, static_cast<uint32_t>(room));
  if (n <= 0) {
    if (checks.active) Fail(streams, n < 0 ? StreamFailure::ReadFailed : StreamFailure::ArchiveShort);
    return 0;
  }
  checks.delivered += n;
  return n;
}

// Counts staged bytes about to be written into the unpacked CRC.
void CountUnpacked(StreamChecks& checks, const uint8_t* bytes, uint32_t size) {
  if (!checks.active) return;
  checks.unpacked.Add(bytes, size);
  checks.unpackedBytes += size;
}

// Counts the first `staged` bytes of the write buffer into the unpacked CRC
// and writes them to the image. One that falls short records WriteFailed
// and takes what it lost off sinkWritten.
void WriteImage(ByteStreams& streams, uint32_t staged) {
  CountUnpacked(streams.checks, streams.sinkBuffer, staged);
  const int written = FileWrite(streams.image.get(), streams.sinkBuffer, staged);
  if (written != static_cast<int>(staged)) {
    Fail(streams, StreamFailure::WriteFailed);
    streams.sinkWritten -= static_cast<int32_t>(staged) - std::max(written, 0);
  }
}

}  // namespace

ByteStreamIo DecoderStreamIo() { return {DecoderRead, DecoderWrite, &*DecoderStreams}; }

void RestartByteStreams(ByteStreams& streams) {
  streams.sourcePos = 1;
  streams.sourceCount = 0;
  streams.sinkPos = 1;
  streams.sinkBlockStart = 0;
  streams.failure = StreamFailure::None;
}

void StartStreamChecks(ByteStreams& streams) {
  streams.checks = StreamChecks{};
  streams.checks.active = true;
  streams.checks.archiveSize = Distribution.block.archiveSize;
}

bool UnpackedStreamMatches(const ByteStreams& streams) {
  const StreamChecks& checks = streams.checks;
  return !checks.active ||
         (checks.unpackedBytes == TotalUnpackedSize && checks.unpacked.Value() == Distribution.block.unpackedCrc);
}

void SetByteStreamBuffers(uint8_t* sourceBuffer, uint8_t* sinkBuffer) {
  DecoderStreams->sourceBuffer = sourceBuffer;
  DecoderStreams->sinkBuffer = sinkBuffer;
}

void CloseByteStreams() {
  if (!DecoderStreams.active()) return;
  DecoderStreams->image.reset();
  DecoderStreams->archive.reset();
  SetByteStreamBuffers(nullptr, nullptr);
}

void EndByteStreams() {
  CloseByteStreams();
  DecoderStreams.End();
}

bool ByteSource(void* context, uint8_t* buffer, uint16_t count, uint16_t& actual) {
  ByteStreams& streams = *static_cast<ByteStreams*>(context);
  actual = 0;
  if (!Serving(streams)) return false;
  count = std::min<uint16_t>(count, ByteStreamBlock);
  const int64_t pos = streams.sourcePos;
  if (pos > streams.sourceCount || pos + count > int64_t{streams.sourceCount} + 1) {
    if (pos > streams.sourceCount) {
      streams.sourceCount = ReadArchive(streams, streams.sourceBuffer, ByteStreamPiece);
    } else {
      const int32_t unread = static_cast<int32_t>(streams.sourceCount - pos + 1);
      std::memmove(streams.sourceBuffer, streams.sourceBuffer + streams.sourcePos - 1, static_cast<size_t>(unread));
      streams.sourceCount = unread + ReadArchive(streams, streams.sourceBuffer + unread, ByteStreamPiece - unread);
    }
    if (streams.sourceCount == 0) return streams.failure == StreamFailure::None;
    streams.sourcePos = 1;
  }
  const uint16_t delivered =
      static_cast<uint16_t>(std::min<int64_t>(count, int64_t{streams.sourceCount} - streams.sourcePos + 1));
  std::memcpy(buffer, streams.sourceBuffer + streams.sourcePos - 1, delivered);
  streams.sourcePos += delivered;
  actual = delivered;
  PumpMessagesWhenDue();
  return Serving(streams);
}

bool ByteSink(void* context, uint8_t* buffer, uint16_t count, uint16_t& actual) {
  ByteStreams& streams = *static_cast<ByteStreams*>(context);
  if (!Serving(streams)) {
    actual = 0;
    return false;
  }
  if (count > ByteStreamBlock) {
    // More than a block (no caller of the decoder's passes that): staged a
    // block at a time, so that no byte is dropped.
    uint16_t taken = 0;
    while (taken < count && Serving(streams)) {
      uint16_t part = 0;
      ByteSink(&streams, buffer + taken, std::min<uint16_t>(static_cast<uint16_t>(count - taken), ByteStreamBlock),
               part);
      taken = static_cast<uint16_t>(taken + part);
    }
    actual = taken;
    return streams.failure == StreamFailure::None;
  }
  uint32_t staged = streams.sinkPos - 1u;
  if (streams.sinkBlockStart > staged) streams.sinkBlockStart = 0;  // the buffer was emptied from outside
  if (count == 0) {
    WriteImage(streams, staged);
    return streams.failure == StreamFailure::None;
  }
  if (staged - streams.sinkBlockStart + count > static_cast<uint32_t>(ByteStreamBlock)) {
    streams.sinkWritten += static_cast<int32_t>(staged - streams.sinkBlockStart);
    streams.sinkBlockStart = staged;
    if (staged + ByteStreamBlock > static_cast<uint32_t>(ByteStreamPiece)) {
      WriteImage(streams, staged);
      staged = 0;
      streams.sinkBlockStart = 0;
    }
    MeterUpdate(streams.sinkWritten, TotalUnpackedSize);
  }
  std::memcpy(streams.sinkBuffer + staged, buffer, count);
  streams.sinkPos = staged + count + 1;
  actual = count;
  return streams.failure == StreamFailure::None;
}
