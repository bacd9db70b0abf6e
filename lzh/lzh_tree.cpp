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
  // The leaves, in their order, with halved counts: still in increasing
  // order of frequency.
  uint16_t leafFreq[N_CHAR];
  uint16_t leafSon[N_CHAR];
  int leaves = 0;
  for (int i = 0; i < T; ++i) {
    if (tree.son[i] >= T) {
      leafFreq[leaves] = static_cast<uint16_t>((tree.freq[i] + 1) / 2);
      leafSon[leaves] = tree.son[i];
      ++leaves;
    }
  }
  // Node n pairs nodes 2(n - N_CHAR) and the one above it, and goes above
  // every node of a frequency at most its own. The inner nodes come out in
  // increasing order, so the nodes are the leaves and the inner nodes merged,
  // a leaf first where they are equal: one pass over both.
  uint16_t innerFreq[T - N_CHAR];
  uint16_t innerSon[T - N_CHAR];
  int made = 0, nextLeaf = 0, nextInner = 0, paired = 0;
  for (int n = 0; n < T; ++n) {
    // Every inner node whose two children are placed is made before the
    // next node is chosen; a later one is no lighter than what is left.
    while (paired + 1 < n) {
      innerFreq[made] = static_cast<uint16_t>(tree.freq[paired] + tree.freq[paired + 1]);
      innerSon[made] = static_cast<uint16_t>(paired);
      ++made;
      paired += 2;
    }
    if (nextLeaf < N_CHAR && (nextInner == made || leafFreq[nextLeaf] <= innerFreq[nextInner])) {
      tree.freq[n] = leafFreq[nextLeaf];
      tree.son[n] = leafSon[nextLeaf++];
    } else {
      tree.freq[n] = innerFreq[nextInner];
      tree.son[n] = innerSon[nextInner++];
    }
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
