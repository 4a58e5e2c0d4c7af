// The sound of a run that is played ahead and then handed over: up to the hand-
// over the music is rendered by the machine clock and heard by nobody; from
// then on it goes to the chosen sink (speakers, recording) from exactly where
// it got to, and the frames heard before count on, so the music position goes
// on without a step.
#pragma once

#include "machine/clocked_audio_sink.h"

namespace tovek {

class HandOverAudioSink final : public AudioSink {
 public:
  explicit HandOverAudioSink(AudioSink* after) : after_(after) {}

  void Attach(AudioSource* source) override;
  int64_t FramesHeard(Nanos now) override;
  void AdvanceTo(Nanos now) override;
  // From machine time `now` on, the sound goes to the chosen sink.
  void HandOver(Nanos now);

 private:
  ClockedAudioSink ahead_;
  AudioSink* after_;
  AudioSource* source_ = nullptr;
  int64_t framesBefore_ = 0;  // heard ahead of the hand-over by the source playing then
  bool handedOver_ = false;
};

}  // namespace tovek
