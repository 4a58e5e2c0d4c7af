#include "demo/poly/depth_sort.h"

#include <algorithm>
#include <utility>

#include "demo/poly/depth_list.h"

namespace demo {

namespace {

// Two entries: the partition around the first's key exchanges them whenever
// the second's key is not below it, equal keys too.
void SortTwo(DepthEntry* first) {
  if (first[1].key >= first[0].key) std::swap(first[0], first[1]);
}

// The partition's scans classify this many entries at a time.
constexpr int kRun = 32;

// Where a scan stops, found a run at a time: each entry costs a store and an
// add, and no branch. The left scan (step +1) stops at a key not above the
// pivot, the right scan (step -1) at one not below it.
template <int kStep>
class ScanStops {
 public:
  // From entry start towards entry end, both included.
  ScanStops(int start, int end) : next_(start), end_(end) {}

  int Next(const DepthEntry* list, int16_t pivot) {
    while (taken_ == count_) {
      taken_ = count_ = 0;
      if ((end_ - next_) * kStep < 0) {
        stops_[count_++] = end_ + kStep;  // past every exchange: the scan meets one
        break;
      }
      const int runEnd =
          kStep > 0 ? std::min(next_ + kRun - 1, end_) : std::max(next_ - kRun + 1, end_);
      for (int n = next_; n != runEnd + kStep; n += kStep) {
        stops_[count_] = n;
        count_ += (list[n].key - pivot) * kStep <= 0;
      }
      next_ = runEnd + kStep;
    }
    return stops_[taken_++];
  }

 private:
  int next_;  // the first entry not yet classified
  int end_;
  int stops_[kRun];
  int count_ = 0;
  int taken_ = 0;
};

// Where a partition leaves its scans: entries first..j and i..last remain.
struct ScanEnds {
  int i;
  int j;
};

// A short range: the scans as they are written, a branch per entry.
ScanEnds PartitionByScans(DepthEntry* list, int first, int last, int16_t pivot) {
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
  return {int(i - list), int(j - list)};
}

// A longer range, with the stops found a run at a time. The partition
// exchanges the k-th left stop with the k-th right stop for as long as the left
// one is not past the right one, and ends after an exchange that leaves the two
// scans less than two entries apart. A stop is found among the entries as they
// were when the partition began: only exchanged entries have changed, and the
// scan reaching one (the left scan the last right stop exchanged, the right
// scan the last left one) stops there and ends the partition, as a stop found
// past it does here.
ScanEnds PartitionByRuns(DepthEntry* list, int first, int last, int16_t pivot) {
  ScanStops<1> left(first, last);
  ScanStops<-1> right(last, first);
  int lastLeft = first;
  int lastRight = last;
  for (;;) {
    const int l = left.Next(list, pivot);
    const int r = right.Next(list, pivot);
    // Not in the first round: the pivot's own entry stops both scans there.
    if (l > r) return {std::min(l, lastRight), std::max(r, lastLeft)};
    std::swap(list[l], list[r]);
    if (r - l <= 2) return {l + 1, r - 1};
    lastLeft = l;
    lastRight = r;
  }
}

// Ranges shorter than this are partitioned by the scans themselves: their few
// entries cost less than classifying whole runs.
constexpr int kShortRange = 17;

}  // namespace

void SortDepthList(int16_t first, int16_t last) {
  DepthEntry* list = DepthList;
  // The second partition is sorted by looping, the first by recursion: the
  // same order of work as two recursive calls.
  while (last >= first) {
    if (last - first == 1) {
      SortTwo(list + first);
      return;
    }
    const int16_t pivot = list[int16_t(first + last) >> 1].key;
    const ScanEnds ends = last - first + 1 < kShortRange
                              ? PartitionByScans(list, first, last, pivot)
                              : PartitionByRuns(list, first, last, pivot);
    if (first < ends.j) SortDepthList(first, int16_t(ends.j));
    if (ends.i >= last) return;
    first = int16_t(ends.i);
  }
}

}  // namespace demo
