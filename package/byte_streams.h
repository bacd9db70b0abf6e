// The decoder's two byte streams: the archive read in 2048-byte blocks, the
// unpacked image written in 2048-byte blocks with the meter moved per block.
#pragma once

#include <cstdint>

#include "lzh/lzhuf.h"

void ByteSource(uint8_t* buffer, uint16_t count, uint16_t& actual);
void ByteSink(uint8_t* buffer, uint16_t count, uint16_t& actual);

// Hands the two start-up buffers (2064 bytes each) to the streams.
void SetByteStreamBuffers(uint8_t* sourceBuffer, uint8_t* sinkBuffer);
