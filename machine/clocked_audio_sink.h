// The sink of a machine without speakers: the listener hears exactly what the
// machine clock says has passed. It renders as time advances and hands the
// samples to an optional consumer (the recorder).
#pragma once

#include <functional>
#include <vector>

#include "machine/audio_sink.h"

namespace tovek {

class ClockedAudioSink final : public AudioSink {
 public:
  using Consumer = std::function<void(const int16_t* interleaved, size_t frames, int channels)>;

  void SetConsumer(Consumer consumer) { consumer_ = std::move(consumer); }
  void Attach(AudioSource* source) override;
  int64_t FramesHeard(Nanos now) override;
  void AdvanceTo(Nanos now) override;

 private:
  AudioSource* source_ = nullptr;
  Nanos attachedAt_ = 0;
  bool attachPending_ = false;
  int64_t rendered_ = 0;
  std::vector<int16_t> buffer_;
  Consumer consumer_;
};

}  // namespace tovek
