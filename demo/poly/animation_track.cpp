/*
 * Builds pose tracks from linear segments and plays them against TickCount. BuildTrackSegment
 * leaves the pose at its last entry, so successive calls chain. RunTrack draws into the
 * FrameBuffer, presents it and then wipes the object's box, which keeps the buffer ready for the
 * next frame. Rendering and the colour 0 fills go to the DrawSurface, so that must be set to the
 * FrameBuffer's pixels before RunTrack is called.
 */
#include "demo/poly/animation_track.h"

#include <algorithm>

#include "demo/gfx/copies.h"
#include "demo/gfx/fills.h"
#include "demo/gfx/screen.h"
#include "demo/gfx/shared_images.h"
#include "demo/runtime/abort_key.h"
#include "demo/runtime/fatal_error.h"
#include "demo/runtime/frame_timer.h"
#include "doslib/far_memory.h"

namespace demo {

void AllocAnimationTrack(AnimationTrack& track, uint16_t entries) {
  if (track.block.seg != 0) FatalError(kInternalError);
  track.block = dos::FarAlloc(uint32_t(entries) * sizeof(TrackEntry));
  track.capacity = track.block.seg != 0 ? entries : 0;
}

void FreeAnimationTrack(AnimationTrack& track) {
  if (track.block.seg == 0) return;
  dos::FarFree(track.block);
  track = {};
}

TrackEntry* TrackEntries(const AnimationTrack& track) {
  return reinterpret_cast<TrackEntry*>(dos::HostPtr(track.block));
}

namespace {

// delta * i / count: a 32-bit product, divided towards zero.
int32_t Step(int32_t delta, uint16_t i, uint16_t count) {
  // The product must fit 32 signed bits: at i = 1000, delta may reach about 2.1 million.
  return delta * int32_t(i) / int32_t(count);
}

}  // namespace

// With count 4 and a delta of 10 the offsets are 0, 2, 5 and 7. The pose therefore moves on by 7,
// and a following segment begins by repeating that entry.
void BuildTrackSegment(uint16_t count, uint16_t start, AnimationTrack& track, ObjectPose& pose,
                       int16_t dAngle1, int16_t dAngle2, int16_t dColumn, int16_t dRow,
                       int32_t dDistance) {
  if (track.block.seg == 0) FatalError(kNoMemory);
  // Added in 32 bits, since 65000 + 1000 would wrap to 464 in 16 and pass the test.
  if (count == 0 || uint32_t(start) + count > track.capacity) FatalError(kInternalError);
  TrackEntry* entries = TrackEntries(track);
  const TrackEntry from = pose;
  for (uint16_t i = 0; i < count; ++i) {
    TrackEntry& e = entries[start + i];
    e.centreRow = int16_t(from.centreRow + Step(dRow, i, count));
    e.centreColumn = int16_t(from.centreColumn + Step(dColumn, i, count));
    // Unsigned addition, so a distance out of range wraps instead of being a signed overflow.
    e.distance = int32_t(uint32_t(from.distance) + uint32_t(Step(dDistance, i, count)));
    e.angle1 = int16_t(from.angle1 + Step(dAngle1, i, count));
    e.angle2 = int16_t(from.angle2 + Step(dAngle2, i, count));
  }
  pose = entries[start + count - 1];
}

namespace {

// Puts the box back from the background (or colour 0 without one) after the
// frame has been shown; a box wholly off the screen restores nothing.
void CleanBox(ScreenBox box, dos::FarPtr background) {
  // Boxes come unclamped, and a negative column would address pixels of the row above.
  int16_t x0 = std::max<int16_t>(box.minColumn, 0);
  int16_t y0 = std::max<int16_t>(box.minRow, 0);
  int16_t x1 = std::min<int16_t>(box.endColumn, kScreenWidth);
  int16_t y1 = std::min<int16_t>(box.endRow, kScreenHeight);
  if (x1 <= x0 || y1 <= y0) return;
  if (background.seg != 0) {
    CopyRect(FrameBuffer.pixels, background, x0, y0, x1, y1);
  } else {
    FillRect(0, x0, y0, x1, y1);
  }
}

}  // namespace

uint16_t RunTrack(uint16_t frames, const TrackedObject& object, const AnimationTrack& track,
                  dos::FarPtr background) {
  if (track.block.seg == 0 || frames == 0 || frames > track.capacity) FatalError(kInternalError);
  const TrackEntry* entries = TrackEntries(track);
  if (background.seg != 0) {
    CopyBytes(FrameBuffer.pixels, background, kScreenBytes);
  } else {
    ClearSurface(0);
  }
  const uint16_t start = uint16_t(TickCount);
  uint16_t drawn = 0;
  uint16_t current = 0;
  // A 32-bit -1 equals no 16-bit index, so entry 0 is drawn on the first pass.
  int32_t previous = -1;  // no entry shown yet
  for (;;) {
    if (current != previous) {
      ++drawn;
      *object.pose = entries[current];
      ScreenBox box = object.render(object.object);
      // The whole frame is sent, which also removes the object from where the screen last showed
      // it.
      PresentRect(FrameBuffer.pixels, 0, 0, kScreenWidth, kScreenHeight);
      CleanBox(box, background);
      previous = current;
    }
    // Tested after drawing, so the last entry is shown even when ticks were skipped.
    if (current == frames - 1) return drawn;
    if (PollAbortKey()) return drawn;
    // Only differences below 32768 ticks occur, so the low 16 bits suffice.
    uint16_t elapsed = uint16_t(uint16_t(TickCount) - start);
    // With 100 frames, 150 elapsed ticks select entry 99.
    current = std::min<uint16_t>(elapsed, uint16_t(frames - 1));
  }
}

}  // namespace demo
