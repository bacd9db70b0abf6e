// The LZHUF decoder through its context form: the reference vectors, small
// hand-made streams, streams that end early, how far it reads ahead, the
// continue flag, the tree rebuild and the decoder's own failures.
#include "lzh/lzhuf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lzh/lzh_encode.h"
#include "lzh/lzh_tree.h"
#include "tests/native/codec_support.h"


namespace {

using namespace codec_support;

// A compressed stream in memory. Past the end it reports a failed read and
// leaves junk in the buffer; it counts every request.
struct Source {
  const Bytes* stream = nullptr;
  size_t requests = 0;
};

void Read(void* context, uint8_t* buffer, uint16_t count, uint16_t& actual) {
  auto& source = *static_cast<Source*>(context);
  EXPECT_EQ(count, 1);
  const size_t at = source.requests++;
  if (at < source.stream->size()) {
    *buffer = (*source.stream)[at];
    actual = 1;
  } else {
    *buffer = 0xFF;
    actual = 0;
  }
}

// The bytes written, with a write (counted from 1) that clears a flag and one
// that throws.
struct Sink {
  Bytes bytes;
  int32_t* flag = nullptr;
  size_t clearFlagAt = 0;
  size_t throwAt = 0;
};

void Write(void* context, uint8_t* buffer, uint16_t count, uint16_t& actual) {
  auto& sink = *static_cast<Sink*>(context);
  EXPECT_EQ(count, 1);
  sink.bytes.push_back(*buffer);
  actual = count;
  if (sink.bytes.size() == sink.clearFlagAt) *sink.flag = 0;
  if (sink.bytes.size() == sink.throwAt) throw std::runtime_error("sink failed");
}

struct Decoding {
  Bytes out;
  LzhDecoded decoded;
  size_t requests = 0;
};

Decoding Decode(const Bytes& stream, int32_t total, Sink sink = {}, const int32_t* flag = nullptr) {
  Source source{&stream};
  Decoding run;
  run.decoded = LzhDecode(total, Read, &source, Write, &sink, flag);
  run.out = sink.bytes;
  run.requests = source.requests;
  return run;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Vector {
  std::string name;
  Bytes raw, packed;
};

std::vector<Vector> ReferenceVectors() {
  const std::string dir = std::string(QM_TEST_DATA) + "/lzhuf-vectors/";
  std::vector<Vector> vectors;
  for (const char* name : {"single-a", "aaaa", "text-small", "zeros-200k", "random-60k", "records"}) {
    vectors.push_back({name, ReadFile(dir + name + ".raw"), ReadFile(dir + name + ".lzh")});
  }
  return vectors;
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

// The method as it is described, one bit per level down the tree and
// UpdateTree on the way back, for comparing the decoder against.
Bytes ReferenceDecode(const Bytes& stream, int32_t total) {
  auto tree = std::make_unique<lzhuf::Tree>();
  lzhuf::StartTree(*tree);
  Bytes ring(lzhuf::N, lzhuf::FillByte);
  size_t at = 0;
  unsigned buffer = 0;
  int count = 0;
  const auto bit = [&] {
    if (count == 0) {
      buffer = at < stream.size() ? stream[at] : 0;
      ++at;
      count = 8;
    }
    --count;
    return (buffer >> count) & 1;
  };
  Bytes out;
  unsigned r = lzhuf::StartPosition;
  while (out.size() < static_cast<size_t>(total)) {
    unsigned c = tree->son[lzhuf::R];
    while (c < static_cast<unsigned>(lzhuf::T)) c = tree->son[c + bit()];
    const int symbol = static_cast<int>(c) - lzhuf::T;
    lzhuf::UpdateTree(*tree, symbol);
    if (symbol < 256) {
      out.push_back(static_cast<uint8_t>(symbol));
      ring[r] = static_cast<uint8_t>(symbol);
      r = (r + 1) % lzhuf::N;
      continue;
    }
    unsigned b = 0;
    for (int k = 0; k < 8; ++k) b = (b << 1) | bit();
    const unsigned upper = lzhuf::Positions.d_code[b];
    for (int k = lzhuf::Positions.d_len[b] - 2; k > 0; --k) b = (b << 1) | bit();
    const unsigned start = r - ((upper << 6) | (b & 0x3F)) - 1;
    for (int k = 0; k < symbol - 253; ++k) {
      const uint8_t byte = ring[(start + k) % lzhuf::N];
      out.push_back(byte);
      ring[r] = byte;
      r = (r + 1) % lzhuf::N;
    }
  }
  return out;
}

class LzhDecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Obtained = Released = 0;
    LzhMemory = {CountingObtain, CountingRelease};
  }
  void TearDown() override { LzhMemory = LzhDefaultTableMemory; }
};

TEST_F(LzhDecodeTest, DecodesSmallHandMadeStreams) {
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
    const Decoding run = Decode(Hex(c.stream), c.total);
    EXPECT_EQ(run.out, Hex(c.expected)) << c.stream;
    EXPECT_EQ(run.decoded.produced, c.total) << c.stream;
    EXPECT_EQ(Obtained, Released);
  }
}

TEST_F(LzhDecodeTest, DecodesEveryReferenceVectorUsingEachOfItsBytes) {
  for (const Vector& v : ReferenceVectors()) {
    ASSERT_FALSE(v.packed.empty()) << v.name;
    const Decoding run = Decode(v.packed, static_cast<int32_t>(v.raw.size()));
    EXPECT_TRUE(run.out == v.raw) << v.name;
    EXPECT_EQ(run.decoded.produced, static_cast<int64_t>(v.raw.size())) << v.name;
    EXPECT_EQ(run.decoded.used, static_cast<int64_t>(v.packed.size())) << v.name;
    EXPECT_GE(run.requests, v.packed.size()) << v.name;
    EXPECT_LE(run.requests, v.packed.size() + LzhMaxReadAhead) << v.name;
  }
}

TEST_F(LzhDecodeTest, RoundTripsTheEncodersStreams) {
  Bytes text;
  for (int i = 0; i < 30000; ++i) text.push_back(static_cast<uint8_t>("setup copies the archive, "[i % 26] ^ (i % 97 == 0)));
  Bytes mixed;
  uint32_t x = 12345;
  for (int i = 0; i < 50000; ++i) {
    x = x * 1103515245u + 12345u;
    mixed.push_back(static_cast<uint8_t>(i % 3000 < 1500 ? x >> 24 : (x >> 28) + 'a'));
  }
  for (const Bytes* data : {&text, &mixed}) {
    for (LzhParse parse : {LzhParse::Greedy, LzhParse::Optimal}) {
      const Bytes packed = LzhPack(data->data(), data->size(), parse);
      const Decoding run = Decode(packed, static_cast<int32_t>(data->size()));
      EXPECT_TRUE(run.out == *data);
      EXPECT_EQ(run.decoded.used, static_cast<int64_t>(packed.size()));
    }
  }
}

// Streams that move the tree in every way: literals whose favourites change
// from segment to segment (deep codes, exchanges of leaves with inner nodes
// at every depth, many rebuilds), the encoder's streams of mixed data, and
// arbitrary bit strings (every bit string is a stream).
TEST_F(LzhDecodeTest, DecodesAsTheMethodDescribesIt) {
  std::mt19937 engine(2024);
  std::vector<std::pair<Bytes, int32_t>> streams;
  for (int round = 0; round < 4; ++round) {
    Bytes data;
    while (data.size() < 150000) {
      // A segment over a few favourite bytes, each twice as likely as the next.
      uint8_t favourites[12];
      for (auto& f : favourites) f = static_cast<uint8_t>(engine());
      const size_t length = 500 + engine() % 8000;
      for (size_t k = 0; k < length; ++k) {
        unsigned rank = 0;
        while (rank < 11 && engine() % 2 == 0) ++rank;
        data.push_back(engine() % 16 == 0 ? static_cast<uint8_t>(engine()) : favourites[rank]);
      }
    }
    streams.push_back({EncodeLiterals(data), static_cast<int32_t>(data.size())});
    Bytes mixed;
    for (size_t k = 0; k < data.size(); k += 3000) {
      const size_t end = std::min(data.size(), k + 3000);
      if (k / 3000 % 3 == 0) mixed.insert(mixed.end(), data.begin() + static_cast<long>(k), data.begin() + static_cast<long>(end));
      if (k / 3000 % 3 == 1) mixed.resize(mixed.size() + (end - k), static_cast<uint8_t>(k));
      if (k / 3000 % 3 == 2) {
        for (size_t m = k; m < end; ++m) mixed.push_back(static_cast<uint8_t>("installer "[m % 10] + m % 3));
      }
    }
    streams.push_back({LzhPack(mixed.data(), mixed.size(), LzhParse::Greedy), static_cast<int32_t>(mixed.size())});
    Bytes bits(1000 + engine() % 30000);
    for (auto& byte : bits) byte = static_cast<uint8_t>(engine());
    streams.push_back({bits, static_cast<int32_t>(engine() % 200000)});
  }
  for (size_t k = 0; k < streams.size(); ++k) {
    const auto& [stream, total] = streams[k];
    ASSERT_TRUE(Decode(stream, total).out == ReferenceDecode(stream, total)) << "stream " << k;
  }
}

// A reader that knows the stream's length relies on this bound to tell a
// stream that ran out from one whose last bits sit in its last byte.
TEST_F(LzhDecodeTest, AsksForAtMostMaxReadAheadBytesBeyondTheBytesItUses) {
  for (const Vector& v : ReferenceVectors()) {
    for (size_t length : {size_t{0}, size_t{1}, v.packed.size() / 3, v.packed.size() - 1, v.packed.size()}) {
      if (length > v.packed.size()) continue;
      const Bytes cut(v.packed.begin(), v.packed.begin() + static_cast<long>(length));
      const Decoding run = Decode(cut, static_cast<int32_t>(v.raw.size()));
      SCOPED_TRACE(v.name + " cut to " + std::to_string(length));
      EXPECT_LE(run.requests, static_cast<size_t>(run.decoded.used) + LzhMaxReadAhead);
      EXPECT_GE(run.requests, static_cast<size_t>(run.decoded.used));
      if (length < v.packed.size()) {
        EXPECT_GT(run.decoded.used, static_cast<int64_t>(length)) << "the missing bytes were needed";
      }
    }
  }
}

TEST_F(LzhDecodeTest, StreamEndingEarlyIsDecodedOnWithZeroBits) {
  const std::string dir = std::string(QM_TEST_DATA) + "/lzhuf-vectors/";
  const Bytes raw = ReadFile(dir + "text-small.raw");
  const Bytes packed = ReadFile(dir + "text-small.lzh");
  const Bytes cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  Bytes zeroPadded = cut;
  zeroPadded.resize(cut.size() + 4096, 0);
  const int32_t total = static_cast<int32_t>(raw.size());

  const Decoding fromCut = Decode(cut, total);  // failed reads leave 0xFF in the buffer
  EXPECT_GE(fromCut.out.size(), raw.size());
  EXPECT_LT(fromCut.out.size(), raw.size() + lzhuf::F);
  EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 1000, fromCut.out.begin()));
  const Decoding fromPadded = Decode(zeroPadded, total);
  EXPECT_EQ(fromCut.out, fromPadded.out);
  EXPECT_EQ(fromCut.decoded.used, fromPadded.decoded.used);
}

TEST_F(LzhDecodeTest, TotalOfZeroOrLessCallsNeitherCallback) {
  for (int32_t total : {0, -1}) {
    const Decoding run = Decode(Hex("E6 80"), total);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(run.requests, 0u);
    EXPECT_EQ(run.decoded.produced, 0);
    EXPECT_EQ(run.decoded.used, 0);
    EXPECT_EQ(Obtained, Released);
  }
}

TEST_F(LzhDecodeTest, MatchCrossingTheTotalIsWrittenWhole) {
  const Decoding run = Decode(Hex("E6 C6 00 00"), 2);
  EXPECT_EQ(run.out, Hex("41 41 41 41"));
  EXPECT_EQ(run.decoded.produced, 4);
}

TEST_F(LzhDecodeTest, FlagIsReadBeforeEverySymbol) {
  int32_t flag = 0;  // at 0 on entry: nothing is called, the tables still come and go
  Decoding run = Decode(Hex("E6 80"), 1, {}, &flag);
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(run.requests, 0u);
  EXPECT_EQ(Obtained, 1);
  EXPECT_EQ(Released, 1);

  flag = 1;  // cleared at the first byte of a match: the match is finished, then it stops
  run = Decode(Hex("E6 C6 00 00 E6 80"), 100, {{}, &flag, 2}, &flag);
  EXPECT_EQ(run.out, Hex("41 41 41 41"));
  EXPECT_EQ(run.decoded.produced, 4);

  flag = 1;  // cleared at a literal: nothing more is decoded
  EXPECT_EQ(Decode(Hex("E6 C6 00 00"), 4, {{}, &flag, 1}, &flag).out, Hex("41"));
}

TEST_F(LzhDecodeTest, RootReachesMaxFreqAfter32454SymbolsAndTheNextUpdateRebuilds) {
  auto tree = std::make_unique<lzhuf::Tree>();
  lzhuf::StartTree(*tree);
  EXPECT_EQ(tree->freq[lzhuf::R], 314);
  for (int i = 0; i < 32454; ++i) lzhuf::UpdateTree(*tree, 'A');
  EXPECT_EQ(tree->freq[lzhuf::R], lzhuf::MAX_FREQ);
  lzhuf::UpdateTree(*tree, 'A');  // the 32455th symbol
  // 'A' held 32455, halved upward to 16228; the 313 others 1 each; plus this one.
  EXPECT_EQ(tree->freq[lzhuf::R], 16228 + 313 + 1);
}

TEST_F(LzhDecodeTest, DecodesOnAcrossTheFirstRebuild) {
  Bytes data;
  for (int i = 0; i < 40000; ++i) data.push_back(static_cast<uint8_t>(i % 7 == 0 ? 'Q' : 'A' + i % 3));
  EXPECT_TRUE(Decode(EncodeLiterals(data), static_cast<int32_t>(data.size())).out == data);
}

// Each call has its own state: a write callback may run a decoding of its own.
TEST_F(LzhDecodeTest, ADecodingMayRunInsideACallbackOfAnother) {
  struct Nested {
    Bytes inner;
    Bytes outer;
  } nested;
  auto write = [](void* context, uint8_t* buffer, uint16_t, uint16_t& actual) {
    auto& n = *static_cast<Nested*>(context);
    n.outer.push_back(*buffer);
    actual = 1;
    if (n.outer.size() == 2) n.inner = Decode(Hex("E6 C6 00 00"), 4).out;
  };
  const Bytes stream = Hex("E6 C6 00 00");
  Source source{&stream};
  LzhDecode(4, Read, &source, write, &nested);
  EXPECT_EQ(nested.outer, Hex("41 41 41 41"));
  EXPECT_EQ(nested.inner, Hex("41 41 41 41"));
  EXPECT_EQ(Obtained, 2);
  EXPECT_EQ(Released, 2);
}

TEST_F(LzhDecodeTest, TablesThatCannotBeObtainedFailBeforeAnyCallback) {
  LzhMemory = {FailingObtain, CountingRelease};
  const Bytes stream = Hex("E6 80");
  Source source{&stream};
  Sink sink;
  try {
    LzhDecode(1, Read, &source, Write, &sink);
    FAIL() << "no exception";
  } catch (const LzhError& e) {
    EXPECT_EQ(e.Failure(), LzhFailure::NoMemory);
    EXPECT_STREQ(e.what(), "LZH : Cannot get memory for dictionary tables");
  }
  EXPECT_EQ(source.requests, 0u);
  EXPECT_TRUE(sink.bytes.empty());
  EXPECT_EQ(Released, 0);
}

TEST_F(LzhDecodeTest, TablesThatCannotBeReleasedFailAfterDecoding) {
  LzhMemory = {CountingObtain, FailingRelease};
  const Bytes stream = Hex("E6 80");
  Source source{&stream};
  Sink sink;
  try {
    LzhDecode(1, Read, &source, Write, &sink);
    FAIL() << "no exception";
  } catch (const LzhError& e) {
    EXPECT_EQ(e.Failure(), LzhFailure::ReleaseFailed);
    EXPECT_STREQ(e.what(), "LZH : Error freeing memory for dictionary tables");
  }
  EXPECT_EQ(sink.bytes, Hex("41"));
}

TEST_F(LzhDecodeTest, CallbackExceptionPassesThroughAfterTheTablesAreReleased) {
  Sink sink;
  sink.throwAt = 3;
  EXPECT_THROW(Decode(Hex("E6 C6 00 00"), 4, sink), std::runtime_error);
  EXPECT_EQ(Obtained, 1);
  EXPECT_EQ(Released, 1);
  // When the release fails as well, that failure is what is raised.
  LzhMemory = {CountingObtain, FailingRelease};
  try {
    Decode(Hex("E6 C6 00 00"), 4, sink);
    FAIL() << "no exception";
  } catch (const LzhError& e) {
    EXPECT_EQ(e.Failure(), LzhFailure::ReleaseFailed);
  }
}

}  // namespace
