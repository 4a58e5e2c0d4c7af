// The real clock's lead over the host: a jump ahead costs no sleep, a catch-up
// sleeps until the host's time reaches the machine's, and the machine's time
// never goes back through either.
#include "machine/clock.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

constexpr Nanos kMs = 1'000'000;

TEST(RealClock, RunsAheadWithoutSleepingAndCatchesUpToTheHost) {
  Clock clock(ClockKind::kReal);
  const Nanos start = clock.Now();
  clock.RunAheadTo(start + 5 * kMs, 14 * kMs);
  EXPECT_EQ(clock.sleeps(), 0u);
  const Nanos ahead = clock.Now();
  EXPECT_GE(ahead, start + 5 * kMs);
  clock.CatchUp();
  EXPECT_GE(clock.HostNow(), ahead);
  EXPECT_GE(clock.Now(), ahead);
  EXPECT_LE(clock.Now(), clock.HostNow());
  // Nothing to catch up on: no sleep.
  const uint64_t sleeps = clock.sleeps();
  clock.CatchUp();
  EXPECT_EQ(clock.sleeps(), sleeps);
}

TEST(RealClock, ALeadOfAFrameOrMoreIsSleptAndAWaitAimsAtTheHostsTime) {
  struct Case {
    const char* what;
    bool runAhead;
  };
  const Case cases[] = {{"too far ahead", true}, {"a wait while ahead", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clock clock(ClockKind::kReal);
    clock.RunAheadTo(clock.Now() + 2 * kMs, 14 * kMs);
    const Nanos target = clock.Now() + (c.runAhead ? 20 : 1) * kMs;
    if (c.runAhead) {
      clock.RunAheadTo(target, 14 * kMs);
    } else {
      clock.WaitUntil(target);
    }
    EXPECT_GE(clock.sleeps(), 1u);
    EXPECT_GE(clock.HostNow(), target);
    EXPECT_GE(clock.Now(), target);
    EXPECT_LE(clock.Now(), clock.HostNow());
  }
}

TEST(VirtualClock, RunningAheadIsAJumpAndCatchingUpNothing) {
  Clock clock(ClockKind::kVirtual);
  clock.RunAheadTo(30 * kMs, 14 * kMs);
  EXPECT_EQ(clock.Now(), 30 * kMs);
  clock.CatchUp();
  EXPECT_EQ(clock.Now(), 30 * kMs);
  EXPECT_EQ(clock.sleeps(), 0u);
}

}  // namespace
}  // namespace tovek
