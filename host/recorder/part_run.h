// A run of tovek for one part of a recording made in parts: its output is not
// wanted, what it says on standard error is kept for when it fails. Two pipes
// reach it: on one it may be asked to end earlier, on the other it tells how
// far it has come.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/recorder/segment_control.h"
#include "machine/clock.h"

namespace tovek {

class PartRun {
 public:
  // A part's run ends at its last refresh through the time limit.
  static constexpr int kEndStatus = 124;

  PartRun() = default;
  PartRun(const PartRun&) = delete;
  PartRun& operator=(const PartRun&) = delete;
  ~PartRun() { ClosePipes(); }

  // The part's refreshes, by index into the run's.
  size_t first = 0, last = 0;
  // The refresh it has recorded last, once it has told.
  std::optional<size_t> reached;
  // When it told of its first recorded refresh.
  std::chrono::steady_clock::time_point recording;

  // `argv`: tovek, --segment and its value, then the run's own arguments.
  bool Start(std::vector<std::string> argv, const std::string& errPath);
  pid_t pid() const { return pid_; }
  void Kill();
  // Asks the part to end with the refresh at `time`.
  void AskToEndAt(Nanos time);
  // What it has said since the last call.
  std::vector<SegmentReport> Reports();
  // How it ended, once reaped: true for the part's end.
  bool Ended(int status);
  const std::string& why() const { return why_; }

 private:
  // Where the pipes reach the part's run.
  static constexpr int kChildRequests = 3, kChildReports = 4;

  void ClosePipes();

  pid_t pid_ = -1;
  int requests_ = -1, reports_ = -1;
  std::string errPath_, why_;
};

}  // namespace tovek
