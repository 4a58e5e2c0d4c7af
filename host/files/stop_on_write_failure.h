// A file that can no longer be written ends the run at once: going on would
// only make a longer run whose output is lost anyway.
#pragma once

#include <functional>
#include <vector>

#include "machine/faults.h"
#include "machine/frontend.h"

namespace tovek {

class StopOnWriteFailure final : public Frontend {
 public:
  static constexpr int kExitStatus = 1;

  // `failed` says whether an output has failed; it is asked at each chance
  // the machine gives the host.
  void Watch(std::function<bool()> failed) { watched_.push_back(std::move(failed)); }
  void Refresh(const VideoFrame&) override {}
  bool LooksAtPicture() const override { return false; }
  void ServiceHost(Keyboard&) override {
    for (const auto& failed : watched_) {
      if (failed()) {
        stopped_ = true;
        throw PowerOff{kExitStatus};
      }
    }
  }
  bool stopped() const { return stopped_; }

 private:
  std::vector<std::function<bool()>> watched_;
  bool stopped_ = false;
};

}  // namespace tovek
