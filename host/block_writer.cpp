/*
 * Writes blocks to a file descriptor from a thread of its own, in the order they were queued.
 * Write makes the producer wait while too many bytes are pending, and Finish lets the queue drain
 * before it closes the descriptor.
 */
#include "host/block_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tovek {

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
  // The size is checked before adding, so one block may overshoot: with a limit of 10 and 9
  // queued, a block of 5 still goes in.
  changed_.wait(lock, [&] { return failed_ || queued_ < limit_; });
  if (failed_) return false;
  queued_ += block->size();
  queue_.push_back(std::move(block));
  changed_.notify_all();
  return true;
}

void BlockWriter::Run() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      // The block stays in the queue while it is written, so its bytes still count against the
      // limit.
      block = queue_.front();
    }
    const uint8_t* p = block->data();
    size_t left = block->size();
    bool ok = true;
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      p += n;
      left -= size_t(n);
    }
    std::lock_guard lock(mutex_);
    queue_.pop_front();
    queued_ -= block->size();
    if (!ok) {
      // The reader is gone: what is queued can never arrive.
      failed_ = true;
      queue_.clear();
      queued_ = 0;
    }
    changed_.notify_all();
    if (failed_) return;
  }
}

bool BlockWriter::Finish() {
  {
    std::lock_guard lock(mutex_);
    if (finished_) return !failed_;
    finished_ = closing_ = true;
    changed_.notify_all();
  }
  thread_.join();
  if (close(fd_) != 0) failed_ = true;
  return !failed_;
}

std::shared_ptr<std::vector<uint8_t>> BlockPool::Take(size_t bytes) {
  for (auto& block : blocks_) {
    // A count of one means that only the pool holds the block; its old bytes are not cleared.
    if (block.use_count() == 1) {
      block->resize(bytes);
      return block;
    }
  }
  blocks_.push_back(std::make_shared<std::vector<uint8_t>>(bytes));
  return blocks_.back();
}

}  // namespace tovek
