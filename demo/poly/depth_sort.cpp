#include "demo/poly/depth_sort.h"

#include <utility>

#include "demo/poly/depth_list.h"

namespace demo {

void SortDepthList(int16_t first, int16_t last) {
  DepthEntry* list = DepthList;
  // The second partition is sorted by looping, the first by recursion: the
  // same order of work as two recursive calls.
  while (last >= first) {
    int16_t pivot = list[int16_t(first + last) >> 1].key;
    int16_t i = first;
    int16_t j = last;
    do {
      while (list[i].key > pivot) ++i;
      while (list[j].key < pivot) --j;
      if (i <= j) {
        std::swap(list[i], list[j]);
        ++i;
        --j;
      }
    } while (i < j);
    if (first < j) SortDepthList(first, j);
    if (i >= last) return;
    first = i;
  }
}

}  // namespace demo
