// What the run's end asks of a recording, made in one pass or in parts at
// once: its sound sink, the start of a run played ahead, and completing or
// dropping the file.
#pragma once

#include <cstdint>
#include <string>

#include "host/audio/audio_capture.h"
#include "machine/frontend.h"

namespace tovek {

class Recording : public Frontend {
 public:
  // Prepares the output; false with `error` when it cannot be written. May
  // change the path (.y4m without ffmpeg); `notice` then says so.
  virtual bool Open(std::string& error, std::string& notice) = 0;
  virtual AudioCapture& audio() = 0;
  // The recording begins with the refresh at machine time `start` (a run
  // played ahead to there) instead of at power-on.
  virtual void StartAt(Nanos start) = 0;
  // Completes the file at machine time `end`; false with `error` on failure,
  // in which case nothing is left behind.
  virtual bool Finish(Nanos end, std::string& error) = 0;
  // Drops everything written so far (a run that did not end normally).
  virtual void Abandon() = 0;
  // A write failed or the encoder ended during the run: the recording can no
  // longer be complete (Finish then says why).
  virtual bool failed() const = 0;
  virtual void set_progress(bool on) = 0;
  // Shows the progress at the run's end and ends its line, before anything
  // else of the run's end is printed.
  virtual void EndProgress(Nanos end) = 0;
  virtual uint64_t frames() const = 0;
  // Frames that repeated the one before.
  virtual uint64_t repeated() const = 0;
  // The files it was encoded in, joined.
  virtual size_t parts() const { return 1; }
};

}  // namespace tovek
