#include "host/player/player_sound.h"

namespace tovek {

PlayerSound::PlayerSound(AudioSink* heard) : heard_(heard), playing_(heard != nullptr) {}

void PlayerSound::AttachHeard(AudioSource* source) {
  // Detached first, so that the device renders nothing while the count is reset.
  heard_->Attach(nullptr);
  counted_.Reset(source);
  if (source) heard_->Attach(&counted_);
}

void PlayerSound::Attach(AudioSource* source) {
  source_ = source;
  framesBefore_ = 0;
  lastHeard_ = 0;
  if (playing_) {
    AttachHeard(source);
  } else {
    ahead_->Attach(source);
  }
}

int64_t PlayerSound::FramesHeard(Nanos now) {
  if (!source_) return 0;
  lastHeard_ = framesBefore_ + (playing_ ? heard_ : ahead_.get())->FramesHeard(now);
  return lastHeard_;
}

void PlayerSound::AdvanceTo(Nanos now) {
  if (playing_) {
    heard_->AdvanceTo(now);
    return;
  }
  ahead_->AdvanceTo(now);
  // A clocked sink knows what has been heard without rendering more.
  if (source_) lastHeard_ = framesBefore_ + ahead_->FramesHeard(now);
}

void PlayerSound::Play(Nanos now) {
  if (playing_ || !heard_) return;
  // The source has been rendered up to `now`; the heard sink takes it on from
  // there, a clocked one at the very time the next frame would have played.
  if (source_) framesBefore_ += ahead_->FramesHeard(now);
  const Nanos next = ahead_->NextFrameTime();
  ahead_->Attach(nullptr);
  heard_->AdvanceTo(next);
  AttachHeard(source_);
  playing_ = true;
}

void PlayerSound::Hold(Nanos now) {
  if (!playing_) return;
  // Everything the device took is heard, the last of it after the hold.
  heard_->Attach(nullptr);
  if (source_) framesBefore_ += counted_.rendered();
  ahead_->AdvanceTo(now);
  if (source_) ahead_->Attach(source_);
  playing_ = false;
}

void PlayerSound::Restart() {
  if (heard_) heard_->Attach(nullptr);
  counted_.Reset(nullptr);
  ahead_ = std::make_unique<ClockedAudioSink>();
  source_ = nullptr;
  framesBefore_ = lastHeard_ = 0;
  playing_ = false;
}

}  // namespace tovek
