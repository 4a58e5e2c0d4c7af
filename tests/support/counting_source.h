// A song whose frame n holds the number n in every channel, so that which frame
// reaches a sink, and when, shows in the samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/audio_sink.h"

namespace tovek::test {

class CountingSource final : public AudioSource {
 public:
  CountingSource(int rate, int channels) : rate_(rate), channels_(channels) {}
  int sampleRate() const override { return rate_; }
  int channels() const override { return channels_; }
  void Render(int16_t* interleaved, size_t frames) override {
    for (size_t f = 0; f < frames; ++f, ++next_) {
      for (int c = 0; c < channels_; ++c) *interleaved++ = int16_t(next_);
    }
  }

 private:
  int rate_, channels_;
  int64_t next_ = 0;
};

}  // namespace tovek::test
