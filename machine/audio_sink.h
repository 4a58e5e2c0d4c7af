// Where the sound card's samples go. A source renders 16-bit interleaved frames;
// a sink consumes them at its own pace and says how many have been heard, which
// is what the music position follows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/clock.h"

namespace tovek {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual int sampleRate() const = 0;
  virtual int channels() const = 0;
  // Fills up to `frames` frames; the rest of the buffer (after the song's end, or
  // when nothing plays) is silence. Safe to call from the sink's own thread.
  virtual void Render(int16_t* interleaved, size_t frames) = 0;
};

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // nullptr detaches. Attaching starts counting heard frames from 0.
  virtual void Attach(AudioSource* source) = 0;
  // Frames of the attached source heard by the listener at machine time `now`.
  virtual int64_t FramesHeard(Nanos now) = 0;
  // Brings a clocked sink up to `now` (it renders what time has passed).
  virtual void AdvanceTo(Nanos now) { (void)now; }
  // Whether anyone takes the samples. A sink that only keeps time lets the
  // music skip most of its mixing: the position advances just the same.
  virtual bool heard() const { return true; }
};

}  // namespace tovek
