// Scaling one 8-bit plane (Y, U or V) of the machine's picture to a recording's
// size, in the window's three manners: "sharp" repeats each pixel by the
// largest whole factor that fits and filters linearly only for the remainder,
// "nearest" repeats pixels unevenly, "smooth" filters all the way.
#pragma once

#include <cstdint>
#include <vector>

#include "host/window/window_scale.h"

namespace tovek {

// One direction of a scale: each output position lies between two source
// positions, `second` weighing `weight`/256.
struct ScaleAxis {
  int source = 0, target = 0;
  std::vector<uint16_t> first, second, weight;
};

ScaleAxis MakeScaleAxis(WindowScale scale, int source, int target);

// `source` is across.source x down.source bytes; `out` gets across.target x
// down.target. Rows are filtered across first, then rows are mixed; each step
// rounds to the nearest byte.
void ScalePlane(const uint8_t* source, const ScaleAxis& across, const ScaleAxis& down, uint8_t* out,
                std::vector<uint8_t>& scratch);

// 2 x 2 blocks of a full plane averaged (rounded), as 4:2:0 chroma is sited.
void HalvePlane(const uint8_t* plane, int width, int height, uint8_t* out);
// HalvePlane of ScalePlane's result, two rows at a time (no full plane).
void ScalePlaneHalved(const uint8_t* source, const ScaleAxis& across, const ScaleAxis& down,
                      uint8_t* out, std::vector<uint8_t>& scratch);

}  // namespace tovek
