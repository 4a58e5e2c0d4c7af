#include "machine/music_library_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace tovek {

namespace {

class MusicLibraryThread {
 public:
  static MusicLibraryThread& Get() {
    static MusicLibraryThread thread;
    return thread;
  }
  // The process joins the thread before it ends, once its jobs are done.
  ~MusicLibraryThread() {
    if (Forked()) {
      // Not this process's thread: it is neither joined nor destroyed here.
      (void)thread_.release();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_all();
    if (thread_) thread_->join();
  }
  MusicLibraryThread(const MusicLibraryThread&) = delete;
  MusicLibraryThread& operator=(const MusicLibraryThread&) = delete;

  void StartWarmUp() {
    if (Forked()) return;
    std::lock_guard lock(mutex_);
    StartLocked();
  }

  void WaitForTables() {
    if (Forked()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !started_ || tablesBuilt_; });
  }

  void Run(std::function<void()> job) {
    if (Forked()) {
      job();
      return;
    }
    {
      std::lock_guard lock(mutex_);
      StartLocked();
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }

  bool Busy() {
    if (Forked()) return false;
    std::lock_guard lock(mutex_);
    return running_ || !jobs_.empty();
  }

 private:
  // A fork waits for the job in hand to end: a process forked while libopenmpt
  // builds its tables (or opens a module) would find them half made and its
  // locks held by a thread it does not have, and wait for them for ever.
  MusicLibraryThread() {
    pthread_atfork(&HoldWorkForFork, &ReleaseWorkAfterFork, &ReleaseWorkAfterFork);
  }

  // A process forked from the one that made this (the window's headless pass
  // for the timeline) has none of its thread, and its locks may have been
  // held at the fork: it does its music work itself.
  bool Forked() const { return getpid() != owner_; }

  void StartLocked() {
    if (started_) return;
    started_ = true;
    running_ = true;
    thread_ = std::make_unique<std::thread>([this] { Work(); });
  }

  static void HoldWorkForFork() {
    MusicLibraryThread& self = Get();
    // A job that forks goes on without waiting for itself.
    if (self.Forked() || onTheThread) return;
    self.work_.lock();
    self.heldForFork_ = true;
  }
  static void ReleaseWorkAfterFork() {
    MusicLibraryThread& self = Get();
    if (!self.heldForFork_) return;
    self.heldForFork_ = false;
    self.work_.unlock();
  }

  void Work() {
    onTheThread = true;
    {
      std::lock_guard working(work_);
      // A module object of nothing: libopenmpt refuses it, but only after it
      // has built the tables every later object copies. A log of its own:
      // the process may be ending while this still runs.
      std::ostream discard(nullptr);
      try {
        openmpt::module nothing(std::vector<uint8_t>{}, discard);
      } catch (...) {
      }
    }
    std::unique_lock lock(mutex_);
    tablesBuilt_ = true;
    changed_.notify_all();
    while (true) {
      running_ = false;
      wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      running_ = true;
      lock.unlock();
      {
        std::lock_guard working(work_);
        job();
      }
      lock.lock();
    }
  }

  static thread_local bool onTheThread;

  const pid_t owner_ = getpid();
  std::mutex mutex_;
  std::condition_variable wake_;     // a job or the end
  std::condition_variable changed_;  // the tables are built
  std::deque<std::function<void()>> jobs_;
  bool started_ = false;
  bool tablesBuilt_ = false;
  bool running_ = false;
  bool ending_ = false;
  std::unique_ptr<std::thread> thread_;
  std::mutex work_;  // held by the thread while it runs libopenmpt or a job
  bool heldForFork_ = false;
};

thread_local bool MusicLibraryThread::onTheThread = false;

}  // namespace

void StartMusicLibraryWarmUp() {
  MusicLibraryThread::Get().StartWarmUp();
}

void WaitForMusicLibraryTables() {
  MusicLibraryThread::Get().WaitForTables();
}

void RunOnMusicLibraryThread(std::function<void()> job) {
  MusicLibraryThread::Get().Run(std::move(job));
}

bool MusicLibraryBusy() {
  return MusicLibraryThread::Get().Busy();
}

}  // namespace tovek
