#include "demo/poly/depth_sort.h"

#include <utility>

#include "demo/poly/depth_list.h"

namespace demo {

namespace {

// Two entries: the partition around the first's key exchanges them whenever
// the second's key is not below it, equal keys too.
void SortTwo(DepthEntry* first) {
  if (first[1].key >= first[0].key) std::swap(first[0], first[1]);
}

}  // namespace

void SortDepthList(int16_t first, int16_t last) {
  DepthEntry* list = DepthList;
  // The second partition is sorted by looping, the first by recursion: the
  // same order of work as two recursive calls. The scans walk pointers; the
  // pivot's position is taken from the 16-bit sum of the bounds.
  while (last >= first) {
    if (last - first == 1) {
      SortTwo(list + first);
      return;
    }
    const int16_t pivot = list[int16_t(first + last) >> 1].key;
    DepthEntry* i = list + first;
    DepthEntry* j = list + last;
    do {
      while (i->key > pivot) ++i;
      while (j->key < pivot) --j;
      if (i <= j) {
        std::swap(*i, *j);
        ++i;
        --j;
      }
    } while (i < j);
    const int16_t below = int16_t(j - list);
    const int16_t above = int16_t(i - list);
    if (first < below) SortDepthList(first, below);
    if (above >= last) return;
    first = above;
  }
}

}  // namespace demo
