/*
 * Turns the chunks a device takes into a position in the music, going on by the clock while it
 * takes none.
 */
#include "host/audio/audio_device_timing.h"

#include <algorithm>

namespace tovek {

void AudioDeviceTiming::Reset(Nanos now) {
  taken_ = 0;
  lastHeard_ = 0;
  chunkTime_ = now;
  stalled_ = false;
  started_ = false;
}

void AudioDeviceTiming::Taken(int64_t frames, Nanos now) {
  taken_ += frames;
  chunkTime_ = now;
  stalled_ = false;
  started_ = true;
}

int64_t AudioDeviceTiming::Heard(Nanos now) {
  const int64_t playing = std::min(FramesIn(std::max<Nanos>(now - chunkTime_, 0)), chunkFrames_);
  // With 512-frame chunks and 1536 frames taken, this rises from 512 to 1024, then holds.
  const int64_t heard = taken_ - 2 * chunkFrames_ + playing;
  lastHeard_ = std::max(lastHeard_, std::max<int64_t>(heard, 0));
  return lastHeard_;
}

int64_t AudioDeviceTiming::Overdue(Nanos now) const {
  const Nanos since = now - chunkTime_;
  if (!stalled_ && since <= (started_ ? kStallLimit : kStartLimit)) return 0;
  return FramesIn(since) / chunkFrames_ * chunkFrames_;
}

void AudioDeviceTiming::Dropped(int64_t frames) {
  if (frames <= 0) return;
  taken_ += frames;
  // Moves on by the dropped frames' duration, not to the present, so the part chunk Overdue
  // rounded off still counts.
  chunkTime_ += frames * kNanosPerSecond / rate_;
  stalled_ = true;
}

}  // namespace tovek
