// --start-at: the machine is deterministic, so a run can be played ahead on the
// virtual clock, silently and as fast as it goes, and handed over at a machine
// time to the window or the recording. The gate stands in front of them: it
// keeps the refreshes before that time from them, and at the first refresh
// from then on it has the run handed over (the sound, the clock) and lets the
// refreshes through.
#pragma once

#include <functional>

#include "machine/frontend.h"

namespace tovek {

class StartAtGate final : public Frontend {
 public:
  // `shown` may be null (nothing but sound is made). `handOver` runs once, with
  // the time of the first refresh let through.
  StartAtGate(Nanos startAt, Frontend* shown, std::function<void(Nanos frameTime)> handOver)
      : startAt_(startAt), shown_(shown), handOver_(std::move(handOver)) {}

  void Refresh(const VideoFrame& frame) override;
  void ServiceHost(Keyboard& keyboard) override {
    if (shown_) shown_->ServiceHost(keyboard);
  }
  bool open() const { return open_; }

 private:
  Nanos startAt_;
  Frontend* shown_;
  std::function<void(Nanos)> handOver_;
  bool open_ = false;
};

}  // namespace tovek
