// The LZHUF decoder through its entry points: buffers handed whole, buffers
// of a few bytes at a time, and the refill/flush pair. The reference vectors,
// small hand-made streams, the failures, how far it reads ahead, the continue
// flag and the tree rebuild.
#include "lzh/lzhuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lzh/lzh_encode.h"
#include "lzh/lzh_tree.h"
#include "tests/native/case_name.h"
#include "tests/native/codec_support.h"

namespace {

using namespace codec_support;

// SmallPieces offers one byte of input and seven bytes of room in each call, so the decoder has to
// suspend and resume in the middle of codes and matches; Stream goes through the callbacks of
// Memory.
enum class Entry { WholeBuffers, SmallPieces, Stream };
const Entry Entries[] = {Entry::WholeBuffers, Entry::SmallPieces, Entry::Stream};

std::string Name(Entry entry) {
  return entry == Entry::WholeBuffers ? "whole buffers" : entry == Entry::SmallPieces ? "small pieces" : "stream";
}
// GoogleTest finds this overload by argument lookup and prints the entry's name when a
// parameterised test fails.
void PrintTo(Entry entry, std::ostream* os) { *os << Name(entry); }

// `used` and `taken` can differ both ways: the decoder may take bytes ahead of those it has used,
// and when a stream runs out `used` counts past its end.
struct Decoding {
  Bytes out;
  LzhStatus status = LzhStatus::NeedsInput;
  int64_t used = 0;
  size_t taken = 0;  // compressed bytes the decoder took
};

// The compressed side of LzhDecodeStream: the stream in pieces of `piece`
// bytes; the unpacked side gathers what it is given.
struct Memory {
  const Bytes* stream;
  size_t piece;
  size_t taken = 0;
  Bytes out;
  int32_t* flag = nullptr;
  // The counters are raised before they are compared, so 0 matches no call and leaves the flag
  // alone; `flag` must be set when either of these is not 0.
  size_t clearFlagAtRefill = 0;  // the refill (counted from 1) that clears *flag
  size_t clearFlagAtFlush = 0;
  size_t refills = 0, flushes = 0;

  static size_t Refill(void* context, uint8_t* buffer, size_t room) {
    auto& m = *static_cast<Memory*>(context);
    if (++m.refills == m.clearFlagAtRefill) *m.flag = 0;
    // At the end of the stream this is 0, and a return of 0 is how the decoder learns that no more
    // input comes.
    const size_t n = std::min({room, m.piece, m.stream->size() - m.taken});
    std::copy_n(m.stream->begin() + static_cast<long>(m.taken), n, buffer);
    m.taken += n;
    return n;
  }
  static void Flush(void* context, const uint8_t* bytes, size_t size) {
    auto& m = *static_cast<Memory*>(context);
    EXPECT_GT(size, 0u);
    m.out.insert(m.out.end(), bytes, bytes + size);
    // The bytes are gathered before the flag is cleared, so the flush that stops the decoding
    // still counts towards the output.
    if (++m.flushes == m.clearFlagAtFlush) *m.flag = 0;
  }
};

Decoding Decode(const Bytes& stream, int32_t total, Entry entry = Entry::WholeBuffers,
                LzhInputEnd end = LzhInputEnd::Ends) {
  const auto decoder = std::make_unique<LzhDecoder>();
  Decoding run;
  if (entry == Entry::Stream) {
    Memory memory{&stream, 1000};
    const LzhResult result = LzhDecodeStream(*decoder, total, {Memory::Refill, Memory::Flush, &memory, end});
    EXPECT_EQ(result.produced, static_cast<int64_t>(memory.out.size()));
    return {memory.out, result.status, result.used, memory.taken};
  }
  decoder->Start(total);
  const size_t piece = entry == Entry::WholeBuffers ? stream.size() : 1;
  // A negative total would turn into a huge size, hence the max. Seven bytes are less than the
  // longest match (313 - 253 = 60), so such a match is handed out over several calls.
  Bytes room(entry == Entry::WholeBuffers ? std::max(total, 0) : 7);
  for (;;) {
    // `taken` and `produced` go in as the bytes offered and the room, and come back as the bytes
    // consumed and written. They are set anew for each call.
    size_t taken = std::min(piece, stream.size() - run.taken);
    // Only a piece that reaches the end of the stream carries the caller's mark. With 4 bytes in
    // pieces of one, the pieces at 0, 1 and 2 say More and the one at 3 says `end`, as do the
    // empty pieces offered after it.
    const LzhInputEnd mark = run.taken + taken < stream.size() ? LzhInputEnd::More : end;
    size_t produced = room.size();
    run.status = decoder->DecodeToBuf(room.data(), produced, stream.data() + run.taken, taken, mark);
    run.taken += taken;
    run.out.insert(run.out.end(), room.begin(), room.begin() + static_cast<long>(produced));
    if (run.status != LzhStatus::NeedsInput && run.status != LzhStatus::OutputFull) break;
    // With the whole stream already offered there is nothing to add, so going round again would
    // repeat the same call without end.
    if (entry == Entry::WholeBuffers && run.status == LzhStatus::NeedsInput) {
      ADD_FAILURE() << "the whole stream was marked as ending";
      break;
    }
  }
  EXPECT_EQ(decoder->Produced(), static_cast<int64_t>(run.out.size()));
  run.used = decoder->Used();
  return run;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The check does not stop the test: a file that cannot be opened gives empty bytes, which the
  // test of the reference vectors asserts against.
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
    // The walk goes from the leaf up, and the root is left out because no bit leads to it. The
    // bits come out last first, so they are written in reverse. For 'A' in the starting tree they
    // are 111001101, which fills E6 and leaves 80.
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
    // The tree changes only after the code is written, as a decoder can change its own only after
    // reading the symbol; in the other order the two trees would part.
    lzhuf::UpdateTree(*tree, byte);
  }
  // The unused low bits of the last byte stay 0.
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
      // Past the end the bits are zeros, which is what LzhInputEnd::Zeros asks of the decoder
      // compared with this one.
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
    // An entry of `son` below T is the index of the first of two neighbouring nodes, and the bit
    // picks one of them. An entry from T up is a leaf and holds T plus the symbol.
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
    // The eight bits read hold a code of d_len bits and, after it, the first 8 - d_len of the six
    // lower position bits, so d_len - 2 are still to come. With a code of 3 bits, five are there
    // and one more is read.
    for (int k = lzhuf::Positions.d_len[b] - 2; k > 0; --k) b = (b << 1) | bit();
    // The subtraction may wrap below 0; the remainder by N still gives the right place in the ring
    // because N is a power of two.
    const unsigned start = r - ((upper << 6) | (b & 0x3F)) - 1;
    for (int k = 0; k < symbol - 253; ++k) {
      // Each byte is read only after the one before it was stored, so a match can copy its own
      // output: after one 41, a match of 3 at distance 0 gives 41 41 41.
      const uint8_t byte = ring[(start + k) % lzhuf::N];
      out.push_back(byte);
      ring[r] = byte;
      r = (r + 1) % lzhuf::N;
    }
  }
  return out;
}

TEST(LzhDecode, DecodesSmallHandMadeStreamsThroughEveryEntry) {
  struct Case {
    const char* stream;
    int32_t total;
    const char* expected;
  };
  // 8C is the starting code of symbol 256, a match of 256 - 253 = 3 bytes, and the zero bits after
  // it give distance 0. In the third stream the nine bits of 41 leave 1000110, and the next zero
  // bit completes the same code.
  const Case cases[] = {
      {"E6 80", 1, "41"},                 // one literal
      {"8C 00 00", 3, "20 20 20"},        // a match reaching back into the initial fill
      {"E6 C6 00 00", 4, "41 41 41 41"},  // a match copying the byte it produces
  };
  for (Entry entry : Entries) {
    for (const Case& c : cases) {
      const Decoding run = Decode(Hex(c.stream), c.total, entry);
      EXPECT_EQ(run.out, Hex(c.expected)) << c.stream << ", " << Name(entry);
      EXPECT_EQ(run.status, LzhStatus::Done) << c.stream << ", " << Name(entry);
    }
  }
}

// What a stream can do wrong, and what every entry reports for it.
struct FailureCase {
  const char* what;
  Bytes stream;
  int32_t total;
  LzhInputEnd end;
  LzhStatus status;
  Bytes expected;  // the output, or its first bytes when `prefix`
  bool prefix;
};

const std::vector<FailureCase>& FailureCases() {
  // Built at the first call and kept, since the list is needed both when the tests are named and
  // when they run, and an index must mean the same case each time.
  static const std::vector<FailureCase> cases = [] {
    const std::string dir = std::string(QM_TEST_DATA) + "/lzhuf-vectors/";
    const Bytes raw = ReadFile(dir + "text-small.raw");
    const Bytes packed = ReadFile(dir + "text-small.lzh");
    const Bytes half(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    const Bytes lastByteMissing(packed.begin(), packed.end() - 1);
    const int32_t total = static_cast<int32_t>(raw.size());
    return std::vector<FailureCase>{
        {"a stream cut in half", half, total, LzhInputEnd::Ends, LzhStatus::RanOut,
         Bytes(raw.begin(), raw.begin() + 1000), true},
        {"a stream without its last byte", lastByteMissing, total, LzhInputEnd::Ends, LzhStatus::RanOut,
         Bytes(raw.begin(), raw.end() - 100), true},
        {"a match whose position lies past the end", Hex("E6 C6"), 4, LzhInputEnd::Ends, LzhStatus::RanOut,
         Hex("41"), false},
        {"the same decoded on with zero bits", Hex("E6 C6"), 4, LzhInputEnd::Zeros, LzhStatus::Done,
         Hex("41 41 41 41"), false},
        {"a match that runs past the total", Hex("E6 C6 00 00"), 2, LzhInputEnd::Ends, LzhStatus::Damaged,
         Hex("41 41"), false},
        {"an empty stream", {}, 1, LzhInputEnd::Ends, LzhStatus::RanOut, {}, false},
        {"a total of 0", Hex("E6 80"), 0, LzhInputEnd::Ends, LzhStatus::Done, {}, false},
        {"a negative total", Hex("E6 80"), -1, LzhInputEnd::Ends, LzhStatus::Done, {}, false},
    };
  }();
  return cases;
}

std::vector<size_t> FailureCaseIndices() {
  std::vector<size_t> indices(FailureCases().size());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = i;
  return indices;
}

// A failure case (by its index in FailureCases) through one entry.
class LzhFailureTest : public testing::TestWithParam<std::tuple<size_t, Entry>> {};

TEST_P(LzhFailureTest, IsReportedAlikeThroughEveryEntry) {
  const FailureCase& c = FailureCases()[std::get<0>(GetParam())];
  const Decoding run = Decode(c.stream, c.total, std::get<1>(GetParam()), c.end);
  EXPECT_EQ(run.status, c.status);
  if (c.prefix) {
    ASSERT_GE(run.out.size(), c.expected.size());
    EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), run.out.begin()));
    EXPECT_LT(run.out.size(), static_cast<size_t>(c.total));
  } else {
    EXPECT_EQ(run.out, c.expected);
  }
  if (c.status == LzhStatus::RanOut) {
    // The bits sought beyond the end are counted as used, so a stream that ran out can be told
    // from one that ended exactly at its last byte.
    EXPECT_GT(run.used, static_cast<int64_t>(c.stream.size()));
  }
  if (c.total <= 0) {
    EXPECT_EQ(run.taken, 0u) << "nothing is read";
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, LzhFailureTest,
                         testing::Combine(testing::ValuesIn(FailureCaseIndices()), testing::ValuesIn(Entries)),
                         [](const testing::TestParamInfo<std::tuple<size_t, Entry>>& info) {
                           // GoogleTest requires the names to be unique, so the descriptions in
                           // `what` must stay distinct: 8 cases through 3 entries make 24 tests.
                           return CaseName(FailureCases()[std::get<0>(info.param)].what) + "_" +
                                  CaseName(Name(std::get<1>(info.param)));
                         });

TEST(LzhDecode, DecodesEveryReferenceVectorUsingEachOfItsBytes) {
  for (Entry entry : Entries) {
    for (const Vector& v : ReferenceVectors()) {
      SCOPED_TRACE(v.name + ", " + Name(entry));
      ASSERT_FALSE(v.packed.empty());
      const Decoding run = Decode(v.packed, static_cast<int32_t>(v.raw.size()), entry);
      EXPECT_EQ(run.status, LzhStatus::Done);
      EXPECT_TRUE(run.out == v.raw);
      // Equality shows that the decoder needs the last byte too and that the vector carries
      // nothing after it.
      EXPECT_EQ(run.used, static_cast<int64_t>(v.packed.size()));
    }
  }
}

TEST(LzhDecode, RoundTripsTheEncodersStreams) {
  Bytes text;
  // Every 97th character has its lowest bit flipped, which breaks the repeated phrase of 26
  // characters at shifting places, so matches end at many lengths.
  for (int i = 0; i < 30000; ++i) text.push_back(static_cast<uint8_t>("setup copies the archive, "[i % 26] ^ (i % 97 == 0)));
  Bytes mixed;
  uint32_t x = 12345;
  for (int i = 0; i < 50000; ++i) {
    x = x * 1103515245u + 12345u;
    // Each 3000 bytes begin with 1500 that hardly compress, followed by 1500 drawn from the 16
    // letters 'a' to 'p'.
    mixed.push_back(static_cast<uint8_t>(i % 3000 < 1500 ? x >> 24 : (x >> 28) + 'a'));
  }
  for (const Bytes* data : {&text, &mixed}) {
    for (LzhParse parse : {LzhParse::Greedy, LzhParse::Optimal}) {
      const Bytes packed = LzhPack(data->data(), data->size(), parse);
      const Decoding run = Decode(packed, static_cast<int32_t>(data->size()));
      EXPECT_TRUE(run.out == *data);
      EXPECT_EQ(run.used, static_cast<int64_t>(packed.size()));
    }
  }
}

// Streams that move the tree in every way: literals whose favourites change
// from segment to segment (deep codes, exchanges of leaves with inner nodes
// at every depth, many rebuilds), the encoder's streams of mixed data, and
// arbitrary bit strings (every bit string is a stream).
TEST(LzhDecode, DecodesAsTheMethodDescribesIt) {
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
        // Rank 0 comes up half the time, rank 1 a quarter, and so on. One byte in 16 is drawn from
        // all values instead, so rare symbols with long codes keep turning up between the
        // favourites.
        unsigned rank = 0;
        while (rank < 11 && engine() % 2 == 0) ++rank;
        data.push_back(engine() % 16 == 0 ? static_cast<uint8_t>(engine()) : favourites[rank]);
      }
    }
    streams.push_back({EncodeLiterals(data), static_cast<int32_t>(data.size())});
    Bytes mixed;
    // The pieces of 3000 alternate between the literals above, a run of a single byte (the low
    // byte of k, B8 for k = 3000) and a text that repeats after 30 bytes, the common period of 10
    // and 3.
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
    // The total is drawn independently of the stream's length, so decoding often goes on past the
    // end; both decoders must then supply zero bits.
    streams.push_back({bits, static_cast<int32_t>(engine() % 200000)});
  }
  for (size_t k = 0; k < streams.size(); ++k) {
    const auto& [stream, total] = streams[k];
    const Bytes expected = ReferenceDecode(stream, total);
    const Decoding run = Decode(stream, total, Entry::WholeBuffers, LzhInputEnd::Zeros);
    // The reference finishes its last match even beyond the total, so `expected` may be longer and
    // only its beginning is compared. The status is not checked, because arbitrary bits may end in
    // a match that crosses the total, which is reported as Damaged.
    ASSERT_TRUE(std::equal(run.out.begin(), run.out.end(), expected.begin()) && run.out.size() == size_t(total))
        << "stream " << k;
  }
}

// A reader that knows the stream's length relies on this bound to tell a
// stream that ran out from one whose last bits sit in its last byte.
TEST(LzhDecode, TakesAtMostMaxReadAheadBytesBeyondTheBytesItUses) {
  for (Entry entry : {Entry::SmallPieces, Entry::Stream}) {
    for (const Vector& v : ReferenceVectors()) {
      // For a very short vector some lengths coincide: 2 bytes give 0, 1, 0, 1 and 2.
      for (size_t length : {size_t{0}, size_t{1}, v.packed.size() / 3, v.packed.size() - 1, v.packed.size()}) {
        const Bytes cut(v.packed.begin(), v.packed.begin() + static_cast<long>(length));
        SCOPED_TRACE(v.name + " cut to " + std::to_string(length) + ", " + Name(entry));
        const Decoding run = Decode(cut, static_cast<int32_t>(v.raw.size()), entry);
        EXPECT_LE(static_cast<int64_t>(run.taken), run.used + LzhMaxReadAhead);
        EXPECT_EQ(run.status, length < v.packed.size() ? LzhStatus::RanOut : LzhStatus::Done);
        EXPECT_TRUE(std::equal(run.out.begin(), run.out.end(), v.raw.begin()) || length < v.packed.size());
      }
    }
  }
}

TEST(LzhDecode, TheStreamStopsOnTheFlagBeforeTheNextSymbol) {
  Bytes data(200000);
  for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(k * k >> 7);
  const Bytes packed = LzhPack(data.data(), data.size(), LzhParse::Greedy);
  // One decoder serves all the cases, so each call must start afresh after a run that was stopped
  // halfway.
  const auto decoder = std::make_unique<LzhDecoder>();
  const int32_t total = static_cast<int32_t>(data.size());
  struct Case {
    const char* what;
    int32_t flag;
    size_t clearAtRefill, clearAtFlush;
    size_t refills, flushes;  // the calls made
  };
  const Case cases[] = {
      {"0 on entry", 0, 0, 0, 0, 0},
      {"cleared by the first refill", 1, 1, 0, 1, 0},
      {"cleared by the first flush", 1, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t flag = c.flag;
    Memory memory{&packed, 100000};
    memory.flag = &flag;
    memory.clearFlagAtRefill = c.clearAtRefill;
    memory.clearFlagAtFlush = c.clearAtFlush;
    const LzhResult result = LzhDecodeStream(*decoder, total, {Memory::Refill, Memory::Flush, &memory}, &flag);
    EXPECT_EQ(result.status, LzhStatus::Stopped);
    // How many refills come before the first flush depends on the decoder's buffers, so the count
    // is compared only where the flag falls earlier.
    if (c.clearAtFlush == 0) {
      EXPECT_EQ(memory.refills, c.refills);
    }
    EXPECT_EQ(memory.flushes, c.flushes) << "no call after the flag is 0";
    EXPECT_EQ(result.produced, static_cast<int64_t>(memory.out.size()));
    EXPECT_LT(result.produced, total);
    EXPECT_TRUE(std::equal(memory.out.begin(), memory.out.end(), data.begin()));
  }
}

TEST(LzhDecode, RootReachesMaxFreqAfter32454SymbolsAndTheNextUpdateRebuilds) {
  auto tree = std::make_unique<lzhuf::Tree>();
  lzhuf::StartTree(*tree);
  // One for each of the 314 symbols. Each update adds one to the root, whatever the symbol, so 314
  // + 32454 = 32768 is reached just before the 32455th.
  EXPECT_EQ(tree->freq[lzhuf::R], 314);
  for (int i = 0; i < 32454; ++i) lzhuf::UpdateTree(*tree, 'A');
  EXPECT_EQ(tree->freq[lzhuf::R], lzhuf::MAX_FREQ);
  lzhuf::UpdateTree(*tree, 'A');  // the 32455th symbol
  // 'A' held 32455, halved upward to 16228; the 313 others 1 each; plus this one.
  EXPECT_EQ(tree->freq[lzhuf::R], 16228 + 313 + 1);
}

// The rebuild as the method describes it: each new inner node inserted above
// every node of a frequency at most its own, the nodes above moving up.
void InsertionRebuild(lzhuf::Tree& tree) {
  using namespace lzhuf;
  // The leaves are moved to the front in their order. j does not overtake i, so no entry is
  // overwritten before it is read.
  int j = 0;
  for (int i = 0; i < T; ++i) {
    if (tree.son[i] >= T) {
      // Rounding up keeps a count of 1 at 1; no leaf falls to 0.
      tree.freq[j] = static_cast<uint16_t>((tree.freq[i] + 1) / 2);
      tree.son[j] = tree.son[i];
      ++j;
    }
  }
  for (int i = 0, n = N_CHAR; n < T; i += 2, ++n) {
    const unsigned f = static_cast<unsigned>(tree.freq[i]) + tree.freq[i + 1];
    int k = n - 1;
    while (f < tree.freq[k]) --k;
    ++k;
    // From the top down, so that each entry is copied before it is overwritten.
    for (int m = n; m > k; --m) {
      tree.freq[m] = tree.freq[m - 1];
      tree.son[m] = tree.son[m - 1];
    }
    tree.freq[k] = static_cast<uint16_t>(f);
    tree.son[k] = static_cast<uint16_t>(i);
  }
  // The parents are set only now because the insertions move nodes. A leaf has one entry to set,
  // an inner node one for each of its two children.
  for (int n = 0; n < T; ++n) {
    const int c = tree.son[n];
    tree.prnt[c] = static_cast<uint16_t>(n);
    if (c < T) tree.prnt[c + 1] = static_cast<uint16_t>(n);
  }
}

TEST(LzhDecode, TheRebuildMakesTheTreeTheInsertionMakes) {
  std::mt19937 engine(7);
  for (int round = 0; round < 50; ++round) {
    auto tree = std::make_unique<lzhuf::Tree>();
    lzhuf::StartTree(*tree);
    // Counts of every shape: few favourites, many ties, long runs of one symbol.
    const int symbols = 1 + static_cast<int>(engine() % 40);
    // 20000 updates bring the root to 20314, below MAX_FREQ, so no rebuild happens before the one
    // under test.
    for (int k = 0; k < 20000; ++k) {
      lzhuf::UpdateTree(*tree, static_cast<int>(engine() % 3 == 0 ? engine() % lzhuf::N_CHAR : engine() % symbols));
    }
    // Copied before the rebuild, which works in place, so that both methods start from the same
    // tree.
    auto expected = std::make_unique<lzhuf::Tree>(*tree);
    lzhuf::RebuildTree(*tree);
    InsertionRebuild(*expected);
    ASSERT_TRUE(std::equal(tree->freq, tree->freq + lzhuf::T, expected->freq)) << "round " << round;
    ASSERT_TRUE(std::equal(tree->son, tree->son + lzhuf::T, expected->son)) << "round " << round;
    ASSERT_TRUE(std::equal(tree->prnt, tree->prnt + lzhuf::T + lzhuf::N_CHAR, expected->prnt)) << "round " << round;
  }
}

TEST(LzhDecode, DecodesOnAcrossTheFirstRebuild) {
  Bytes data;
  // The 32455th symbol sets off the rebuild in the encoding tree and in the decoder alike. Halving
  // leaves the root at about half, and the 7545 symbols that follow are too few for a second one.
  for (int i = 0; i < 40000; ++i) data.push_back(static_cast<uint8_t>(i % 7 == 0 ? 'Q' : 'A' + i % 3));
  EXPECT_TRUE(Decode(EncodeLiterals(data), static_cast<int32_t>(data.size())).out == data);
}

}  // namespace
