// A part of a parallel recording can be asked, while it runs, to end earlier:
// the run that made it has a part of its own finished and a core to spare, and
// hands the rest of this part to a new run. The part reads the new end on one
// pipe and answers on another, where it also tells how far it has recorded.
#pragma once

#include <cstdint>

#include "host/time_limit.h"
#include "machine/frontend.h"

namespace tovek {

// What a part says to the run that made it.
struct SegmentReport {
  enum Kind : int64_t {
    kRecorded = 1,     // `time`: the refresh it has just recorded
    kEndAccepted = 2,  // `time`: its last refresh from now on
    kEndRefused = 3,   // `time`: the refresh it had reached, past the end asked for
  };
  int64_t kind = 0;
  int64_t time = 0;
  bool operator==(const SegmentReport&) const = default;
};

class SegmentControl final : public Frontend {
 public:
  // `requests`: where new ends come, as 8-byte refresh times; `reports`: where
  // SegmentReports go. Both are the part run's, and closed with it.
  SegmentControl(int requests, int reports, Nanos start, TimeLimit* end);
  ~SegmentControl() override;
  SegmentControl(const SegmentControl&) = delete;
  SegmentControl& operator=(const SegmentControl&) = delete;

  // Before the time limit in the chain, after the recording: a refresh at the
  // new end is the part's last.
  void Refresh(const VideoFrame& frame) override;
  // Only the refresh's time.
  bool LooksAtPicture() const override { return false; }

 private:
  void Report(SegmentReport::Kind kind, Nanos time);

  int requests_, reports_;
  Nanos start_;
  TimeLimit* end_;
};

}  // namespace tovek
