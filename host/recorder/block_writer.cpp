#include "host/recorder/block_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "host/stop_on_signal.h"

namespace tovek {
namespace {

// How often a wait looks whether a signal asks the run to stop.
constexpr std::chrono::milliseconds kSignalPoll{20};
// Interrupts the writer's blocked write when the writing is abandoned. Its
// default is to be ignored, so a handler that does nothing changes nothing
// else; installed without SA_RESTART, it makes the write return.
constexpr int kWakeSignal = SIGURG;

void OnWake(int) {}

void InstallWakeHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = OnWake;
    sigemptyset(&action.sa_mask);
    sigaction(kWakeSignal, &action, nullptr);
    return true;
  }();
  (void)installed;
}

}  // namespace

BlockWriter::BlockWriter(int fd, size_t limit) : fd_(fd), limit_(limit) {
  // A pipe as large as the system allows takes a whole frame at once.
  fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
  thread_ = std::thread([this] { Run(); });
}

BlockWriter::~BlockWriter() {
  Finish();
}

bool BlockWriter::Write(Block block) {
  std::unique_lock lock(mutex_);
  while (!changed_.wait_for(lock, kSignalPoll, [&] { return failed_ || queued_ < limit_; })) {
    if (StopSignal() != 0) return false;
  }
  if (failed_) return false;
  queued_ += block->size();
  queue_.push_back(std::move(block));
  changed_.notify_all();
  return true;
}

void BlockWriter::Run() {
  WriteQueue();
  done_ = true;
}

void BlockWriter::WriteQueue() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      block = queue_.front();
    }
    const uint8_t* p = block->data();
    size_t left = block->size();
    int error = 0;
    while (left > 0 && !abandoned_) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : EIO;
        break;
      }
      p += n;
      left -= size_t(n);
    }
    std::lock_guard lock(mutex_);
    queue_.pop_front();
    queued_ -= block->size();
    if (error != 0) {
      // The reader is gone or the disk full: what is queued can never arrive.
      failed_ = true;
      error_ = error;
      queue_.clear();
      queued_ = 0;
    }
    changed_.notify_all();
    if (failed_ || abandoned_) return;
  }
}

bool BlockWriter::Drain(std::chrono::milliseconds patience) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!changed_.wait_for(lock, kSignalPoll, [&] { return failed_ || queue_.empty(); })) {
    if (StopSignal() != 0) return false;
    if (patience != std::chrono::milliseconds::max() &&
        std::chrono::steady_clock::now() - start >= patience)
      return false;
  }
  return !failed_;
}

void BlockWriter::Abandon() {
  InstallWakeHandler();
  {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    // The front block may be on its way out; the writer takes it off itself.
    while (queue_.size() > 1) {
      queued_ -= queue_.back()->size();
      queue_.pop_back();
    }
    abandoned_ = true;
    closing_ = true;
    changed_.notify_all();
  }
  // A write blocked on a reader that takes nothing returns when interrupted;
  // the signal is sent again in case it came just before the write began.
  while (!done_) {
    pthread_kill(thread_.native_handle(), kWakeSignal);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int BlockWriter::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

bool BlockWriter::Finish() {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return !failed_;
    finished_ = closing_ = true;
    changed_.notify_all();
  }
  thread_.join();
  if (close(fd_) != 0 && !failed_) {
    failed_ = true;
    error_ = errno;
  }
  return !failed_;
}

std::shared_ptr<std::vector<uint8_t>> BlockPool::Take(size_t bytes) {
  for (auto& block : blocks_) {
    if (block.use_count() == 1) {
      block->resize(bytes);
      return block;
    }
  }
  blocks_.push_back(std::make_shared<std::vector<uint8_t>>(bytes));
  return blocks_.back();
}

}  // namespace tovek
