/*
 * Drops refreshes until the start time, then hands over once and forwards the rest.
 */
#include "host/player/start_at.h"

namespace tovek {

void StartAtGate::Refresh(const VideoFrame& frame) {
  if (!open_) {
    if (frame.time < startAt_) return;
    open_ = true;
    if (handOver_) handOver_(frame.time);
  }
  if (shown_) shown_->Refresh(frame);
}

}  // namespace tovek
