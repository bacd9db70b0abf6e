// How the formats' trailers recognise their signatures: a few changed bytes
// mark a damaged structure, more mark none at all (other bytes that happen
// to stand there).
#pragma once

#include <cstddef>
#include <cstdint>

enum class SignatureMatch { Exact, Damaged, None };

// `bytes` against the `size` characters of `signature`: Exact when all are
// equal, Damaged when 1 or 2 differ, None otherwise.
inline SignatureMatch MatchSignature(const uint8_t* bytes, const char* signature, size_t size) {
  constexpr int nearMiss = 2;
  int differences = 0;
  for (size_t k = 0; k < size; ++k) {
    if (bytes[k] != static_cast<uint8_t>(signature[k])) ++differences;
  }
  if (differences == 0) return SignatureMatch::Exact;
  return differences <= nearMiss ? SignatureMatch::Damaged : SignatureMatch::None;
}
