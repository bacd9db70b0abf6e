// The decoder's two byte streams. ByteSource serves the compressed archive
// out of a 2048-byte read buffer and keeps the extraction dialog alive by
// pumping its messages; ByteSink gathers the unpacked bytes in a 2048-byte
// write buffer, writes each full block to the unpacked image and moves the
// meter. Both stop serving once ContinueFlag is 0: that is how a confirmed
// Cancel ends the decoding.
#pragma once

#include <cstdint>

#include "package/lzh_unpack.h"
#include "platform/win.h"

// The part of each 2064-byte buffer that is used.
constexpr int ByteStreamBlock = 2048;

// Set by the extraction pass around its single decoding.
extern HANDLE ArchiveHandle;  // the compressed archive, open for reading
extern HANDLE ImageHandle;    // the unpacked image, open for writing
extern uint16_t SourcePos;    // 1-based index of the next unread byte of the read buffer
extern int32_t SourceCount;   // valid bytes in the read buffer
extern uint16_t SinkPos;      // 1-based index of the next free byte of the write buffer; 1 = empty
// Bytes written to the image so far; 0 at start, never reset by the streams.
extern int32_t SinkWritten;

// Read side: copies up to `count` archive bytes into `buffer`; `actual` is
// the number delivered. Refills the read buffer (at most 2048 bytes) when it
// cannot serve the request, keeping what is still unread in front. `actual`
// is 0 at the end of the archive, after a failed read, or while ContinueFlag
// is 0; then no messages are pumped. After delivering it pumps the thread's
// messages once they are due (PumpMessagesWhenDue).
void ByteSource(uint8_t* buffer, uint16_t count, uint16_t& actual);

// Write side: stages `count` bytes (1-2048) and sets `actual` to count. When
// they do not fit behind what is staged, the staged block is written to the
// image first, SinkWritten grows by what was written, and the meter is
// updated with SinkWritten out of TotalUnpackedSize. A call with count 0 is
// the flush: it writes what is staged and leaves everything else, `actual`
// included, as it is. While ContinueFlag is 0 it stages and writes nothing
// and sets `actual` to 0.
void ByteSink(uint8_t* buffer, uint16_t count, uint16_t& actual);

// Hands the two start-up buffers (2064 bytes each) to the streams; nullptr
// takes them back at the end of the run.
void SetByteStreamBuffers(uint8_t* sourceBuffer, uint8_t* sinkBuffer);
