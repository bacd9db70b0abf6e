#include "package/lzh_unpack.h"

int32_t ContinueFlag = 1;

namespace {

// The context of each side is the address of the installer's callback.
void CallWithoutContext(void* context, uint8_t* buffer, uint16_t count, uint16_t& actual) {
  (*static_cast<ByteStreamProc*>(context))(buffer, count, actual);
}

}  // namespace

void LzhUnpack(int32_t total, ByteStreamProc read, ByteStreamProc write) {
  try {
    LzhDecode(total, CallWithoutContext, &read, CallWithoutContext, &write, &ContinueFlag);
  } catch (const LzhError& e) {
    throw ElzhException(e.what());
  }
}
