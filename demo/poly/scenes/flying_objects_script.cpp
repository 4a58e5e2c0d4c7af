/*
 * Supplies the meshes in flying order, and builds each one's starting pose and single segment.
 */
#include "demo/poly/scenes/flying_objects_script.h"

namespace demo {

namespace {

// Column 160 plus 180 heads for 340, and 320 minus 350 for -30.
constexpr FlyingMesh kMeshes[] = {
    {"t06.dat", 160, 180},  {"t07.dat", 320, -350}, {"t08.dat", 160, 180},
    {"t06.dat", 320, -350}, {"t09.dat", 160, 180},
};

}  // namespace

std::span<const FlyingMesh> FlyingMeshes() {
  return kMeshes;
}

StartPose FlyingStartPose(int16_t startColumn) {
  return {startColumn, 100, 0, 256, 8960};
}

TrackSegment FlyingSegment(int16_t dColumn) {
  return {kFlyingTicks, 0, 200, 200, dColumn, 0, -256000};
}

}  // namespace demo
