/*
 * Resizes 8-bit image planes by working out, once per axis, which two source samples feed each
 * output position and in what proportion, then applying that across the rows and down the columns.
 * The axis tables depend only on sizes and scaling mode, so they can serve many planes. Halving is
 * separate and needs no tables.
 */
#include "host/plane_scaler.h"

#include <algorithm>
#include <cstring>

namespace tovek {

ScaleAxis MakeScaleAxis(WindowScale scale, int source, int target) {
  ScaleAxis axis;
  axis.source = source;
  axis.target = target;
  axis.first.resize(size_t(target));
  axis.second.resize(size_t(target));
  axis.weight.resize(size_t(target));
  // Whole repetitions first (sharp), or none (smooth); the filter then spans
  // the repeated picture.
  const int factor = scale == WindowScale::kSharp ? std::max(1, target / source) : 1;
  const int repeated = source * factor;
  // Sharp from 200 to 480 repeats each row twice (400). Output 2 has its centre at 405/256:
  // repeated row 1, weight 149, so it mixes source rows 0 and 1. Output 1 falls between two copies
  // of row 0 and needs no mixing.
  for (int i = 0; i < target; ++i) {
    int a = 0, b = 0, w = 0;
    if (scale == WindowScale::kNearest) {
      a = b = int(int64_t(2 * i + 1) * source / (2 * int64_t(target)));
    } else {
      // The output position's centre in repeated pixels, in 1/256ths.
      int64_t at = int64_t(2 * i + 1) * repeated * 256 / (2 * int64_t(target)) - 128;
      // Positions beyond the outermost sample centres take the edge sample instead of reading
      // outside.
      at = std::clamp<int64_t>(at, 0, int64_t(repeated - 1) * 256);
      const int left = int(at >> 8);
      a = left / factor;
      b = std::min(left + 1, repeated - 1) / factor;
      w = a == b ? 0 : int(at & 0xFF);
    }
    axis.first[size_t(i)] = uint16_t(a);
    axis.second[size_t(i)] = uint16_t(b);
    axis.weight[size_t(i)] = uint16_t(w);
  }
  return axis;
}

namespace {

// The weights add up to 256, and 128 rounds to nearest, so the result cannot leave 0 to 255.
inline uint8_t Mix(uint8_t a, uint8_t b, int w) {
  return uint8_t((a * (256 - w) + b * w + 128) >> 8);
}

}  // namespace

void ScalePlane(const uint8_t* source, const ScaleAxis& across, const ScaleAxis& down, uint8_t* out,
                std::vector<uint8_t>& scratch) {
  const size_t width = size_t(across.target);
  // Holds every source row at the output width, so each is filtered across only once, however many
  // output rows use it.
  scratch.resize(width * size_t(down.source));
  for (int row = 0; row < down.source; ++row) {
    const uint8_t* s = source + size_t(row) * size_t(across.source);
    uint8_t* o = scratch.data() + size_t(row) * width;
    for (size_t x = 0; x < width; ++x) {
      const int w = across.weight[x];
      o[x] = w == 0 ? s[across.first[x]] : Mix(s[across.first[x]], s[across.second[x]], w);
    }
  }
  for (int y = 0; y < down.target; ++y) {
    const uint8_t* a = scratch.data() + size_t(down.first[size_t(y)]) * width;
    const uint8_t* b = scratch.data() + size_t(down.second[size_t(y)]) * width;
    const int w = down.weight[size_t(y)];
    uint8_t* o = out + size_t(y) * width;
    if (w == 0) {
      std::memcpy(o, a, width);
    } else {
      for (size_t x = 0; x < width; ++x) o[x] = Mix(a[x], b[x], w);
    }
  }
}

// Averages 2 x 2 blocks, rounding to nearest: 10, 11, 11, 11 give 11. An odd last row or column is
// dropped.
void HalvePlane(const uint8_t* plane, int width, int height, uint8_t* out) {
  const size_t w = size_t(width);
  for (int row = 0; row < height / 2; ++row) {
    const uint8_t* a = plane + size_t(row * 2) * w;
    const uint8_t* b = a + w;
    uint8_t* o = out + size_t(row) * (w / 2);
    for (size_t x = 0; x < w / 2; ++x) {
      o[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
    }
  }
}

}  // namespace tovek
