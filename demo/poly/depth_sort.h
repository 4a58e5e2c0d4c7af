// Ordering the DepthList farthest first, for the painter's algorithm.
#pragma once

#include <cstdint>

namespace demo {

// Sorts entries first..last in place, largest key first, keys as signed 16-bit
// numbers; nothing when last < first. The order of equal keys follows from the
// partitioning (the sort is not stable) and decides which of two equally deep
// faces is painted last, so the steps must not change.
void SortDepthList(int16_t first, int16_t last);

}  // namespace demo
