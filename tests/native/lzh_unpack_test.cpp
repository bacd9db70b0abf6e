// The installer's form of the decoder: one-byte callbacks without a context,
// failed reads as zero bytes, the shared continue flag, and the decoder's
// failures raised as ElzhException.
#include "package/lzh_unpack.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/native/codec_support.h"

namespace {

using namespace codec_support;

Bytes Input;
size_t InputPos = 0;
size_t ReadCalls = 0;
Bytes Output;
size_t ClearFlagAtWrite = 0;  // the write (counted from 1) that sets ContinueFlag to 0
size_t ThrowAtWrite = 0;      // the write (counted from 1) that throws

// Past the end it reports a failed read, leaving junk in the buffer.
void MemoryRead(uint8_t* buffer, uint16_t count, uint16_t& actual) {
  ++ReadCalls;
  EXPECT_EQ(count, 1);
  if (InputPos < Input.size()) {
    *buffer = Input[InputPos++];
    actual = 1;
  } else {
    *buffer = 0xFF;
    actual = 0;
  }
}

void MemoryWrite(uint8_t* buffer, uint16_t count, uint16_t& actual) {
  EXPECT_EQ(count, 1);
  Output.push_back(*buffer);
  actual = count;
  if (Output.size() == ClearFlagAtWrite) ContinueFlag = 0;
  if (Output.size() == ThrowAtWrite) throw std::runtime_error("sink failed");
}

class LzhUnpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ContinueFlag = 1;
    ClearFlagAtWrite = 0;
    ThrowAtWrite = 0;
    Obtained = Released = 0;
    LzhMemory = {CountingObtain, CountingRelease};
  }
  void TearDown() override {
    LzhMemory = LzhDefaultTableMemory;
    ContinueFlag = 1;
  }
  Bytes Unpack(const Bytes& stream, int32_t total) {
    Input = stream;
    InputPos = 0;
    ReadCalls = 0;
    Output.clear();
    LzhUnpack(total, MemoryRead, MemoryWrite);
    return Output;
  }
};

TEST_F(LzhUnpackTest, DecodesThroughOneByteCallbacks) {
  EXPECT_EQ(Unpack(Hex("E6 C6 00 00"), 4), Hex("41 41 41 41"));
  EXPECT_EQ(Unpack(Hex("E6 C6 00 00"), 2), Hex("41 41 41 41")) << "a match crossing the total is written whole";
  EXPECT_TRUE(Unpack(Hex("E6 80"), 0).empty());
  EXPECT_EQ(ReadCalls, 0u);
  EXPECT_EQ(Obtained, Released);
}

TEST_F(LzhUnpackTest, AFailedReadSuppliesTheByteZero) {
  // "E6 C6" then two failed reads: the match at position 0 needs eight zero bits.
  EXPECT_EQ(Unpack(Hex("E6 C6"), 4), Hex("41 41 41 41"));
}

TEST_F(LzhUnpackTest, ContinueFlagIsReadBeforeEverySymbol) {
  ContinueFlag = 0;
  EXPECT_TRUE(Unpack(Hex("E6 80"), 1).empty());
  EXPECT_EQ(ReadCalls, 0u);
  EXPECT_EQ(Obtained, 1);
  EXPECT_EQ(Released, 1);

  ContinueFlag = 1;
  ClearFlagAtWrite = 2;  // the first byte of the match after the literal
  EXPECT_EQ(Unpack(Hex("E6 C6 00 00 E6 80"), 100), Hex("41 41 41 41"));
}

TEST_F(LzhUnpackTest, TablesThatCannotBeObtainedRaiseElzhExceptionBeforeAnyCallback) {
  LzhMemory = {FailingObtain, CountingRelease};
  try {
    Unpack(Hex("E6 80"), 1);
    FAIL() << "no exception";
  } catch (const ElzhException& e) {
    EXPECT_STREQ(e.what(), "LZH : Cannot get memory for dictionary tables");
    EXPECT_STREQ(e.ClassName(), "ElzhException");
  }
  EXPECT_EQ(ReadCalls, 0u);
  EXPECT_TRUE(Output.empty());
  EXPECT_EQ(Released, 0);
}

TEST_F(LzhUnpackTest, TablesThatCannotBeReleasedRaiseElzhExceptionAfterDecoding) {
  LzhMemory = {CountingObtain, FailingRelease};
  try {
    Unpack(Hex("E6 80"), 1);
    FAIL() << "no exception";
  } catch (const ElzhException& e) {
    EXPECT_STREQ(e.what(), "LZH : Error freeing memory for dictionary tables");
    EXPECT_STREQ(e.ClassName(), "ElzhException");
  }
  EXPECT_EQ(Output, Hex("41"));
}

TEST_F(LzhUnpackTest, CallbackExceptionPassesThroughAfterTheTablesAreReleased) {
  ThrowAtWrite = 3;
  EXPECT_THROW(Unpack(Hex("E6 C6 00 00"), 4), std::runtime_error);
  EXPECT_EQ(Obtained, 1);
  EXPECT_EQ(Released, 1);
  // The next call starts afresh.
  ThrowAtWrite = 0;
  EXPECT_EQ(Unpack(Hex("E6 80"), 1), Hex("41"));
}

}  // namespace
