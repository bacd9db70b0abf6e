// The installer's form of the decoder: the byte-stream callbacks with their
// context, fed and drained in blocks, the end of the archive as the caller
// chooses, the shared continue flag, and the decoder's memory from the
// system with its failures raised as ElzhException (kept as the run's error,
// the call returning nothing).
#include "package/lzh_unpack.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/raise.h"
#include "platform/sim/sim.h"
#include "tests/native/codec_support.h"

namespace {

using namespace codec_support;

Bytes Input;
size_t InputPos = 0;
size_t ReadCalls = 0;
Bytes Output;
std::vector<uint16_t> WriteCounts;
size_t ClearFlagAtWrite = 0;  // the write (counted from 1) that sets ContinueFlag to 0
size_t ThrowAtWrite = 0;      // the write (counted from 1) that throws
size_t FailAtWrite = 0;       // the write (counted from 1) that reports its stream failed

bool MemoryRead(void*, uint8_t* buffer, uint16_t count, uint16_t& actual) {
  ++ReadCalls;
  EXPECT_LE(count, UnpackBlock);
  actual = static_cast<uint16_t>(std::min<size_t>(count, Input.size() - InputPos));
  std::copy_n(Input.begin() + static_cast<long>(InputPos), actual, buffer);
  InputPos += actual;
  return true;
}

bool MemoryWrite(void*, uint8_t* buffer, uint16_t count, uint16_t& actual) {
  Output.insert(Output.end(), buffer, buffer + count);
  WriteCounts.push_back(count);
  actual = count;
  if (WriteCounts.size() == ClearFlagAtWrite) ContinueFlag = 0;
  if (WriteCounts.size() == ThrowAtWrite) throw std::runtime_error("sink failed");
  return WriteCounts.size() != FailAtWrite;
}

class LzhUnpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetRaisedError();
    ContinueFlag = 1;
    ClearFlagAtWrite = 0;
    ThrowAtWrite = 0;
    FailAtWrite = 0;
    sim::SetLocalMemoryFaults(false, false);
    blocks_ = sim::LiveLocalBlocks();
  }
  void TearDown() override {
    sim::SetLocalMemoryFaults(false, false);
    EXPECT_EQ(sim::LiveLocalBlocks(), blocks_) << "the decoder's memory is given back";
    ForgetRaisedError();
    ContinueFlag = 1;
  }
  Bytes Unpack(const Bytes& stream, int32_t total, LzhInputEnd end = LzhInputEnd::Zeros) {
    Input = stream;
    InputPos = 0;
    ReadCalls = 0;
    Output.clear();
    WriteCounts.clear();
    status_ = LzhUnpack(total, {MemoryRead, MemoryWrite, nullptr}, end);
    return Output;
  }
  std::optional<LzhStatus> status_;
  int blocks_ = 0;
};

TEST_F(LzhUnpackTest, DecodesTheFirstTotalBytes) {
  EXPECT_EQ(Unpack(Hex("E6 C6 00 00"), 4), Hex("41 41 41 41"));
  EXPECT_EQ(status_, LzhStatus::Done);
  EXPECT_EQ(Unpack(Hex("E6 C6 00 00"), 2), Hex("41 41"));
  EXPECT_EQ(status_, LzhStatus::Damaged) << "a match crossing the total";
  EXPECT_TRUE(Unpack(Hex("E6 80"), 0).empty());
  EXPECT_EQ(ReadCalls, 0u);
}

TEST_F(LzhUnpackTest, TheEndOfTheArchiveIsZerosOrRunningOutAsTheCallerSays) {
  // "E6 C6" then nothing: the match at position 0 needs eight more bits.
  EXPECT_EQ(Unpack(Hex("E6 C6"), 4, LzhInputEnd::Zeros), Hex("41 41 41 41"));
  EXPECT_EQ(status_, LzhStatus::Done);
  EXPECT_EQ(Unpack(Hex("E6 C6"), 4, LzhInputEnd::Ends), Hex("41"));
  EXPECT_EQ(status_, LzhStatus::RanOut);
}

// A sink that writes whole blocks sees the blocks of the stream, not the
// decoder's own pieces: no piece crosses a block boundary.
TEST_F(LzhUnpackTest, WritesNeverCrossABlockBoundary) {
  const Bytes stream(6000, 0x00);  // zero bits: literal 0x00 at first, then longer codes
  const Bytes out = Unpack(stream, 100000);
  ASSERT_EQ(out.size(), 100000u);
  size_t at = 0;
  for (uint16_t count : WriteCounts) {
    ASSERT_GT(count, 0u);
    EXPECT_EQ(at / UnpackBlock, (at + count - 1) / UnpackBlock) << "the piece at " << at;
    at += count;
  }
}

TEST_F(LzhUnpackTest, ContinueFlagStopsTheDecoding) {
  ContinueFlag = 0;
  EXPECT_TRUE(Unpack(Hex("E6 80"), 1).empty());
  EXPECT_EQ(ReadCalls, 0u);
  EXPECT_EQ(status_, LzhStatus::Stopped);

  ContinueFlag = 1;
  ClearFlagAtWrite = 1;
  const Bytes out = Unpack(Bytes(6000, 0x00), 200000);
  EXPECT_EQ(status_, LzhStatus::Stopped);
  EXPECT_LT(out.size(), 200000u);
}

TEST_F(LzhUnpackTest, AStreamThatReportsAFailureStopsTheDecodingWithTheFlagLeftUp) {
  FailAtWrite = 1;
  const Bytes out = Unpack(Bytes(6000, 0x00), 200000);
  EXPECT_EQ(status_, LzhStatus::Stopped);
  EXPECT_EQ(WriteCounts.size(), 1u) << "nothing is written after the failure";
  EXPECT_EQ(ContinueFlag, 1);
}

TEST_F(LzhUnpackTest, MemoryThatCannotBeObtainedRaisesElzhExceptionBeforeAnyCallback) {
  sim::SetLocalMemoryFaults(true, false);
  Unpack(Hex("E6 80"), 1);
  EXPECT_EQ(status_, std::nullopt);
  EXPECT_EQ(EscapedErrorText(), "ElzhException: LZH : Cannot get memory for dictionary tables");
  EXPECT_EQ(EscapedFileFailure(), std::nullopt);
  EXPECT_EQ(ContinueFlag, 0) << "the long stages are told to stop";
  EXPECT_EQ(ReadCalls, 0u);
  EXPECT_TRUE(Output.empty());
}

TEST_F(LzhUnpackTest, MemoryThatCannotBeGivenBackRaisesElzhExceptionAfterDecoding) {
  sim::SetLocalMemoryFaults(false, true);
  Unpack(Hex("E6 80"), 1);
  EXPECT_EQ(status_, std::nullopt) << "the decoding's status is not given";
  EXPECT_EQ(EscapedErrorText(), "ElzhException: LZH : Error freeing memory for dictionary tables");
  EXPECT_EQ(ContinueFlag, 0);
  EXPECT_EQ(Output, Hex("41"));
}

TEST_F(LzhUnpackTest, CallbackExceptionPassesThroughAfterTheMemoryIsGivenBack) {
  ThrowAtWrite = 1;
  EXPECT_THROW(Unpack(Hex("E6 C6 00 00"), 4), std::runtime_error);
  EXPECT_EQ(sim::LiveLocalBlocks(), blocks_);
  EXPECT_FALSE(ErrorEscaped());
  // When giving it back fails as well, that failure is raised, and so is
  // what the run reports; the exception still passes.
  sim::SetLocalMemoryFaults(false, true);
  EXPECT_THROW(Unpack(Hex("E6 C6 00 00"), 4), std::runtime_error);
  EXPECT_EQ(EscapedErrorText(), "ElzhException: LZH : Error freeing memory for dictionary tables");
  // The next call starts afresh.
  sim::SetLocalMemoryFaults(false, false);
  ForgetRaisedError();
  ContinueFlag = 1;
  ThrowAtWrite = 0;
  EXPECT_EQ(Unpack(Hex("E6 80"), 1), Hex("41"));
  EXPECT_EQ(status_, LzhStatus::Done);
  EXPECT_FALSE(ErrorEscaped());
}

}  // namespace
