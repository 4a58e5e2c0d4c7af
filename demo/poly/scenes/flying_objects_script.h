// The flying-objects scene's five meshes and the one segment each of them flies:
// a spin, a slide across the screen and a rush from distance 8960 past the
// viewer, 30 ticks long.
#pragma once

#include <cstdint>
#include <span>

#include "demo/poly/track_script.h"

namespace demo {

struct FlyingMesh {
  const char* file;
  int16_t startColumn;
  int16_t dColumn;
};

constexpr int16_t kFlyingShadeCount = 16;
constexpr uint16_t kFlyingDepthEntries = 1000;
constexpr uint16_t kFlyingFaceColour = 16;
constexpr uint16_t kFlyingTicks = 30;

std::span<const FlyingMesh> FlyingMeshes();
// The starting pose of a mesh that enters at startColumn.
StartPose FlyingStartPose(int16_t startColumn);
// The mesh's single script line.
TrackSegment FlyingSegment(int16_t dColumn);

}  // namespace demo
