// A key-frame script: the linear segments a scene builds its track from, one
// BuildTrackSegment call per line, each line starting where the one before it
// ended.
#pragma once

#include <cstdint>
#include <span>

#include "demo/poly/animation_track.h"
#include "demo/poly/object_pose.h"

namespace demo {

struct TrackSegment {
  uint16_t ticks;
  uint16_t start;
  int16_t dAngle1;
  int16_t dAngle2;
  int16_t dColumn;
  int16_t dRow;
  int32_t dDistance;
};

// The starting pose of a script, in the order SetObjectPose takes it.
struct StartPose {
  int16_t centreColumn;
  int16_t centreRow;
  int16_t angle1;
  int16_t angle2;
  int32_t distance;
};

void SetStartPose(ObjectPose& pose, const StartPose& start);

// BuildTrackSegment for every line in order; the pose ends at the last entry.
void BuildScriptedTrack(std::span<const TrackSegment> script, AnimationTrack& track,
                        ObjectPose& pose);

}  // namespace demo
