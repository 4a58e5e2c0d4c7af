// Stops a run that has gone on longer than anyone asked for: a recording or a
// headless run has nobody to close its window, and a program that waits for a
// music position a damaged module never reaches would otherwise run forever.
#pragma once

#include "machine/faults.h"
#include "machine/frontend.h"

namespace tovek {

class TimeLimit final : public Frontend {
 public:
  static constexpr int kExitStatus = 124;

  explicit TimeLimit(Nanos limit) : limit_(limit) {}
  Nanos limit() const { return limit_; }
  // A part of a parallel recording may be asked to end earlier.
  void set_limit(Nanos limit) { limit_ = limit; }
  void Refresh(const VideoFrame& frame) override { reached_ = reached_ || frame.time >= limit_; }
  bool LooksAtPicture() const override { return false; }
  // The run stops at its next chance to serve the host.
  bool reached() const { return reached_; }
  void ServiceHost(Keyboard&) override {
    if (reached_) throw PowerOff{kExitStatus};
  }

 private:
  Nanos limit_;
  bool reached_ = false;
};

}  // namespace tovek
