// The scan keeps, per column, the row and provisional label of its most recent set pixel; a
// pixel takes the smallest provisional label in its column window and merges the others into
// it in a union-find table whose roots are always the smallest label of their set. Since
// provisional labels are handed out in scan order, the smallest label of a set belongs to the
// cluster's first pixel, and numbering the roots in increasing order gives the final labels
// in the order of the clusters' first pixels.
#include "vision/icluster.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "vision/safe_alloc.h"

namespace orvo::vision {
namespace {

// The root of label l, halving the path on the way.
int Find(int* parent, int l) {
  while (parent[l] != l) {
    parent[l] = parent[parent[l]];
    l = parent[l];
  }
  return l;
}

template <class IsSet>
int Label(int rows, int cols, double gapValue, int* n, int* labels, IsSet isSet) {
  *n = 0;
  const std::size_t count = static_cast<std::size_t>(std::max(rows, 0)) *
                            static_cast<std::size_t>(std::max(cols, 0));
  std::fill(labels, labels + count, 0);
  std::size_t setPixels = 0;
  for (std::size_t i = 0; i < count; ++i) setPixels += isSet(i) ? 1 : 0;
  if (setPixels == 0) return 0;

  const int g = std::max(static_cast<int>(gapValue), 0);
  const std::size_t columns = static_cast<std::size_t>(cols);
  Buffer<int> lastRow = alloc_buffer<int>(columns, false, "icluster", "lastRow");
  Buffer<int> lastLabel = alloc_buffer<int>(columns, false, "icluster", "lastLabel");
  Buffer<int> parent = alloc_buffer<int>(setPixels + 1, false, "icluster", "equiv");
  if (!lastRow || !lastLabel || !parent) return -1;
  parent[0] = 0;
  std::fill(lastRow.get(), lastRow.get() + columns, -(g + 1));
  std::fill(lastLabel.get(), lastLabel.get() + columns, -1);

  // ---- scan: provisional labels and their merges --------------------------------------------
  int provisional = 0;
  for (int r = 0; r < rows; ++r) {
    int previous = -1;  // the label of the pixel to the left when it is set, else -1
    for (int c = 0; c < cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * columns + c;
      if (!isSet(i)) {
        previous = -1;
        continue;
      }
      int L = -1;
      int seen = -1;  // the last label looked up: neighbours mostly share one
      int first = std::max(0, c - g - 1);
      const int last = std::min(c + g, cols - 1);
      if (previous >= 0) {
        // The pixel to the left looked at every column of this window but the last and joined
        // their labels into its own, which is still a root: only the last column is new.
        L = previous;
        first = last == c + g ? last : last + 1;
      }
      for (int k = first; k <= last; ++k) {
        if (r - lastRow[k] > g || lastLabel[k] == seen || lastLabel[k] == L) continue;
        seen = lastLabel[k];
        const int root = Find(parent.get(), seen);
        if (L < 0) {
          L = root;
        } else if (root != L) {
          const int low = std::min(root, L);
          parent[std::max(root, L)] = low;
          L = low;
        }
      }
      if (L < 0) {
        L = ++provisional;
        parent[L] = L;
      }
      lastRow[c] = r;
      lastLabel[c] = L;
      labels[i] = L;
      previous = L;
    }
  }

  // ---- final labels in the order of the roots -----------------------------------------------
  Buffer<int> finalLabel =
      alloc_buffer<int>(static_cast<std::size_t>(provisional) + 1, false, "icluster", "final");
  if (!finalLabel) {
    std::fill(labels, labels + count, 0);
    return -1;
  }
  finalLabel[0] = 0;
  int finals = 0;
  for (int l = 1; l <= provisional; ++l) {
    // A root is met before every other label of its set, which are all larger.
    const int root = Find(parent.get(), l);
    finalLabel[l] = root == l ? ++finals : finalLabel[root];
  }
  for (std::size_t i = 0; i < count; ++i) labels[i] = finalLabel[labels[i]];
  *n = finals;
  return 0;
}

}  // namespace

int icluster(int rows, int cols, const std::uint8_t* mask, double gap, int* n, int* labels) {
  return Label(rows, cols, gap, n, labels, [mask](std::size_t i) { return mask[i] != 0; });
}

int icluster(int rows, int cols, const double* image, double level, double gap, int* n,
             int* labels) {
  return Label(rows, cols, gap, n, labels,
               [image, level](std::size_t i) { return image[i] > level; });
}

}  // namespace orvo::vision
