// Where a part of a parallel recording that is still being encoded is best
// cut in two, once a core has come free: the part goes on to the cut, a new
// run plays ahead to the refresh after it and encodes the rest. The work is
// the encoder's, as the quick run estimated it refresh by refresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovek {

struct PartWork {
  // The encoder's work up to and including each refresh of the run.
  const std::vector<uint64_t>& effort;
  // A part of fewer refreshes is not worth a run of its own.
  size_t minFrames;
  // Refreshes the part goes on recording while the request reaches it.
  size_t aheadFrames;
};

// The part's new last refresh, or none when a cut would not end the work
// sooner: `reached` is the refresh it has recorded, `last` its last, and
// `playAhead` what the new run's playing ahead to its start costs, in the
// same units of work.
std::optional<size_t> SplitPoint(const PartWork& work, size_t reached, size_t last,
                                 double playAhead);

}  // namespace tovek
