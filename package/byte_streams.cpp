// Stand-in for the decoder's byte streams until they are written.
#include "package/byte_streams.h"

void ByteSource(uint8_t*, uint16_t, uint16_t& actual) { actual = 0; }
void ByteSink(uint8_t*, uint16_t count, uint16_t& actual) { actual = count; }
void SetByteStreamBuffers(uint8_t*, uint8_t*) {}
