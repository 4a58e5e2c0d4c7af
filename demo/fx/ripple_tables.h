// The geometry of the ripples: distances from a drop on the 160 x 100 grid, and
// per ring the mapping of the grid onto the pool-floor texture. A ring that the
// wave lifts shows the floor magnified, one it lowers shows it shrunk.
#pragma once

#include <cstdint>

namespace demo {

constexpr int kGridWidth = 160;
constexpr int kGridHeight = 100;
constexpr uint16_t kDistanceMapBytes = kGridWidth * kGridHeight;
// Far more than the 169 rings a wave ever reaches.
constexpr uint16_t kRingTableBytes = 19712;
constexpr int kRingCount = 169;

// 320 x 0.7 and 320 x 1.4 x 0.75, worked out in more than double precision from
// the doubles nearest 0.7 and 1.4 and truncated: both fall just short of 224 and
// 336.
constexpr int32_t kZoomBaseU = int32_t(320.0L * static_cast<long double>(0.7));
constexpr int32_t kZoomBaseV = int32_t(320.0L * static_cast<long double>(1.4) * 0.75L);

// The texture mapping of one ring, in 1/256 texel: cell (k, r) shows texel
// (ubase + k * ustep, vbase + r * vstep).
struct RingEntry {
  int16_t ubase;
  int16_t vbase;
  int16_t ustep;
  int16_t vstep;
};

// Three Newton steps from 64: coarse, 8 for 0 and 20 for 400. n >= 0.
int32_t ApproxSqrt(int32_t n);

// Cell r * 160 + k = low byte of ApproxSqrt((k - x)^2 + (r - y)^2).
void FillDistanceMap(uint8_t* map, int32_t x, int32_t y);

// The mapping whose grid spans about 2 * 93/2 * R / 256 texels across and
// 2 * 88/2 * R / 256 down around texel (128, 128), R = ApproxSqrt(a^2 + b^2) of
// the two zoom values taken as 16-bit.
void SetRingZoom(RingEntry& entry, int32_t a, int32_t b);

// The wave's height at age g: 100 - 0.7 g in single precision, never below 0.
float RingAmplitude(int16_t age);
// How much ring i of a wave of age g lifts the zoom: A sin((g - i) A / 64)
// truncated toward zero.
int32_t RingDisplacement(int16_t age, int16_t ring);
// The rings that a wave of age g covers: g - 70 < i < g + 8, within 0 .. 168.
int16_t FirstRingOfBand(int16_t age);
int16_t LastRingOfBand(int16_t age);
// The entries of the band from the wave's age; the others stay as they were.
void BuildRingTable(RingEntry* table, int16_t age);

}  // namespace demo
