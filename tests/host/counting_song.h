// A song at 1000 frames a second whose frame n is the number n: which frame
// reaches a sink shows where the song got to.
#pragma once

#include "machine/audio_sink.h"

namespace tovek::test {

class CountingSong final : public AudioSource {
 public:
  int sampleRate() const override { return 1000; }
  int channels() const override { return 1; }
  void Render(int16_t* interleaved, size_t frames) override {
    for (size_t i = 0; i < frames; ++i) interleaved[i] = int16_t(next_++);
  }

 private:
  int next_ = 0;
};

}  // namespace tovek::test
