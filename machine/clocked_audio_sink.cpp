#include "machine/clocked_audio_sink.h"

#include <algorithm>

namespace tovek {

void ClockedAudioSink::Attach(AudioSource* source) {
  source_ = source;
  attachedAt_ = now_;
  rendered_ = 0;
}

int64_t ClockedAudioSink::FramesHeard(Nanos now) {
  AdvanceTo(now);
  return source_ ? rendered_ : 0;
}

Nanos ClockedAudioSink::NextFrameTime() const {
  if (!source_) return now_;
  return attachedAt_ + rendered_ * kNanosPerSecond / source_->sampleRate();
}

void ClockedAudioSink::AdvanceTo(Nanos now) {
  if (now < now_) return;  // the machine clock never runs back; a stale caller changes nothing
  now_ = now;
  if (!source_) return;
  const int rate = source_->sampleRate();
  const int channels = source_->channels();
  // Frames due: whole sample periods since the attach, counted from the attach
  // time itself so that no rounding accumulates.
  int64_t due = (now - attachedAt_) * rate / kNanosPerSecond;
  while (rendered_ < due) {
    size_t frames = size_t(std::min<int64_t>(due - rendered_, int64_t(kMaxBlockFrames)));
    buffer_.resize(frames * size_t(channels));
    source_->Render(buffer_.data(), frames);
    if (consumer_) {
      consumer_({attachedAt_ + rendered_ * kNanosPerSecond / rate, buffer_.data(), frames, channels,
                 rate});
    }
    rendered_ += int64_t(frames);
  }
}

}  // namespace tovek
