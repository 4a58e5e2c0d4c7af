// Deterministic noise for the procedural art: hashed lattice values, smooth
// value noise that can repeat with a period (for tiling textures), and a
// small random generator with a fixed seed.
#pragma once

#include <cstdint>

namespace mkdata::art {

// 0 .. 1, the same for the same arguments on every build.
double Hash(int x, int y, uint32_t seed);

// Smooth noise 0 .. 1 on a lattice of unit cells; with period > 0 the lattice
// wraps every period cells in both directions.
double ValueNoise(double x, double y, uint32_t seed, int period = 0);

// Octaves of value noise, each at twice the frequency and half the weight;
// the period (in cells of the first octave) doubles with the frequency.
double Fractal(double x, double y, int octaves, uint32_t seed, int period = 0);

class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  double Uniform() { return (Next() >> 8) / 16777216.0; }  // 0 .. 1

 private:
  uint32_t state_;
};

}  // namespace mkdata::art
