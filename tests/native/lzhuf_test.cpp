#include "lzh/lzhuf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lzh/lzh_tree.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A compressed stream in memory and the bytes the decoder wrote.
Bytes Input;
size_t InputPos = 0;
size_t ReadCalls = 0;
Bytes Output;
size_t ClearFlagAtWrite = 0;  // the write (counted from 1) that sets ContinueFlag to 0
size_t ThrowAtWrite = 0;      // the write (counted from 1) that throws

// Past the end it reports a failed read, leaving junk in the buffer.
void MemoryRead(uint8_t* buffer, uint16_t count, uint16_t& actual) {
  ++ReadCalls;
  ASSERT_EQ(count, 1);
  if (InputPos < Input.size()) {
    *buffer = Input[InputPos++];
    actual = 1;
  } else {
    *buffer = 0xFF;
    actual = 0;
  }
}

void MemoryWrite(uint8_t* buffer, uint16_t count, uint16_t& actual) {
  ASSERT_EQ(count, 1);
  Output.push_back(*buffer);
  actual = count;
  if (Output.size() == ClearFlagAtWrite) ContinueFlag = 0;
  if (Output.size() == ThrowAtWrite) throw std::runtime_error("sink failed");
}

int Obtained = 0;
int Released = 0;
void* CountingObtain(size_t size) {
  ++Obtained;
  return LzhDefaultTableMemory.obtain(size);
}
bool CountingRelease(void* block) {
  ++Released;
  return LzhDefaultTableMemory.release(block);
}
void* FailingObtain(size_t) { return nullptr; }
bool FailingRelease(void* block) {
  LzhDefaultTableMemory.release(block);
  return false;
}

Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  unsigned value;
  while (in >> std::hex >> value) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Writes literal symbols with the adaptive code, as an encoder would: the
// code of a symbol is the path from the root to its leaf.
Bytes EncodeLiterals(const Bytes& data) {
  auto tree = std::make_unique<lzhuf::Tree>();
  lzhuf::StartTree(*tree);
  Bytes out;
  uint8_t current = 0;
  int used = 0;
  for (uint8_t byte : data) {
    std::vector<int> path;
    for (int node = tree->prnt[byte + lzhuf::T]; node != lzhuf::R; node = tree->prnt[node]) {
      path.push_back(node & 1);  // the second child of a pair has the odd index
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      current = static_cast<uint8_t>(current | (*it << (7 - used)));
      if (++used == 8) {
        out.push_back(current);
        current = 0;
        used = 0;
      }
    }
    lzhuf::UpdateTree(*tree, byte);
  }
  if (used > 0) out.push_back(current);
  return out;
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

TEST_F(LzhUnpackTest, DecodesSmallHandMadeStreams) {
  struct Case {
    const char* stream;
    int32_t total;
    const char* expected;
  };
  const Case cases[] = {
      {"E6 80", 1, "41"},                 // one literal
      {"8C 00 00", 3, "20 20 20"},        // a match reaching back into the initial fill
      {"E6 C6 00 00", 4, "41 41 41 41"},  // a match copying the byte it produces
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Unpack(Hex(c.stream), c.total), Hex(c.expected)) << c.stream;
    EXPECT_EQ(Obtained, Released);
  }
}

TEST_F(LzhUnpackTest, DecodesEveryReferenceVectorByteForByte) {
  const std::string dir = std::string(QM_TEST_DATA) + "/lzhuf-vectors/";
  for (const char* name : {"single-a", "aaaa", "text-small", "zeros-200k", "random-60k", "records"}) {
    const Bytes raw = ReadFile(dir + name + ".raw");
    const Bytes packed = ReadFile(dir + name + ".lzh");
    ASSERT_FALSE(packed.empty()) << name;
    const Bytes out = Unpack(packed, static_cast<int32_t>(raw.size()));
    EXPECT_TRUE(out == raw) << name;
    // The reader keeps at most two bytes beyond the last bit it uses.
    EXPECT_LE(ReadCalls, packed.size() + 2) << name;
  }
}

TEST_F(LzhUnpackTest, TotalOfZeroOrLessCallsNeitherCallback) {
  for (int32_t total : {0, -1}) {
    EXPECT_TRUE(Unpack(Hex("E6 80"), total).empty());
    EXPECT_EQ(ReadCalls, 0u);
    EXPECT_EQ(Obtained, Released);
  }
}

TEST_F(LzhUnpackTest, FlagAtZeroOnEntryStillObtainsAndReleasesTables) {
  ContinueFlag = 0;
  EXPECT_TRUE(Unpack(Hex("E6 80"), 1).empty());
  EXPECT_EQ(ReadCalls, 0u);
  EXPECT_EQ(Obtained, 1);
  EXPECT_EQ(Released, 1);
}

TEST_F(LzhUnpackTest, FlagClearedInsideAMatchFinishesTheMatchThenStops) {
  ClearFlagAtWrite = 2;  // the first byte of the match after the literal
  EXPECT_EQ(Unpack(Hex("E6 C6 00 00 E6 80"), 100), Hex("41 41 41 41"));
  ClearFlagAtWrite = 1;  // the literal: nothing more is decoded
  ContinueFlag = 1;
  EXPECT_EQ(Unpack(Hex("E6 C6 00 00"), 4), Hex("41"));
}

TEST_F(LzhUnpackTest, MatchCrossingTheTotalIsWrittenWhole) {
  EXPECT_EQ(Unpack(Hex("E6 C6 00 00"), 2), Hex("41 41 41 41"));
}

TEST_F(LzhUnpackTest, StreamEndingEarlyIsDecodedOnWithZeroBits) {
  const std::string dir = std::string(QM_TEST_DATA) + "/lzhuf-vectors/";
  const Bytes raw = ReadFile(dir + "text-small.raw");
  const Bytes packed = ReadFile(dir + "text-small.lzh");
  const Bytes cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  Bytes zeroPadded = cut;
  zeroPadded.resize(cut.size() + 4096, 0);
  const int32_t total = static_cast<int32_t>(raw.size());

  const Bytes fromCut = Unpack(cut, total);  // failed reads leave 0xFF in the buffer
  EXPECT_GT(ReadCalls, cut.size());
  EXPECT_GE(fromCut.size(), raw.size());
  EXPECT_LT(fromCut.size(), raw.size() + lzhuf::F);
  EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 1000, fromCut.begin()));
  EXPECT_EQ(fromCut, Unpack(zeroPadded, total));
}

TEST_F(LzhUnpackTest, RootReachesMaxFreqAfter32454SymbolsAndTheNextUpdateRebuilds) {
  auto tree = std::make_unique<lzhuf::Tree>();
  lzhuf::StartTree(*tree);
  EXPECT_EQ(tree->freq[lzhuf::R], 314);
  for (int i = 0; i < 32454; ++i) lzhuf::UpdateTree(*tree, 'A');
  EXPECT_EQ(tree->freq[lzhuf::R], lzhuf::MAX_FREQ);
  lzhuf::UpdateTree(*tree, 'A');  // the 32455th symbol
  // 'A' held 32455, halved upward to 16228; the 313 others 1 each; plus this one.
  EXPECT_EQ(tree->freq[lzhuf::R], 16228 + 313 + 1);
}

TEST_F(LzhUnpackTest, DecodesOnAcrossTheFirstRebuild) {
  Bytes data;
  for (int i = 0; i < 40000; ++i) data.push_back(static_cast<uint8_t>(i % 7 == 0 ? 'Q' : 'A' + i % 3));
  EXPECT_TRUE(Unpack(EncodeLiterals(data), static_cast<int32_t>(data.size())) == data);
}

TEST_F(LzhUnpackTest, TablesThatCannotBeObtainedRaiseBeforeAnyCallback) {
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

TEST_F(LzhUnpackTest, TablesThatCannotBeReleasedRaiseAfterDecoding) {
  LzhMemory = {CountingObtain, FailingRelease};
  try {
    Unpack(Hex("E6 80"), 1);
    FAIL() << "no exception";
  } catch (const ElzhException& e) {
    EXPECT_STREQ(e.what(), "LZH : Error freeing memory for dictionary tables");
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
