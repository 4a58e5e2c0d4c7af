/*
 * Moves the camera along its old heading before turning it, so a new turn rate first shows in the
 * next frame's step.
 */
#include "demo/fx/landscape_camera.h"

#include <algorithm>

#include "demo/fx/random_number.h"
#include "demo/gfx/trig_tables.h"

namespace demo {

void AdvanceCamera(LandscapeCamera& camera) {
  // Wraps negative headings too: -3 becomes 509, a valid table index.
  camera.heading = int16_t(camera.heading & 511);
  camera.posX = int16_t(camera.posX + CosineTable[camera.heading] / 16);
  camera.posY = int16_t(camera.posY + SineTable[camera.heading] / 16);
  const int32_t drift = int32_t(RandomNumber()) * 5 / 32768 - 2;
  camera.turn = std::clamp<int16_t>(int16_t(camera.turn + drift), -kMaxTurn, kMaxTurn);
  camera.heading = int16_t(camera.heading + camera.turn);
}

}  // namespace demo
