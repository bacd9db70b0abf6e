#include "lzh/lzh_encode.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "lzh/lzh_tree.h"

using namespace lzhuf;

namespace {

constexpr int MinMatch = THRESHOLD + 1;  // 3
constexpr uint32_t MaxDistance = N - 1;  // the classic encoder's farthest reach
constexpr int HashBits = 15;
constexpr uint32_t NoPosition = 0xFFFFFFFFu;
constexpr int ChainDepth = 96;           // candidates looked at per position
constexpr int BlockSize = 4096;          // input bytes per optimal cut
constexpr size_t ProgressStep = 1 << 16;

// The input behind the decoder's starting ring: N - F fill bytes, then the
// data. A match may reach back into the fill bytes exactly as the decoder's
// ring holds them.
class Window {
 public:
  Window(const uint8_t* data, size_t size) : bytes_(StartPosition + size), end_(static_cast<uint32_t>(bytes_.size())) {
    std::memset(bytes_.data(), FillByte, StartPosition);
    if (size > 0) std::memcpy(bytes_.data() + StartPosition, data, size);
    head_.assign(size_t{1} << HashBits, NoPosition);
    prev_.assign(N, NoPosition);
  }

  uint32_t End() const { return end_; }
  uint8_t At(uint32_t pos) const { return bytes_[pos]; }

  // Adds pos to the chain of its first three bytes.
  void Insert(uint32_t pos) {
    if (pos + MinMatch > end_) return;
    const uint32_t h = Hash(pos);
    prev_[pos & (N - 1)] = head_[h];
    head_[h] = pos;
  }

  // Collects the matches at pos that are longer than every nearer one, in
  // order of distance: lengths[k] at distances[k], both increasing. Returns
  // how many. Lengths are capped at F and at the end of the input.
  int Matches(uint32_t pos, int* lengths, uint32_t* distances) const {
    const int limit = static_cast<int>(end_ - pos < static_cast<uint32_t>(F) ? end_ - pos : F);
    if (limit < MinMatch) return 0;
    const uint8_t* const here = bytes_.data() + pos;
    int best = MinMatch - 1;
    int found = 0;
    int depth = ChainDepth;
    for (uint32_t cand = head_[Hash(pos)]; cand != NoPosition && pos - cand <= MaxDistance && depth-- > 0;
         cand = prev_[cand & (N - 1)]) {
      const uint8_t* const there = bytes_.data() + cand;
      if (there[best] != here[best]) continue;
      int length = 0;
      while (length < limit && there[length] == here[length]) ++length;
      if (length > best) {
        best = length;
        lengths[found] = length;
        distances[found] = pos - cand;
        ++found;
        if (length == limit) break;
      }
    }
    return found;
  }

 private:
  uint32_t Hash(uint32_t pos) const {
    const uint32_t v = bytes_[pos] | bytes_[pos + 1] << 8 | bytes_[pos + 2] << 16;
    return (v * 2654435761u) >> (32 - HashBits);
  }

  std::vector<uint8_t> bytes_;
  uint32_t end_;
  std::vector<uint32_t> head_;  // newest position of each hash
  std::vector<uint32_t> prev_;  // the next older position of the same hash, by ring slot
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

  // Code lengths of every symbol as the tree stands.
  void SymbolCosts(uint32_t* cost) const {
    uint8_t depth[T];
    depth[R] = 0;
    for (int n = R; n >= 0; --n) {
      const unsigned child = tree_->son[n];
      if (child < static_cast<unsigned>(T)) depth[child] = depth[child + 1] = static_cast<uint8_t>(depth[n] + 1);
    }
    for (int s = 0; s < N_CHAR; ++s) cost[s] = depth[tree_->prnt[T + s]];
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

void PositionCosts(uint32_t* cost) {
  for (uint32_t d = 1; d <= MaxDistance; ++d) cost[d] = Positions.p_len[(d - 1) >> 6] + 6;
}

void PackGreedy(Window& window, Coder& coder, const LzhProgress& progress) {
  int lengths[F + 1];
  uint32_t distances[F + 1];
  size_t reported = 0;
  uint32_t pos = StartPosition;
  while (pos < window.End()) {
    const int found = window.Matches(pos, lengths, distances);
    int step = 1;
    if (found > 0) {
      step = lengths[found - 1];
      coder.Match(step, distances[found - 1]);
    } else {
      coder.Literal(window.At(pos));
    }
    for (int k = 0; k < step; ++k) window.Insert(pos + k);
    pos += step;
    if (progress && pos - StartPosition - reported >= ProgressStep) {
      reported = pos - StartPosition;
      progress(reported);
    }
  }
}

// One step of the cheapest cut: how the position was reached.
struct Arrival {
  uint32_t cost;
  uint16_t length;    // 1 for a literal
  uint16_t distance;  // for a match
};

void PackOptimal(Window& window, Coder& coder, const LzhProgress& progress) {
  std::vector<uint32_t> positionCost(MaxDistance + 1);
  PositionCosts(positionCost.data());
  uint32_t symbolCost[N_CHAR];
  std::vector<Arrival> arrival(BlockSize + 1);
  std::vector<uint32_t> path;
  path.reserve(BlockSize);
  int lengths[F + 1];
  uint32_t distances[F + 1];
  size_t reported = 0;

  uint32_t blockStart = StartPosition;
  while (blockStart < window.End()) {
    const uint32_t blockEnd =
        window.End() - blockStart > static_cast<uint32_t>(BlockSize) ? blockStart + BlockSize : window.End();
    const int span = static_cast<int>(blockEnd - blockStart);
    coder.SymbolCosts(symbolCost);
    arrival[0] = {0, 0, 0};
    for (int i = 1; i <= span; ++i) arrival[i].cost = 0xFFFFFFFFu;

    for (int i = 0; i < span;) {
      const uint32_t pos = blockStart + static_cast<uint32_t>(i);
      const uint32_t here = arrival[i].cost;
      const uint32_t literal = here + symbolCost[window.At(pos)];
      if (literal < arrival[i + 1].cost) arrival[i + 1] = {literal, 1, 0};
      int found = window.Matches(pos, lengths, distances);
      window.Insert(pos);
      // Matches stay inside the block, so each block's cut is complete.
      const int room = span - i;
      int shorter = MinMatch - 1;
      for (int k = 0; k < found && shorter < room; ++k) {
        const int longest = lengths[k] < room ? lengths[k] : room;
        const uint32_t base = here + positionCost[distances[k]];
        for (int length = shorter + 1; length <= longest; ++length) {
          const uint32_t cost = base + symbolCost[255 - THRESHOLD + length];
          if (cost < arrival[i + length].cost) {
            arrival[i + length] = {cost, static_cast<uint16_t>(length), static_cast<uint16_t>(distances[k])};
          }
        }
        shorter = longest;
      }
      // After a match of the longest length the cut goes on from its end:
      // nothing cuts through a run that long much more cheaply, and skipping
      // the positions it covers keeps long runs fast.
      if (found > 0 && lengths[found - 1] == F && F <= room) {
        for (int k = 1; k < F; ++k) window.Insert(pos + static_cast<uint32_t>(k));
        i += F;
        continue;
      }
      ++i;
    }

    path.clear();
    for (int i = span; i > 0; i -= arrival[i].length) path.push_back(static_cast<uint32_t>(i));
    uint32_t pos = blockStart;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const Arrival& a = arrival[*it];
      if (a.length == 1) {
        coder.Literal(window.At(pos));
      } else {
        coder.Match(a.length, a.distance);
      }
      pos += a.length;
    }
    blockStart = blockEnd;
    if (progress && blockStart - StartPosition - reported >= ProgressStep) {
      reported = blockStart - StartPosition;
      progress(reported);
    }
  }
}

}  // namespace

std::vector<uint8_t> LzhPack(const uint8_t* data, size_t size, LzhParse parse, const LzhProgress& progress) {
  if (size > MaxPackSize) throw std::length_error("LZH : input too large to pack");
  Window window(data, size);
  for (uint32_t pos = 0; pos < static_cast<uint32_t>(StartPosition); ++pos) window.Insert(pos);
  Coder coder;
  coder.Reserve(size / 2 + 16);
  if (parse == LzhParse::Greedy) {
    PackGreedy(window, coder, progress);
  } else {
    PackOptimal(window, coder, progress);
  }
  if (progress) progress(size);
  return coder.Finish();
}
