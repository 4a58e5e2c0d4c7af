// The camera of the fly-over: it moves a fixed step per frame along its
// heading and wanders left and right at random, its turn rate drifting by at
// most 2 per frame within -12 .. 12. All values are 16-bit and wrap.
#pragma once

#include <cstdint>

namespace demo {

struct LandscapeCamera {
  int16_t posX = 256;   // eighths of a cell along a row
  int16_t posY = 256;   // eighths of a cell down the columns
  int16_t heading = 0;  // 512ths of a turn; kept in range only when used
  int16_t turn = 0;
};

constexpr int16_t kMaxTurn = 12;

// One frame's move: the heading brought into 0 .. 511, a step along it, a new
// turn rate from one RandomNumber, and the turn applied.
void AdvanceCamera(LandscapeCamera& camera);

// The cell under the camera and the heading as the renderer takes them.
inline int16_t CameraCellX(const LandscapeCamera& camera) {
  return int16_t(camera.posX >> 3);
}
inline int16_t CameraCellY(const LandscapeCamera& camera) {
  return int16_t(camera.posY >> 3);
}
inline uint16_t ViewHeading(const LandscapeCamera& camera) {
  return uint16_t(camera.heading & 511);
}

}  // namespace demo
