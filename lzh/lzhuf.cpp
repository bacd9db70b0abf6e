// Placeholder until the decoder lands.
#include "lzh/lzhuf.h"

int32_t ContinueFlag = 1;

void LzhUnpack(int32_t, ByteStreamProc, ByteStreamProc) {}
