#include "host/recorder/part_split.h"

#include <algorithm>

namespace tovek {

std::optional<size_t> SplitPoint(const PartWork& work, size_t reached, size_t last,
                                 double playAhead) {
  const std::vector<uint64_t>& effort = work.effort;
  const size_t from = reached + work.aheadFrames;
  if (last >= effort.size() || from >= last || last - from < 2 * work.minFrames)
    return std::nullopt;
  const double remaining = double(effort[last] - effort[from]);
  // The new run's share must pay for its playing ahead.
  if (playAhead >= remaining) return std::nullopt;
  // Both end together: the part's rest up to the cut takes as long as the
  // new run's playing ahead and its share after it.
  const double target = double(effort[from]) + (remaining + playAhead) / 2;
  size_t cut = size_t(std::upper_bound(effort.begin() + ptrdiff_t(from),
                                       effort.begin() + ptrdiff_t(last), uint64_t(target)) -
                      effort.begin());
  // The refresh where the part's share ends, with enough on either side.
  cut = std::clamp(cut == 0 ? 0 : cut - 1, from + work.minFrames, last - work.minFrames);
  return cut;
}

}  // namespace tovek
