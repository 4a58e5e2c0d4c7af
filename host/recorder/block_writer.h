// Writes blocks to a pipe or file from a thread of its own, so that the
// machine goes on making the next frames while the reader (the encoder) is
// busy; it waits only when more than `limit` bytes are queued. A block may be
// queued again without a copy (a refresh that repeats the one before).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tovek {

using Block = std::shared_ptr<const std::vector<uint8_t>>;

class BlockWriter {
 public:
  // Takes `fd` over and closes it at the end.
  BlockWriter(int fd, size_t limit);
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // False once a write has failed (the reader is gone), or when the queue is
  // full and a signal asks the run to stop; the block is dropped.
  bool Write(Block block);
  // Waits up to `patience` for what is queued to be written, no longer once a
  // signal asks the run to stop; true when it was all written.
  bool Drain(std::chrono::milliseconds patience = std::chrono::milliseconds::max());
  // Writes what is queued, closes the file; true when everything was written.
  // A reader that takes nothing more must be ended first (see Drain).
  bool Finish();
  // Nothing of what is queued is wanted: the writer stops, even in the middle
  // of a write that a reader does not take (a stalled FIFO). Finish follows.
  void Abandon();
  // The errno of the write that failed, or 0.
  int error() const;

 private:
  void Run();
  void WriteQueue();

  int fd_;
  const size_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> queue_;
  size_t queued_ = 0;
  bool closing_ = false;
  bool failed_ = false;
  int error_ = 0;
  bool finished_ = false;
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> done_{false};  // the thread has left Run
  std::thread thread_;
};

// A pool of frame buffers that the writer may still hold: Take gives one that
// nobody else holds, making one when all are busy.
class BlockPool {
 public:
  std::shared_ptr<std::vector<uint8_t>> Take(size_t bytes);

 private:
  std::vector<std::shared_ptr<std::vector<uint8_t>>> blocks_;
};

}  // namespace tovek
