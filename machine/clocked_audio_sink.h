// The sink of a machine without speakers: the listener hears exactly what the
// machine clock says has passed. It renders as time advances and hands the
// samples to an optional consumer (the recorder), each block stamped with the
// machine time of its first frame, so that a consumer can fill the times when
// nothing was attached with silence.
#pragma once

#include <functional>
#include <vector>

#include "machine/audio_sink.h"

namespace tovek {

struct AudioBlock {
  Nanos start = 0;  // machine time of the first frame
  const int16_t* interleaved = nullptr;
  size_t frames = 0;
  int channels = 0;
  int sampleRate = 0;
};

class ClockedAudioSink final : public AudioSink {
 public:
  using Consumer = std::function<void(const AudioBlock& block)>;
  // Largest block handed to the source and the consumer in one call.
  static constexpr size_t kMaxBlockFrames = 1024;

  void SetConsumer(Consumer consumer) { consumer_ = std::move(consumer); }
  // The source counts from the time of the latest AdvanceTo or FramesHeard:
  // bring the sink up to the present before attaching (the old source then
  // also gets all of its time rendered).
  void Attach(AudioSource* source) override;
  int64_t FramesHeard(Nanos now) override;
  void AdvanceTo(Nanos now) override;
  // When the attached source's next frame, the first not yet rendered, plays.
  Nanos NextFrameTime() const;
  // Without a consumer the samples only keep time.
  bool heard() const override { return bool(consumer_); }

 private:
  AudioSource* source_ = nullptr;
  Nanos now_ = 0;  // the latest time the sink was brought to
  Nanos attachedAt_ = 0;
  int64_t rendered_ = 0;
  std::vector<int16_t> buffer_;
  Consumer consumer_;
};

}  // namespace tovek
