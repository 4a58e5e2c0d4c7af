// The two parameter sets of the animated-object scene: mesh, lighting ramp,
// starting pose and the ten-line script of each run.
#pragma once

#include <cstdint>
#include <span>

#include "demo/poly/scenes/animated_object_scene.h"
#include "demo/poly/track_script.h"

namespace demo {

struct AnimatedObjectParameters {
  int16_t shadeCount;
  const char* meshFile;
  StartPose start;
  uint16_t trackEntries;
  uint16_t frames;
  std::span<const TrackSegment> script;
};

const AnimatedObjectParameters& AnimatedObjectParametersOf(AnimatedObjectRun run);

}  // namespace demo
