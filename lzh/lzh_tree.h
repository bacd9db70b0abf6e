// The parts of the LZHUF method that the decoder and the encoder share: the
// method's constants, the adaptive Huffman tree over the 314 literal and
// match-length symbols, and the fixed prefix code of the upper six bits of a
// match position.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lzhuf {

constexpr int N = 4096;                      // ring-buffer size
constexpr int F = 60;                        // longest match
constexpr int THRESHOLD = 2;                 // a match is longer than this
constexpr int N_CHAR = 256 - THRESHOLD + F;  // 256 literals, then match lengths 3..60
constexpr int T = N_CHAR * 2 - 1;            // tree nodes
constexpr int R = T - 1;                     // the root
constexpr unsigned MAX_FREQ = 0x8000;        // root frequency that forces a rebuild
constexpr uint8_t FillByte = 0x20;           // ring positions 0 .. N-F-1 at the start
constexpr int StartPosition = N - F;         // first ring position written

static_assert(N == 4096 && (N & (N - 1)) == 0, "ring positions are masked with N - 1");
static_assert(N_CHAR == 314 && T == 627 && R == 626, "tree shape");
static_assert(StartPosition == 4036, "first ring position written");

// The sentinels above the last node's frequency: an upward scan may read
// eight frequencies at a time. Only freq[T] ends a scan, so every other one
// after it is free: StandIn(d), nodes that are counted but never overtake
// their neighbour (the next sentinel stays 0xFFFF), one for each depth
// 0 .. StandIns - 1 of a walk so that their counts do not wait on each other.
constexpr int StandIns = 9;
constexpr int FreqSentinels = 2 * StandIns + 2;
constexpr unsigned StandIn(int d) { return T + 1 + 2 * static_cast<unsigned>(d); }

// The adaptive tree. Frequencies never decrease with the node index; an inner
// node's frequency is the sum of its two children's, which sit at son[n] and
// son[n] + 1, both below n. Node 0 is always a leaf, so the root's parent
// entry 0 cannot be mistaken for a real parent.
struct Tree {
  uint16_t freq[T + FreqSentinels];  // node frequencies; freq[T] on are 0xFFFF sentinels (but the stand-ins')
  uint16_t son[T];                   // >= T: leaf holding symbol son - T; else first child
  uint16_t prnt[T + N_CHAR];         // parent of node n; prnt[T + s] is the leaf of symbol s
};

// Builds the starting tree: every symbol with frequency 1, symbols 0-115 with
// 9-bit codes and 116-313 with 8-bit codes; sets the sentinels.
void StartTree(Tree& tree);

// Halves every leaf frequency (rounding up) and rebuilds the inner nodes:
// each pair of nodes in order gets a parent above every node of a frequency
// at most its own. Linear in the number of nodes.
void RebuildTree(Tree& tree);

// The last node of the run of frequency v that starts at node c + 1, or c
// itself when c + 1's frequency is not v: the node that c overtakes when its
// count grows from v to v + 1, if any. Reads eight frequencies at a time
// where SSE2 is at hand (every x86-64), else four in two 32-bit words; the
// sentinels end the run.
inline unsigned LastOfRun(const uint16_t* freq, unsigned c, unsigned v) {
#if defined(__SSE2__)
  static_assert(FreqSentinels >= 8, "eight frequencies at a time");
  const __m128i run = _mm_set1_epi16(static_cast<short>(v));
  for (unsigned l = c;; l += 8) {
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(freq + l + 1));
    // Two mask bits per frequency, set where it is v; the lowest bits
    // belong to the frequency at the lowest address.
    const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(next, run)));
    if (same != 0xFFFF) return l + (static_cast<unsigned>(__builtin_ctz(~same)) >> 1);
  }
#else
  // Two frequencies per 32-bit word, so that a 32-bit machine holds each in
  // one register. Lanes that differ from v are not zero; the lowest lane is
  // the frequency at the lower address on a little-endian machine.
  static_assert(FreqSentinels >= 4, "four frequencies at a time");
  const uint32_t run = v * 0x00010001u;
  for (unsigned l = c;; l += 4) {
    uint32_t low, high;
    std::memcpy(&low, freq + l + 1, sizeof low);
    std::memcpy(&high, freq + l + 3, sizeof high);
    const uint32_t differLow = low ^ run;
    const uint32_t differHigh = high ^ run;
    if (differLow != 0) return l + (static_cast<unsigned>(__builtin_ctz(differLow)) >> 4);
    if (differHigh != 0) return l + 2 + (static_cast<unsigned>(__builtin_ctz(differHigh)) >> 4);
  }
#endif
}

// The highest node whose frequency is below k, given that node c + 1's is
// k - 1: the last of the run of k - 1 that starts there.
inline unsigned HighestBelow(const uint16_t* freq, unsigned c, unsigned k) { return LastOfRun(freq, c + 1, k - 1); }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "HighestBelow reads the frequencies as little-endian lanes"
#endif

// Exchanges node c, whose frequency has just become k, with node l, the
// highest node below k (HighestBelow): l takes frequency k and c's subtree,
// c takes l's old frequency and subtree, and the children's parents follow.
inline void SwapNodes(Tree& tree, unsigned c, unsigned l, unsigned k) {
  uint16_t* const freq = tree.freq;
  uint16_t* const son = tree.son;
  uint16_t* const prnt = tree.prnt;
  freq[c] = freq[l];
  freq[l] = static_cast<uint16_t>(k);
  const unsigned i = son[c];
  prnt[i] = static_cast<uint16_t>(l);
  if (i < static_cast<unsigned>(T)) prnt[i + 1] = static_cast<uint16_t>(l);
  const unsigned j = son[l];
  son[l] = static_cast<uint16_t>(i);
  prnt[j] = static_cast<uint16_t>(c);
  if (j < static_cast<unsigned>(T)) prnt[j + 1] = static_cast<uint16_t>(c);
  son[c] = static_cast<uint16_t>(j);
}

// SwapNodes for two leaves: the symbols change places, nothing below them
// moves. Every node from c + 1 to l counts k - 1, so c's new count is known.
inline void SwapLeaves(Tree& tree, unsigned c, unsigned l, unsigned k) {
  tree.freq[c] = static_cast<uint16_t>(k - 1);
  tree.freq[l] = static_cast<uint16_t>(k);
  const unsigned i = tree.son[c];
  const unsigned j = tree.son[l];
  tree.son[l] = static_cast<uint16_t>(i);
  tree.son[c] = static_cast<uint16_t>(j);
  tree.prnt[i] = static_cast<uint16_t>(l);
  tree.prnt[j] = static_cast<uint16_t>(c);
}

// Counts one more occurrence of symbol s (0 .. N_CHAR-1), rebuilding the tree
// first when the root's frequency has reached MAX_FREQ, and swaps nodes so
// that frequencies stay ordered by node index. Runs once per coded symbol,
// so it is inline.
inline void UpdateTree(Tree& tree, int s) {
  if (tree.freq[R] == MAX_FREQ) RebuildTree(tree);
  unsigned c = tree.prnt[s + T];
  do {
    const unsigned k = ++tree.freq[c];
    if (k > tree.freq[c + 1]) {
      const unsigned l = HighestBelow(tree.freq, c, k);
      SwapNodes(tree, c, l, k);
      c = l;
    }
    c = tree.prnt[c];
  } while (c != 0);
}

// The fixed code of the upper six bits of a match position. Decoding looks up
// the next eight stream bits: d_code gives the value, d_len how many of the
// eight bits its code takes. Encoding: p_code holds the code of a value in its
// top p_len bits.
struct PositionCode {
  uint8_t d_code[256];
  uint8_t d_len[256];
  uint8_t p_code[64];
  uint8_t p_len[64];
};

constexpr PositionCode MakePositionCode() {
  PositionCode table{};
  int index = 0;
  for (int value = 0; value < 64; ++value) {
    const int length = value < 1 ? 3 : value < 4 ? 4 : value < 12 ? 5 : value < 24 ? 6 : value < 48 ? 7 : 8;
    table.p_code[value] = static_cast<uint8_t>(index);
    table.p_len[value] = static_cast<uint8_t>(length);
    for (int k = 0; k < (1 << (8 - length)); ++k, ++index) {
      table.d_code[index] = static_cast<uint8_t>(value);
      table.d_len[index] = static_cast<uint8_t>(length);
    }
  }
  return table;
}

inline constexpr PositionCode Positions = MakePositionCode();

static_assert(Positions.d_code[0x1F] == 0 && Positions.d_len[0x1F] == 3, "value 0: 32 entries of length 3");
static_assert(Positions.d_code[0x20] == 1 && Positions.d_code[0x4F] == 3 && Positions.d_len[0x4F] == 4,
              "values 1-3 at 0x20-0x4F");
static_assert(Positions.d_code[0x50] == 4 && Positions.d_code[0x8F] == 11 && Positions.d_len[0x8F] == 5,
              "values 4-11 at 0x50-0x8F");
static_assert(Positions.d_code[0x90] == 12 && Positions.d_code[0xBF] == 23 && Positions.d_len[0xBF] == 6,
              "values 12-23 at 0x90-0xBF");
static_assert(Positions.d_code[0xC0] == 24 && Positions.d_code[0xEF] == 47 && Positions.d_len[0xEF] == 7,
              "values 24-47 at 0xC0-0xEF");
static_assert(Positions.d_code[0xF0] == 48 && Positions.d_code[0xFF] == 63 && Positions.d_len[0xFF] == 8,
              "values 48-63 at 0xF0-0xFF");
static_assert(Positions.p_code[63] == 0xFF && Positions.p_len[0] == 3, "encoding side mirrors decoding");

}  // namespace lzhuf
