// A part of a parallel recording, asked while it runs to end earlier: it takes
// an end it has not passed yet and refuses any other, says so, and tells how
// far it has recorded.
#include "host/recorder/segment_control.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace tovek {
namespace {

// Drives a SegmentControl by hand through two pipes, with no process or recording behind it. Play
// writes the ends asked for into one pipe, feeds the refreshes to the control and then to the time
// limit it may lower, and reads the reports from the other pipe afterwards. The part runs from
// 1000 to 5000 with both ends included: a refresh at 500 is not reported as recorded, one at 5000
// is.
constexpr Nanos kStart = 1000, kEnd = 5000;

struct Step {
  Nanos frame;               // the refresh's time
  std::optional<Nanos> ask;  // an end asked for before it
};

struct Outcome {
  std::vector<SegmentReport> reports;
  Nanos limit = 0;
  // Empty when the steps run out before the limit is reached.
  std::optional<Nanos> lastRefresh;  // where the time limit ended the part
};

Outcome Play(const std::vector<Step>& steps) {
  int requests[2], reports[2];
  EXPECT_EQ(pipe(requests), 0);
  EXPECT_EQ(pipe(reports), 0);
  // Outlives the control, which holds a pointer to it, and is read once the control is gone.
  TimeLimit limit(kEnd);
  Outcome outcome;
  {
    SegmentControl control(requests[0], reports[1], kStart, &limit);
    for (const Step& step : steps) {
      if (step.ask) {
        const int64_t asked = *step.ask;
        EXPECT_EQ(write(requests[1], &asked, sizeof asked), ssize_t(sizeof asked));
      }
      VideoFrame frame;
      frame.time = step.frame;
      // The control must see the refresh first. With 2000 asked for at the refresh at 2000, it
      // lowers the limit to 2000, and the limit then ends the part at that same refresh.
      control.Refresh(frame);
      limit.Refresh(frame);
      if (limit.reached()) {
        outcome.lastRefresh = step.frame;
        break;
      }
    }
  }  // closes its ends
  close(requests[1]);
  SegmentReport report;
  // The loop ends when the pipe has no writer left, so the control must be destroyed before it;
  // otherwise read would wait forever. Until then the few reports wait in the pipe's buffer.
  while (read(reports[0], &report, sizeof report) == ssize_t(sizeof report)) {
    outcome.reports.push_back(report);
  }
  close(reports[0]);
  outcome.limit = limit.limit();
  return outcome;
}

constexpr auto kRecorded = SegmentReport::kRecorded, kAccepted = SegmentReport::kEndAccepted,
               kRefused = SegmentReport::kEndRefused;

TEST(SegmentControl, TakesOnlyAnEndItHasNotPassed) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<SegmentReport> reports;
    Nanos limit;
    std::optional<Nanos> lastRefresh;
  };
  // An answer comes before the report of the refresh it was found at. An accepted end is reported
  // with the new end, a refused one with the time of the present refresh: 2000 asked for at 3000
  // gives a refusal with 3000.
  const Case cases[] = {
      {"nothing asked: it runs to its end, telling each recorded refresh",
       {{500, {}}, {1000, {}}, {3000, {}}, {5000, {}}, {6000, {}}},
       {{kRecorded, 1000}, {kRecorded, 3000}, {kRecorded, 5000}},
       kEnd,
       5000},
      {"an end ahead of it: taken, and the part stops there",
       {{1000, {}}, {2000, 3000}, {3000, {}}, {4000, {}}},
       {{kRecorded, 1000}, {kAccepted, 3000}, {kRecorded, 2000}, {kRecorded, 3000}},
       3000,
       3000},
      {"the refresh it has just recorded: that one is its last",
       {{1000, {}}, {2000, 2000}, {3000, {}}},
       {{kRecorded, 1000}, {kAccepted, 2000}, {kRecorded, 2000}},
       2000,
       2000},
      {"an end it has passed: refused with where it is, and it goes on",
       {{1000, {}}, {3000, 2000}, {5000, {}}},
       {{kRecorded, 1000}, {kRefused, 3000}, {kRecorded, 3000}, {kRecorded, 5000}},
       kEnd,
       5000},
      {"an end later than its own is not its to take",
       {{1000, 6000}, {5000, {}}},
       {{kRefused, 1000}, {kRecorded, 1000}, {kRecorded, 5000}},
       kEnd,
       5000},
      {"an end before its first refresh would leave it empty",
       {{500, 800}, {1000, {}}},
       {{kRefused, 500}, {kRecorded, 1000}},
       kEnd,
       std::nullopt},
      {"asked while still playing ahead: it stops at the new end",
       {{500, 2000}, {1000, {}}, {2000, {}}, {3000, {}}},
       {{kAccepted, 2000}, {kRecorded, 1000}, {kRecorded, 2000}},
       2000,
       2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = Play(c.steps);
    EXPECT_EQ(outcome.reports, c.reports);
    EXPECT_EQ(outcome.limit, c.limit);
    EXPECT_EQ(outcome.lastRefresh, c.lastRefresh);
  }
}

}  // namespace
}  // namespace tovek
