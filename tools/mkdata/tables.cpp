/*
 * Builds two binary tables, one of fixed-point cosines and sines and one that gives, for a
 * brightness level and a colour, the nearest palette entry.
 */
#include "tools/mkdata/tables.h"

#include <cmath>
#include <numbers>

namespace mkdata {
namespace {

constexpr int kTrigSteps = 512;
constexpr int kLevels = 128;
constexpr int kColours = 256;
constexpr int kShadeFileSize = 32768;
constexpr int kShadeFileSkip = 4;  // the file starts at table position 4

}  // namespace

// All 512 cosines come before the sines, with 256 standing for 1.0.
Bytes MakeTrigTable() {
  Bytes out;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kTrigSteps; ++i) {
      const double angle = 2.0 * std::numbers::pi * i / kTrigSteps;
      const double value = pass == 0 ? std::cos(angle) : std::sin(angle);
      PutU16LE(out, static_cast<int>(std::lround(256.0 * value)));
    }
  }
  return out;
}

uint8_t ShadeEntry(const std::array<uint8_t, 768>& palette, int level, int colour) {
  int target[3];
  for (int c = 0; c < 3; ++c) {
    const int component = palette[static_cast<size_t>(3 * colour + c)] >> 2;
    // Lower levels scale the 6-bit component up from black, upper ones blend it toward white:
    // level 127 gives 64 * 63 >> 6 = 63.
    if (level < 64) {
      target[c] = (component * level) >> 6;
    } else {
      const int m = level - 64;
      target[c] = (64 * m + component * (63 - m)) >> 6;
    }
  }
  int best = 0;
  int best_distance = 0;
  for (int k = 0; k < kColours; ++k) {
    int distance = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = (palette[static_cast<size_t>(3 * k + c)] >> 2) - target[c];
      distance += d * d;
    }
    // The strict comparison keeps the lowest index on a tie.
    if (k == 0 || distance < best_distance) {
      best = k;
      best_distance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}

Bytes MakeShadeTable(const std::array<uint8_t, 768>& palette) {
  Bytes out(kShadeFileSize, 0);
  // Byte 0 holds level 0, colour 4, and byte 252 begins level 1. The last four bytes have no table
  // position left and stay 0.
  for (int k = 0; k + kShadeFileSkip < kLevels * kColours; ++k) {
    const int position = k + kShadeFileSkip;
    out[static_cast<size_t>(k)] = ShadeEntry(palette, position / kColours, position % kColours);
  }
  return out;
}

}  // namespace mkdata
