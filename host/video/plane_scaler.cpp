/*
 * Resamples 8-bit planes in two passes driven by precomputed axes. MakeScaleAxis works out, for
 * each output position, two source positions and a weight; ScaleRowsAcross then widens the source
 * rows into the scratch buffer, and ScaledRow mixes two of those into an output row. ScalePlane
 * writes the rows out directly, while ScalePlaneHalved passes them in pairs through HalvePlane.
 * The same pair of axes can serve many planes of the same size.
 */
#include "host/video/plane_scaler.h"

#include <algorithm>
#include <cstring>

namespace tovek {
namespace {

// `w` is the share of `b` in 1/256ths, and 128 rounds to nearest: Mix(10, 20, 64) is (1920 + 1280
// + 128) >> 8 = 13.
inline uint8_t Mix(uint8_t a, uint8_t b, int w) {
  return uint8_t((a * (256 - w) + b * w + 128) >> 8);
}

}  // namespace

// `source` and `target` must be positive. Sharp from 320 to 800 has factor 2 and 640 repeated
// pixels: output 1 lies at 179/256, between two copies of pixel 0, so it stays pure; output 2 lies
// at 384/256, between pixels 0 and 1, and gets weight 128.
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
  for (int i = 0; i < target; ++i) {
    int a = 0, b = 0, w = 0;
    if (scale == WindowScale::kNearest) {
      // Picks the source pixel under the output pixel's centre: 2 pixels to 3 gives 0, 1, 1.
      a = b = int(int64_t(2 * i + 1) * source / (2 * int64_t(target)));
    } else {
      // The output position's centre in repeated pixels, in 1/256ths.
      int64_t at = int64_t(2 * i + 1) * repeated * 256 / (2 * int64_t(target)) - 128;
      // Centres near the edges fall outside the first or last pixel centre; clamping keeps both
      // indices within the source.
      at = std::clamp<int64_t>(at, 0, int64_t(repeated - 1) * 256);
      const int left = int(at >> 8);
      a = left / factor;
      b = std::min(left + 1, repeated - 1) / factor;
      // Two copies of one source pixel need no mixing, and the zero weight lets the row code copy
      // instead.
      w = a == b ? 0 : int(at & 0xFF);
    }
    axis.first[size_t(i)] = uint16_t(a);
    axis.second[size_t(i)] = uint16_t(b);
    axis.weight[size_t(i)] = uint16_t(w);
  }
  return axis;
}

namespace {

template <int kFactor>
void RepeatRowBy(const uint8_t* s, int count, uint8_t* o) {
  for (int x = 0; x < count; ++x, o += kFactor)
    for (int k = 0; k < kFactor; ++k) o[k] = s[x];
}

void RepeatRow(const uint8_t* s, int count, int factor, uint8_t* o) {
  switch (factor) {
    case 1:
      std::memcpy(o, s, size_t(count));
      return;
    case 2:
      return RepeatRowBy<2>(s, count, o);
    case 3:
      return RepeatRowBy<3>(s, count, o);
    case 4:
      return RepeatRowBy<4>(s, count, o);
    default:
      for (int x = 0; x < count; ++x, o += factor) std::memset(o, s[x], size_t(factor));
  }
}

// Each source row across: a whole-factor repeat writes each value that many
// times; anything else looks each output up.
void ScaleRowsAcross(const uint8_t* source, const ScaleAxis& across, int rows, uint8_t* out) {
  const size_t width = size_t(across.target);
  // Zero weights alone are not enough: nearest has them at uneven ratios too, where pixels repeat
  // a varying number of times. Smooth doubling has a whole ratio but non-zero weights, so it also
  // takes the lookup path.
  const bool repeat =
      across.target % across.source == 0 &&
      std::all_of(across.weight.begin(), across.weight.end(), [](uint16_t w) { return w == 0; });
  const int factor = across.target / across.source;
  for (int row = 0; row < rows; ++row) {
    const uint8_t* s = source + size_t(row) * size_t(across.source);
    uint8_t* o = out + size_t(row) * width;
    if (repeat) {
      RepeatRow(s, across.source, factor, o);
      continue;
    }
    for (size_t x = 0; x < width; ++x) {
      const int w = across.weight[x];
      o[x] = w == 0 ? s[across.first[x]] : Mix(s[across.first[x]], s[across.second[x]], w);
    }
  }
}

// Output row `y` of the scale from the rows already scaled across.
void ScaledRow(const uint8_t* across, size_t width, const ScaleAxis& down, int y, uint8_t* o) {
  const uint8_t* a = across + size_t(down.first[size_t(y)]) * width;
  const uint8_t* b = across + size_t(down.second[size_t(y)]) * width;
  const int w = down.weight[size_t(y)];
  if (w == 0) {
    std::memcpy(o, a, width);
    return;
  }
  for (size_t x = 0; x < width; ++x) o[x] = Mix(a[x], b[x], w);
}

}  // namespace

void ScalePlane(const uint8_t* source, const ScaleAxis& across, const ScaleAxis& down, uint8_t* out,
                std::vector<uint8_t>& scratch) {
  const size_t width = size_t(across.target);
  scratch.resize(width * size_t(down.source));
  ScaleRowsAcross(source, across, down.source, scratch.data());
  for (int y = 0; y < down.target; ++y)
    ScaledRow(scratch.data(), width, down, y, out + size_t(y) * width);
}

void ScalePlaneHalved(const uint8_t* source, const ScaleAxis& across, const ScaleAxis& down,
                      uint8_t* out, std::vector<uint8_t>& scratch) {
  const size_t width = size_t(across.target);
  // The two extra rows hold the pair being halved, behind the widened source rows that are still
  // needed for later pairs.
  scratch.resize(width * size_t(down.source + 2));
  ScaleRowsAcross(source, across, down.source, scratch.data());
  uint8_t* pair = scratch.data() + width * size_t(down.source);
  for (int y = 0; y + 1 < down.target; y += 2) {
    ScaledRow(scratch.data(), width, down, y, pair);
    ScaledRow(scratch.data(), width, down, y + 1, pair + width);
    HalvePlane(pair, int(width), 2, out + size_t(y / 2) * (width / 2));
  }
}

// An odd last row or column is dropped. Adding 2 rounds the mean: 10, 11, 11, 11 gives 45 >> 2 =
// 11.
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
