// Where a running part is cut when a core comes free: both halves end
// together, the new run's playing ahead counted, and no cut where it would
// not end the work sooner or would leave a part too short.
#include "host/recorder/part_split.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tovek {
namespace {

// The work up to and including each of `frames` refreshes, each costing 2.
std::vector<uint64_t> EvenWork(size_t frames) {
  std::vector<uint64_t> effort(frames, 2);
  std::partial_sum(effort.begin(), effort.end(), effort.begin());
  return effort;
}

TEST(SplitPoint, CutsWhereBothHalvesEndTogether) {
  const std::vector<uint64_t> effort = EvenWork(100);
  const PartWork work{effort, 10, 4};
  struct Case {
    size_t reached, last;
    double playAhead;
    std::optional<size_t> cut;
  };
  const Case cases[] = {
      // From refresh 4 on (4 more are recorded while the request travels):
      // 47 refreshes for the part, 48 for the new run.
      {0, 99, 0, 51},
      // The new run's playing ahead takes 40 of its share: the part keeps
      // 57 refreshes (114), the new run 38 (76 + 40).
      {0, 99, 40, 61},
      // Never shorter than the least a part may be.
      {0, 99, 180, 89},
      // Playing ahead would take longer than the rest.
      {0, 99, 190, std::nullopt},
      {50, 99, 200, std::nullopt},
      // Too little left for two parts.
      {80, 99, 0, std::nullopt},
      {95, 99, 0, std::nullopt},
      // A part that is not the run's.
      {0, 100, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reached " << c.reached << ", last " << c.last
                                    << ", playing ahead " << c.playAhead);
    EXPECT_EQ(SplitPoint(work, c.reached, c.last, c.playAhead), c.cut);
  }
}

TEST(SplitPoint, WeighsRepeatsAsTheEncoderDoes) {
  // 50 new pictures (2 each), then 100 repeats (1 each): half the work is
  // in the first third.
  std::vector<uint64_t> effort(150, 1);
  std::fill(effort.begin(), effort.begin() + 50, 2);
  std::partial_sum(effort.begin(), effort.end(), effort.begin());
  const PartWork work{effort, 10, 0};
  // Refresh 0 recorded, 198 of work left: 99 on either side of refresh 50.
  EXPECT_EQ(SplitPoint(work, 0, 149, 0), 50u);
}

}  // namespace
}  // namespace tovek
