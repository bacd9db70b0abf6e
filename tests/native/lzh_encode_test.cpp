#include "lzh/lzh_encode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "format/crc32.h"
#include "lzh/lzhuf.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The decoded bytes; `used` receives how many bytes of the stream were used.
Bytes Unpack(const Bytes& packed, size_t total, int64_t* used = nullptr) {
  const auto decoder = std::make_unique<LzhDecoder>();
  decoder->Start(static_cast<int32_t>(total));
  Bytes out(total);
  size_t produced = total;
  size_t taken = packed.size();
  // ASSERT_EQ can't be used in a function that returns a value, so a wrong status is only recorded
  // and the caller still compares the bytes.
  EXPECT_EQ(decoder->DecodeToBuf(out.data(), produced, packed.data(), taken, LzhInputEnd::Ends), LzhStatus::Done);
  out.resize(produced);
  if (used != nullptr) *used = decoder->Used();
  return out;
}

// Generated inputs; the engine's output is fixed by the standard, so the
// same seed gives the same bytes everywhere.
Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 engine(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(engine() >> 24);
  return out;
}

// Words drawn with a skewed choice, in sentences and lines, like prose.
Bytes Text(size_t size, uint32_t seed) {
  static const char* const words[] = {
      "the",   "of",     "and",      "to",      "a",        "in",     "file",    "setup",   "is",    "that",
      "for",   "it",     "with",     "as",      "disk",     "on",     "be",      "Windows", "by",    "this",
      "from",  "at",     "or",       "program", "desktop",  "an",     "install", "which",   "not",   "directory",
      "copy",  "volume", "catalogue", "product", "Quelmar!", "shell",  "archive", "message", "user",  "each",
      "when",  "then",   "first",    "second",  "dialog",   "button", "press",   "restart", "group", "shortcut"};
  constexpr size_t count = sizeof(words) / sizeof(words[0]);
  std::mt19937 engine(seed);
  Bytes out;
  size_t column = 0;
  bool capital = true;
  while (out.size() < size) {
    const uint32_t r = engine();
    // Both factors lie between 0 and 49, so the index stays below count: draws of 10 and 20 give
    // 10 * 20 / 50 = 4, the word "a".
    const size_t index = ((r >> 8) % count) * ((r >> 20) % count) / count;  // small indices more often
    std::string word = words[index];
    if (capital) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    capital = false;
    // The full stop wins when both divisors fit: r = 77 gives a stop, not a comma, and the next
    // word gets a capital.
    if (r % 11 == 0) {
      word += ".";
      capital = true;
    } else if (r % 7 == 0) {
      word += ",";
    }
    // The joining space is not counted here: at column 68 a word of four still fits, and the line
    // ends at 73.
    if (column + word.size() > 72) {
      out.push_back('\n');
      column = 0;
    } else if (column > 0) {
      out.push_back(' ');
      ++column;
    }
    out.insert(out.end(), word.begin(), word.end());
    column += word.size();
  }
  out.resize(size);
  return out;
}

// Runs of bytes, tables of small numbers and zero padding, like a program file.
Bytes Binary(size_t size, uint32_t seed) {
  std::mt19937 engine(seed);
  Bytes out;
  while (out.size() < size) {
    const uint32_t r = engine();
    switch (r % 4) {
      case 0:
        out.insert(out.end(), 16 + r % 200, 0);
        break;
      case 1:
        for (int k = 0; k < 64; ++k) {
          // Values run from 0x401000 to 0x4013F0 in steps of 16 and are stored low byte first, so
          // the upper two bytes repeat in each group of four.
          const uint32_t v = 0x401000 + (engine() % 64) * 16;
          for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
        }
        break;
      case 2:
        for (int k = 0; k < 100; ++k) out.push_back(static_cast<uint8_t>(engine() % 7 == 0 ? engine() : 0x8B));
        break;
      default: {
        // Repeats data from 1001 to 3000 bytes back, or from the start while the output has at
        // most 3000 bytes. The size is read anew at each step, so 100 bytes grow to 400 by
        // repeating themselves. An empty output gains nothing, and the outer loop draws again.
        const size_t back = out.size() > 3000 ? out.size() - 3000 + r % 2000 : 0;
        for (size_t k = 0; k < 300 && back + k < out.size(); ++k) out.push_back(out[back + k]);
      }
    }
  }
  out.resize(size);
  return out;
}

TEST(LzhPackTest, EmptyInputGivesAnEmptyStream) {
  EXPECT_TRUE(LzhPack(nullptr, 0).empty());
  EXPECT_TRUE(LzhPack(nullptr, 0, LzhParse::Greedy).empty());
}

TEST(LzhPackTest, RoundTripsThroughTheDecoderAtManySizes) {
  const size_t sizes[] = {1, 2, 3, 4, 59, 60, 61, 4035, 4036, 4095, 4096, 4097, 70001, 1 << 20, 3 * (1 << 20) + 17};
  uint32_t seed = 20240601;
  for (size_t size : sizes) {
    // A braced list is evaluated from left to right, so each kind has a fixed seed: for size 1
    // these are 20240601, 20240602 and 20240603.
    std::vector<std::pair<const char*, Bytes>> inputs = {
        {"random", RandomBytes(size, seed++)}, {"text", Text(size, seed++)}, {"binary", Binary(size, seed++)}};
    if (size <= 70001) inputs.push_back({"zeros", Bytes(size, 0)});
    for (const auto& [kind, data] : inputs) {
      for (LzhParse parse : {LzhParse::Optimal, LzhParse::Greedy}) {
        const Bytes packed = LzhPack(data.data(), data.size(), parse);
        int64_t used = 0;
        const Bytes out = Unpack(packed, data.size(), &used);
        // Exactly `size` bytes come out: no match runs past the end.
        ASSERT_TRUE(out == data) << kind << " " << size << (parse == LzhParse::Greedy ? " greedy" : " optimal");
        // Every byte of the stream is used: it carries no padding byte.
        EXPECT_EQ(used, static_cast<int64_t>(packed.size())) << kind << " " << size;
      }
    }
  }
}

TEST(LzhPackTest, MatchesReachBackIntoTheDecodersInitialFill) {
  const Bytes spaces(120, ' ');
  const Bytes packed = LzhPack(spaces.data(), spaces.size());
  // Even the first byte can belong to a match, because the decoder's window starts out holding
  // spaces.
  EXPECT_LE(packed.size(), 6u);  // two matches of 60, no literal
  EXPECT_EQ(Unpack(packed, spaces.size()), spaces);
}

TEST(LzhPackTest, OptimalParseIsSmallerThanGreedyOnText) {
  const Bytes text = Text(1 << 20, 7);
  const size_t greedy = LzhPack(text.data(), text.size(), LzhParse::Greedy).size();
  const size_t optimal = LzhPack(text.data(), text.size(), LzhParse::Optimal).size();
  std::printf("text %zu bytes: greedy %zu, optimal %zu (%.2f%% smaller)\n", text.size(), greedy, optimal,
              100.0 * (1.0 - static_cast<double>(optimal) / static_cast<double>(greedy)));
  EXPECT_LT(optimal, greedy);
}

TEST(LzhPackTest, ReportsProgressUpToTheWholeInput) {
  const Bytes data = Binary(300000, 3);
  std::vector<size_t> reports;
  LzhPack(data.data(), data.size(), LzhParse::Optimal, [&](size_t done) { reports.push_back(done); });
  // This has to stop the test: without a report back() would be undefined, and with just one the
  // loop would compare nothing.
  ASSERT_GE(reports.size(), 2u);
  for (size_t k = 1; k < reports.size(); ++k) EXPECT_GE(reports[k], reports[k - 1]);
  EXPECT_EQ(reports.back(), data.size());
}

// Text, program-like bytes and random bytes, longer than the encoder's
// window, so that the window moves along the input many times.
Bytes WindowedInput() {
  Bytes data = Text(1500000, 11);
  const Bytes binary = Binary(1000000, 12);
  const Bytes random = RandomBytes(500000, 13);
  data.insert(data.end(), binary.begin(), binary.end());
  data.insert(data.end(), random.begin(), random.end());
  return data;
}

// The code for WindowedInput, pinned by the CRCs of the streams that the
// encoder gave when it held the whole input in memory: a change of the
// encoder that changes its output shows here.
TEST(LzhPackTest, GivesTheSameCodeAsEverForAFixedInput) {
  const Bytes data = WindowedInput();
  const struct {
    LzhParse parse;
    size_t size;
    uint32_t crc;
  } cases[] = {{LzhParse::Optimal, 1098443, 0xACE85AADu}, {LzhParse::Greedy, 1147112, 0x01AF99BEu}};
  for (const auto& c : cases) {
    const Bytes packed = LzhPack(data.data(), data.size(), c.parse);
    EXPECT_EQ(packed.size(), c.size);
    EXPECT_EQ(Crc32Update(0, packed.data(), packed.size()), c.crc);
  }
}

// LzhEncoder fed in pieces of any size hands on the code LzhPack gives, in
// pieces; the last byte of input may come in the same piece as the first.
TEST(LzhEncoderTest, InputInPiecesOfAnySizeGivesLzhPacksCode) {
  const Bytes data = WindowedInput();
  for (LzhParse parse : {LzhParse::Optimal, LzhParse::Greedy}) {
    const Bytes whole = LzhPack(data.data(), data.size(), parse);
    for (size_t piece : {size_t{1}, size_t{4095}, size_t{65536}, size_t{(1 << 20) + 5}, data.size()}) {
      Bytes code;
      size_t handed = 0;
      LzhEncoder encoder(
          data.size(),
          [&](const uint8_t* bytes, size_t size) {
            ASSERT_GT(size, 0u);
            code.insert(code.end(), bytes, bytes + size);
            ++handed;
          },
          parse);
      for (size_t at = 0; at < data.size(); at += piece) encoder.Add(data.data() + at, std::min(piece, data.size() - at));
      encoder.Finish();
      EXPECT_TRUE(code == whole) << "pieces of " << piece << (parse == LzhParse::Greedy ? ", greedy" : ", optimal");
      EXPECT_GT(handed, 1u) << "the code comes in pieces";
    }
  }
}

TEST(LzhEncoderTest, InputBeyondTheAnnouncedSizeOrShortOfItIsRefused) {
  const Bytes data = Text(5000, 4);
  LzhEncoder over(data.size() - 1, [](const uint8_t*, size_t) {});
  EXPECT_THROW(over.Add(data.data(), data.size()), std::length_error);
  LzhEncoder shorter(data.size(), [](const uint8_t*, size_t) {});
  shorter.Add(data.data(), data.size() - 1);
  EXPECT_THROW(shorter.Finish(), std::logic_error);
  EXPECT_THROW(LzhEncoder(MaxPackSize + 1, [](const uint8_t*, size_t) {}), std::length_error);
}

}  // namespace
