#include "lzh/lzh_tree.h"

#include <cstring>

namespace lzhuf {

void StartTree(Tree& tree) {
  for (int s = 0; s < N_CHAR; ++s) {
    tree.freq[s] = 1;
    tree.son[s] = static_cast<uint16_t>(s + T);
    tree.prnt[s + T] = static_cast<uint16_t>(s);
  }
  for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
    tree.freq[j] = static_cast<uint16_t>(tree.freq[i] + tree.freq[i + 1]);
    tree.son[j] = static_cast<uint16_t>(i);
    tree.prnt[i] = tree.prnt[i + 1] = static_cast<uint16_t>(j);
  }
  for (int k = T; k < T + FreqSentinels; ++k) tree.freq[k] = 0xFFFF;
  tree.prnt[R] = 0;
}

void RebuildTree(Tree& tree) {
  // Gather the leaves at the bottom, in their order, with halved counts.
  int j = 0;
  for (int i = 0; i < T; ++i) {
    if (tree.son[i] >= T) {
      tree.freq[j] = static_cast<uint16_t>((tree.freq[i] + 1) / 2);
      tree.son[j] = tree.son[i];
      ++j;
    }
  }
  // Pair them up again; each new inner node goes above all nodes of equal
  // frequency, the nodes above it moving up by one.
  for (int i = 0, n = N_CHAR; n < T; i += 2, ++n) {
    const unsigned f = static_cast<unsigned>(tree.freq[i]) + tree.freq[i + 1];
    int k = n - 1;
    while (f < tree.freq[k]) --k;
    ++k;
    const size_t moved = static_cast<size_t>(n - k) * sizeof(uint16_t);
    std::memmove(&tree.freq[k + 1], &tree.freq[k], moved);
    tree.freq[k] = static_cast<uint16_t>(f);
    std::memmove(&tree.son[k + 1], &tree.son[k], moved);
    tree.son[k] = static_cast<uint16_t>(i);
  }
  // Relink the parents.
  for (int n = 0; n < T; ++n) {
    const int c = tree.son[n];
    if (c >= T) {
      tree.prnt[c] = static_cast<uint16_t>(n);
    } else {
      tree.prnt[c] = tree.prnt[c + 1] = static_cast<uint16_t>(n);
    }
  }
}

}  // namespace lzhuf
