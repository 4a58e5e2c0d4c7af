// Where a recorded run's sound goes: 16-bit stereo frames at 44.1 kHz, in the
// order they play (a WAV file, or the encoder's sound input).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovek {

class PcmOutput {
 public:
  virtual ~PcmOutput() = default;
  virtual void Write(const int16_t* interleaved, size_t frames) = 0;
};

}  // namespace tovek
