// LZHUF encoder: writes the bare code stream that LzhUnpack reads (no header,
// no length, no end marker), in the classic LZHUF format, so that any
// classic LZHUF decoder reads it too. Plain computation: over memory
// (LzhPack), or over an input handed in piece by piece (LzhEncoder), which
// gives the same code in pieces and holds about 1 MiB whatever the input's
// size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// How the input is cut into literals and matches.
enum class LzhParse {
  // The longest match at every position, a literal where there is none: the
  // parse of the classic encoder, kept as the yardstick.
  Greedy,
  // The cheapest cut of each block of input, found over every match length
  // at every position and priced from the adaptive tree as it stands when
  // the block starts.
  Optimal,
};

// Called now and then with the number of input bytes coded so far.
using LzhProgress = std::function<void(size_t done)>;

// Receives the code stream piece by piece, in order.
using LzhSink = std::function<void(const uint8_t* code, size_t size)>;

// The largest input LzhPack takes: the decoder counts in signed 32 bits.
constexpr size_t MaxPackSize = 0x7FFFFFFF;

// Codes `size` bytes at `data`. Decoding the result with a total of `size`
// gives the input back; no match reaches past the end of the input, so the
// decoder writes exactly `size` bytes. An empty input gives an empty stream.
// Throws std::length_error when size is above MaxPackSize.
std::vector<uint8_t> LzhPack(const uint8_t* data, size_t size, LzhParse parse = LzhParse::Optimal,
                             const LzhProgress& progress = nullptr);

// Codes an input whose size is known beforehand and that comes piece by
// piece: the code handed to the sink, piece by piece, is byte for byte what
// LzhPack gives for the whole input. Coding runs inside Add as the input
// comes, and the sink is called from Add and Finish; an exception from the
// sink or the progress call leaves the encoder unusable.
class LzhEncoder {
 public:
  // Throws std::length_error when size is above MaxPackSize.
  LzhEncoder(size_t size, LzhSink sink, LzhParse parse = LzhParse::Optimal, LzhProgress progress = nullptr);
  ~LzhEncoder();
  LzhEncoder(const LzhEncoder&) = delete;
  LzhEncoder& operator=(const LzhEncoder&) = delete;

  // The next `count` bytes of the input. Throws std::length_error when they
  // would take the input past its size.
  void Add(const uint8_t* data, size_t count);
  // Codes the rest and hands on the last code bytes; reports progress
  // `size` at the end. Throws std::logic_error when fewer than `size` bytes
  // were added.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
