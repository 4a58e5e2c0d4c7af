#include "machine/clocked_audio_sink.h"

#include <algorithm>

namespace tovek {

void ClockedAudioSink::Attach(AudioSource* source) {
  source_ = source;
  rendered_ = 0;
  attachPending_ = true;
}

int64_t ClockedAudioSink::FramesHeard(Nanos now) {
  AdvanceTo(now);
  return rendered_;
}

void ClockedAudioSink::AdvanceTo(Nanos now) {
  if (!source_) return;
  if (attachPending_) {
    attachedAt_ = now;
    attachPending_ = false;
  }
  int64_t due = (now - attachedAt_) * source_->sampleRate() / kNanosPerSecond;
  while (rendered_ < due) {
    size_t frames = size_t(std::min<int64_t>(due - rendered_, 1024));
    buffer_.resize(frames * size_t(source_->channels()));
    source_->Render(buffer_.data(), frames);
    if (consumer_) consumer_(buffer_.data(), frames, source_->channels());
    rendered_ += int64_t(frames);
  }
}

}  // namespace tovek
