#include "lzh/lzhuf.h"

#include <cstdlib>
#include <cstring>

#include "lzh/lzh_tree.h"

using namespace lzhuf;

namespace {

void* HeapObtain(size_t size) { return std::malloc(size); }

bool HeapRelease(void* block) {
  std::free(block);
  return true;
}

const char* FailureText(LzhFailure failure) {
  return failure == LzhFailure::NoMemory ? "LZH : Cannot get memory for dictionary tables"
                                         : "LZH : Error freeing memory for dictionary tables";
}

// The decode table resolves the first TableBits bits of a code in one step.
// The entry of those bits names the node they lead to (a leaf reached in
// fewer bits, or the node at depth TableBits) and the nodes passed on the way
// there, so that counting the symbol walks back up a known path instead of
// chasing parent links. Only exchanges of nodes above depth TableBits that
// move an inner node touch the table, and then only the entries below them.
constexpr int TableBits = 8;
constexpr int TableSize = 1 << TableBits;

struct TableEntry {
  uint16_t path[TableBits];  // path[d]: the node at depth d on the way; path[length] is `node` when length < TableBits
  uint16_t node;
  uint16_t length;  // the node's depth: how many bits the entry resolves
};

// Everything the decoder obtains per call.
struct DecoderTables {
  uint8_t ring[N + F - 1];  // only positions 0 .. N-1 are addressed
  Tree tree;
  uint8_t depth[T];         // of every node; the root's is 0
  uint8_t firstEntry[T];    // of a node at depth TableBits or less: the first entry its code leads to
  uint16_t deepPath[T];     // by depth, from TableBits down: the nodes of the current path below the table
  TableEntry table[TableSize];
};

static_assert(TableBits == 8, "first entries are bytes, one refill gives nine bits, the walk is unrolled for eight");
static_assert(sizeof(DecoderTables) < 17 * 1024, "the tables stay near 16 KB");

// Depths of all nodes: children sit below their parent, so one pass down
// from the root reaches every parent before its children.
void SetAllDepths(DecoderTables& t) {
  t.depth[R] = 0;
  for (int n = R; n >= 0; --n) {
    const unsigned c = t.tree.son[n];
    if (c < static_cast<unsigned>(T)) t.depth[c] = t.depth[c + 1] = static_cast<uint8_t>(t.depth[n] + 1);
  }
}

// Depths below node n, whose subtree has moved to another depth.
void SetDepthsBelow(DecoderTables& t, unsigned n) {
  const unsigned c = t.tree.son[n];
  if (c >= static_cast<unsigned>(T)) return;
  t.depth[c] = t.depth[c + 1] = static_cast<uint8_t>(t.depth[n] + 1);
  SetDepthsBelow(t, c);
  SetDepthsBelow(t, c + 1);
}

// Fills the entries of node n, whose code `code` is `depth` bits long, and
// of the nodes below it down to depth TableBits. `path` holds the nodes above.
void FillTable(DecoderTables& t, unsigned n, unsigned code, int depth, uint16_t* path) {
  const unsigned first = code << (TableBits - depth);
  t.firstEntry[n] = static_cast<uint8_t>(first);
  if (depth < TableBits) path[depth] = static_cast<uint16_t>(n);
  const unsigned c = t.tree.son[n];
  if (c >= static_cast<unsigned>(T) || depth == TableBits) {
    for (unsigned k = first; k < first + (1u << (TableBits - depth)); ++k) {
      TableEntry& entry = t.table[k];
      std::memcpy(entry.path, path, sizeof entry.path);
      entry.node = static_cast<uint16_t>(n);
      entry.length = static_cast<uint16_t>(depth);
    }
    return;
  }
  FillTable(t, c, code << 1, depth + 1, path);
  FillTable(t, c + 1, (code << 1) | 1, depth + 1, path);
}

void BuildTable(DecoderTables& t) {
  uint16_t path[TableBits] = {};
  FillTable(t, R, 0, 0, path);
}

// The entries of node n (above depth TableBits), which now holds another
// subtree. Its code and the nodes above it come from its parent's entries.
void RefillTable(DecoderTables& t, unsigned n) {
  const unsigned parent = t.tree.prnt[n];
  const int depth = t.depth[n];
  uint16_t path[TableBits];
  std::memcpy(path, t.table[t.firstEntry[parent]].path, sizeof path);
  const unsigned code = ((t.firstEntry[parent] >> (TableBits - depth + 1)) << 1) | (n - t.tree.son[parent]);
  FillTable(t, n, code, depth, path);
}

// The path from the root to node n: `top` receives the nodes above depth
// TableBits, deepPath those from TableBits down. Returns n's depth.
int FindPath(DecoderTables& t, unsigned n, const uint16_t*& top) {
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
void Exchange(DecoderTables& t, unsigned c, unsigned l, unsigned k) {
  const unsigned i = t.tree.son[c];
  const unsigned j = t.tree.son[l];
  SwapNodes(t.tree, c, l, k);
  if (t.depth[c] != t.depth[l]) {
    SetDepthsBelow(t, c);
    SetDepthsBelow(t, l);
  }
  // Two leaves changing places leave every entry as it was.
  if (i < static_cast<unsigned>(T) || j < static_cast<unsigned>(T)) {
    if (t.depth[c] < TableBits) RefillTable(t, c);
    if (t.depth[l] < TableBits) RefillTable(t, l);
  }
}

// Counts one more occurrence of `symbol`, whose leaf was reached at `depth`
// through the table path `top` and deepPath: the update of the adaptive
// tree, as UpdateTree does it, walking the known path up to the root. After
// an exchange the walk goes on from the new place of the counted node.
void CountSymbol(DecoderTables& t, int symbol, int depth, const uint16_t* top) {
  uint16_t* const freq = t.tree.freq;
  if (freq[R] == MAX_FREQ) {
    RebuildTree(t.tree);
    SetAllDepths(t);
    BuildTable(t);
    depth = FindPath(t, t.tree.prnt[symbol + T], top);
  }
  for (;;) {
    // The nodes from depth TableBits down, then those above it; the root
    // (top[0]) has no node above it to overtake. Stops at a node that has
    // overtaken the next.
    const uint16_t* at = nullptr;
    for (; depth >= TableBits; --depth) {
      uint16_t* const f = freq + t.deepPath[depth];
      if (++*f > f[1]) {
        at = t.deepPath + depth;
        break;
      }
    }
    if (at == nullptr) {
      // Unrolled: one step per depth from `depth` up to 1, then the root.
#define QM_LZH_STEP(d)                           \
  case d: {                                      \
    uint16_t* const f = freq + top[d];           \
    if (++*f > f[1]) {                           \
      at = top + d;                              \
      break;                                     \
    }                                            \
  }                                              \
    [[fallthrough]];
      switch (depth) {
        QM_LZH_STEP(7)
        QM_LZH_STEP(6)
        QM_LZH_STEP(5)
        QM_LZH_STEP(4)
        QM_LZH_STEP(3)
        QM_LZH_STEP(2)
        QM_LZH_STEP(1)
        case 0:
          ++freq[R];
          return;
      }
#undef QM_LZH_STEP
    }
    const unsigned c = *at;
    const unsigned k = freq[c];
    const unsigned l = HighestBelow(freq, c, k);
    Exchange(t, c, l, k);
    depth = FindPath(t, l, top) - 1;
  }
}

// The bit reader: the bits not yet used at the top of a 32-bit word, and how
// many there are. It tops the word up one byte per read only while it holds
// eight bits or fewer, so it reads at most two bytes beyond the last bit it
// uses; a failed read supplies the byte 0.
class BitReader {
 public:
  BitReader(LzhStreamProc read, void* context) : read_(read), context_(context) {}

  // At least nine bits in hand.
  void Fill() {
    while (count_ <= 8) ReadByte();
  }

  // The next `n` bits (1 .. 9 after Fill) as a number, without taking them.
  unsigned Peek(int n) const { return buffer_ >> (32 - n); }

  void Skip(int n) {
    buffer_ <<= n;
    count_ -= n;
  }

  // The next `n` bits (1 .. 9 after Fill).
  unsigned Take(int n) {
    const unsigned bits = Peek(n);
    Skip(n);
    return bits;
  }

  unsigned Bit() {
    if (count_ == 0) ReadByte();
    return Take(1);
  }

  // Bytes whose bits have been taken, the last one perhaps in part.
  int64_t Used() const { return reads_ - count_ / 8; }

 private:
  void ReadByte() {
    uint8_t byte;
    uint16_t actual = 0;
    read_(context_, &byte, 1, actual);
    if (actual == 1) buffer_ |= static_cast<uint32_t>(byte) << (24 - count_);
    count_ += 8;
    ++reads_;
  }

  LzhStreamProc read_;
  void* context_;
  uint32_t buffer_ = 0;
  int count_ = 0;
  int64_t reads_ = 0;
};

// A match position: the upper six bits by the fixed code, the lower six
// verbatim.
unsigned DecodePosition(BitReader& bits) {
  bits.Fill();
  const unsigned first = bits.Take(8);
  const int extra = Positions.d_len[first] - 2;
  bits.Fill();
  const unsigned low = (first << extra) | bits.Take(extra);
  return (static_cast<unsigned>(Positions.d_code[first]) << 6) | (low & 0x3F);
}

LzhDecoded Decode(DecoderTables& t, int32_t total, LzhStreamProc read, void* readContext, LzhStreamProc write,
                  void* writeContext, const int32_t* continueFlag) {
  static const int32_t goOn = 1;
  const int32_t* const flag = continueFlag != nullptr ? continueFlag : &goOn;
  Tree& tree = t.tree;
  const uint16_t* const son = tree.son;
  uint8_t* const ring = t.ring;
  StartTree(tree);
  SetAllDepths(t);
  BuildTable(t);
  std::memset(ring, FillByte, StartPosition);
  std::memset(ring + StartPosition, 0, sizeof(t.ring) - StartPosition);
  BitReader bits(read, readContext);
  unsigned r = StartPosition;
  int64_t produced = 0;  // wide: a last match may run past INT32_MAX
  uint16_t actual = 0;
  while (produced < total && *flag != 0) {
    // The symbol: its first bits through the table, the rest one per level.
    bits.Fill();
    const TableEntry& entry = t.table[bits.Peek(TableBits)];
    bits.Skip(entry.length);
    unsigned node = entry.node;
    int depth = entry.length;
    if (depth == TableBits) t.deepPath[TableBits] = static_cast<uint16_t>(node);
    unsigned c = son[node];
    while (c < static_cast<unsigned>(T)) {
      node = c + bits.Bit();
      t.deepPath[++depth] = static_cast<uint16_t>(node);
      c = son[node];
    }
    const int symbol = static_cast<int>(c) - T;
    CountSymbol(t, symbol, depth, entry.path);

    if (symbol < 256) {
      uint8_t byte = static_cast<uint8_t>(symbol);
      ring[r] = byte;
      r = (r + 1) & (N - 1);
      write(writeContext, &byte, 1, actual);
      ++produced;
    } else {
      // Each byte is fetched after the one before it is stored, so a match
      // may overlap the bytes it produces.
      unsigned from = (r - DecodePosition(bits) - 1) & (N - 1);
      const int length = symbol - 255 + THRESHOLD;
      for (int k = 0; k < length; ++k) {
        uint8_t byte = ring[from];
        ring[r] = byte;
        from = (from + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        write(writeContext, &byte, 1, actual);
      }
      produced += length;
    }
  }
  return {produced, bits.Used()};
}

}  // namespace

const LzhTableMemory LzhDefaultTableMemory = {HeapObtain, HeapRelease};
LzhTableMemory LzhMemory = LzhDefaultTableMemory;

LzhError::LzhError(LzhFailure failure) : std::runtime_error(FailureText(failure)), failure_(failure) {}

LzhDecoded LzhDecode(int32_t total, LzhStreamProc read, void* readContext, LzhStreamProc write, void* writeContext,
                     const int32_t* continueFlag) {
  auto* const tables = static_cast<DecoderTables*>(LzhMemory.obtain(sizeof(DecoderTables)));
  if (tables == nullptr) throw LzhError(LzhFailure::NoMemory);
  LzhDecoded decoded;
  try {
    decoded = Decode(*tables, total, read, readContext, write, writeContext, continueFlag);
  } catch (...) {
    if (!LzhMemory.release(tables)) throw LzhError(LzhFailure::ReleaseFailed);
    throw;
  }
  if (!LzhMemory.release(tables)) throw LzhError(LzhFailure::ReleaseFailed);
  return decoded;
}
