// The decoder's two byte streams. ByteSource serves the compressed archive
// out of a read buffer that it fills ByteStreamPiece bytes at a time, and
// keeps the extraction dialog alive by pumping its messages; ByteSink
// gathers the unpacked bytes in blocks of 2048, moves the meter after every
// block and writes the blocks to the unpacked image ByteStreamPiece bytes at
// a time. Both stop serving once ContinueFlag is 0 (the user's confirmed
// Cancel) or a failure is recorded, and say so to the decoder, which then
// stops before its next symbol.
#pragma once

#include <cstdint>

#include "format/crc32.h"
#include "package/lzh_unpack.h"
#include "platform/explicit_lifetime.h"
#include "platform/scoped.h"
#include "platform/win.h"

// The meter's step, and the most bytes one call of either stream takes or
// gives: the most the decoder passes to one call (UnpackBlock), so that the
// streams never have to cut what it hands them.
constexpr int ByteStreamBlock = UnpackBlock;
// The most bytes one read of the archive asks for, and the most bytes staged
// before the image is written: a whole number of blocks, so that the file
// traffic is one call per 64 KB instead of one per block.
constexpr int ByteStreamPiece = 32 * ByteStreamBlock;

// What the distribution block lets the streams check
// (package/distribution.h). Inactive until the extraction pass arms them:
// the streams then read and write exactly as if these checks did not exist.
struct StreamChecks {
  bool active = false;
  int64_t archiveSize = 0;   // the archive's length: nothing past it is read
  int64_t delivered = 0;     // archive bytes read so far
  Crc32 unpacked;            // CRC of the unpacked bytes written or flushed so far,
  int64_t unpackedBytes = 0;  // and their number
};

// Why the streams stopped serving; None while they serve.
enum class StreamFailure {
  None,
  ReadFailed,    // a read of the archive failed before the size the block states
  WriteFailed,   // a write of the image failed or came back short (the disk is full)
  ArchiveShort,  // the archive ended before the size the block states, or its code ran out
  Cancelled,     // ContinueFlag was 0: the user's confirmed Cancel
};

// The decoder's two streams: the files, the buffers, the positions in them,
// the checks and the failure that ended the serving. The extraction pass
// opens the files and decides on `failure` after its single decoding.
struct ByteStreams {
  ScopedHandle archive;  // the compressed archive, open for reading
  ScopedHandle image;    // the unpacked image, open for writing
  uint8_t* sourceBuffer = nullptr;  // the start-up buffers (SetByteStreamBuffers)
  uint8_t* sinkBuffer = nullptr;
  uint32_t sourcePos = 1;    // 1-based index of the next unread byte of the read buffer
  int32_t sourceCount = 0;   // valid bytes in the read buffer
  uint32_t sinkPos = 1;      // 1-based index of the next free byte of the write buffer; 1 = empty
  // 0-based index in the write buffer where the block being filled begins;
  // 0 whenever the buffer is empty (sinkPos 1).
  uint32_t sinkBlockStart = 0;
  // Bytes of the image in completed blocks (the meter's figure): staged for
  // the image or written, less what a failed write lost; 0 at start, never
  // reset by the streams.
  int32_t sinkWritten = 0;
  StreamChecks checks;
  StreamFailure failure = StreamFailure::None;
};

// The run's streams: the context DecoderRead and DecoderWrite are called
// with. Ended by EndByteStreams.
extern ExplicitLifetime<ByteStreams> DecoderStreams;

// The decoder's sides over DecoderStreams.
ByteStreamIo DecoderStreamIo();

// Readies the streams for one decoding: empty buffers, no failure; the
// files, sinkWritten and the checks are left as they are.
void RestartByteStreams(ByteStreams& streams);

// Arms the checks for one decoding with the block's archive size; the
// counts start from 0.
void StartStreamChecks(ByteStreams& streams);

// True when the checks are inactive, or when exactly TotalUnpackedSize
// bytes were counted and their CRC is the block's. Call after the flush.
bool UnpackedStreamMatches(const ByteStreams& streams);

// Read side (`context` a ByteStreams): copies up to `count` archive bytes
// into `buffer`; `actual` is the number delivered. Refills the read buffer
// (at most ByteStreamPiece bytes) when it cannot serve the request, keeping
// what is still unread in front. `actual` is 0 at the end of the archive,
// after a failed read, once a failure is recorded or while ContinueFlag is 0
// (failure Cancelled); then no messages are pumped. After delivering it
// pumps the thread's messages once they are due (PumpMessagesWhenDue); a
// Cancel confirmed there is recorded as Cancelled.
// With the checks active it reads no byte past the archive's size, and when
// the file ends or a read fails before that size the failure is
// ArchiveShort or ReadFailed.
// Returns: true while no failure is recorded.
bool ByteSource(void* context, uint8_t* buffer, uint16_t count, uint16_t& actual);

// Write side (`context` a ByteStreams): stages `count` bytes (1-2048; a
// larger count is staged as that many calls of at most 2048) and sets
// `actual` to count. When they do not fit behind the block being
// filled, that block is complete: sinkWritten grows by its length and the
// meter is updated with sinkWritten out of TotalUnpackedSize. Once no further
// whole block fits in the write buffer (ByteStreamPiece bytes), the complete
// blocks staged are written to the image before the new bytes are staged. A
// call with count 0 is the flush: it writes everything staged and leaves
// everything else, `actual` included, as it is. Once a failure is recorded
// or while ContinueFlag is 0 (failure Cancelled) it stages and writes
// nothing and sets `actual` to 0. A write that fails or falls short records
// WriteFailed; the bytes it lost are taken off sinkWritten. With the checks
// active, every piece it writes and the flush are counted into the unpacked
// CRC first.
// Returns: true while no failure is recorded.
bool ByteSink(void* context, uint8_t* buffer, uint16_t count, uint16_t& actual);

// Hands the two start-up buffers (ByteStreamBufferSize bytes each, at least
// ByteStreamPiece) to the streams; nullptr takes them back at the end of the
// run.
void SetByteStreamBuffers(uint8_t* sourceBuffer, uint8_t* sinkBuffer);

// The run's final clean-up: closes both files (the image first) and takes
// the buffers back; the counts, checks and failure stay for the run's
// outcome.
void CloseByteStreams();

// Puts the streams back as at process start (the tests' reset): closes the
// files and ends DecoderStreams.
void EndByteStreams();
