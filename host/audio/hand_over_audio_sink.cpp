#include "host/audio/hand_over_audio_sink.h"

namespace tovek {

void HandOverAudioSink::Attach(AudioSource* source) {
  source_ = source;
  framesBefore_ = 0;
  if (handedOver_) {
    after_->Attach(source);
  } else {
    ahead_.Attach(source);
  }
}

int64_t HandOverAudioSink::FramesHeard(Nanos now) {
  if (!handedOver_) return ahead_.FramesHeard(now);
  return source_ ? framesBefore_ + after_->FramesHeard(now) : 0;
}

void HandOverAudioSink::AdvanceTo(Nanos now) {
  if (handedOver_) {
    after_->AdvanceTo(now);
  } else {
    ahead_.AdvanceTo(now);
  }
}

void HandOverAudioSink::HandOver(Nanos now) {
  if (handedOver_) return;
  // The source has been rendered up to `now`; the chosen sink takes it on from
  // there, counting its own frames from the moment it is attached.
  framesBefore_ = source_ ? ahead_.FramesHeard(now) : 0;
  // A clocked sink takes the next frame at the very time it would have played.
  const Nanos next = ahead_.NextFrameTime();
  ahead_.Attach(nullptr);
  after_->AdvanceTo(next);
  if (source_) after_->Attach(source_);
  handedOver_ = true;
}

}  // namespace tovek
