// LZHUF encoder: writes the bare code stream that LzhUnpack reads (no header,
// no length, no end marker), in the classic LZHUF format, so that any
// classic LZHUF decoder reads it too. Plain computation over memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The largest input LzhPack takes: the decoder counts in signed 32 bits.
constexpr size_t MaxPackSize = 0x7FFFFFFF;

// Codes `size` bytes at `data`. Decoding the result with a total of `size`
// gives the input back; no match reaches past the end of the input, so the
// decoder writes exactly `size` bytes. An empty input gives an empty stream.
// Throws std::length_error when size is above MaxPackSize.
std::vector<uint8_t> LzhPack(const uint8_t* data, size_t size, LzhParse parse = LzhParse::Optimal,
                             const LzhProgress& progress = nullptr);
