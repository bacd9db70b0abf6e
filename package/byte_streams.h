// The decoder's two byte streams. ByteSource serves the compressed archive
// out of a read buffer that it fills ByteStreamPiece bytes at a time, and
// keeps the extraction dialog alive by pumping its messages; ByteSink
// gathers the unpacked bytes in blocks of 2048, moves the meter after every
// block and writes the blocks to the unpacked image ByteStreamPiece bytes at
// a time. Both stop serving once ContinueFlag is 0: that is how a confirmed
// Cancel ends the decoding.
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

// Set by the extraction pass around its single decoding.
extern ExplicitLifetime<ScopedHandle> ArchiveHandle;  // the compressed archive, open for reading
extern ExplicitLifetime<ScopedHandle> ImageHandle;    // the unpacked image, open for writing
extern uint32_t SourcePos;    // 1-based index of the next unread byte of the read buffer
extern int32_t SourceCount;   // valid bytes in the read buffer
extern uint32_t SinkPos;      // 1-based index of the next free byte of the write buffer; 1 = empty
// Bytes of the image in completed blocks (the meter's figure): staged for
// the image or written, less what a failed write lost; 0 at start, never
// reset by the streams.
extern int32_t SinkWritten;
// Set by ByteSink when a write of the image failed or came back short (the
// disk is full): it also sets ContinueFlag to 0, so the decoder stops before
// its next symbol. Cleared by the extraction pass before it decodes.
extern bool ImageWriteFailed;

// What the distribution block lets the streams check
// (package/distribution.h). Inactive until the extraction pass arms them:
// the streams then read and write exactly as if these checks did not exist.
struct StreamChecks {
  bool active = false;
  int64_t archiveSize = 0;   // the archive's length: nothing past it is read
  int64_t delivered = 0;     // archive bytes read so far
  bool archiveShort = false;  // the archive ran out: see ByteSource and the extraction pass
  Crc32 unpacked;            // CRC of the unpacked bytes written or flushed so far,
  int64_t unpackedBytes = 0;  // and their number
};
extern StreamChecks ArchiveChecks;

// Arms the checks for one decoding with the block's archive size; the
// counts start from 0.
void StartStreamChecks();

// True when the checks are inactive, or when exactly TotalUnpackedSize
// bytes were counted and their CRC is the block's. Call after the flush.
bool UnpackedStreamMatches();

// Read side: copies up to `count` archive bytes into `buffer`; `actual` is
// the number delivered. Refills the read buffer (at most ByteStreamPiece
// bytes) when it cannot serve the request, keeping what is still unread in
// front. `actual`
// is 0 at the end of the archive, after a failed read, or while ContinueFlag
// is 0; then no messages are pumped. After delivering it pumps the thread's
// messages once they are due (PumpMessagesWhenDue).
// With the checks active it reads no byte past the archive's size, and when
// the file ends before that size the archive counts as cut short
// (archiveShort set, ContinueFlag 0, so the decoder stops before its next
// symbol).
void ByteSource(uint8_t* buffer, uint16_t count, uint16_t& actual);

// Write side: stages `count` bytes (1-2048; a larger count is staged as
// that many calls of at most 2048) and sets `actual` to count. When
// they do not fit behind the block being filled, that block is complete:
// SinkWritten grows by its length and the meter is updated with SinkWritten
// out of TotalUnpackedSize. Once no further whole block fits in the write
// buffer (ByteStreamPiece bytes), the complete blocks staged are written to
// the image before the new bytes are staged. A call with count 0 is the
// flush: it writes everything staged and leaves everything else, `actual`
// included, as it is. While ContinueFlag is 0 it stages and writes nothing
// and sets `actual` to 0. Every write is checked (ImageWriteFailed); the
// bytes a failed write lost are taken off SinkWritten. With the checks
// active, every piece it writes and the flush are counted into the unpacked
// CRC first.
void ByteSink(uint8_t* buffer, uint16_t count, uint16_t& actual);

// Hands the two start-up buffers (ByteStreamBufferSize bytes each, at least
// ByteStreamPiece) to the streams; nullptr takes them back at the end of the
// run.
void SetByteStreamBuffers(uint8_t* sourceBuffer, uint8_t* sinkBuffer);

// The run's final clean-up: closes both handles (the image first) and takes
// the buffers back; the counts and checks stay for the run's outcome.
void CloseByteStreams();

// Puts the streams back as at process start (the tests' reset):
// CloseByteStreams, then the positions, counts, checks and ImageWriteFailed
// as they start.
void EndByteStreams();
