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
//
// Positions count from the start of the fill. The window holds the bytes
// from base_ up to filled_ (at most Capacity of them): the input comes in
// with Append and the bytes that no search reaches any more go with Slide.
class Window {
 public:
  explicit Window(size_t size)
      : end_(static_cast<uint32_t>(StartPosition + size)), bytes_(Capacity), filled_(StartPosition) {
    std::memset(bytes_.data(), FillByte, StartPosition);
    head_.assign(size_t{1} << HashBits, NoPosition);
    son_.assign(2 * N, NoPosition);
  }

  uint32_t End() const { return end_; }
  uint32_t Filled() const { return filled_; }
  // The byte at pos, which lies between base_ and filled_.
  uint8_t At(uint32_t pos) const { return bytes_[pos - base_]; }

  // How many bytes Append takes before Slide must make room.
  size_t Room() const { return Capacity - (filled_ - base_); }
  // The next `count` (at most Room()) bytes of the input.
  void Append(const uint8_t* data, size_t count) {
    std::memcpy(bytes_.data() + (filled_ - base_), data, count);
    filled_ += static_cast<uint32_t>(count);
  }
  // Forgets the bytes before `keep` (at most filled_): the caller reads no
  // position below it and searches none below keep + MaxDistance.
  void Slide(uint32_t keep) {
    if (keep <= base_) return;
    std::memmove(bytes_.data(), bytes_.data() + (keep - base_), filled_ - keep);
    base_ = keep;
  }

  // Inserts pos (positions go in in order, each once) and stores in `out`
  // the matches at pos that are longer than every nearer one, in order of
  // distance; returns how many. Lengths are capped at F and at the end of
  // the input; positions within two bytes of the end are neither searched
  // nor inserted.
  int Find(uint32_t pos, Candidate* out) {
    const uint32_t limit = end_ - pos < static_cast<uint32_t>(F) ? end_ - pos : F;
    if (limit < static_cast<uint32_t>(MinMatch)) return 0;
    const uint8_t* const cur = bytes_.data() + (pos - base_);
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
      const uint8_t* const there = bytes_.data() + (candidate - base_);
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

  static constexpr size_t Capacity = size_t{1} << 20;

  uint32_t end_;
  std::vector<uint8_t> bytes_;
  uint32_t base_ = 0;  // position of bytes_[0]
  uint32_t filled_;    // the first position not in the window yet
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

  // Hands the whole bytes coded so far to `sink` once there are at least
  // `least` of them.
  void Drain(const LzhSink& sink, size_t least) {
    if (out_.empty() || out_.size() < least) return;
    sink(out_.data(), out_.size());
    out_.clear();
  }

  // Pads the last code bits to a byte and hands on the rest.
  void Finish(const LzhSink& sink) {
    if (bits_ > 0) out_.push_back(static_cast<uint8_t>(acc_ << (8 - bits_)));
    bits_ = 0;
    Drain(sink, 0);
  }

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
  explicit Progress(LzhProgress report) : report_(std::move(report)) {}
  void At(size_t done) {
    if (report_ && done - reported_ >= ProgressStep) {
      reported_ = done;
      report_(done);
    }
  }
  void End(size_t size) {
    if (report_) report_(size);
  }

 private:
  LzhProgress report_;
  size_t reported_ = 0;
};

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

// The longest match at every position, one position or match per Step.
class GreedyParse {
 public:
  // Input bytes a step may read past its position.
  static constexpr uint32_t Lookahead = 2 * F;

  explicit GreedyParse(Window& window) : window_(window) {}

  // Codes the next literal or match at `pos`; returns the position after it.
  uint32_t Step(uint32_t pos, Coder& coder) {
    Candidate matches[F];
    Candidate ignored[F];
    const int found = window_.Find(pos, matches);
    int step = 1;
    if (found > 0) {
      step = matches[found - 1].length;
      coder.Match(step, matches[found - 1].distance);
    } else {
      coder.Literal(window_.At(pos));
    }
    for (int k = 1; k < step; ++k) window_.Find(pos + static_cast<uint32_t>(k), ignored);
    return pos + static_cast<uint32_t>(step);
  }

 private:
  Window& window_;
};

// Cuts the input block by block, one block per Step. Each block is priced
// with the code lengths of the tree as it stands at the block's start; the
// cut looks up to F bytes past the block, and the block ends where the last
// step that starts inside it ends, so that no match is cut short at a block
// boundary.
class OptimalParse {
 public:
  // Input bytes a step may read past its block's start: the block, the F
  // bytes the cut looks past it, and the F bytes the last search there reads.
  static constexpr uint32_t Lookahead = BlockSize + 2 * F;

  explicit OptimalParse(Window& window) : window_(window), arrival_(BlockSize + F + 1), list_(window) {
    for (uint32_t d = 1; d <= MaxDistance; ++d) positionCost_[d] = (Positions.p_len[(d - 1) >> 6] + 6u) * PriceScale;
  }

  // Codes the block at `blockStart`; returns the position after it.
  uint32_t Step(uint32_t blockStart, Coder& coder) {
    const uint32_t left = window_.End() - blockStart;
    const int span = left < static_cast<uint32_t>(BlockSize) ? static_cast<int>(left) : BlockSize;
    const int reach = left < static_cast<uint32_t>(BlockSize + F) ? static_cast<int>(left) : BlockSize + F;
    list_.SearchTo(blockStart + static_cast<uint32_t>(reach));
    coder.SymbolCosts(symbolCost_);
    arrival_[0] = {0, 0, 0};
    for (int i = 1; i <= reach; ++i) arrival_[i].cost = 0xFFFFFFFFu;

    for (int i = 0; i < reach; ++i) {
      const uint32_t pos = blockStart + static_cast<uint32_t>(i);
      const uint32_t here = arrival_[i].cost;
      const uint32_t literal = here + symbolCost_[window_.At(pos)];
      if (literal < arrival_[i + 1].cost) arrival_[i + 1] = {literal, 1, 0};
      const int room = reach - i;
      int shorter = MinMatch - 1;
      for (const Candidate* m = list_.Begin(pos); m != list_.End(pos) && shorter < room; ++m) {
        const int longest = m->length < room ? m->length : room;
        const uint32_t base = here + positionCost_[m->distance];
        for (int length = shorter + 1; length <= longest; ++length) {
          const uint32_t cost = base + symbolCost_[255 - THRESHOLD + length];
          if (cost < arrival_[i + length].cost) {
            arrival_[i + length] = {cost, static_cast<uint16_t>(length), m->distance};
          }
        }
        shorter = longest;
      }
    }

    path_.clear();
    for (int i = reach; i > 0; i -= arrival_[i].length) path_.push_back(i);
    int at = 0;
    for (auto it = path_.rbegin(); it != path_.rend() && at < span; ++it) {
      const Arrival& a = arrival_[*it];
      if (a.length == 1) {
        coder.Literal(window_.At(blockStart + static_cast<uint32_t>(at)));
      } else {
        coder.Match(a.length, a.distance);
      }
      at = *it;
    }
    const uint32_t next = blockStart + static_cast<uint32_t>(at);
    list_.DropBefore(next);
    return next;
  }

 private:
  Window& window_;
  uint32_t positionCost_[MaxDistance + 1];
  uint32_t symbolCost_[N_CHAR];
  std::vector<Arrival> arrival_;
  std::vector<int> path_;
  MatchList list_;
};

// Code handed to the sink in pieces of at least this size.
constexpr size_t SinkPiece = 64 * 1024;

}  // namespace

struct LzhEncoder::State {
  State(size_t size, LzhSink sinkTo, LzhParse parseBy, LzhProgress report)
      : window(size), sink(std::move(sinkTo)), parse(parseBy), progress(std::move(report)), greedy(window),
        optimal(window) {}

  // Input bytes the next step may read past `at`.
  uint32_t Lookahead() const {
    return parse == LzhParse::Greedy ? GreedyParse::Lookahead : OptimalParse::Lookahead;
  }

  // Codes as far as the input in the window allows: every step whose reads
  // lie inside it.
  void Run() {
    while (at < window.End() && (window.Filled() == window.End() || window.Filled() - at >= Lookahead())) {
      if (!started) {
        // The fill goes into the match finder first: matches may reach
        // back into the decoder's starting ring.
        Candidate ignored[F];
        for (uint32_t pos = 0; pos < static_cast<uint32_t>(StartPosition); ++pos) window.Find(pos, ignored);
        started = true;
      }
      at = parse == LzhParse::Greedy ? greedy.Step(at, coder) : optimal.Step(at, coder);
      progress.At(at - StartPosition);
      coder.Drain(sink, SinkPiece);
    }
  }

  Window window;
  Coder coder;
  LzhSink sink;
  LzhParse parse;
  Progress progress;
  GreedyParse greedy;
  OptimalParse optimal;
  uint32_t at = StartPosition;  // the first position not coded yet
  bool started = false;         // the fill is in the match finder
};

LzhEncoder::LzhEncoder(size_t size, LzhSink sink, LzhParse parse, LzhProgress progress) {
  if (size > MaxPackSize) throw std::length_error("LZH : input too large to pack");
  state_ = std::make_unique<State>(size, std::move(sink), parse, std::move(progress));
}

LzhEncoder::~LzhEncoder() = default;

void LzhEncoder::Add(const uint8_t* data, size_t count) {
  State& s = *state_;
  if (count > s.window.End() - s.window.Filled()) throw std::length_error("LZH : more input than announced");
  while (count > 0) {
    if (s.window.Room() == 0) {
      // Code what the window allows, then drop what no step reads again:
      // the next step searches from `at` on and reaches MaxDistance back.
      s.Run();
      s.window.Slide(s.at > MaxDistance ? s.at - MaxDistance : 0);
    }
    const size_t take = count < s.window.Room() ? count : s.window.Room();
    s.window.Append(data, take);
    data += take;
    count -= take;
  }
}

void LzhEncoder::Finish() {
  State& s = *state_;
  if (s.window.Filled() != s.window.End()) throw std::logic_error("LZH : less input than announced");
  s.Run();
  s.coder.Finish(s.sink);
  s.progress.End(s.window.End() - StartPosition);
}

std::vector<uint8_t> LzhPack(const uint8_t* data, size_t size, LzhParse parse, const LzhProgress& report) {
  std::vector<uint8_t> out;
  LzhEncoder encoder(
      size, [&out](const uint8_t* code, size_t count) { out.insert(out.end(), code, code + count); }, parse, report);
  out.reserve(size / 2 + 16);
  encoder.Add(data, size);
  encoder.Finish();
  return out;
}
