/*
 * Supplies the two lookups behind the ripples: the distance of each grid cell from a drop, and the
 * texture mapping for each distance. BuildRingTable turns a wave's age into a displacement per
 * ring, adds it to both zoom bases and lets SetRingZoom convert the result to a start and step.
 * Both lookups use the same coarse integer root.
 */
#include "demo/fx/ripple_tables.h"

#include <cmath>

namespace demo {

static_assert(kZoomBaseU == 223 && kZoomBaseV == 335);
static_assert(kRingTableBytes >= kRingCount * sizeof(RingEntry));

int32_t ApproxSqrt(int32_t n) {
  int32_t g = 64;
  // For n >= 0 the guess stays at 8 or more, so the division never meets zero.
  for (int step = 0; step < 3; ++step) g = (g + n / g) >> 1;
  return g;
}

void FillDistanceMap(uint8_t* map, int32_t x, int32_t y) {
  for (int32_t r = 0; r < kGridHeight; ++r) {
    const int32_t dy2 = (r - y) * (r - y);
    // For a drop on the grid the largest result is 188, between opposite corners, so the byte
    // loses nothing.
    for (int32_t k = 0; k < kGridWidth; ++k) *map++ = uint8_t(ApproxSqrt((k - x) * (k - x) + dy2));
  }
}

void SetRingZoom(RingEntry& entry, int32_t a, int32_t b) {
  const int32_t a16 = int16_t(a), b16 = int16_t(b);
  const int32_t r = ApproxSqrt(a16 * a16 + b16 * b16);
  const int32_t au = (r * 93) >> 1;
  const int32_t av = (r * 88) >> 1;
  // 32768 stands for texel 128, the centre the grid is zoomed around.
  entry.ubase = int16_t(32768 - au);
  // With the base zooms 223 and 335, r is 469 and au 21808, giving ubase 10960 and ustep 272.
  entry.vbase = int16_t(32768 - av);
  entry.ustep = int16_t(au * 4 / 320);
  entry.vstep = int16_t(av * 4 / 200);
}

float RingAmplitude(int16_t age) {
  const float amplitude = float(100 - 0.7 * age);
  // The height reaches zero at age 143; without the clamp, older waves would grow again upside
  // down.
  return amplitude < 0 ? 0.0f : amplitude;
}

int32_t RingDisplacement(int16_t age, int16_t ring) {
  const double amplitude = RingAmplitude(age);
  return int32_t(amplitude * std::sin(double(age - ring) * amplitude / 64));
}

int16_t FirstRingOfBand(int16_t age) {
  return int16_t(age - 69 < 0 ? 0 : age - 69);
}

int16_t LastRingOfBand(int16_t age) {
  return int16_t(age + 7 > kRingCount - 1 ? kRingCount - 1 : age + 7);
}

void BuildRingTable(RingEntry* table, int16_t age) {
  // At age 150 this fills rings 81 to 157. Entries outside the band may be stale and must not be
  // read.
  for (int16_t i = FirstRingOfBand(age); i <= LastRingOfBand(age); ++i) {
    const int32_t l = RingDisplacement(age, i);
    SetRingZoom(table[i], kZoomBaseU + l, kZoomBaseV + l);
  }
}

}  // namespace demo
