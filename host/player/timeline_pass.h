// The timeline of the run about to be watched, made by a fast headless pass of
// the same machine while the window starts. The programs keep their state in
// the host process, so a second machine cannot run beside the watched one in
// it: the pass runs in a child process, forked before the window opens, and
// writes a trace that is read into the timeline once the child is done.
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/player/scene_timeline.h"

namespace tovek {

class TimelinePass {
 public:
  using Consumer = std::function<void(SceneTimeline timeline)>;

  TimelinePass() = default;
  // A pass still running is stopped.
  ~TimelinePass();
  TimelinePass(const TimelinePass&) = delete;
  TimelinePass& operator=(const TimelinePass&) = delete;

  // Forks the pass: `runInChild` runs the machine in the child with its trace
  // written to the path it is given. False when no child could be made.
  bool Start(const std::function<void(const std::string& tracePath)>& runInChild);
  // Who takes the timeline once it is made (at once, if it is made already);
  // a run of no known scenes has a timeline without entries. Not called when
  // the pass fails.
  void Deliver(Consumer consumer);

 private:
  void Wait(pid_t child, std::string folder);

  std::mutex mutex_;
  pid_t child_ = -1;  // while it runs
  std::optional<SceneTimeline> made_;
  Consumer consumer_;
  std::thread waiter_;
};

}  // namespace tovek
