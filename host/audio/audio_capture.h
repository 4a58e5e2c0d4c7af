// The sink of a recorded run: the machine clock paces the music (as the clocked
// sink does) and every sample, with silence where nothing plays, goes to the
// outputs at 44.1 kHz stereo, so the sound lines up with the pictures.
#pragma once

#include <vector>

#include "host/files/wav_file.h"
#include "machine/clocked_audio_sink.h"

namespace tovek {

class AudioCapture final : public AudioSink {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;

  AudioCapture();
  // Outputs taking kRate, kChannels; they stay the caller's.
  void AddOutput(PcmOutput* output) { outputs_.push_back(output); }

  void Attach(AudioSource* source) override { clocked_.Attach(source); }
  int64_t FramesHeard(Nanos now) override { return clocked_.FramesHeard(now); }
  void AdvanceTo(Nanos now) override { clocked_.AdvanceTo(now); }
  // Silence up to machine time `end`, so the sound lasts as long as the video.
  void PadTo(Nanos end);
  // The files begin at machine time `start` instead of at power-on.
  void StartAt(Nanos start);

 private:
  void Consume(const AudioBlock& block);
  void Emit(const int16_t* stereo, size_t frames);

  ClockedAudioSink clocked_;
  int64_t written_ = 0;  // output frames since power-on
  std::vector<PcmOutput*> outputs_;
  std::vector<int16_t> converted_;
};

}  // namespace tovek
