// How much of the music a listener has heard from an audio device that pulls
// chunks of frames as it plays them: everything up to two chunks back from the
// last one it took, plus the time since. A device that stops taking chunks (a
// sound server that stalls) must not stop the music's position, and with it
// the demo: once it has taken nothing for longer than kStallLimit, the timing
// goes on by the clock and hands out the chunks the device should have taken,
// for the sink to render and drop, until the device takes one again.
#pragma once

#include <cstdint>

#include "machine/clock.h"

namespace tovek {

class AudioDeviceTiming {
 public:
  // Seven refreshes of the 70 Hz display: far beyond the jitter of a device
  // that plays, short enough that a stall holds the picture only briefly.
  static constexpr Nanos kStallLimit = 100'000'000;
  // A device that is just being started may take longer for its first chunk.
  static constexpr Nanos kStartLimit = 1'000'000'000;

  AudioDeviceTiming() = default;
  AudioDeviceTiming(int rate, int chunkFrames) : rate_(rate), chunkFrames_(chunkFrames) {}

  // Counting starts again from nothing at host time `now`.
  void Reset(Nanos now);
  // The device took `frames` at `now`.
  void Taken(int64_t frames, Nanos now);
  // Frames heard by `now`; never fewer than before.
  int64_t Heard(Nanos now);
  // Frames, in whole chunks, that a stalled device should have taken by `now`;
  // 0 while it takes them itself. The caller renders and drops them, then
  // reports them with Dropped.
  int64_t Overdue(Nanos now) const;
  void Dropped(int64_t frames);
  bool stalled() const { return stalled_; }

 private:
  int64_t FramesIn(Nanos span) const { return span * rate_ / kNanosPerSecond; }

  int rate_ = 44100;
  int64_t chunkFrames_ = 512;
  int64_t taken_ = 0;    // frames handed to the device (dropped ones included)
  Nanos chunkTime_ = 0;  // when the last chunk was taken (or would have been)
  int64_t lastHeard_ = 0;
  bool stalled_ = false;
  bool started_ = false;  // a chunk was taken since the reset
};

}  // namespace tovek
