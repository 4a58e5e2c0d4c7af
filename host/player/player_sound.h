// The sound of a run under the player's controls. While the run plays, the
// music goes to the chosen sink (the speakers); while it is paused or played
// ahead to a seek, it is rendered by the machine clock and heard by nobody.
// The frames heard either way count on, so the music position goes on without
// a step wherever the sound goes.
#pragma once

#include <atomic>
#include <memory>

#include "machine/clocked_audio_sink.h"

namespace tovek {

// The music on its way to the heard sink, counted as it is rendered: what a
// device has taken will be heard even after the run is held, so the count
// goes on from there.
class CountedSource final : public AudioSource {
 public:
  void Reset(AudioSource* source) {
    source_ = source;
    rendered_ = 0;
  }
  int64_t rendered() const { return rendered_; }
  int sampleRate() const override { return source_->sampleRate(); }
  int channels() const override { return source_->channels(); }
  void Render(int16_t* interleaved, size_t frames) override {
    source_->Render(interleaved, frames);
    rendered_ += int64_t(frames);
  }

 private:
  AudioSource* source_ = nullptr;
  std::atomic<int64_t> rendered_{0};
};

class PlayerSound final : public AudioSink {
 public:
  // `heard` may be null: the music is then never heard and always goes by the
  // clock, as in a run without speakers.
  explicit PlayerSound(AudioSink* heard);

  void Attach(AudioSource* source) override;
  int64_t FramesHeard(Nanos now) override;
  void AdvanceTo(Nanos now) override;

  // From machine time `now` on, the music is heard.
  void Play(Nanos now);
  // From machine time `now` on, it goes by the clock, silently.
  void Hold(Nanos now);
  // For a fresh machine: its clock starts again from nothing, the music held.
  void Restart();
  bool playing() const { return playing_; }
  // The frames heard when the machine last asked or brought the sound up to
  // date, for a display of the music position.
  int64_t lastHeard() const { return lastHeard_; }

 private:
  // Hands the source (or nothing) to the heard sink.
  void AttachHeard(AudioSource* source);

  AudioSink* heard_;
  std::unique_ptr<ClockedAudioSink> ahead_ = std::make_unique<ClockedAudioSink>();
  AudioSource* source_ = nullptr;
  CountedSource counted_;     // what the heard sink renders
  int64_t framesBefore_ = 0;  // heard by the source before the latest switch
  int64_t lastHeard_ = 0;
  bool playing_ = false;
};

}  // namespace tovek
