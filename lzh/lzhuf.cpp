#include "lzh/lzhuf.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "lzh/lzh_tree.h"

using namespace lzhuf;

namespace {

// The decode table resolves the first TableBits bits of a code in one step.
// The entry of those bits names the node they lead to (a leaf reached in
// fewer bits, or the node at depth TableBits) and the nodes passed on the way
// there, so that counting the symbol walks back up a known path instead of
// chasing parent links. Only exchanges of nodes above depth TableBits that
// move an inner node touch the table, and then only the entries below them.
constexpr int TableBits = 8;
constexpr int TableSize = 1 << TableBits;

struct TableEntry {
  // path[d]: the node at depth d above `node`; the places from `length` on
  // (when length < TableBits) hold StandIn(d), so that a walk up from any
  // node at depth TableBits or less may take all of path[1 .. TableBits-1].
  uint16_t path[TableBits];
  uint16_t node;
  uint16_t length;  // the node's depth: how many bits the entry resolves
};

// The window: the 4096 bytes before the next one to write, then a block of
// output. A match starts only below the block's end, and may run past it by
// F - 1 bytes plus the overshoot of a copy sixteen bytes at a time.
constexpr uint32_t History = N;
constexpr uint32_t Block = 32 * 1024;
constexpr uint32_t Slack = 128;
constexpr uint32_t BlockEnd = History + Block;
static_assert(Slack >= F - 1 + 15, "room for the last match of a block and its copy's overshoot");

// Compressed bytes LzhDecodeStream asks for at a time: as many as it hands
// out, so that a file read through it takes as few calls as it is written in.
constexpr size_t InputBlock = Block;

// The bit reader tops its 64-bit word up to at least MinBits before each
// symbol. A symbol takes at most MaxCodeBits for its code plus 14 for a
// match position: the tree keeps the sibling property (it is a Huffman
// tree), so a leaf at depth d needs a root frequency of at least the
// (d + 2)-th Fibonacci number, and the root never counts above MAX_FREQ
// before an update; 28657 = F(23) is the largest below 32768, so d <= 21.
constexpr int MinBits = 57;
constexpr int MaxCodeBits = 21;
static_assert(MaxCodeBits + 8 + 6 <= MinBits, "one top-up per symbol suffices");
static_assert(MAX_FREQ < 46368, "the 24th Fibonacci number bounds the tree's depth");

// CountSymbol scans for the run that a leaf overtakes without asking first
// whether there is one when over ScanShare / ScanShareOf of the last
// ScanSample or more symbols overtook.
constexpr uint32_t ScanSample = 4096;
constexpr uint32_t ScanShare = 1;
constexpr uint32_t ScanShareOf = 2;

struct State {
  // The adaptive tree and the table over its top.
  Tree tree;
  uint8_t depth[T];       // of every node; the root's is 0
  uint8_t firstEntry[T];  // of a node at depth TableBits or less: the first entry its code leads to
  uint16_t deepPath[T];   // by depth, from TableBits down: the nodes of the current path below the table
  TableEntry table[TableSize];

  // The bit reader: the bits not yet used at the top of `bits`, `count` of
  // them; below them only zeros or the stream's next bits.
  uint64_t bits;
  int count;
  int zeros;      // zero bytes supplied past the end of a stream that Ends
  int64_t taken;  // compressed bytes taken from the caller

  // How CountSymbol counts a leaf (see ScanShare).
  bool scan;
  uint32_t symbols;   // symbols counted since the last choice
  uint32_t overtook;  // of which the leaf overtook

  int64_t remaining;  // bytes still to produce
  int64_t produced;   // bytes produced into the window
  uint32_t write;     // window index of the next byte
  uint32_t pending;   // window index of the first byte not handed out yet
  bool over;          // the decoding has ended with `final`
  LzhStatus final;

  // LzhDecodeStream's input.
  uint8_t input[InputBlock];
  uint8_t window[BlockEnd + Slack];
};

static_assert(TableBits == 8, "first entries are bytes, the walk is unrolled for eight");
static_assert(sizeof(State) <= LzhDecoder::StateBytes, "the decoder's state fits its storage");
static_assert(alignof(State) <= 8, "the storage is 8-aligned");

// Depths of all nodes: children sit below their parent, so one pass down
// from the root reaches every parent before its children.
void SetAllDepths(State& t) {
  t.depth[R] = 0;
  for (int n = R; n >= 0; --n) {
    const unsigned c = t.tree.son[n];
    if (c < static_cast<unsigned>(T)) t.depth[c] = t.depth[c + 1] = static_cast<uint8_t>(t.depth[n] + 1);
  }
}

// Depths below node n, whose subtree has moved to another depth.
void SetDepthsBelow(State& t, unsigned n) {
  const unsigned c = t.tree.son[n];
  if (c >= static_cast<unsigned>(T)) return;
  t.depth[c] = t.depth[c + 1] = static_cast<uint8_t>(t.depth[n] + 1);
  SetDepthsBelow(t, c);
  SetDepthsBelow(t, c + 1);
}

// Fills the entries of node n, whose code `code` is `depth` bits long, and
// of the nodes below it down to depth TableBits. `path` holds the nodes above.
void FillTable(State& t, unsigned n, unsigned code, int depth, uint16_t* path) {
  const unsigned first = code << (TableBits - depth);
  t.firstEntry[n] = static_cast<uint8_t>(first);
  if (depth < TableBits) path[depth] = static_cast<uint16_t>(n);
  const unsigned c = t.tree.son[n];
  if (c >= static_cast<unsigned>(T) || depth == TableBits) {
    for (unsigned k = first; k < first + (1u << (TableBits - depth)); ++k) {
      TableEntry& entry = t.table[k];
      std::memcpy(entry.path, path, sizeof entry.path);
      for (int d = depth; d < TableBits; ++d) entry.path[d] = static_cast<uint16_t>(StandIn(d));
      entry.node = static_cast<uint16_t>(n);
      entry.length = static_cast<uint16_t>(depth);
    }
    return;
  }
  FillTable(t, c, code << 1, depth + 1, path);
  FillTable(t, c + 1, (code << 1) | 1, depth + 1, path);
}

void BuildTable(State& t) {
  uint16_t path[TableBits] = {};
  FillTable(t, R, 0, 0, path);
}

// The entries of node n (above depth TableBits), which now holds another
// subtree. An exchange moves subtrees, not the nodes that hold them: n's
// code, its first entry and the nodes above it in its entries stay as they
// were, and only what lies below n is written anew. Most exchanges that touch
// the table are one level above TableBits: of those two entries only the
// node they lead to changes.
void RefillTable(State& t, unsigned n) {
  const int depth = t.depth[n];
  const unsigned first = t.firstEntry[n];
  if (depth == TableBits - 1) {
    // n itself when it is a leaf, else its two children at depth TableBits.
    const unsigned c = t.tree.son[n];
    const bool leaf = c >= static_cast<unsigned>(T);
    for (unsigned k = 0; k < 2; ++k) {
      TableEntry& entry = t.table[first + k];
      entry.path[TableBits - 1] = static_cast<uint16_t>(leaf ? StandIn(TableBits - 1) : n);
      entry.node = static_cast<uint16_t>(leaf ? n : c + k);
      entry.length = static_cast<uint16_t>(leaf ? depth : TableBits);
      if (!leaf) t.firstEntry[c + k] = static_cast<uint8_t>(first + k);
    }
    return;
  }
  uint16_t path[TableBits];
  std::memcpy(path, t.table[first].path, sizeof path);
  FillTable(t, n, first >> (TableBits - depth), depth, path);
}

// The path from the root to node n: `top` receives the nodes above depth
// TableBits, deepPath those from TableBits down. Returns n's depth.
int FindPath(State& t, unsigned n, const uint16_t*& top) {
  const int depth = t.depth[n];
  for (int d = depth; d > TableBits; --d) {
    t.deepPath[d] = static_cast<uint16_t>(n);
    n = t.tree.prnt[n];
  }
  if (depth >= TableBits) t.deepPath[TableBits] = static_cast<uint16_t>(n);
  top = t.table[t.firstEntry[n]].path;
  return depth;
}

// Exchanges nodes c and l (c below l) after c's count has become k, keeping
// the depths and the table in step.
void Exchange(State& t, unsigned c, unsigned l, unsigned k) {
  const unsigned i = t.tree.son[c];
  const unsigned j = t.tree.son[l];
  // Two leaves changing places leave every depth and entry as it was.
  if (i >= static_cast<unsigned>(T) && j >= static_cast<unsigned>(T)) {
    SwapLeaves(t.tree, c, l, k);
    return;
  }
  SwapNodes(t.tree, c, l, k);
  if (t.depth[c] != t.depth[l]) {
    SetDepthsBelow(t, c);
    SetDepthsBelow(t, l);
  }
  if (t.depth[c] < TableBits) RefillTable(t, c);
  if (t.depth[l] < TableBits) RefillTable(t, l);
}

// Counts on after node c has been counted and has overtaken its neighbour;
// l is the node it exchanges places with (HighestBelow). The rest of the
// update of the adaptive tree, as UpdateTree makes it, up to the root. After an exchange the walk goes on
// from the new place of the counted node. Any depth, any exchange.
void CountOn(State& t, unsigned c, unsigned l) {
  uint16_t* const freq = t.tree.freq;
  const uint16_t* top;
  int depth;
  for (;;) {
    for (;;) {
      const unsigned k = freq[c];
      Exchange(t, c, l, k);
      // The node above l comes by its parent link, known well before l's
      // path through the table; the walk takes the path from the node above
      // that one. l is never the root, which no node overtakes.
      depth = FindPath(t, l, top) - 2;
      c = t.tree.prnt[l];
      if (c == static_cast<unsigned>(R)) {
        ++freq[R];
        return;
      }
      if (++freq[c] <= freq[c + 1]) break;
      l = HighestBelow(freq, c, freq[c]);
    }
    // The nodes from depth TableBits down, then those above it; the root
    // (top[0]) has no node above it to overtake.
    for (; depth >= TableBits; --depth) {
      c = t.deepPath[depth];
      if (++freq[c] > freq[c + 1]) goto next;
    }
#define QM_LZH_STEP(d)                                                \
  case d:                                                             \
    c = top[d];                                                       \
    if (__builtin_expect(++freq[c] > freq[c + 1], 0)) goto next;     \
    [[fallthrough]];
    switch (depth) {
      QM_LZH_STEP(7)
      QM_LZH_STEP(6)
      QM_LZH_STEP(5)
      QM_LZH_STEP(4)
      QM_LZH_STEP(3)
      QM_LZH_STEP(2)
      QM_LZH_STEP(1)
      default:  // depth 0: the root
        ++freq[R];
        return;
    }
#undef QM_LZH_STEP
  next:
    l = HighestBelow(freq, c, freq[c]);
  }
}

// Counts one more occurrence of `symbol`, held by leaf `leaf`: the update of
// the adaptive tree, as UpdateTree makes it. The common case takes few
// branches: the leaf changes places with the last leaf of its run of equal
// counts, if it has one, and the walk up from there takes the same nine
// steps whatever the depth, over the table's path with its stand-ins.
// Whatever else overtakes goes to CountOn. With Scan, the run is looked for
// without first asking whether there is one: the better way where most leaves
// overtake, as in data that barely compresses, where that question is a coin
// toss for the processor. Returns whether the leaf overtook.
template <bool Scan>
inline unsigned CountSymbol(State& t, int symbol, unsigned leaf) {
  uint16_t* const freq = t.tree.freq;
  if (freq[R] == MAX_FREQ) {
    RebuildTree(t.tree);
    SetAllDepths(t);
    BuildTable(t);
    leaf = t.tree.prnt[symbol + T];
  }
  const unsigned k = freq[leaf] + 1u;
  unsigned l = leaf;
  if (Scan || k > freq[leaf + 1]) {
    l = LastOfRun(freq, leaf, k - 1);
    if (t.tree.son[l] < static_cast<unsigned>(T)) {
      // The leaf overtakes an inner node.
      freq[leaf] = static_cast<uint16_t>(k);
      CountOn(t, leaf, l);
      return 1;
    }
    SwapLeaves(t.tree, leaf, l, k);
  } else {
    freq[leaf] = static_cast<uint16_t>(k);
  }
  const unsigned overtook = l != leaf;
  // Below the table the walk goes up by the parent links to the node at
  // depth TableBits, then takes that node's path; a leaf at depth TableBits
  // or less takes its own path, whose places from its depth on are
  // stand-ins, after one more stand-in for the node at depth TableBits.
  unsigned depth = t.depth[l];
  unsigned c = StandIn(TableBits);
  const uint16_t* top;
  if (depth > TableBits) {
    c = t.tree.prnt[l];
    for (; depth > TableBits + 1; --depth) {
      if (__builtin_expect(++freq[c] > freq[c + 1], 0)) goto overtaken;
      c = t.tree.prnt[c];
    }
    top = t.table[t.firstEntry[c]].path;
  } else {
    top = t.table[t.firstEntry[l]].path;
  }
  if (__builtin_expect(++freq[c] > freq[c + 1], 0)) goto overtaken;
#define QM_LZH_STEP(d)                                                \
  c = top[d];                                                         \
  if (__builtin_expect(++freq[c] > freq[c + 1], 0)) goto overtaken;
  QM_LZH_STEP(7)
  QM_LZH_STEP(6)
  QM_LZH_STEP(5)
  QM_LZH_STEP(4)
  QM_LZH_STEP(3)
  QM_LZH_STEP(2)
  QM_LZH_STEP(1)
#undef QM_LZH_STEP
  ++freq[R];
  return overtook;
overtaken:
  CountOn(t, c, HighestBelow(freq, c, freq[c]));
  return overtook;
}

inline uint64_t LoadBigEndian64(const uint8_t* at) {
  uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return __builtin_bswap64(value);
}

// Decodes symbols into the window from index s.write on until the total is
// produced, the write index reaches `limit`, or the input [in, end) runs
// short. Returns NeedsInput, OutputFull, Done, RanOut or Damaged; `in`
// moves past the bytes taken.
template <bool Scan>
LzhStatus RunWith(State& s, const uint8_t*& in, const uint8_t* end, LzhInputEnd inputEnd, uint32_t limit) {
  const uint16_t* const son = s.tree.son;
  uint64_t bits = s.bits;
  int count = s.count;
  int zeroBits = s.zeros * 8;
  const uint8_t* const from = in;
  uint8_t* out = s.window + s.write;
  uint8_t* const stop = s.window + limit;
  int64_t remaining = s.remaining;
  uint32_t symbols = 0, overtook = 0;
  LzhStatus status;
  for (;;) {
    if (remaining <= 0) {
      status = LzhStatus::Done;
      break;
    }
    if (out >= stop) {
      status = LzhStatus::OutputFull;
      break;
    }
    if (count < MinBits) {
      if (end - in >= 8) {
        // Whole bytes up to 56..63 bits; the bits loaded beyond them are the
        // stream's next ones, loaded again by the next top-up.
        bits |= LoadBigEndian64(in) >> count;
        in += (63 - count) >> 3;
        count |= 56;
      } else {
        while (count < MinBits && in < end) {
          bits |= static_cast<uint64_t>(*in++) << (56 - count);
          count += 8;
        }
        if (count < MinBits) {
          if (inputEnd == LzhInputEnd::More) {
            status = LzhStatus::NeedsInput;
            break;
          }
          // Zero bytes past the end; for a stream that Ends they are
          // counted, and a symbol that uses one has run out.
          while (count < MinBits) {
            count += 8;
            if (inputEnd == LzhInputEnd::Ends) zeroBits += 8;
          }
        }
      }
    }

    // The symbol: its first bits through the table, the rest one per level.
    const TableEntry& entry = s.table[bits >> (64 - TableBits)];
    bits <<= entry.length;
    count -= entry.length;
    unsigned node = entry.node;
    unsigned c = son[node];
    while (c < static_cast<unsigned>(T)) {
      node = c + static_cast<unsigned>(bits >> 63);
      bits <<= 1;
      --count;
      c = son[node];
    }
    const int symbol = static_cast<int>(c) - T;
    overtook += CountSymbol<Scan>(s, symbol, node);
    ++symbols;

    if (symbol < 256) {
      if (count < zeroBits) {
        status = LzhStatus::RanOut;
        break;
      }
      *out++ = static_cast<uint8_t>(symbol);
      --remaining;
      continue;
    }
    // A match: the position's upper six bits by the fixed code of the next
    // eight bits, which also gives how many further bits the code takes,
    // then the lower six verbatim.
    const unsigned first = static_cast<unsigned>(bits >> 56);
    const int taken = Positions.d_len[first] + 6;
    const unsigned low = static_cast<unsigned>(bits >> (64 - taken)) & 0x3F;
    bits <<= taken;
    count -= taken;
    if (count < zeroBits) {
      status = LzhStatus::RanOut;
      break;
    }
    const unsigned distance = ((static_cast<unsigned>(Positions.d_code[first]) << 6) | low) + 1;
    const int length = symbol - 255 + THRESHOLD;
    const uint8_t* source = out - distance;
    if (distance >= 16) {
      // Sixteen bytes at a time, most matches in one or two steps.
      std::memcpy(out, source, 16);
      if (length > 16) {
        std::memcpy(out + 16, source + 16, 16);
        for (int k = 32; k < length; k += 16) std::memcpy(out + k, source + k, 16);
      }
    } else if (distance >= 8) {
      for (int k = 0; k < length; k += 8) std::memcpy(out + k, source + k, 8);
    } else {
      // The match overlaps the bytes it produces: each is read after the
      // one before it has been written.
      for (int k = 0; k < length; ++k) out[k] = source[k];
    }
    out += length;
    remaining -= length;
    if (remaining < 0) {
      out += remaining;
      remaining = 0;
      status = LzhStatus::Damaged;
      break;
    }
  }
  s.bits = bits;
  s.count = count;
  s.zeros = zeroBits / 8;
  s.symbols += symbols;
  s.overtook += overtook;
  if (s.symbols >= ScanSample) {
    s.scan = s.overtook * ScanShareOf > s.symbols * ScanShare;
    s.symbols = s.overtook = 0;
  }
  s.taken += in - from;
  s.produced += (s.remaining - remaining);
  s.remaining = remaining;
  s.write = static_cast<uint32_t>(out - s.window);
  return status;
}

LzhStatus Run(State& s, const uint8_t*& in, const uint8_t* end, LzhInputEnd inputEnd, uint32_t limit) {
  return s.scan ? RunWith<true>(s, in, end, inputEnd, limit) : RunWith<false>(s, in, end, inputEnd, limit);
}

// Keeps the last History bytes and what is not handed out yet at the front.
void Slide(State& s) {
  const uint32_t keep = s.write - std::min(s.pending, s.write - History);
  std::memmove(s.window, s.window + s.write - keep, keep);
  s.pending -= s.write - keep;
  s.write = keep;
}

State& StateOf(unsigned char* storage) { return *std::launder(reinterpret_cast<State*>(storage)); }
const State& StateOf(const unsigned char* storage) {
  return *std::launder(reinterpret_cast<const State*>(storage));
}

}  // namespace

void LzhDecoder::Start(int32_t total) {
  State& s = *new (state_) State;
  StartTree(s.tree);
  SetAllDepths(s);
  BuildTable(s);
  s.bits = 0;
  s.count = 0;
  s.zeros = 0;
  s.taken = 0;
  s.scan = false;
  s.symbols = s.overtook = 0;
  s.remaining = total > 0 ? total : 0;
  s.produced = 0;
  s.over = s.remaining == 0;
  s.final = LzhStatus::Done;
  // Before the first byte: ring positions N - F .. N - 1, never written by
  // a well-formed stream before it reads them (zeros here), then the fill.
  std::memset(s.window, 0, F);
  std::memset(s.window + F, FillByte, History - F);
  s.write = s.pending = History;
}

LzhStatus LzhDecoder::DecodeToBuf(uint8_t* dest, size_t& destLen, const uint8_t* src, size_t& srcLen,
                                  LzhInputEnd end) {
  State& s = StateOf(state_);
  const size_t room = destLen;
  destLen = 0;
  const uint8_t* in = src;
  LzhStatus status;
  for (;;) {
    const size_t ready = std::min<size_t>(room - destLen, s.write - s.pending);
    if (ready != 0) std::memcpy(dest + destLen, s.window + s.pending, ready);  // dest may be null when room is 0
    destLen += ready;
    s.pending += static_cast<uint32_t>(ready);
    if (s.pending == s.write && s.over) {
      status = s.final;
      break;
    }
    if (destLen == room) {
      status = LzhStatus::OutputFull;
      break;
    }
    if (s.write >= BlockEnd) Slide(s);
    const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(BlockEnd, s.write + (room - destLen)));
    const LzhStatus ran = Run(s, in, src + srcLen, end, limit);
    if (ran == LzhStatus::NeedsInput) {
      const size_t more = std::min<size_t>(room - destLen, s.write - s.pending);
      std::memcpy(dest + destLen, s.window + s.pending, more);
      destLen += more;
      s.pending += static_cast<uint32_t>(more);
      status = s.pending < s.write ? LzhStatus::OutputFull : LzhStatus::NeedsInput;
      break;
    }
    if (ran != LzhStatus::OutputFull) {
      s.over = true;
      s.final = ran;
    }
  }
  srcLen = static_cast<size_t>(in - src);
  return status;
}

int64_t LzhDecoder::Produced() const {
  const State& s = StateOf(state_);
  return s.produced - (s.write - s.pending);
}

int64_t LzhDecoder::Used() const {
  const State& s = StateOf(state_);
  return s.taken + s.zeros - s.count / 8;
}

LzhResult LzhDecodeStream(LzhDecoder& decoder, int32_t total, const LzhStreamIo& io, const int32_t* continueFlag) {
  static const int32_t goOn = 1;
  const int32_t* const flag = continueFlag != nullptr ? continueFlag : &goOn;
  decoder.Start(total);
  State& s = StateOf(decoder.state_);
  const uint8_t* in = s.input;
  const uint8_t* end = s.input;
  LzhInputEnd inputEnd = LzhInputEnd::More;
  LzhStatus status;
  for (;;) {
    status = *flag == 0 ? LzhStatus::Stopped : Run(s, in, end, inputEnd, BlockEnd);
    if (status == LzhStatus::NeedsInput) {
      const size_t got = io.refill(io.context, s.input, InputBlock);
      in = s.input;
      end = s.input + std::min(got, InputBlock);
      if (got == 0) inputEnd = io.end == LzhInputEnd::Zeros ? LzhInputEnd::Zeros : LzhInputEnd::Ends;
      continue;
    }
    if (s.write > s.pending) {
      io.flush(io.context, s.window + s.pending, s.write - s.pending);
      s.pending = s.write;
    }
    if (status != LzhStatus::OutputFull) break;
    Slide(s);
  }
  return {status, decoder.Produced(), decoder.Used()};
}
