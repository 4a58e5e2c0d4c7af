// A whole run of the distribution under a seek controller, on the virtual
// clock and without speakers, on a thread of its own, for a test or a
// benchmark to drive: it starts held at its first refresh.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "host/player/seek_controller.h"
#include "machine/faults.h"

namespace tovek::test {

class PlayerRun {
 public:
  // With `holdAtEnd`, a run whose program has ended waits for a seek back.
  explicit PlayerRun(Frontend* shown, bool holdAtEnd = false)
      : controller_(std::make_unique<SeekController>(shown, nullptr, ClockKind::kVirtual)) {
    controller_->TogglePause();
    auto make = [this](ClockKind clock) {
      MachineConfig config;
      config.driveC = TOVEK_DIST_DIR;
      config.clock = clock;
      config.environment = {"ULTRASND=240,3,3,5,5"};
      return std::make_unique<Machine>(config, controller_.get(), controller_->audio());
    };
    runner_ = std::thread([this, make, holdAtEnd] {
      controller_->Run(make(ClockKind::kVirtual), make, nullptr, [holdAtEnd](Machine& machine) {
        try {
          machine.RunProgram("TOVEK.EXE", "");
          return holdAtEnd;
        } catch (const PowerOff&) {
          return false;
        }
      });
      finished_ = true;
    });
  }
  // Let go, it plays to its end.
  ~PlayerRun() {
    controller_->Release();
    runner_.join();
  }

  SeekController& controller() { return *controller_; }
  bool finished() const { return finished_; }
  // Until the run is held with no seek under way; false after a minute.
  bool WaitHeld() {
    for (int i = 0; i < 600000; ++i) {
      PlayerStatus s = controller_->status();
      if (s.paused && !s.seeking) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
  }

 private:
  std::unique_ptr<SeekController> controller_;
  std::atomic<bool> finished_{false};
  std::thread runner_;
};

}  // namespace tovek::test
