#include "host/recorder/segment_control.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tovek {

SegmentControl::SegmentControl(int requests, int reports, Nanos start, TimeLimit* end)
    : requests_(requests), reports_(reports), start_(start), end_(end) {
  fcntl(requests_, F_SETFL, fcntl(requests_, F_GETFL) | O_NONBLOCK);
  fcntl(reports_, F_SETFL, fcntl(reports_, F_GETFL) | O_NONBLOCK);
}

SegmentControl::~SegmentControl() {
  close(requests_);
  close(reports_);
}

void SegmentControl::Refresh(const VideoFrame& frame) {
  int64_t asked = 0;
  // Whole requests only: one is 8 bytes, written at once.
  while (read(requests_, &asked, sizeof asked) == ssize_t(sizeof asked)) {
    // This refresh has been recorded already: an end before it comes too late.
    if (asked >= frame.time && asked >= start_ && asked <= end_->limit()) {
      end_->set_limit(asked);
      Report(SegmentReport::kEndAccepted, asked);
    } else {
      Report(SegmentReport::kEndRefused, frame.time);
    }
  }
  if (frame.time >= start_) Report(SegmentReport::kRecorded, frame.time);
}

void SegmentControl::Report(SegmentReport::Kind kind, Nanos time) {
  const SegmentReport report{kind, time};
  for (;;) {
    // A report is far below the pipe's atomic size: it goes whole or not at all.
    if (write(reports_, &report, sizeof report) == ssize_t(sizeof report)) return;
    if (errno == EINTR) continue;
    // How far the part has come is told again at the next refresh; an answer
    // to a request waits until the run reads, a second at most.
    if (errno != EAGAIN || kind == SegmentReport::kRecorded) return;
    pollfd ready{reports_, POLLOUT, 0};
    if (poll(&ready, 1, 1000) <= 0) return;
  }
}

}  // namespace tovek
