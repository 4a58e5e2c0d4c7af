#include "host/player/seek_controller.h"

#include <algorithm>

#include "machine/sound_card.h"

namespace tovek {
namespace {

// Refreshes this close before a seek's target may be the one on screen at it.
constexpr Nanos kNearTarget = 20'000'000;

}  // namespace

SeekController::SeekController(Frontend* shown, AudioSink* heard, ClockKind clock)
    : shown_(shown), sound_(heard), clock_(clock) {}

void SeekController::Run(std::unique_ptr<Machine> first, const MachineMaker& make,
                         const MachineObserver& observe, const ProgramRunner& run) {
  {
    std::lock_guard lock(mutex_);
    // A run that begins with a seek (--start-at) plays ahead from power-on.
    if (seekTo_) {
      sound_.Restart();
      seeking_ = true;
      target_ = std::max<Nanos>(0, *seekTo_);
      seekTo_.reset();
    }
  }
  machine_ = std::move(first);
  exact_ = machine_->clock().kind() == ClockKind::kVirtual && !sound_.playing();
  for (;;) {
    if (observe) observe(machine_.get());
    bool replay = false;
    try {
      replay = run(*machine_) && WaitAtTheEnd();
    } catch (const Replay&) {
      replay = true;
    }
    if (!replay) break;
    if (observe) observe(nullptr);
    // Nothing may play the old machine's music once it is gone.
    sound_.Restart();
    machine_.reset();
    machine_ = make(ClockKind::kVirtual);
    exact_ = true;
    std::lock_guard lock(mutex_);
    replay_ = false;
    seeking_ = true;
    target_ = replayTarget_;
    held_.reset();
  }
  std::lock_guard lock(mutex_);
  status_.ended = true;
  status_.seeking = false;
}

bool SeekController::WaitAtTheEnd() {
  {
    std::lock_guard lock(mutex_);
    status_.ended = true;
    status_.seeking = false;
    // The run stands at its end, whatever was shown last.
    status_.time = machine_->Now();
    status_.musicPosition.reset();
  }
  if (ended_) ended_(machine_.get());
  {
    std::unique_lock lock(mutex_);
    while (!seekTo_ && !released_) WaitForCommand(lock);
    if (released_) return false;
    replayTarget_ = *seekTo_;
    seekTo_.reset();
    status_.ended = false;
  }
  if (ended_) ended_(nullptr);
  return true;
}

void SeekController::Refresh(const VideoFrame& frame) {
  if (source_) source_(false);
  std::unique_lock lock(mutex_);
  bool atTarget = false;  // a paused seek landed on this refresh's start
  for (;;) {
    if (!TakeCommands(frame)) return;
    if (seeking_) {
      if (frame.time < target_) {
        if (frame.time >= target_ - kNearTarget) {
          if (!held_) held_ = std::make_unique<VideoFrame>();
          *held_ = frame;
        }
        return;
      }
      // Landed: held, the picture on screen at the target first, then this
      // one (playing, this one at once: the other would only be replaced).
      seeking_ = false;
      std::unique_ptr<VideoFrame> held = std::move(held_);
      const bool showHeld = held && paused_ && frame.time > target_;
      lock.unlock();
      if (landed_) landed_();
      if (showHeld) Show(*held);
      lock.lock();
      // The machine stands at the target itself, which the held picture
      // shows; the seek is over unless another was asked for meanwhile.
      // A refresh that begins at the target itself is the picture there.
      atTarget = paused_ && frame.time == target_ && !seekTo_;
      if (showHeld || atTarget) status_.time = target_;
      status_.seeking = seekTo_.has_value();
      if (!paused_) Play(machine_->Now());
      if (atTarget) break;
      continue;  // commands given meanwhile come first
    }
    if (!paused_ || steps_ > 0 || released_) break;
    WaitForCommand(lock);
  }
  if (paused_ && steps_ > 0 && !atTarget) --steps_;
  lock.unlock();
  Show(frame);
}

void SeekController::WaitForCommand(std::unique_lock<std::mutex>& lock) {
  if (!source_) {
    wake_.wait(lock);
    return;
  }
  lock.unlock();
  source_(true);
  lock.lock();
}

void SeekController::ServiceHost(Keyboard& keyboard) {
  if (replay_) throw Replay{};
  if (shown_) shown_->ServiceHost(keyboard);
}

bool SeekController::TakeCommands(const VideoFrame& frame) {
  if (replay_) return false;
  const Nanos now = machine_->Now();
  if (togglePause_) {
    togglePause_ = false;
    paused_ = !paused_;
    status_.paused = paused_;
    steps_ = 0;
    if (paused_) {
      Hold(now);
    } else if (!seeking_) {
      Play(now);
    }
  }
  if (seekTo_) {
    const Nanos target = std::max<Nanos>(0, *seekTo_);
    seekTo_.reset();
    held_.reset();
    if (exact_ && target >= frame.time) {
      seeking_ = true;
      target_ = target;
      Hold(now);
    } else {
      replay_ = true;
      replayTarget_ = target;
      return false;
    }
  }
  return true;
}

void SeekController::Hold(Nanos now) {
  sound_.Hold(now);
  machine_->clock().ContinueVirtually();
}

void SeekController::Play(Nanos now) {
  sound_.Play(now);
  if (clock_ == ClockKind::kReal) machine_->clock().ContinueInRealTime();
  if (clock_ == ClockKind::kReal || sound_.playing()) exact_ = false;
}

void SeekController::Show(const VideoFrame& frame) {
  std::optional<uint16_t> position;
  if (const MusicDriver* driver = machine_->sound().playing()) {
    // Heard music is asked where it is (the program need not have asked);
    // held music says it without rendering more.
    const int64_t heard =
        sound_.playing() ? sound_.FramesHeard(machine_->Now()) : sound_.lastHeard();
    position = driver->player().PositionAt(heard);
  }
  {
    // Said before it is shown, so that whoever sees the picture finds it said.
    std::lock_guard lock(mutex_);
    status_.time = frame.time;
    status_.musicPosition = position;
  }
  if (shown_) shown_->Refresh(frame);
}

Nanos SeekController::Position() const {
  return status_.seeking ? status_.target : status_.time;
}

void SeekController::TogglePause() {
  std::lock_guard lock(mutex_);
  togglePause_ = !togglePause_;
  wake_.notify_all();
}

void SeekController::Step() {
  std::lock_guard lock(mutex_);
  if (status_.paused && !status_.ended) ++steps_;
  wake_.notify_all();
}

void SeekController::SeekTo(Nanos target) {
  std::lock_guard lock(mutex_);
  if (released_ || seeksRefused_) return;
  seekTo_ = std::max<Nanos>(0, target);
  status_.seeking = true;
  status_.target = *seekTo_;
  wake_.notify_all();
}

void SeekController::SeekBy(Nanos delta) {
  Nanos base;
  {
    std::lock_guard lock(mutex_);
    base = Position();
  }
  SeekTo(base + delta);
}

void SeekController::SeekEntry(int direction) {
  Nanos target;
  {
    std::lock_guard lock(mutex_);
    if (timeline_.empty()) return;
    const int index = timeline_.EntryAt(Position()) + (direction > 0 ? 1 : -1);
    if (index < 0) {
      target = 0;
    } else if (index >= int(timeline_.entries.size())) {
      // Past the last entry's start: the end of the run, the credits.
      target = timeline_.length + kNanosPerSecond;
    } else {
      target = timeline_.entries[size_t(index)].start;
    }
  }
  SeekTo(target);
}

void SeekController::SetTimeline(SceneTimeline timeline) {
  std::lock_guard lock(mutex_);
  timeline_ = std::move(timeline);
}

SceneTimeline SeekController::timeline() {
  std::lock_guard lock(mutex_);
  return timeline_;
}

PlayerStatus SeekController::status() {
  std::lock_guard lock(mutex_);
  return status_;
}

void SeekController::Release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  wake_.notify_all();
}

}  // namespace tovek
