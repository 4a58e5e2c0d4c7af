/*
 * Forks a child that writes a trace into a temporary folder, while a waiter thread in the parent
 * reaps it, reads the trace and removes the folder. Timeline and consumer may come in either
 * order: both are stored under the mutex, and whichever side comes second makes the call, with the
 * mutex released.
 */
#include "host/player/timeline_pass.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tovek {

TimelinePass::~TimelinePass() {
  {
    std::lock_guard lock(mutex_);
    // Without the kill, the join below would last until the child ended by itself.
    if (child_ > 0) kill(child_, SIGKILL);
  }
  if (waiter_.joinable()) waiter_.join();
}

bool TimelinePass::Start(const std::function<void(const std::string& tracePath)>& runInChild) {
  std::string folder = (std::filesystem::temp_directory_path() / "tovek-timeline-XXXXXX").string();
  if (!mkdtemp(folder.data())) return false;
  const std::string tracePath = folder + "/trace.jsonl";
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  if (child < 0) {
    std::filesystem::remove_all(folder);
    return false;
  }
  if (child == 0) {
    // The pass says nothing and holds no pipe of the parent's open.
    const int quiet = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(quiet, fd);
    runInChild(tracePath);
    // Leaves without the exit handlers and static destructors inherited from the parent.
    _exit(0);
  }
  child_ = child;
  waiter_ = std::thread(&TimelinePass::Wait, this, child, folder);
  return true;
}

void TimelinePass::Wait(pid_t child, std::string folder) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::optional<SceneTimeline> timeline;
  // A child that failed or was killed may leave a trace cut short, so it is not read.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::ifstream trace(folder + "/trace.jsonl");
    if (trace) timeline = TimelineFromTrace(trace);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  Consumer consumer;
  {
    std::lock_guard lock(mutex_);
    child_ = -1;
    if (!timeline) return;
    made_ = timeline;
    consumer = consumer_;
  }
  if (consumer) consumer(*timeline);
}

void TimelinePass::Deliver(Consumer consumer) {
  std::optional<SceneTimeline> made;
  {
    std::lock_guard lock(mutex_);
    consumer_ = consumer;
    made = made_;
  }
  if (made && consumer) consumer(*made);
}

}  // namespace tovek
