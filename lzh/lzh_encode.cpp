#include "lzh/lzh_encode.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "lzh/lzh_tree.h"

using namespace lzhuf;

namespace {

constexpr int MinMatch = THRESHOLD + 1;  // 3
constexpr uint32_t MaxDistance = N - 1;  // the classic encoder's farthest reach
constexpr int HashBits = 16;
constexpr uint32_t NoPosition = 0xFFFFFFFFu;
constexpr int SearchDepth = 256;         // tree nodes looked at per position, at most
constexpr int BlockSize = 4096;          // input bytes per optimal cut
constexpr size_t ProgressStep = 1 << 16;
constexpr uint32_t PriceScale = 64;      // prices count 1/64 bits
constexpr double IdealShare = 0.7;       // weight of the ideal cost in a symbol's price

static_assert(MaxDistance < static_cast<uint32_t>(N), "a match never reaches the slot being written");

// A match: `length` bytes at `distance` back.
struct Candidate {
  uint16_t length;
  uint16_t distance;
};

// The input behind the decoder's starting ring (N - F fill bytes, then the
// data), with a match finder over the last N - 1 positions: a binary tree
// per hash of three bytes, ordered by the strings and with newer positions
// nearer the root. Searching it for a position also inserts the position.
// Along a search the positions grow older, so every match reported is the
// nearest of its length: the cheapest, as the position code is shorter for
// nearer matches.
class Window {
 public:
  Window(const uint8_t* data, size_t size) : bytes_(StartPosition + size), end_(static_cast<uint32_t>(bytes_.size())) {
    std::memset(bytes_.data(), FillByte, StartPosition);
    if (size > 0) std::memcpy(bytes_.data() + StartPosition, data, size);
    head_.assign(size_t{1} << HashBits, NoPosition);
    son_.assign(2 * N, NoPosition);
  }

  uint32_t End() const { return end_; }
  uint8_t At(uint32_t pos) const { return bytes_[pos]; }

  // Inserts pos (positions go in in order, each once) and stores in `out`
  // the matches at pos that are longer than every nearer one, in order of
  // distance; returns how many. Lengths are capped at F and at the end of
  // the input; positions within two bytes of the end are neither searched
  // nor inserted.
  int Find(uint32_t pos, Candidate* out) {
    const uint32_t limit = end_ - pos < static_cast<uint32_t>(F) ? end_ - pos : F;
    if (limit < static_cast<uint32_t>(MinMatch)) return 0;
    const uint8_t* const cur = bytes_.data() + pos;
    const uint32_t h = Hash(cur);
    uint32_t candidate = head_[h];
    head_[h] = pos;
    uint32_t* smaller = &son_[2 * (pos & (N - 1))];      // where the next smaller string goes
    uint32_t* larger = &son_[2 * (pos & (N - 1)) + 1];   // where the next larger string goes
    uint32_t smallerLength = 0;                          // bytes shared with the smaller side
    uint32_t largerLength = 0;
    uint32_t best = MinMatch - 1;
    int found = 0;
    for (int depth = SearchDepth;; --depth) {
      if (candidate == NoPosition || pos - candidate > MaxDistance || depth == 0) {
        *smaller = *larger = NoPosition;
        return found;
      }
      uint32_t* const pair = &son_[2 * (candidate & (N - 1))];
      const uint8_t* const there = bytes_.data() + candidate;
      uint32_t length = smallerLength < largerLength ? smallerLength : largerLength;
      if (there[length] == cur[length]) {
        while (++length < limit && there[length] == cur[length]) {
        }
        if (length > best) {
          best = length;
          out[found++] = {static_cast<uint16_t>(length), static_cast<uint16_t>(pos - candidate)};
          if (length == limit) {
            // As long as the search could look: the candidate's subtrees
            // become this position's.
            *smaller = pair[0];
            *larger = pair[1];
            return found;
          }
        }
      }
      if (there[length] < cur[length]) {
        *smaller = candidate;
        smaller = &pair[1];
        candidate = *smaller;
        smallerLength = length;
      } else {
        *larger = candidate;
        larger = &pair[0];
        candidate = *larger;
        largerLength = length;
      }
    }
  }

 private:
  static uint32_t Hash(const uint8_t* p) {
    const uint32_t v = p[0] | p[1] << 8 | p[2] << 16;
    return (v * 2654435761u) >> (32 - HashBits);
  }

  std::vector<uint8_t> bytes_;
  uint32_t end_;
  std::vector<uint32_t> head_;  // newest position of each hash: the root of its tree
  std::vector<uint32_t> son_;   // the two subtrees of each position, by ring slot
};

// Writes codes most significant bit first and keeps the adaptive tree in step
// with the decoder's.
class Coder {
 public:
  Coder() : tree_(std::make_unique<Tree>()) { StartTree(*tree_); }

  void Literal(uint8_t byte) { Symbol(byte); }

  void Match(int length, uint32_t distance) {
    Symbol(255 - THRESHOLD + length);
    const uint32_t position = distance - 1;
    const unsigned upper = position >> 6;
    Put(Positions.p_code[upper] >> (8 - Positions.p_len[upper]), Positions.p_len[upper]);
    Put(position & 0x3F, 6);
  }

  // Prices of every symbol as the tree stands, in 1/PriceScale bits: mostly
  // the ideal cost log2(root / leaf frequency), with some of the integer code
  // length. The fractional part ranks symbols of equal code length by how
  // near they are to a shorter code, so that among cuts of equal length the
  // one that feeds the already frequent symbols wins; the adaptive tree then
  // gives those shorter codes sooner.
  void SymbolCosts(uint32_t* cost) const {
    uint8_t depth[T];
    depth[R] = 0;
    for (int n = R; n >= 0; --n) {
      const unsigned child = tree_->son[n];
      if (child < static_cast<unsigned>(T)) depth[child] = depth[child + 1] = static_cast<uint8_t>(depth[n] + 1);
    }
    const double root = tree_->freq[R];
    for (int s = 0; s < N_CHAR; ++s) {
      const unsigned leaf = tree_->prnt[T + s];
      const double ideal = std::log2(root / tree_->freq[leaf]);
      const double bits = IdealShare * ideal + (1.0 - IdealShare) * depth[leaf];
      cost[s] = static_cast<uint32_t>(bits * PriceScale + 0.5);
    }
  }

  std::vector<uint8_t> Finish() {
    if (bits_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - bits_)));
    bits_ = 0;
    return std::move(out_);
  }

  void Reserve(size_t bytes) { out_.reserve(bytes); }

 private:
  void Symbol(int s) {
    // The path from the leaf up to the root: the odd node of a pair is the
    // second child, bit 1.
    uint32_t code = 0;
    int length = 0;
    unsigned k = tree_->prnt[s + T];
    do {
      code |= (k & 1u) << length;
      ++length;
      k = tree_->prnt[k];
    } while (k != static_cast<unsigned>(R));
    Put(code, length);
    UpdateTree(*tree_, s);
  }

  void Put(uint32_t code, int length) {
    acc_ = (acc_ << length) | code;
    bits_ += length;
    while (bits_ >= 8) {
      bits_ -= 8;
      out_.push_back(static_cast<uint8_t>(acc_ >> bits_));
    }
  }

  std::unique_ptr<Tree> tree_;
  uint64_t acc_ = 0;
  int bits_ = 0;
  std::vector<uint8_t> out_;
};

class Progress {
 public:
  explicit Progress(const LzhProgress& report) : report_(report) {}
  void At(size_t done) {
    if (report_ && done - reported_ >= ProgressStep) {
      reported_ = done;
      report_(done);
    }
  }

 private:
  const LzhProgress& report_;
  size_t reported_ = 0;
};

void PackGreedy(Window& window, Coder& coder, Progress& progress) {
  Candidate matches[F];
  Candidate ignored[F];
  uint32_t pos = StartPosition;
  while (pos < window.End()) {
    const int found = window.Find(pos, matches);
    int step = 1;
    if (found > 0) {
      step = matches[found - 1].length;
      coder.Match(step, matches[found - 1].distance);
    } else {
      coder.Literal(window.At(pos));
    }
    for (int k = 1; k < step; ++k) window.Find(pos + static_cast<uint32_t>(k), ignored);
    pos += static_cast<uint32_t>(step);
    progress.At(pos - StartPosition);
  }
}

// The matches of a run of consecutive positions, each position searched once.
class MatchList {
 public:
  explicit MatchList(Window& window) : window_(window), base_(StartPosition), next_(StartPosition) {
    first_.push_back(0);
  }

  // Searches every position below `end` not searched yet.
  void SearchTo(uint32_t end) {
    Candidate found[F];
    for (; next_ < end; ++next_) {
      const int count = window_.Find(next_, found);
      matches_.insert(matches_.end(), found, found + count);
      first_.push_back(static_cast<uint32_t>(matches_.size()));
    }
  }

  const Candidate* Begin(uint32_t pos) const { return matches_.data() + first_[pos - base_]; }
  const Candidate* End(uint32_t pos) const { return matches_.data() + first_[pos - base_ + 1]; }

  // Forgets the positions below pos.
  void DropBefore(uint32_t pos) {
    const uint32_t drop = pos - base_;
    const uint32_t from = first_[drop];
    matches_.erase(matches_.begin(), matches_.begin() + from);
    first_.erase(first_.begin(), first_.begin() + drop);
    for (uint32_t& f : first_) f -= from;
    base_ = pos;
  }

 private:
  Window& window_;
  uint32_t base_;              // first position held
  uint32_t next_;              // first position not searched yet
  std::vector<uint32_t> first_;  // per position, index of its first match
  std::vector<Candidate> matches_;
};

// How the cheapest cut reaches a position.
struct Arrival {
  uint32_t cost;
  uint16_t length;    // 1 for a literal
  uint16_t distance;  // for a match
};

// Cuts the input block by block. Each block is priced with the code lengths
// of the tree as it stands at the block's start; the cut looks up to F bytes
// past the block, and the block ends where the last step that starts inside
// it ends, so that no match is cut short at a block boundary.
void PackOptimal(Window& window, Coder& coder, Progress& progress) {
  uint32_t positionCost[MaxDistance + 1];
  for (uint32_t d = 1; d <= MaxDistance; ++d) positionCost[d] = (Positions.p_len[(d - 1) >> 6] + 6u) * PriceScale;
  uint32_t symbolCost[N_CHAR];
  std::vector<Arrival> arrival(BlockSize + F + 1);
  std::vector<int> path;
  MatchList list(window);

  uint32_t blockStart = StartPosition;
  while (blockStart < window.End()) {
    const uint32_t left = window.End() - blockStart;
    const int span = left < static_cast<uint32_t>(BlockSize) ? static_cast<int>(left) : BlockSize;
    const int reach = left < static_cast<uint32_t>(BlockSize + F) ? static_cast<int>(left) : BlockSize + F;
    list.SearchTo(blockStart + static_cast<uint32_t>(reach));
    coder.SymbolCosts(symbolCost);
    arrival[0] = {0, 0, 0};
    for (int i = 1; i <= reach; ++i) arrival[i].cost = 0xFFFFFFFFu;

    for (int i = 0; i < reach; ++i) {
      const uint32_t pos = blockStart + static_cast<uint32_t>(i);
      const uint32_t here = arrival[i].cost;
      const uint32_t literal = here + symbolCost[window.At(pos)];
      if (literal < arrival[i + 1].cost) arrival[i + 1] = {literal, 1, 0};
      const int room = reach - i;
      int shorter = MinMatch - 1;
      for (const Candidate* m = list.Begin(pos); m != list.End(pos) && shorter < room; ++m) {
        const int longest = m->length < room ? m->length : room;
        const uint32_t base = here + positionCost[m->distance];
        for (int length = shorter + 1; length <= longest; ++length) {
          const uint32_t cost = base + symbolCost[255 - THRESHOLD + length];
          if (cost < arrival[i + length].cost) arrival[i + length] = {cost, static_cast<uint16_t>(length), m->distance};
        }
        shorter = longest;
      }
    }

    path.clear();
    for (int i = reach; i > 0; i -= arrival[i].length) path.push_back(i);
    int at = 0;
    for (auto it = path.rbegin(); it != path.rend() && at < span; ++it) {
      const Arrival& a = arrival[*it];
      if (a.length == 1) {
        coder.Literal(window.At(blockStart + static_cast<uint32_t>(at)));
      } else {
        coder.Match(a.length, a.distance);
      }
      at = *it;
    }
    blockStart += static_cast<uint32_t>(at);
    list.DropBefore(blockStart);
    progress.At(blockStart - StartPosition);
  }
}

}  // namespace

std::vector<uint8_t> LzhPack(const uint8_t* data, size_t size, LzhParse parse, const LzhProgress& report) {
  if (size > MaxPackSize) throw std::length_error("LZH : input too large to pack");
  Window window(data, size);
  Candidate ignored[F];
  for (uint32_t pos = 0; pos < static_cast<uint32_t>(StartPosition); ++pos) window.Find(pos, ignored);
  Coder coder;
  coder.Reserve(size / 2 + 16);
  Progress progress(report);
  if (parse == LzhParse::Greedy) {
    PackGreedy(window, coder, progress);
  } else {
    PackOptimal(window, coder, progress);
  }
  if (report) report(size);
  return coder.Finish();
}
