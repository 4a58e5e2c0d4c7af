// ?hold=T in the page: the run stops once machine time passes T, with the
// picture of that moment left on the canvas, the refresh a --screenshot of T
// holds (the last one begun at or before T). The pixel test reads it there.
#pragma once

#include "machine/faults.h"
#include "machine/frontend.h"

namespace tovek {

class HoldAt final : public Frontend {
 public:
  static constexpr int kExitStatus = 0;
  explicit HoldAt(Nanos at) : at_(at) {}
  void Refresh(const VideoFrame& frame) override {
    if (frame.time > at_) throw PowerOff{kExitStatus};
  }

 private:
  Nanos at_;
};

}  // namespace tovek
