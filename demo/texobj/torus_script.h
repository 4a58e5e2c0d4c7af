// Where the torus stands: the pose its texture is laid on at (centred, its axis
// towards the viewer, so it is seen as a ring) and its one flight, ten seconds
// from wholly left of the screen to wholly right of it while tumbling about
// both axes.
#pragma once

#include <cstdint>

#include "demo/poly/track_script.h"

namespace demo {

constexpr uint16_t kTorusTicks = 600;

// The reference pose, 1040 model units from the camera.
constexpr StartPose kTorusReferencePose{160, 100, 0, 0, 66560};
// The same, 320 columns further left.
constexpr StartPose kTorusStartPose{-160, 100, 0, 0, 66560};
// Angle 1 by 300, angle 2 by 800 (taken modulo 512), 600 columns to the right.
constexpr TrackSegment kTorusFlight{kTorusTicks, 0, 300, 800, 600, 0, 0};

}  // namespace demo
