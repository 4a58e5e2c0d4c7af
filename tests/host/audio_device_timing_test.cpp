#include "host/audio/audio_device_timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovek {
namespace {

constexpr Nanos kMs = 1'000'000;

// A device at 44.1 kHz with chunks of 441 frames (10 ms), driven through a
// script of host times: chunks taken on time, then a stall, then takes again.
// Between events the sink asks what was heard and drops what is overdue, as
// the speakers do on every poll.
TEST(AudioDeviceTiming, AStalledDeviceIsFollowedByTheClockUntilItTakesSoundAgain) {
  struct Step {
    Nanos at;
    bool take;        // the device takes a chunk at `at`
    int64_t heard;    // what the listener has heard then
    int64_t dropped;  // frames dropped by then, in all
  } steps[] = {
      {10 * kMs, true, 0, 0},     // the first chunk is taken: nothing heard yet
      {20 * kMs, true, 0, 0},     // two chunks in the device
      {25 * kMs, false, 220, 0},  // half of the first one played
      {30 * kMs, true, 441, 0},
      {100 * kMs, false, 882, 0},         // stalled, but within the limit: heard waits
      {130 * kMs, false, 882, 0},         // 100 ms since the last take: still waiting
      {131 * kMs, false, 4895, 4410},     // beyond it: ten chunks overdue are dropped
      {500 * kMs, false, 21168, 20727},   // and from then on by the clock
      {1000 * kMs, false, 43218, 42777},  // 1 s after the stall began: 0.98 s heard
      {1005 * kMs, true, 43659, 42777},   // the device takes again and leads again
      {1010 * kMs, false, 43879, 42777},
      {1015 * kMs, true, 44100, 42777},
      {2000 * kMs, false, 87538, 85995},  // a second stall, found at once by its length
  };
  AudioDeviceTiming timing(44100, 441);
  timing.Reset(0);
  int64_t dropped = 0;
  for (const Step& s : steps) {
    if (s.take) timing.Taken(441, s.at);
    int64_t overdue = timing.Overdue(s.at);
    EXPECT_EQ(overdue % 441, 0) << s.at / kMs;
    timing.Dropped(overdue);
    dropped += overdue;
    EXPECT_EQ(timing.Heard(s.at), s.heard) << s.at / kMs << " ms";
    EXPECT_EQ(dropped, s.dropped) << s.at / kMs << " ms";
  }
}

TEST(AudioDeviceTiming, HeardNeverGoesBackAndStartsAgainFromNothingOnReset) {
  AudioDeviceTiming timing(22050, 256);
  timing.Reset(0);
  timing.Taken(256, 1 * kMs);
  timing.Taken(256, 2 * kMs);
  timing.Taken(256, 3 * kMs);
  const int64_t heard = timing.Heard(14 * kMs);
  EXPECT_GT(heard, 0);
  // A chunk taken late must not make the listener hear less.
  timing.Taken(256, 14 * kMs);
  EXPECT_GE(timing.Heard(14 * kMs), heard);
  timing.Reset(20 * kMs);
  EXPECT_EQ(timing.Heard(25 * kMs), 0);
  EXPECT_FALSE(timing.stalled());
  // Before its first chunk a device is given a second to start.
  EXPECT_EQ(timing.Overdue(1020 * kMs), 0);
  EXPECT_EQ(timing.Overdue(1021 * kMs), 22050 / 256 * 256);
}

}  // namespace
}  // namespace tovek
