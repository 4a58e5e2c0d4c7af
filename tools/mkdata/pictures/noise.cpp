/*
 * Repeatable noise built in layers: integer lattice points are hashed, cell corners are blended,
 * and octaves of the result are summed. It holds no state, so calls may come in any order.
 */
#include "tools/mkdata/pictures/noise.h"

#include <cmath>

namespace mkdata::art {
namespace {

int Wrap(int v, int period) {
  // C++ keeps the sign in a remainder: -1 with period 8 becomes 7.
  if (period <= 0) return v;
  v %= period;
  return v < 0 ? v + period : v;
}

}  // namespace

double Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777216.0;
}

double ValueNoise(double x, double y, uint32_t seed, int period) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  double tx = x - fx, ty = y - fy;
  // Zero slope at both ends joins neighbouring cells without creases.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto at = [&](int dx, int dy) {
    return Hash(Wrap(ix + dx, period), Wrap(iy + dy, period), seed);
  };
  const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
  const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
  return top + (bottom - top) * ty;
}

double Fractal(double x, double y, int octaves, uint32_t seed, int period) {
  double sum = 0, weight = 0, amplitude = 1, frequency = 1;
  for (int o = 0; o < octaves; ++o) {
    // Shifting the seed gives each octave its own lattice values.
    sum += amplitude * ValueNoise(x * frequency, y * frequency, seed + 101u * uint32_t(o),
                                  period > 0 ? period * int(frequency) : 0);
    weight += amplitude;
    amplitude *= 0.5;
    frequency *= 2;
  }
  // Dividing by the summed weights keeps 0 to 1; at least one octave is needed.
  return sum / weight;
}

}  // namespace mkdata::art
