/*
 * Turns a key-frame script into track entries by passing one pose through a BuildTrackSegment call
 * per line.
 */
#include "demo/poly/track_script.h"

namespace demo {

void SetStartPose(ObjectPose& pose, const StartPose& start) {
  // Replaces the whole pose, so it belongs before BuildScriptedTrack, which moves the pose on.
  pose = MakeObjectPose(start.centreColumn, start.centreRow, start.angle1, start.angle2,
                        start.distance);
}

void BuildScriptedTrack(std::span<const TrackSegment> script, AnimationTrack& track,
                        ObjectPose& pose) {
  for (const TrackSegment& line : script) {
    BuildTrackSegment(line.ticks, line.start, track, pose, line.dAngle1, line.dAngle2, line.dColumn,
                      line.dRow, line.dDistance);
  }
}

}  // namespace demo
