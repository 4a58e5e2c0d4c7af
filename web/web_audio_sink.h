// The page's speakers: the worker renders the music from the sound card into a
// ring of shared memory that an audio worklet plays, a little ahead of what it
// has played, and counts as heard what the worklet has taken less the output's
// latency. A page without sound (no AudioContext, or one that takes nothing)
// goes on by the machine clock, as the window does without a device.
#pragma once

#include <vector>

#include "host/audio/audio_device_timing.h"
#include "machine/clocked_audio_sink.h"

namespace tovek {

class WebAudioSink final : public AudioSink {
 public:
  WebAudioSink();
  void Attach(AudioSource* source) override;
  int64_t FramesHeard(Nanos now) override;
  void AdvanceTo(Nanos now) override;
  bool hasOutput() const { return ringRate_ > 0; }

 private:
  // Takes note of what the worklet played and tops the ring up.
  void Pump();
  void Render(size_t frames, bool keep);

  int ringRate_ = 0;        // the worklet's sample rate; 0: no sound in this page
  int64_t leadFrames_ = 0;  // how far ahead of the worklet the ring is kept
  int repeat_ = 1;          // ring frames per source frame
  AudioSource* source_ = nullptr;
  int64_t taken_ = 0;  // ring frames the worklet had played at the last look
  AudioDeviceTiming timing_;
  ClockedAudioSink silence_;
  std::vector<int16_t> buffer_;
};

}  // namespace tovek
